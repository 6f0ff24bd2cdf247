// The extraction tool: a dragged rectangle, or a double-click for the visible part of
// the image, is cut out of the image at full resolution and handed to the control, which turns
// it into an extracted image.
//
// Besides what the framework needs, the control type provides
//   const std::shared_ptr<QVTImaging::Image>& GetImage() const;
//   void BuildExtractImage(const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
//                          const XYPair<double>& origin, const XYPair<double>& size);
//   void RedrawControl();
#pragma once

#include "control/tools/extract/RegionCut.h"
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "platform/window.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace UITypes {

// The wait cursor shown for a scope.
class WaitCursorScope {
public:
    WaitCursorScope() { platform::BeginWaitCursor(); }
    ~WaitCursorScope() { platform::EndWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;
};

template <class Ctrl, class Model>
class ExtractToolUI : public ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>> {
    using Base = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>>;

public:
    // A drag must cover more than this many image pixels on both axes.
    static constexpr int MinimumDrag = 3;

    using Base::Base;

    // A dragged focus rectangle follows the pointer while the window holds the capture.
    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        EraseFocusBox();
        Base::OnMouseMove(flags, point);
        this->DrawFocusBox(this->start, this->end);
        focusShown = true;
        focusStart = this->start;
        focusEnd = this->end;
    }
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        WaitCursorScope wait;
        ExtractDraggedRegion(flags, point);
    }
    void OnLButtonDblClk(UINT, const XYPair<int>&) override {
        WaitCursorScope wait;
        ExtractViewRegion();
    }
    // The owner paints over the focus rectangle: a later release must not draw it again.
    bool EndGesture() override {
        if (!Base::EndGesture())
            return false;
        focusShown = false;
        return true;
    }

    virtual const std::shared_ptr<QVTImaging::Image>& GetImage() = 0;
    virtual void ExtractRegion(const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                               const XYPair<double>& origin, const XYPair<double>& size) = 0;

    // The rectangle from the press to the release, when it is larger than a few pixels.
    void ExtractDraggedRegion(UINT flags, const XYPair<int>& point) {
        const bool wasHeld = this->buttonHeld;
        Base::OnLButtonUp(flags, point);
        RemoveFocusBox();
        if (!wasHeld || !this->IsAttached())
            return;
        const XYPair<double> drag(this->endImagePoint.x - this->startImagePoint.x,
                                  this->endImagePoint.y - this->startImagePoint.y);
        if (std::abs(std::trunc(drag.x)) <= MinimumDrag ||
            std::abs(std::trunc(drag.y)) <= MinimumDrag)
            return;
        CutAndExtract(this->startImagePoint, this->endImagePoint);
    }

    // The whole visible part of the image.
    void ExtractViewRegion() {
        this->buttonHeld = false;
        if (!this->viewInfo)
            return;
        const XYPair<unsigned>& viewSize = this->viewInfo->GetViewSize();
        // The far corner of the view is the first image point past it: the last pixel shown
        // lies before it.
        const XYPair<double> pastEnd = this->viewInfo->ViewToImage(
            XYPair<int>(static_cast<int>(viewSize.x), static_cast<int>(viewSize.y)));
        CutAndExtract(this->viewInfo->ViewToImage(XYPair<int>(0, 0)),
                      XYPair<double>(std::ceil(pastEnd.x) - 1.0, std::ceil(pastEnd.y) - 1.0));
    }

private:
    // The rectangle drawn last is drawn again, which erases it, whatever the release moved.
    void EraseFocusBox() {
        if (focusShown)
            this->DrawFocusBox(focusStart, focusEnd);
        focusShown = false;
    }

    void CutAndExtract(const XYPair<double>& a, const XYPair<double>& b) {
        const std::shared_ptr<QVTImaging::Image>& image = GetImage();
        if (!image || !image->GetLoader())
            return;
        XYBox<XYPair<double>> requested;
        if (!LimitToImage(a, b, image->GetWidth(), image->GetHeight(), requested))
            return;
        RegionCut cut;
        ReturnStatusPoolPtr status = CutImageRegion(*image, requested, cut);
        if (!status.IsSuccess()) {
            this->ReportFailure(std::move(status));
            return;
        }
        ExtractRegion(cut.bitmap, cut.origin,
                      XYPair<double>(cut.bitmap->Width(), cut.bitmap->Height()));
    }

    // At the end of a drag: a rendering or a scroll of the window since the rectangle was drawn
    // (a bar's step, a zoom, a redraw the container asked for) leaves drawing it again no
    // eraser, so the owner paints the window afresh, as when the gesture ends unfinished.
    void RemoveFocusBox() {
        if (std::exchange(focusShown, false) && this->owner)
            this->owner->RedrawControl();
    }

    bool focusShown = false;
    Location focusStart;
    Location focusEnd;
};

template <class Ctrl>
class ToolExtractUICtrl : public ExtractToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ExtractTool> {
    using Base = ExtractToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ExtractTool>;

public:
    using Base::Base;

    const std::shared_ptr<QVTImaging::Image>& GetImage() override {
        static const std::shared_ptr<QVTImaging::Image> none;
        return this->owner ? this->owner->GetImage() : none;
    }
    void ExtractRegion(const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                       const XYPair<double>& origin, const XYPair<double>& size) override {
        if (this->owner)
            this->owner->BuildExtractImage(cut, origin, size);
    }
};

} // namespace UITypes
