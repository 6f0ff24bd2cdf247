// The search tool: a click chooses a place. The crosshair moves there and Location
// reports it; with AutoUpdateImageList set the warehouses are searched again at the pressed
// place first. While the button is held the ground box between the press and the pointer is
// drawn inverted; without the button the end point follows the pointer.
//
// Besides what the framework needs, the control type provides
//   short GetAutoUpdateImageList() const;
//   void SearchFromTool(double latitude, double longitude);
//   int DoSetCrosshairLocation(double latitude, double longitude);
//   void FireLocation(double latitude, double longitude);
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"

#include <cmath>

namespace UITypes {

template <class Ctrl, class Model> class MosaicToolUI : public ControlToolUI<Ctrl, Model> {
    using Base = ControlToolUI<Ctrl, Model>;

public:
    // More than this many image pixels between press and release on either axis is a drag.
    static constexpr double MovedPixels = 3.0;

    using Base::Base;

    virtual void OnLocationSelected(bool moved, const Location& start, const Location& end) = 0;
    bool MeasuresOnGround() const override { return true; }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture()) {
            Base::OnMouseMove(flags | NoAutoScrollFlag, point);
            return;
        }
        this->DrawXorBoxAtAngle(this->start, this->end, std::nullopt);
        Base::OnMouseMove(flags, point);
        this->DrawXorBoxAtAngle(this->start, this->end, std::nullopt);
    }

    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        this->DrawXorBoxAtAngle(this->start, this->end, std::nullopt);
        Base::OnLButtonUp(flags, point);
        const bool moved =
            std::abs(this->endImagePoint.x - this->startImagePoint.x) > MovedPixels ||
            std::abs(this->endImagePoint.y - this->startImagePoint.y) > MovedPixels;
        OnLocationSelected(moved, this->start, this->end);
    }
};

template <class Ctrl>
class SearchToolUICtrl : public MosaicToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::MosaicTool> {
    using Base = MosaicToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::MosaicTool>;

public:
    using Base::Base;

    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        const bool held = this->OwnerHoldsCapture();
        Base::OnLButtonUp(flags, point);
        if (!held || !this->owner)
            return;
        this->owner->DoSetCrosshairLocation(this->end.y, this->end.x);
        this->owner->FireLocation(this->end.y, this->end.x);
    }

    // Searches at the pressed place when the container asked for it.
    void OnLocationSelected(bool, const Location& start, const Location&) override {
        if (this->owner && this->owner->GetAutoUpdateImageList() != 0)
            this->owner->SearchFromTool(start.y, start.x);
    }
};

} // namespace UITypes
