// PanToolUI: the pan tool's user-interface layer over its model; the control's behaviour is
// PanToolUICtrl's.
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"

namespace UITypes {

template <class Ctrl>
using PanToolUI = ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::PanTool>;

} // namespace UITypes
