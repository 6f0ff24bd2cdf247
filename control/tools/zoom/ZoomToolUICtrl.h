// ZoomToolUICtrl: the zoom tool. A click doubles the zoom at the pointer, with Shift
// halves it, with Ctrl centres the point at zoom 1.0; a double-click zooms once more. A drag
// draws a box of the client's proportions and zooms so that the box fills the window. Every
// zoom fires Zoom and ViewUpdated(0) and has the control render anew.
//
// Besides what the framework needs, the control type provides
//   void FireZoom(double zoom);
//   void FireViewUpdated(short flag);
//   void RedrawControl();                          render anew at the next paint
#pragma once

#include "control/paint/TransientDrawing.h"
#include "control/tools/zoom/ZoomToolUI.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace UITypes {

template <class Ctrl> class ZoomToolUICtrl : public ZoomToolUI<Ctrl> {
    using Base = ZoomToolUI<Ctrl>;

public:
    using Base::Base;

    // Pointer moves shorter than this on both axes make a click.
    static constexpr int ClickSlop = 5;
    // A dragged box must be wider and higher than this many image pixels.
    static constexpr int MinimumBoxSide = 4;
    // The client size assumed without a window.
    static constexpr int DefaultClientSide = 100;

    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        if (!this->viewInfo)
            return;
        Base::OnLButtonDown(flags, point);
        aspect = ClientAspect();
        pressPoint = point;
        DrawZoomBox(&point, nullptr);
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->viewInfo || !this->OwnerHoldsCapture())
            return;
        DrawZoomBox(nullptr, nullptr);
        Base::OnMouseMove(flags, point);
        DrawZoomBox(&point, nullptr);
    }

    // A release whose press was ended by a double-click (or that follows no press) zooms
    // nothing.
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        if (!this->viewInfo)
            return;
        if (!this->buttonHeld) {
            Base::OnLButtonUp(flags, point);
            return;
        }
        if (std::abs(point.x - pressPoint.x) < ClickSlop &&
            std::abs(point.y - pressPoint.y) < ClickSlop) {
            Base::OnLButtonUp(flags, point);
            ZoomAtPoint(flags, point);
            return;
        }
        DrawZoomBox(nullptr, nullptr);
        Base::OnLButtonUp(flags, point);
        XYPair<int> corner;
        DrawZoomBox(&point, &corner);
        if (this->imageData)
            ZoomToBox(corner);
    }

    void OnLButtonDblClk(UINT flags, const XYPair<int>& point) override {
        if (!this->viewInfo)
            return;
        Base::OnLButtonDblClk(flags, point);
        ZoomAtPoint(flags, point);
    }

    // With a pointer, the moving corner follows it along its longer side, keeping the client's
    // proportions; with an out corner, that corner is only answered (client coordinates).
    // Otherwise the box from the press corner to the moving corner is inverted in the window;
    // without a pointer the stored box is drawn again, which erases it.
    virtual void DrawZoomBox(const XYPair<int>* pointer, XYPair<int>* out) {
        if (pointer) {
            movingCorner = ProportionalCorner(*pointer);
            if (out) {
                *out = movingCorner;
                return;
            }
            if (this->viewInfo) {
                const XYPair<int> scroll = this->viewInfo->GetScrollPosition();
                movingCorner = Shifted(movingCorner, scroll);
                pressCorner = Shifted(pressPoint, scroll);
            }
        }
        InvertBox();
    }

    // Ctrl: the point centred at zoom 1.0; Shift: half the zoom there; else twice the zoom.
    virtual void ZoomAtPoint(UINT flags, const XYPair<int>& point) {
        if (!this->viewInfo)
            return;
        XYPair<int> totalSize;
        // The scroll positions answered stay in the view, which NotifyZoom shows.
        if ((flags & MK_CONTROL) != 0) {
            (void)this->viewInfo->CentreOnViewPoint(point);
            (void)this->viewInfo->SetZoom(1.0, totalSize);
        } else if ((flags & MK_SHIFT) != 0) {
            (void)this->viewInfo->ZoomOutAt(point, totalSize);
        } else {
            (void)this->viewInfo->ZoomInAt(point, totalSize);
        }
        NotifyZoom();
    }

    // The image point centred and the zoom the smaller of the client's and the box's ratios.
    virtual void ZoomToRect(const XYPair<double>& centre, int width, int height, int clientWidth,
                            int clientHeight) {
        if (!this->viewInfo)
            return;
        XYPair<int> totalSize;
        // The scroll positions answered stay in the view, which NotifyZoom shows.
        (void)this->viewInfo->CentreOnImagePoint(centre);
        (void)this->viewInfo->ZoomToFit(static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(clientWidth),
                                        static_cast<unsigned>(clientHeight), totalSize);
        NotifyZoom();
    }

    double GetAspect() const { return aspect; }

protected:
    // Height over width of the client; 1.0 without a window or when a side is not positive.
    double ClientAspect() const {
        RECT client{};
        const HWND window = this->OwnerWindow();
        if (!window || !GetClientRect(window, &client))
            return 1.0;
        const long width = client.right - client.left;
        const long height = client.bottom - client.top;
        if (width <= 0 || height <= 0)
            return 1.0;
        return static_cast<double>(height) / static_cast<double>(width);
    }

    XYPair<int> ProportionalCorner(const XYPair<int>& pointer) const {
        XYPair<int> corner = pointer;
        const long long dx = static_cast<long long>(pressPoint.x) - pointer.x;
        const long long dy = static_cast<long long>(pressPoint.y) - pointer.y;
        if (std::llabs(dy) > std::llabs(dx)) {
            const long long g = Truncated(static_cast<double>(std::llabs(dy)) / aspect);
            corner.x = Held(dx >= 0 ? pressPoint.x - g : pressPoint.x + g);
        } else {
            const long long g = Truncated(static_cast<double>(std::llabs(dx)) * aspect);
            corner.y = Held(dy >= 0 ? pressPoint.y - g : pressPoint.y + g);
        }
        return corner;
    }

    // Zooms to the box from the press Location to the image point under the corner.
    void ZoomToBox(const XYPair<int>& corner) {
        const Location far = this->imageData->PixelToGround(this->viewInfo->ViewToImage(corner));
        const XYPair<double> p0 = this->imageData->GroundToPixel(this->start);
        const XYPair<double> p1 = this->imageData->GroundToPixel(far);
        const XYPair<double> centre((p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5);
        const long long width = std::llabs(Truncated(p1.x - p0.x));
        const long long height = std::llabs(Truncated(p1.y - p0.y));
        int clientWidth = DefaultClientSide;
        int clientHeight = DefaultClientSide;
        RECT client{};
        if (const HWND window = this->OwnerWindow(); window && GetClientRect(window, &client)) {
            clientWidth = client.right - client.left;
            clientHeight = client.bottom - client.top;
        }
        if (width > MinimumBoxSide && height > MinimumBoxSide)
            ZoomToRect(centre, Held(width), Held(height), clientWidth, clientHeight);
    }

    // Every zoom is rendered anew, also one that leaves the scroll position where it was.
    void NotifyZoom() {
        if (!this->owner || !this->viewInfo)
            return;
        this->owner->RedrawControl();
        this->owner->FireZoom(this->viewInfo->GetZoom());
        this->owner->FireViewUpdated(0);
    }

    void InvertBox() {
        if (!this->OwnerWindow() || !this->owner)
            return;
        this->owner->DrawTransient(TransientFigure::Lines(
            {POINT{pressCorner.x, pressCorner.y}, POINT{pressCorner.x, movingCorner.y},
             POINT{movingCorner.x, movingCorner.y}, POINT{movingCorner.x, pressCorner.y},
             POINT{pressCorner.x, pressCorner.y}}));
    }

    // Truncated towards 0; a value that is not finite or beyond the int range is held there.
    static long long Truncated(double value) { return SaturatingCast<int>(value); }
    static int Held(long long value) { return SaturatingCast<int>(value); }
    static XYPair<int> Shifted(const XYPair<int>& point, const XYPair<int>& by) {
        return XYPair<int>(Held(static_cast<long long>(point.x) + by.x),
                           Held(static_cast<long long>(point.y) + by.y));
    }

    double aspect = 1.0;
    XYPair<int> pressPoint;
    XYPair<int> pressCorner;
    XYPair<int> movingCorner;
};

} // namespace UITypes
