// DistanceToolUI: the user interface of the distance-family tools over a DistanceTool model.
//
// A press starts (or, with the keypad plus or P held, continues) a path; each move of the drag
// redraws the rubber band and feeds the model, Shift making the current point a vertex, Ctrl
// starting a box and Alt or V tracing; the V key makes the end point a vertex while the button
// is held; C held at the release closes the path. Every recomputation of the model fires the
// tool's event: the length, or in area mode the area once a ring or box exists. After the
// release the path is left as one line annotation.
#pragma once

#include "control/tools/distance/TracePath.h"
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "drawing/annotations/LineAnnotation.h"

namespace UITypes {

template <class Ctrl, class Model> class DistanceToolUI : public ControlToolUI<Ctrl, Model> {
    using Base = ControlToolUI<Ctrl, Model>;

public:
    static constexpr int VKeyCode = 0x56;
    static constexpr int CKeyCode = 0x43;
    static constexpr int PKeyCode = 0x50;
    // The flag of a key-down message repeated while the key is held.
    static constexpr UINT RepeatFlag = 0x4000;

    using Base::Base;

    bool MeasuresOnGround() const override { return true; }

    virtual void SetThinPath(bool on) { thinPath = on; }
    virtual bool GetThinPath() const { return thinPath; }

    void ComputeSegments(bool commit, bool finish) override {
        Model::ComputeSegments(commit, finish);
        if (this->areaMode &&
            (this->ringStarted || this->segmentMode != QuorvantelInternalUseOnlyTypes::LineSegment))
            this->FireAreaEvent(this->area);
        else
            this->FireLengthEvent(this->currentLength);
    }

    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        const bool continuePath = this->continuePath;
        this->continuePath = continuePath || IsKeyDown(VK_ADD) || IsKeyDown(PKeyCode);
        this->keepResult = (flags & MK_SHIFT) != 0;
        Base::OnLButtonDown(flags, point);
        this->continuePath = continuePath;
        this->keepResult = false;
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        EraseBand();
        this->boxRequest = (flags & MK_CONTROL) != 0;
        this->addPointRequest = (flags & MK_SHIFT) != 0;
        if (this->segmentMode != QuorvantelInternalUseOnlyTypes::BoxSegment)
            ChooseLineOrTrace();
        Base::OnMouseMove(flags, point);
        if (this->segmentMode == QuorvantelInternalUseOnlyTypes::TraceSegment)
            this->DrawXorLine(trailStart, this->end);
        else
            DrawBand();
    }

    // The V key makes the end point a vertex while the button is held; the first press (not
    // a repeat) fires the committed length.
    bool OnKeyDown(UINT key, UINT, UINT flags) override {
        if (key != VKeyCode || !this->buttonHeld)
            return false;
        this->ComputeSegments(true, false);
        if ((flags & RepeatFlag) == 0)
            this->FireLengthEvent(this->committedLength);
        this->AppendEndVertex();
        return true;
    }

    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        if (this->buttonHeld)
            EraseBand();
        this->closeRequest = IsKeyDown(CKeyCode);
        Base::OnLButtonUp(flags, point);
        if (this->segmentMode != QuorvantelInternalUseOnlyTypes::TraceSegment || !this->viewInfo ||
            !this->imageData)
            return;
        const ViewPointFunction viewPointOf = [this](const Location& p) {
            return this->ViewPointOf(p);
        };
        work = CompactTrace(this->points, viewPointOf);
        if (thinPath)
            work = ThinPathPoints(std::move(work), viewPointOf);
        this->points = work;
    }

    // One line annotation through the path, closed again on its first point in area mode;
    // none while the tool is not attached to an image.
    ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) override {
        using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
        return this->AppendAnnotations(annotations, [this](AnnotationList& list) {
            auto line = std::make_shared<LineAnnotation>(this->coordSys);
            line->points = this->points;
            if (this->areaMode && !this->points.empty())
                line->points.push_back(this->points.front());
            list.push_back(std::move(line));
        });
    }

protected:
    void ChooseLineOrTrace() {
        const SHORT vKey = VkKeyScanW(L'v');
        const bool tracing = IsKeyDown(VK_MENU) || (vKey != -1 && IsKeyDown(vKey & 0xFF));
        if (!tracing) {
            this->segmentMode = QuorvantelInternalUseOnlyTypes::LineSegment;
            return;
        }
        trailStart = this->segmentMode == QuorvantelInternalUseOnlyTypes::TraceSegment
                         ? this->end
                         : this->start;
        this->segmentMode = QuorvantelInternalUseOnlyTypes::TraceSegment;
    }

    // The band of a line or a box; a trace leaves its lines on screen.
    void DrawBand() {
        switch (this->segmentMode) {
        case QuorvantelInternalUseOnlyTypes::LineSegment:
            this->DrawXorLine(this->start, this->end);
            break;
        case QuorvantelInternalUseOnlyTypes::BoxSegment:
            this->DrawXorBox(this->boxOrigin, this->start, this->end);
            break;
        default:
            break;
        }
    }
    void EraseBand() { DrawBand(); }

    bool thinPath = false;
    std::vector<Location> work;
    Location trailStart;
};

} // namespace UITypes
