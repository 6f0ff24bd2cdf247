// ZoomToolUI: the zoom tool's user-interface layer over its model; the control's behaviour is
// ZoomToolUICtrl's.
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"

namespace UITypes {

template <class Ctrl>
class ZoomToolUI
    : public ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, QuorvantelInternalUseOnlyTypes::ZoomTool>> {
    using Base = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, QuorvantelInternalUseOnlyTypes::ZoomTool>>;

public:
    using Base::Base;
};

} // namespace UITypes
