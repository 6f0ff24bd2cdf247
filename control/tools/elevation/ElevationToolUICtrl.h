// ElevationToolUICtrl: the elevation tool. A press or drag reports the terrain
// elevation under the pointer (Elevation, metres); with Ctrl held the first point with data
// becomes the base and the moves report the rise from it. A point without elevation data fires
// nothing. The release moves the crosshair to the end point and leaves a point annotation, or
// the line from the base.
//
// Besides what the framework needs, the control type provides
//   bool GetElevationAt(const Location& point, LengthMeasure& elevation);
//   int DoSetCrosshairLocation(double latitude, double longitude);
#pragma once

#include "control/tools/elevation/ElevationToolUI.h"
#include "drawing/annotations/LineAnnotation.h"
#include "foundation/measures/TypesMessages.h"

#include <cwchar>

namespace UITypes {

template <class Ctrl> class ElevationToolUICtrl : public ElevationToolUI<Ctrl> {
    using Base = ElevationToolUI<Ctrl>;
    using ElevationTool = QuorvantelInternalUseOnlyTypes::ElevationTool;

public:
    using Base::Base;

    bool GetElevationAt(const Location& point, LengthMeasure& elevation) override {
        return this->owner && this->owner->GetElevationAt(point, elevation);
    }

    // Reports the result of the last computation by its kind.
    void ShowResult() {
        if (this->result.Get(LengthMetre) == ElevationTool::NoElevation) {
            this->ShowToolMessage(QVTTypes::GetMessageText(QVTTypes::ElevationNotAvailable));
            return;
        }
        switch (this->resultKind) {
        case QuorvantelInternalUseOnlyTypes::ElevationPercentResult:
            this->ShowToolMessage(PercentText(this->percent));
            break;
        case QuorvantelInternalUseOnlyTypes::ElevationAngleResult:
            this->FireAngleEvent(this->angle);
            break;
        default:
            this->FireLengthEvent(this->result);
            break;
        }
    }

    // A press starts a new measurement with its own Ctrl state; each move computes with the
    // Ctrl state of the message before it, as the flag is written after the model has
    // computed. A press without an image fires nothing.
    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        this->ctrlFlag = (flags & MK_CONTROL) != 0;
        Base::OnLButtonDown(flags, point);
        if (!this->buttonHeld)
            return;
        this->ShowToolText(L" ");
        ShowResult();
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        if (this->baseSet)
            this->DrawXorLine(this->basePoint, this->end);
        Base::OnMouseMove(flags, point);
        this->ctrlFlag = (flags & MK_CONTROL) != 0;
        if (!this->HeldAboveHorizon())
            ShowResult();
        if (this->baseSet)
            this->DrawXorLine(this->basePoint, this->end);
    }

    // A release that follows no started press (no image) fires nothing.
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        const bool pressed = this->buttonHeld;
        Base::OnLButtonUp(flags, point);
        if (!pressed)
            return;
        if (this->baseSet)
            this->DrawXorLine(this->basePoint, this->end);
        this->ctrlFlag = (flags & MK_CONTROL) != 0;
        ShowResult();
        if (this->releasedCapture && this->owner)
            (void)this->owner->DoSetCrosshairLocation(this->end.y, this->end.x); // always 0
    }

    // The line from the end point to the base, or a point at the end point; none while the
    // tool is not attached to an image.
    ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) override {
        using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
        using QuorvantelInternalUseOnlyAnnotation::PointAnnotation;
        return this->AppendAnnotations(annotations, [this](AnnotationList& list) {
            if (this->baseSet) {
                auto line = std::make_shared<LineAnnotation>(this->coordSys);
                line->points = {this->end, this->start};
                list.push_back(std::move(line));
            } else {
                auto marker = std::make_shared<PointAnnotation>(this->coordSys);
                marker->location = this->end;
                list.push_back(std::move(marker));
            }
        });
    }

private:
    // "<percent> % rise", the percent with two decimals.
    static std::wstring PercentText(double percent) {
        wchar_t text[64] = {};
        std::swprintf(text, std::size(text), L"%0.2f %% %ls", percent,
                      QVTTypes::GetMessageText(QVTTypes::WordRise).c_str());
        return text;
    }
};

} // namespace UITypes
