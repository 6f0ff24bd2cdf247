// ElevationToolUI: the release of the elevation tool's user interface, which notes whether it
// ended a drag that held the mouse capture.
#pragma once

#include "control/tools/elevation/ElevationTool.h"
#include "control/tools/framework/ToolBaseUICtrl.h"

namespace UITypes {

template <class Ctrl>
class ElevationToolUI : public ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ElevationTool> {
    using Base = ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ElevationTool>;

public:
    using Base::Base;

    bool MeasuresOnGround() const override { return true; }

    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        releasedCapture = this->OwnerHoldsCapture();
        Base::OnLButtonUp(flags, point);
    }

protected:
    // The last release ended a drag that held the capture.
    bool releasedCapture = false;
};

} // namespace UITypes
