// PanToolUI: the pan tool's user-interface layer over its model; the control's behaviour is
// PanToolUICtrl's.
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"

namespace UITypes {

template <class Ctrl>
class PanToolUI
    : public ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, QuorvantelInternalUseOnlyTypes::PanTool>> {
    using Base = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, QuorvantelInternalUseOnlyTypes::PanTool>>;

public:
    using Base::Base;
};

} // namespace UITypes
