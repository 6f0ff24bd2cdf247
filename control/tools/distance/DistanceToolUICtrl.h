// The distance tool and the area tool of the control.
//
// Besides what the framework needs, the control type provides
//   bool GetElevationAt(const Location& point, LengthMeasure& elevation);
#pragma once

#include "control/tools/distance/DistanceTool.h"
#include "control/tools/distance/DistanceToolUI.h"

namespace UITypes {

template <class Ctrl>
class DistanceToolUICtrl
    : public DistanceToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::DistanceTool> {
    using Base = DistanceToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::DistanceTool>;

public:
    using Base::Base;

    // No spacing of its own: the model's default applies.
    LengthMeasure GetSampleSpacing(const Location&) override {
        return LengthMeasure(LengthMetre, 0.0);
    }
    bool GetElevationAt(const Location& point, LengthMeasure& elevation) override {
        return this->owner && this->owner->GetElevationAt(point, elevation);
    }
};

template <class Ctrl> class AreaToolUI : public DistanceToolUICtrl<Ctrl> {
public:
    template <class... ModelArguments>
    explicit AreaToolUI(Ctrl* owner, ModelArguments&&... arguments)
        : DistanceToolUICtrl<Ctrl>(owner, std::forward<ModelArguments>(arguments)...) {
        this->SetMeasureCode(QuorvantelInternalUseOnlyTypes::MeasureArea);
        this->areaMode = true;
    }
};

} // namespace UITypes
