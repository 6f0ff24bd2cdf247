// BearingToolUI: the bearing tool. A drag reports the azimuth of the dragged line in
// degrees at the press (0), at each move and at the release; Ctrl at a move freezes the current
// line as a reference, and from then on the angle between the two lines is reported. The line
// (and the reference) is left as one line annotation.
#pragma once

#include "control/tools/bearing/BearingTool.h"
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "drawing/annotations/LineAnnotation.h"

namespace UITypes {

template <class Ctrl>
class BearingToolUI : public ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::BearingTool> {
    using Base = ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::BearingTool>;

public:
    using Base::Base;

    bool MeasuresOnGround() const override { return true; }

    void Recompute() override {
        this->bearing = this->coordSys.Bearing(this->start, this->end);
        this->FireAngleEvent(this->bearing);
    }

    // Fires 0 once the framework has started a drag; a press without an image fires nothing.
    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        Base::OnLButtonDown(flags, point);
        if (!this->buttonHeld)
            return;
        this->relative = false;
        this->ShowToolText(L" ");
        this->FireAngleEvent(this->bearing);
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        DrawLines();
        const bool takesReference = !this->relative && (flags & MK_CONTROL) != 0;
        if (takesReference) {
            this->relative = true;
            this->capturingReference = true;
        }
        Base::OnMouseMove(flags, point);
        // Above the horizon the reference waits for a ground point.
        if (takesReference && this->HeldAboveHorizon())
            this->relative = this->capturingReference = false;
        this->DrawXorLine(this->start, this->end);
        if (this->relative) {
            this->capturingReference = false;
            this->DrawXorLine(this->start, this->referencePoint);
        }
        if (!this->HeldAboveHorizon())
            this->FireAngleEvent(this->bearing);
    }

    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        DrawLines();
        Base::OnLButtonUp(flags, point);
        this->FireAngleEvent(this->bearing);
    }

    // The line end-start, then the reference point in angle mode; none while the tool is not
    // attached to an image.
    ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) override {
        using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
        return this->AppendAnnotations(annotations, [this](AnnotationList& list) {
            auto line = std::make_shared<LineAnnotation>(this->coordSys);
            line->points = {this->end, this->start};
            if (this->relative)
                line->points.push_back(this->referencePoint);
            list.push_back(std::move(line));
        });
    }

private:
    // The rubber band: drawing it twice erases it.
    void DrawLines() {
        this->DrawXorLine(this->start, this->end);
        if (this->relative)
            this->DrawXorLine(this->start, this->referencePoint);
    }
};

} // namespace UITypes
