// ScrollImageViewInfo: a view state bound to a window's scroll bars.
//
// The bars are the master copy of the scroll position: every operation reads them first
// (SyncScrollPosition) and writes the position it computes back to them, moving the window's
// pixels by what the bars moved (ApplyScrollPosition). Every change of layout sets the window's
// scroll sizes. The bars exist while the window's handle is a live window; without them the
// class computes like its base.
//
// Window is the control type: it answers its handle (GetSafeHwnd) and sets its scroll sizes
// (SetScrollSizes(total width, total height)). The window is not owned.
#pragma once

#include "control/view/ScrollBars.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/geometry/XYPair.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdint>

namespace UITypes {

template <class Window>
class ScrollImageViewInfo : public QuorvantelInternalUseOnlyTypes::ImageViewInfo {
    using Base = QuorvantelInternalUseOnlyTypes::ImageViewInfo;

public:
    ScrollImageViewInfo(const XYPair<unsigned>& imageSize, const XYPair<int>& viewSize,
                        Window* owner)
        : Base(imageSize, viewSize), window(owner) {
        if (BarsExist())
            scrollPosition = GetWindowScrollPosition();
    }
    ScrollImageViewInfo(const ScrollImageViewInfo& other) : Base(other), window(other.window) {}
    ScrollImageViewInfo& operator=(const ScrollImageViewInfo&) = delete;
    ~ScrollImageViewInfo() override = default;

    XYPair<double> ViewToImage(const XYPair<int>& viewPoint) override {
        SyncScrollPosition();
        return Base::ViewToImage(viewPoint);
    }

    XYPair<int> ComputeScrollPosition(bool redraw, bool anchor) override {
        SyncScrollPosition();
        const XYPair<int> position = Base::ComputeScrollPosition(redraw, anchor);
        if (redraw && BarsExist())
            InvalidateRect(Handle(), nullptr, TRUE);
        ApplyScrollPosition(position);
        return position;
    }

    // The distance actually scrolled.
    XYPair<int> PanBy(const XYPair<int>& delta) override {
        SyncScrollPosition();
        const XYPair<int> old = GetScrollPosition();
        ApplyScrollPosition(Base::PanBy(delta));
        UpdateCentre();
        const XYPair<int>& now = GetScrollPosition();
        return XYPair<int>(now.x - old.x, now.y - old.y);
    }

    // Along an axis where the zoomed image fits the view it is centred by its offset, the
    // scroll size is the view's, so that no bar shows there, and the image's middle is the
    // view's centre, which a later zoom keeps in the middle; elsewhere the scroll size is the
    // zoomed image's.
    XYPair<int> RecalcLayout() override {
        SyncScrollPosition();
        // Their positions are superseded by the centring and the total below.
        (void)Base::RecalcLayout();
        (void)CentreOffset();
        CentreFittedAxes();
        const XYPair<int> total = ScrollTotal();
        if (BarsExist()) {
            window->SetScrollSizes(total.x, total.y);
            ApplyScrollPosition(scrollPosition);
        }
        return total;
    }

    XYPair<int> CentreOnImagePoint(const XYPair<double>& imagePoint) override {
        return CentreOn(imagePoint, true);
    }

    XYPair<int> SetZoom(double zoom, XYPair<int>& totalSize) override {
        return SetZoomAndScroll(zoom, totalSize, true);
    }

    XYPair<int> SetZoomRatio(double a, int b, double c, XYPair<int>& totalSize) override {
        SyncScrollPosition();
        if (!(a > 0.0))
            return XYPair<int>(0, 0);
        const XYPair<int> position = SetZoom(b / a * c, totalSize);
        totalSize = ScrollTotal();
        if (BarsExist())
            window->SetScrollSizes(totalSize.x, totalSize.y);
        ApplyScrollPosition(position);
        return position;
    }

    XYPair<int> ZoomToFit(unsigned imageWidth, unsigned imageHeight, unsigned viewWidth,
                          unsigned viewHeight, XYPair<int>& totalSize) override {
        return ZoomToFitAndScroll(imageWidth, imageHeight, viewWidth, viewHeight, totalSize, true);
    }

    // The bars' positions, stored as the scroll position.
    const XYPair<int>& GetScrollPosition() override {
        if (BarsExist())
            scrollPosition = GetWindowScrollPosition();
        return scrollPosition;
    }

    void SetScrollPosition(const XYPair<int>& position) override {
        scrollPosition = position;
        if (BarsExist())
            ApplyScrollPosition(position);
    }

    virtual void ResizeView(int width, int height) {
        XYPair<int> ignored;
        (void)Base::SetViewSize(width, height, ignored); // position kept by the base
    }

    virtual void ResizeImage(const XYPair<double>& size) {
        XYPair<int> ignored;
        (void)Base::SetImageSize(size, ignored); // position kept by the base
    }

    // While a tool drags: a line scroll towards each client edge the point reaches, while the
    // view can move that way. True when a scroll message was sent.
    virtual bool AutoScroll(const XYPair<int>& viewPoint) {
        if (!BarsExist())
            return false;
        RECT client{};
        GetClientRect(Handle(), &client);
        SyncScrollPosition();
        const XYPair<int> at = scrollPosition;
        const std::int64_t scaledWidth = GetScaledImageSize().x;
        const std::int64_t scaledHeight = GetScaledImageSize().y;
        bool sent = false;
        if (viewPoint.x <= client.left && at.x >= 1)
            sent = SendScroll(WM_HSCROLL, SB_LINELEFT);
        if (viewPoint.y <= client.top && at.y > 0)
            sent = SendScroll(WM_VSCROLL, SB_LINEUP) || sent;
        if (viewPoint.x >= client.right && at.x < scaledWidth - client.right)
            sent = SendScroll(WM_HSCROLL, SB_LINERIGHT) || sent;
        if (viewPoint.y >= client.bottom && at.y < scaledHeight - client.bottom)
            sent = SendScroll(WM_VSCROLL, SB_LINEDOWN) || sent;
        return sent;
    }

    virtual XYPair<int> CentreOn(const XYPair<double>& imagePoint, bool apply) {
        const XYPair<int> position = Base::CentreOnImagePoint(imagePoint);
        if (apply)
            ApplyScrollPosition(position);
        return position;
    }

    virtual void ZoomInAndScroll() { ApplyZoom(zoom * 2.0, true); }
    virtual void ZoomOutAndScroll() { ApplyZoom(zoom * 0.5, true); }

    // The window shows only zooms at which it draws exactly (DrawableZoom).
    virtual XYPair<int> SetZoomAndScroll(double newZoom, XYPair<int>& totalSize, bool apply) {
        SyncScrollPosition();
        const XYPair<int> position = Base::SetZoom(this->DrawableZoom(newZoom), totalSize);
        totalSize = ScrollTotal();
        if (BarsExist())
            window->SetScrollSizes(totalSize.x, totalSize.y);
        if (apply) {
            ApplyScrollPosition(position);
            (void)ComputeScrollPosition(true, false); // applied to the bars
        }
        return position;
    }

    virtual void ApplyZoom(double newZoom, bool apply) {
        XYPair<int> ignored;
        (void)SetZoomAndScroll(newZoom, ignored, apply); // applied when asked
    }

    virtual void ApplyZoomRatio(double a, int b, double c) {
        XYPair<int> ignored;
        (void)SetZoomRatio(a, b, c, ignored); // position kept by the base
    }

    virtual XYPair<int> ZoomToFitAndScroll(unsigned imageWidth, unsigned imageHeight,
                                           unsigned viewWidth, unsigned viewHeight,
                                           XYPair<int>& totalSize, bool apply) {
        SyncScrollPosition();
        const XYPair<int> position =
            Base::ZoomToFit(imageWidth, imageHeight, viewWidth, viewHeight, totalSize);
        totalSize = ScrollTotal();
        if (BarsExist())
            window->SetScrollSizes(totalSize.x, totalSize.y);
        if (apply)
            ApplyScrollPosition(position);
        return position;
    }

    virtual void ApplyZoomToFit(unsigned imageWidth, unsigned imageHeight, unsigned viewWidth,
                                unsigned viewHeight, bool apply) {
        XYPair<int> ignored;
        // The position is applied when asked.
        (void)ZoomToFitAndScroll(imageWidth, imageHeight, viewWidth, viewHeight, ignored, apply);
    }

    // The image points of the client rectangle's corners (of the view size without bars).
    virtual void GetViewCorners(XYPair<double>& upperLeft, XYPair<double>& upperRight,
                                XYPair<double>& lowerLeft, XYPair<double>& lowerRight) {
        RECT r{0, 0, static_cast<LONG>(GetViewWidth()), static_cast<LONG>(GetViewHeight())};
        if (BarsExist())
            GetClientRect(Handle(), &r);
        upperLeft = ViewToImage(XYPair<int>(r.left, r.top));
        upperRight = ViewToImage(XYPair<int>(r.right, r.top));
        lowerLeft = ViewToImage(XYPair<int>(r.left, r.bottom));
        lowerRight = ViewToImage(XYPair<int>(r.right, r.bottom));
    }

    virtual void SetOptions(bool a, bool b, bool c) {
        option1 = a;
        option2 = b;
        option3 = c;
    }
    virtual bool GetOption1() { return option1; }
    virtual bool GetOption2() { return option2; }
    virtual bool GetOption3() { return option3; }

    virtual void SyncScrollPosition() {
        if (BarsExist())
            scrollPosition = GetWindowScrollPosition();
    }

    virtual XYPair<int> GetWindowScrollPosition() {
        if (!BarsExist())
            return XYPair<int>(0, 0);
        return GetDeviceScrollPosition(Handle());
    }

    // Moves the bars to the position held to their ranges, scrolls the window's pixels by what
    // they moved and stores where they are.
    virtual void ApplyScrollPosition(const XYPair<int>& position) {
        if (!BarsExist())
            return;
        // The window's pixels are about to move: its owner's back buffer takes them first.
        if constexpr (requires { window->BeforeWindowScroll(); })
            window->BeforeWindowScroll();
        const HWND handle = Handle();
        const XYPair<int> old = GetDeviceScrollPosition(handle);
        SetScrollPos(handle, SB_HORZ, HeldToRange(handle, SB_HORZ, position.x), TRUE);
        SetScrollPos(handle, SB_VERT, HeldToRange(handle, SB_VERT, position.y), TRUE);
        const XYPair<int> now = GetDeviceScrollPosition(handle);
        if (now != old)
            ScrollWindow(handle, old.x - now.x, old.y - now.y, nullptr, nullptr);
        scrollPosition = now;
    }

    Window* GetWindow() const { return window; }

protected:
    bool BarsExist() const { return window != nullptr && IsWindow(Handle()); }
    HWND Handle() const { return window != nullptr ? window->GetSafeHwnd() : nullptr; }

private:
    // The scroll size of the layout: the zoomed image, at least the view.
    XYPair<int> ScrollTotal() {
        const auto larger = [](unsigned scaled, unsigned view) {
            return static_cast<int>(std::min<std::int64_t>(std::max(scaled, view), INT32_MAX));
        };
        return XYPair<int>(larger(GetScaledImageSize().x, GetViewSize().x),
                           larger(GetScaledImageSize().y, GetViewSize().y));
    }

    void CentreFittedAxes() {
        const XYPair<unsigned>& scaled = GetScaledImageSize();
        const XYPair<unsigned>& view = GetViewSize();
        if (scaled.x <= view.x)
            this->centre.x = GetImageWidth() * 0.5;
        if (scaled.y <= view.y)
            this->centre.y = GetImageHeight() * 0.5;
    }

    // A bar that is not shown keeps its last range but stands at 0: the image that fits along
    // it is centred by the layout's offset alone.
    static int HeldToRange(HWND handle, int bar, int value) {
        const LONG shown = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        if ((GetWindowLongW(handle, GWL_STYLE) & shown) == 0)
            return 0;
        int low = 0;
        int high = 0;
        if (!GetScrollRange(handle, bar, &low, &high))
            return value;
        return std::clamp(value, low, std::max(low, high));
    }

    bool SendScroll(UINT message, int code) {
        SendMessageW(Handle(), message, MakeScrollWParam(code, 0), 0);
        return true;
    }

    Window* window = nullptr;
    bool option1 = false;
    bool option2 = false;
    bool option3 = false;
};

} // namespace UITypes
