// ZoomToolUI: the zoom tool's user-interface layer over its model; the control's behaviour is
// ZoomToolUICtrl's.
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"

namespace UITypes {

template <class Ctrl>
using ZoomToolUI = ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ZoomTool>;

} // namespace UITypes
