// The navigate tool: a drag adds a leg to the walked path, the release loads the image
// of the same viewing direction at the leg's end and reports the walked length (WalkingMan);
// Page Up, Page Down, Home and End step along the walk and load the image there, Insert
// navigates (or, for the search tool, searches) at the step point, and a double click
// restarts the walk at its end. Ctrl has no effect.
//
// Besides what the distance tools need, the control type provides
//   int GetTool() const;  short GetAutoUpdateImageList() const;
//   const std::shared_ptr<QVTImaging::Image>& GetImage() const;
//   int OrientationIndexFromAngle(const AngleMeasure& angle) const;
//   void NavigateToLocation(const Location& point, const std::wstring& letter);
//   void NavigateToLocationSameDirection(const Location& point);
//   void SearchFromTool(double latitude, double longitude);
//   int DoSetCrosshairLocation(double latitude, double longitude);
#pragma once

#include "control/tools/distance/DistanceToolUI.h"
#include "control/tools/navigate/NavigateTool.h"
#include "foundation/measures/DirectionLetters.h"

namespace UITypes {

template <class Ctrl, class Model> class NavigateToolUI : public DistanceToolUI<Ctrl, Model> {
    using Base = DistanceToolUI<Ctrl, Model>;

public:
    using Base::Base;

    virtual void NavigateWithHeading(const Location& point, const AngleMeasure& heading) = 0;
    virtual void NavigateToPoint(const Location& point) = 0;
    virtual void NavigateOrSearchAt(const Location& point) = 0;

protected:
    // Ends a leg while the window holds the capture and navigates to its end.
    void FinishStep(UINT flags, const XYPair<int>& point) {
        if (!this->OwnerHoldsCapture())
            return;
        Base::OnLButtonUp(flags, point);
        if (this->headingMode)
            NavigateWithHeading(this->end, this->heading);
        else
            NavigateToPoint(this->end);
    }
};

template <class Ctrl>
class NavigateToolUICtrl
    : public NavigateToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::NavigateTool> {
    using Base = NavigateToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::NavigateTool>;
    using Distance = DistanceToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::NavigateTool>;

public:
    using Base::Base;

    // A press continues the walk and shows the leg to the pressed point at once.
    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        Distance::OnLButtonDown(flags, point);
        Distance::OnMouseMove(flags & ~UINT{MK_CONTROL}, point);
    }
    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        Distance::OnMouseMove(flags & ~UINT{MK_CONTROL}, point);
    }
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        const bool held = this->OwnerHoldsCapture();
        this->FinishStep(flags, point);
        if (!held || !this->owner)
            return;
        // The navigation may have loaded another image.
        if (this->owner->GetImage())
            this->FireLengthEvent(this->currentLength);
        this->owner->DoSetCrosshairLocation(this->end.y, this->end.x);
    }
    void OnLButtonDblClk(UINT, const XYPair<int>&) override {
        this->buttonHeld = false;
        this->Reset();
    }
    bool OnKeyDown(UINT key, UINT, UINT) override {
        switch (key) {
        case VK_PRIOR:
            return Step(this->StepBack());
        case VK_NEXT:
            return Step(this->StepForward());
        case VK_END:
            return Step(this->StepToLast());
        case VK_HOME:
            return Step(this->StepToFirst());
        case VK_INSERT:
            NavigateOrSearchAt(this->stepIndex < this->points.size() ? this->points[this->stepIndex]
                                                                     : this->end);
            return true;
        default:
            return false;
        }
    }

    LengthMeasure GetSampleSpacing(const Location&) override {
        return LengthMeasure(LengthMetre, 0.0);
    }
    bool GetElevationAt(const Location& point, LengthMeasure& elevation) override {
        return this->owner && this->owner->GetElevationAt(point, elevation);
    }

    void NavigateWithHeading(const Location& point, const AngleMeasure& heading) override {
        if (!this->owner)
            return;
        const int index = this->owner->OrientationIndexFromAngle(heading);
        this->owner->NavigateToLocation(point, DirectionLetters()[static_cast<std::size_t>(index)]);
    }
    void NavigateToPoint(const Location& point) override {
        if (this->owner)
            this->owner->NavigateToLocationSameDirection(point);
    }
    void NavigateOrSearchAt(const Location& point) override {
        if (!this->owner)
            return;
        if (this->owner->GetTool() != 1) {
            NavigateToPoint(point);
            return;
        }
        if (this->owner->GetAutoUpdateImageList() != 0)
            this->owner->SearchFromTool(point.y, point.x);
    }

private:
    // Navigates to the position when the step moved; the key is handled either way.
    bool Step(bool moved) {
        if (moved)
            NavigateToPoint(this->position);
        return true;
    }
};

} // namespace UITypes
