// Painting of the control: the canvas renders into the back buffer only when a redraw was
// asked for, the scroll position moved or the client size changed; every paint copies the back
// buffer into the window and draws the crosshair over it. The overlays are erased from and drawn
// into the back buffer in place around scrolling and dragging.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"
#include "control/view/LumivaneViewInfo.h"
#include "control/view/ScrollBars.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Paints the control in one of two ways: with no image and view it fills the paint bounds white;
// otherwise it brings the back buffer up to date through the canvas and copies it to the device
// context. OnDraw, PresentToWindow and OnPrint all reach the same copy in PresentBackBuffer, with
// a caller's context or with a cached window context taken and released there. RenderIfNeeded and
// PresentBackBuffer share redrawFlag, lastRenderedScroll and the back buffer's size, which decide
// whether the canvas draws again. GetViewportOrigin must run on a context before a copy, so that
// offsets in scrolled coordinates land on client pixels.
constexpr COLORREF CrosshairColour = 0x0000FF;
// Half-length of each crosshair line: it runs from 15 pixels before the centre up to the centre
// plus 15, with LineTo leaving out that last pixel.
constexpr int CrosshairArm = 15;

int Sum(int a, int b) {
    // Adds in 64 bits and clamps, so for example Sum(INT_MAX, 1) stays INT_MAX instead of wrapping
    // to a negative coordinate.
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT_MIN, INT_MAX));
}

QVTDrawing::ViewRectangle BoxOf(const RECT& rect) {
    return QVTDrawing::ViewRectangle(XYPair<int>(rect.left, rect.top),
                                     XYPair<int>(rect.right, rect.bottom));
}

// Selects a pen into a device context for a scope and deletes it afterwards.
class ScopedPen {
public:
    ScopedPen(HDC dc, COLORREF colour) : dc(dc), pen(CreatePen(PS_SOLID, 1, colour)) {
        // The pen is selected only if it was created; the replaced object is kept so the
        // destructor can put it back.
        previous = pen != nullptr ? SelectObject(dc, pen) : nullptr;
    }
    ~ScopedPen() {
        // Only a pen is put back; a null previous means the selection did not happen.
        if (previous != nullptr && GetObjectType(previous) == OBJ_PEN)
            SelectObject(dc, previous);
        if (pen != nullptr)
            DeleteObject(pen);
    }
    // A copy would delete the same pen twice.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC dc;
    HPEN pen;
    HGDIOBJ previous = nullptr;
};

} // namespace

bool CQuorvantelViewerCtrl::IsShowingImage() const {
    // Both the image and its view info are needed; with either missing the painting falls back to
    // the white fill.
    return image && viewInfo;
}

RECT CQuorvantelViewerCtrl::ClientRectangle() const {
    RECT client{0, 0, 0, 0};
    // If GetClientRect fails the rectangle stays all zeros, and RenderIfNeeded then treats the
    // client as empty.
    GetClientRect(GetSafeHwnd(), &client);
    return client;
}

XYPair<int> CQuorvantelViewerCtrl::GetViewportOrigin(HDC dc) {
    const XYPair<int> scroll = UITypes::GetDeviceScrollPosition(GetSafeHwnd());
    // The viewport origin is set to the negative scroll so scrolled coordinates map to client
    // pixels: with scroll (100, 40), a copy placed at (100, 40) lands at device (0, 0). The scroll
    // is returned so callers can offset by it.
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, -scroll.x, -scroll.y, nullptr);
    return scroll;
}

void CQuorvantelViewerCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&) {
    if (dc == nullptr)
        return;
    const XYPair<int> scroll = GetViewportOrigin(dc);
    if (!IsShowingImage()) {
        // The bounds in the scrolled coordinates of the device context.
        const RECT white{Sum(bounds.left, scroll.x), Sum(bounds.top, scroll.y),
                         Sum(bounds.right, scroll.x), Sum(bounds.bottom, scroll.y)};
        FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    // False when the client is empty or the canvas failed; the window is then left as it is and
    // statusText holds the error.
    if (!RenderIfNeeded(scroll))
        return;
    PresentBackBuffer(dc, scroll, true);
}

bool CQuorvantelViewerCtrl::RenderIfNeeded(const XYPair<int>& scroll) {
    const RECT client = ClientRectangle();
    const XYPair<unsigned> clientSize(static_cast<unsigned>(std::max(0L, long{client.right})),
                                      static_cast<unsigned>(std::max(0L, long{client.bottom})));
    const bool resized = backBuffer->GetSize() != clientSize;
    // With nothing changed the back buffer still holds the last rendering and is presented as it
    // is.
    if (!redrawFlag && scroll == lastRenderedScroll && !resized)
        return true;
    // Nothing is rendered at zero width or height; redrawFlag stays as it was, so a later paint
    // with a size retries.
    if (clientSize.x == 0 || clientSize.y == 0)
        return false;
    lastRenderedScroll = scroll;
    if (resized)
        backBuffer->Resize(static_cast<int>(clientSize.x), static_cast<int>(clientSize.y),
                           QVTDrawing::AnchorTopLeft);
    (void)canvas.SetSurface(backBuffer);
    canvas.SetImageData(imageData);
    // The canvas gets its own copy of the view info, so later changes to viewInfo reach it only at
    // the next rendering.
    canvas.SetViewInfo(std::make_shared<ViewInfo>(*viewInfo));
    if (copyrightOverlayId != -1)
        canvas.BringToFront(copyrightOverlayId);
    if (compassOverlayId != -1) {
        if (compassOverlay)
            compassOverlay->hidden =
                compassOverlay->overlay.Bits() == nullptr || DisplayCompass == 0;
        canvas.BringToFront(compassOverlayId);
    }
    ReturnStatusPoolPtr result =
        canvas.Draw(client.left, client.top, client.right, client.bottom, false);
    if (!result.IsSuccess()) {
        // redrawFlag stays set, so the next paint tries the whole rendering again.
        statusText =
            LoadResourceString(ControlResources::IDS_ERROR_DISPLAY) + L":  " + result.Message();
        return false;
    }
    redrawFlag = false;
    return true;
}

void CQuorvantelViewerCtrl::PresentBackBuffer(HDC dc, const XYPair<int>& offset, bool crosshair) {
    // With presenting disabled nothing is copied; OnPrint lifts that for its own copy.
    if (!presentingEnabled || !IsShowingImage() || backBuffer->GetBitmap() == nullptr)
        return;
    const HWND window = GetSafeHwnd();
    HDC target = dc;
    // A null context means the window itself: a cached context is taken, given the scroll origin,
    // and released at the end.
    if (target == nullptr) {
        target = GetDCEx(window, nullptr, DCX_CACHE);
        if (target == nullptr)
            return;
        (void)GetViewportOrigin(target);
    }
    HDC memory = CreateCompatibleDC(target);
    if (memory != nullptr) {
        // The previous selection is put back only if it was a bitmap.
        const HGDIOBJ previous = SelectObject(memory, backBuffer->GetBitmap());
        const XYPair<unsigned>& size = backBuffer->GetSize();
        BitBlt(target, offset.x, offset.y, static_cast<int>(size.x), static_cast<int>(size.y),
               memory, 0, 0, SRCCOPY);
        if (previous != nullptr && GetObjectType(previous) == OBJ_BITMAP)
            SelectObject(memory, previous);
        DeleteDC(memory);
        // The crosshair is drawn only after the copy succeeded, over the copied pixels.
        if (crosshair)
            DrawCrosshair(target, offset);
    }
    if (dc == nullptr)
        ReleaseDC(window, target);
}

void CQuorvantelViewerCtrl::PresentToWindow(bool crosshair) {
    if (!presentingEnabled)
        return;
    const HWND window = GetSafeHwnd();
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (dc == nullptr)
        return;
    const XYPair<int> scroll = GetViewportOrigin(dc);
    PresentBackBuffer(dc, scroll, crosshair);
    ReleaseDC(window, dc);
}

void CQuorvantelViewerCtrl::DrawCrosshair(HDC dc, const XYPair<int>& offset) {
    // NoCrosshair in the y coordinate marks that no crosshair is set.
    if (crosshair.y == NoCrosshair || !IsShowingImage())
        return;
    // Syncing first lets ImageToView use the current scroll position; the ground point goes to
    // image pixels and then to view coordinates.
    viewInfo->SyncScrollPosition();
    const XYPair<int> view = viewInfo->ImageToView(image->GroundToPixel(crosshair));
    const int x = Sum(view.x, offset.x);
    const int y = Sum(view.y, offset.y);
    ScopedPen pen(dc, CrosshairColour);
    MoveToEx(dc, x, Sum(y, -CrosshairArm), nullptr);
    LineTo(dc, x, Sum(y, CrosshairArm));
    MoveToEx(dc, Sum(x, -CrosshairArm), y, nullptr);
    LineTo(dc, Sum(x, CrosshairArm), y);
}

LRESULT CQuorvantelViewerCtrl::OnPrint(HDC dc) {
    const bool presenting = presentingEnabled;
    // Presenting is enabled just for this copy and the earlier setting is restored; the copy is
    // placed at (0, 0) of the print context.
    presentingEnabled = true;
    PresentBackBuffer(dc, XYPair<int>(0, 0), true);
    presentingEnabled = presenting;
    return 0;
}

void CQuorvantelViewerCtrl::DrawOverlays() {
    if (!IsShowingImage())
        return;
    const QVTDrawing::ViewRectangle box = BoxOf(ClientRectangle());
    bool drawn = false;
    if (compassOverlay) {
        // Writing the flag before drawing keeps the compass's hidden state in step with
        // DisplayCompass. Draw is called before the OR, so each visible overlay is drawn even
        // after another succeeded.
        compassOverlay->hidden = DisplayCompass == 0;
        if (!compassOverlay->hidden)
            drawn = compassOverlay->Draw(&canvas, box).IsSuccess() || drawn;
    }
    if (copyrightOverlay && !copyrightOverlay->hidden)
        drawn = copyrightOverlay->Draw(&canvas, box).IsSuccess() || drawn;
    if (drawn)
        PresentToWindow(true);
}

void CQuorvantelViewerCtrl::EraseOverlays() {
    const QVTDrawing::ViewRectangle box = BoxOf(ClientRectangle());
    bool erased = false;
    // Only a visible overlay with a saved background is erased, and that background is dropped so
    // it is not put back twice. The window is refreshed only if something was erased.
    if (compassOverlay && compassOverlay->HasSavedBackground() && !compassOverlay->hidden) {
        (void)compassOverlay->Erase(&canvas, box);
        compassOverlay->DiscardSavedBackground();
        erased = true;
    }
    if (copyrightOverlay && copyrightOverlay->HasSavedBackground() && !copyrightOverlay->hidden) {
        (void)copyrightOverlay->Erase(&canvas, box);
        copyrightOverlay->DiscardSavedBackground();
        erased = true;
    }
    if (erased)
        PresentToWindow(true);
}

void CQuorvantelViewerCtrl::DiscardOverlayBackgrounds() {
    // Drops the saved pixels without putting them back into the back buffer.
    if (compassOverlay)
        compassOverlay->DiscardSavedBackground();
    if (copyrightOverlay)
        copyrightOverlay->DiscardSavedBackground();
}
