// HeightToolUI: the height tool on oblique images. A drag from the foot of a vertical
// object to its top reports its height (through the camera model, over the terrain elevation at
// the foot, 0 where the image has none); holding Ctrl at a move starts dragging the width of a
// face from the pointer, and Height then carries height times width. Images of any other kind
// report nothing.
#pragma once

#include "control/tools/framework/ToolBaseUICtrl.h"
#include "control/tools/height/HeightTool.h"
#include "drawing/annotations/LineAnnotation.h"
#include "imagemodel/oblique/QuorvImageData.h"

namespace UITypes {

template <class Ctrl>
class HeightToolUI : public ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::HeightTool> {
    using Base = ControlToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::HeightTool>;
    using QuorvImageData = QuorvantelInternalUseOnlyTypes::QuorvImageData;

public:
    using Base::Base;

    // The base elevation where the image data has no elevation at the foot.
    static constexpr double DefaultBaseElevation = 0.0;

    bool MeasuresOnGround() const override { return true; }

    void Update() override {
        const QuorvImageData* oblique = Oblique();
        if (!oblique)
            return;
        if (this->phaseTwo) {
            height = this->coordSys.Distance(this->savedBasePoint, ProjectPoint());
            this->FireAreaEvent(AreaMeasure(AreaSquareMetre,
                                            height.Get(LengthMetre) * faceFactor.Get(LengthMetre)));
            return;
        }
        double baseElevation = DefaultBaseElevation;
        if (!this->imageData->GetElevationAt(this->start, baseElevation).IsSuccess())
            baseElevation = DefaultBaseElevation;
        const double measured = oblique->MeasureHeight(this->start, this->end, baseElevation);
        height.Set(this->imageData->GetCoordSys().GetLengthUnit(), measured);
        this->FireLengthEvent(height);
    }

    // The saved foot moved in the image by the width dragged since phase two began; (0, 0)
    // on any image that is not oblique.
    Location ProjectPoint() const {
        const QuorvImageData* oblique = Oblique();
        if (!oblique)
            return Location(0.0, 0.0);
        const XYPair<double> base = oblique->GroundToPixel(this->savedBasePoint);
        const XYPair<double> from = oblique->GroundToPixel(this->start);
        const XYPair<double> to = oblique->GroundToPixel(this->end);
        return oblique->PixelToGround(
            XYPair<double>(base.x - from.x + to.x, base.y - from.y + to.y));
    }

    // Fires 0 once the framework has started a drag; nothing without an image.
    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        if (!this->imageData)
            return;
        Base::OnLButtonDown(flags, point);
        if (!this->buttonHeld)
            return;
        this->FireLengthEvent(LengthMeasure(LengthMetre, 0.0));
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        DrawFigure();
        this->faceMode = (flags & MK_CONTROL) != 0;
        // The height becomes the factor at the move that starts the face; from then on the
        // height is the face's width.
        if (this->faceMode && !this->phaseTwo)
            faceFactor.Set(height.GetUnit(), height.Get(height.GetUnit()));
        Base::OnMouseMove(flags, point);
        DrawFigure();
    }

    // The final value is fired twice: by the release and by the update after it. A press above
    // the horizon started no figure and no measurement.
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        if (!this->buttonHeld && this->PressAboveHorizon()) {
            Base::OnLButtonUp(flags, point);
            return;
        }
        DrawFigure();
        Base::OnLButtonUp(flags, point);
        Update();
    }

    // The face outline in phase two, else the height line; none while not attached.
    ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) override {
        using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
        return this->AppendAnnotations(annotations, [this](AnnotationList& list) {
            auto line = std::make_shared<LineAnnotation>(this->coordSys);
            if (this->phaseTwo)
                line->points = {this->savedBasePoint, ProjectPoint(), this->end, this->start,
                                this->savedBasePoint};
            else
                line->points = {this->start, this->end};
            list.push_back(std::move(line));
        });
    }

    const LengthMeasure& GetHeight() const { return height; }
    const LengthMeasure& GetFaceFactor() const { return faceFactor; }

private:
    const QuorvImageData* Oblique() const {
        return dynamic_cast<const QuorvImageData*>(this->imageData.get());
    }

    // The figure as an inverted band: drawing it twice erases it.
    void DrawFigure() {
        if (this->phaseTwo)
            this->DrawXorPolygon({this->savedBasePoint, ProjectPoint(), this->end, this->start});
        else
            this->DrawXorLine(this->start, this->end);
    }

    LengthMeasure height{LengthNone, 0.0};
    LengthMeasure faceFactor{LengthNone, 0.0};
};

} // namespace UITypes
