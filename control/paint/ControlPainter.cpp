#include "control/paint/ControlPainter.h"
#include "control/view/ScrollBars.h"
#include "drawing/compass/CompassRose.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr COLORREF CrosshairColour = 0x0000FF;
// Half-length of each crosshair line; LineTo leaves out the end pixel.
constexpr int CrosshairArm = 15;

int Sum(int a, int b) {
    // The 64-bit sum saturates, so for example Sum(INT_MIN, -15) stays INT_MIN instead of
    // wrapping.
    return SaturatingCast<int>(std::int64_t{a} + b);
}

QVTDrawing::ViewRectangle BoxOf(const RECT& rect) {
    return QVTDrawing::ViewRectangle(XYPair<int>(rect.left, rect.top),
                                     XYPair<int>(rect.right, rect.bottom));
}

// Only right and bottom count, as a client rectangle starts at (0, 0); negative values become 0.
XYPair<unsigned> SizeOf(const RECT& client) {
    return XYPair<unsigned>(static_cast<unsigned>(std::max(0L, long{client.right})),
                            static_cast<unsigned>(std::max(0L, long{client.bottom})));
}

RECT Clipped(const RECT& rect, const RECT& to) {
    // The intersection may be empty (right <= left or bottom <= top), and callers check for that.
    // Example: {-5, 0, 50, 20} clipped to {0, 0, 40, 40} gives {0, 0, 40, 20}.
    return RECT{std::max(rect.left, to.left), std::max(rect.top, to.top),
                std::min(rect.right, to.right), std::min(rect.bottom, to.bottom)};
}

// The window rectangle an overlay's saved background covers.
RECT SavedBox(const QVTDrawing::RestoreDrawingObject& restore) {
    const XYPair<int>& at = restore.GetPosition();
    // The saved background's position plus its width and height, added with saturation.
    return RECT{at.x, at.y, Sum(at.x, restore.GetSaved().Width()),
                Sum(at.y, restore.GetSaved().Height())};
}

bool Contains(const RECT& outer, const RECT& inner) {
    // Edges are inclusive, so a box equal to the part counts as contained.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The overlay is drawn and its whole box (within the client) lies in one of the parts.
template <class Overlay>
bool DrawnWithin(const std::shared_ptr<Overlay>& overlay, const std::vector<RECT>& parts,
                 const RECT& client) {
    // A missing or hidden overlay, or one that saved no background, was not drawn.
    if (!overlay || overlay->hidden || !overlay->HasSavedBackground())
        return false;
    // Clipping to the client first lets an overlay that reaches past the client count when its
    // visible part is inside.
    const RECT box = Clipped(SavedBox(overlay->GetRestore()), client);
    return std::any_of(parts.begin(), parts.end(),
                       [&](const RECT& part) { return Contains(part, box); });
}

// Selects a pen into a device context for a scope and deletes it afterwards.
class ScopedPen {
public:
    ScopedPen(HDC dc, COLORREF colour) : dc(dc), pen(CreatePen(PS_SOLID, 1, colour)) {
        // The pen is selected only if it was created; the replaced object is kept for the
        // destructor.
        previous = pen != nullptr ? SelectObject(dc, pen) : nullptr;
    }
    ~ScopedPen() {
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

namespace UITypes {

RECT ControlPainter::ClientRectangle() const {
    RECT client{0, 0, 0, 0};
    GetClientRect(source.PaintWindow(), &client);
    return client;
}

XYPair<int> ControlPainter::SetViewportOrigin(HDC dc) const {
    // Sets the viewport to the negative scroll, so scrolled coordinates land on client pixels, and
    // returns the scroll for callers to offset by.
    const XYPair<int> scroll = GetDeviceScrollPosition(source.PaintWindow());
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, -scroll.x, -scroll.y, nullptr);
    return scroll;
}

void ControlPainter::Paint(HDC dc, const RECT& bounds, const RECT& invalid) {
    if (dc == nullptr)
        return;
    // The lift is held for the whole paint and released when the paint returns.
    const ShownFigures::Lift lifted = figures.LiftFrom(source.PaintWindow());
    const XYPair<int> scroll = SetViewportOrigin(dc);
    if (!source.ShowsImage()) {
        // The bounds in the scrolled coordinates of the device context.
        const RECT white{Sum(bounds.left, scroll.x), Sum(bounds.top, scroll.y),
                         Sum(bounds.right, scroll.x), Sum(bounds.bottom, scroll.y)};
        FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The white fill overwrote a rendering that lived only in the window, so the buffer must
        // render anew and cannot reuse pixels.
        if (picture == Picture::WindowHolds) {
            redrawFlag = true;
            renderingReusable = false;
        }
        const RECT client = ClientRectangle();
        // White over the whole client makes the window blank. White over part of a window that
        // matched something leaves a mix, so the window is no longer taken to match; WindowAhead
        // and BufferLost keep their state.
        if (bounds.left <= 0 && bounds.top <= 0 && bounds.right >= client.right &&
            bounds.bottom >= client.bottom)
            picture = Picture::WindowBlank;
        else if (picture == Picture::WindowHolds || picture == Picture::WindowShowsBuffer ||
                 picture == Picture::WindowBlank)
            picture = Picture::BufferHolds;
        return;
    }
    const RECT client = ClientRectangle();
    // Rendering straight into the window is tried only under RendersIntoWindow's conditions. A
    // false return (resize or overlay failure) falls through to the back-buffer path.
    if (RendersIntoWindow(client, invalid)) {
        if (RenderIntoWindow(dc, scroll, client))
            return;
    }
    // Any rendering held only by the window goes into the back buffer before that buffer is used.
    TakeWindowRendering();
    // PaintScrollStep returns false when it cannot reuse the buffer's rendering; the ordinary path
    // then paints the step.
    if (scrollStep.painting && PaintScrollStep(dc, scroll, invalid))
        return;
    // The window scrolled or painted ahead of the back buffer keeps pixels no strip of it
    // covers (an earlier step's overlays moved by the scroll): all of it is presented.
    const bool windowAhead = scrollStep.painting || picture == Picture::WindowAhead;
    // Starts as the invalid area or the whole client; RenderIfNeeded may replace it with the whole
    // client or add uncovered strips and overlay boxes.
    std::vector<RECT> changed{windowAhead ? client : invalid};
    if (!RenderIfNeeded(scroll, changed)) {
        // The invalid area was not painted, so the window can no longer be taken to show the
        // buffer.
        if (picture == Picture::WindowShowsBuffer)
            picture = Picture::BufferHolds;
        return;
    }
    // Each changed part is copied without a crosshair; the crosshair is drawn once after all of
    // them.
    for (const RECT& part : changed)
        PresentBackBuffer(dc, scroll, false, &part);
    // A single copy of the whole client makes the window match the buffer, but only with no
    // transient figures; otherwise the buffer is simply the holder of the rendering.
    if (changed.size() == 1 && changed.front().left <= 0 && changed.front().top <= 0 &&
        changed.front().right >= client.right && changed.front().bottom >= client.bottom)
        picture = figures.Empty() ? Picture::WindowShowsBuffer : Picture::BufferHolds;
    else if (picture == Picture::WindowBlank)
        picture = Picture::BufferHolds;
    DrawCrosshair(dc, scroll);
}

bool ControlPainter::RenderIfNeeded(const XYPair<int>& scroll, std::vector<RECT>& changed) {
    const RECT client = ClientRectangle();
    const XYPair<unsigned> clientSize = SizeOf(client);
    const bool resized = backBuffer->GetSize() != clientSize;
    // Nothing changed, and the window is not ahead: the buffer's rendering stands.
    if (!redrawFlag && scroll == lastRenderedScroll && !resized && picture != Picture::WindowAhead)
        return true;
    // WindowAhead is cleared here even if the render below fails, since the buffer is now being
    // brought up to date.
    if (picture == Picture::WindowAhead)
        picture = Picture::BufferHolds;
    if (clientSize.x == 0 || clientSize.y == 0)
        return false;
    // A scroll-only change first tries to keep the buffer's pixels; its strips and overlay boxes
    // are appended to changed.
    if (!redrawFlag && !resized && RenderUncovered(scroll, client, changed)) {
        lastRenderedScroll = scroll;
        return true;
    }
    lastRenderedScroll = scroll;
    // Reuse stays off unless the whole rendering below succeeds, when NoteWholeRendering turns it
    // on.
    renderingReusable = false;
    if (resized)
        backBuffer->Resize(static_cast<int>(clientSize.x), static_cast<int>(clientSize.y),
                           QVTDrawing::AnchorTopLeft);
    PrepareCanvas(backBuffer);
    ReturnStatusPoolPtr result =
        scene.canvas->Draw(client.left, client.top, client.right, client.bottom, false);
    if (!result.IsSuccess()) {
        // The failure is reported and redrawFlag stays set, so the next paint renders again.
        source.DisplayFailed(result.Message());
        return false;
    }
    NoteWholeRendering();
    // After a whole rendering the whole client is presented.
    changed.assign(1, client);
    return true;
}

void ControlPainter::PrepareCanvas(const std::shared_ptr<QVTDrawing::DrawingSurface>& surface) {
    (void)scene.canvas->SetSurface(surface); // fails only without a surface
    source.LendView(*scene.canvas);
    if (scene.copyrightId != -1)
        scene.canvas->BringToFront(scene.copyrightId);
    ApplyOverlayVisibility();
    if (scene.compassId != -1)
        scene.canvas->BringToFront(scene.compassId);
}

void ControlPainter::ApplyOverlayVisibility(bool overlaysAllowed) {
    // With overlays disallowed both are hidden; the compass is also hidden when its bitmap has no
    // bits.
    if (scene.compass)
        scene.compass->hidden =
            !overlaysAllowed || scene.compass->overlay.Bits() == nullptr || !source.CompassShown();
    if (scene.copyright)
        scene.copyright->hidden = !overlaysAllowed || !source.CopyrightShown();
}

// Pixels kept from another scroll position equal a new rendering's only when the image chose
// them from their places in the whole zoomed image, at the same zoom, without overlays on them.
bool ControlPainter::CanReuseRendering() const {
    return renderingReusable && !compassInBuffer && !copyrightInBuffer &&
           source.ViewZoom() == renderedZoom && scene.image->DrewFromImagePositions();
}

bool ControlPainter::RenderUncovered(const XYPair<int>& scroll, const RECT& client,
                                     std::vector<RECT>& changed) {
    // Worked case: client 400 x 300, last scroll (0, 0), new scroll (30, 0). Then dx = -30, the
    // pixels are moved 30 to the left, the row strip {0, 0, 400, 0} is empty and skipped, and the
    // column strip {370, 0, 400, 300} is rendered.
    if (!CanReuseRendering())
        return false;
    // Cleared before any early return, so a failed attempt forces a whole rendering next time; set
    // again only at the end.
    renderingReusable = false;
    const int width = client.right;
    const int height = client.bottom;
    const std::int64_t dx = std::int64_t{lastRenderedScroll.x} - scroll.x;
    const std::int64_t dy = std::int64_t{lastRenderedScroll.y} - scroll.y;
    // A move of a whole width or height keeps no pixels, so the whole client is rendered.
    if (dx <= -width || dx >= width || dy <= -height || dy >= height)
        return false;
    const auto moveX = static_cast<int>(dx);
    const auto moveY = static_cast<int>(dy);
    if (moveX != 0 || moveY != 0) {
        HDC back = backBuffer->BeginDraw();
        if (back == nullptr)
            return false;
        // Copies the buffer onto itself, shifted by the move.
        BitBlt(back, moveX, moveY, width, height, back, 0, 0, SRCCOPY);
        backBuffer->EndDraw();
    }
    // The rows the move uncovered across the whole width, then the columns beside them.
    const RECT rows =
        moveY >= 0 ? RECT{0, 0, width, moveY} : RECT{0, height + moveY, width, height};
    const RECT columns = RECT{moveX >= 0 ? 0 : width + moveX, moveY >= 0 ? moveY : 0,
                              moveX >= 0 ? moveX : width, moveY >= 0 ? height : height + moveY};
    // Both strips are rendered without overlays; the overlays are erased before reuse, which
    // CanReuseRendering requires, and are drawn again below.
    for (const RECT& strip : {rows, columns}) {
        if (strip.right <= strip.left || strip.bottom <= strip.top)
            continue;
        if (!RenderStrip(strip, client))
            return false;
        changed.push_back(strip);
    }
    // RenderPart left the canvas on the strip view, so it is pointed back at the back buffer
    // before the overlays are drawn.
    PrepareCanvas(backBuffer);
    if (!DrawOverlaysIntoBackBuffer(client))
        return false;
    renderingReusable = true;
    NoteOverlaysDrawn();
    // The overlays' new places are added to what the caller presents.
    if (compassInBuffer)
        changed.push_back(SavedBox(scene.compass->GetRestore()));
    if (copyrightInBuffer)
        changed.push_back(SavedBox(scene.copyright->GetRestore()));
    return true;
}

bool ControlPainter::RenderStrip(const RECT& strip, const RECT& client) {
    // The strip is rendered into a strip bitmap and copied into the back buffer at the strip's own
    // place, with offset (0, 0).
    HDC back = backBuffer->BeginDraw();
    if (back == nullptr)
        return false;
    const bool drawn = RenderPart(strip, client, back, XYPair<int>(0, 0), false);
    backBuffer->EndDraw();
    return drawn;
}

bool ControlPainter::TakeStripBuffer(int width, int height) {
    const XYPair<unsigned> size(static_cast<unsigned>(width), static_cast<unsigned>(height));
    // A bitmap of another size is swapped for a spare of exactly this size if one exists.
    // Otherwise the current bitmap goes to the front of the spares; once they number more than
    // SpareStrips, the last one is taken and resized, so at most SpareStrips spares are kept.
    if (stripBuffer->GetSize() != size) {
        const auto kept = std::find_if(spareStrips.begin(), spareStrips.end(),
                                       [&](const auto& spare) { return spare->GetSize() == size; });
        if (kept != spareStrips.end()) {
            std::swap(*kept, stripBuffer);
        } else {
            spareStrips.insert(spareStrips.begin(), stripBuffer);
            stripBuffer = spareStrips.size() > SpareStrips
                              ? spareStrips.back()
                              : std::make_shared<QVTDrawing::BitmapSurface>();
            if (spareStrips.size() > SpareStrips)
                spareStrips.pop_back();
        }
    }
    // Resizing to the size it already has still reports whether the bitmap is usable.
    return stripBuffer->Resize(width, height, QVTDrawing::AnchorTopLeft);
}

bool ControlPainter::RenderPart(const RECT& strip, const RECT& client, HDC target,
                                const XYPair<int>& targetOffset, bool withOverlays) {
    const int width = strip.right - strip.left;
    const int height = strip.bottom - strip.top;
    if (!TakeStripBuffer(width, height))
        return false;
    HDC dc = stripBuffer->BeginDraw();
    if (dc == nullptr)
        return false;
    // The strip's bitmap takes the strip's part of a client-sized drawing.
    POINT origin{0, 0};
    // Moving the origin to the strip's negative corner lets the canvas draw a client-sized scene
    // of which only the strip's part lands in the bitmap.
    SetViewportOrgEx(dc, -strip.left, -strip.top, &origin);
    stripView->SetSize(client.right, client.bottom);
    stripView->SetDC(dc);
    PrepareCanvas(stripView);
    // Back-buffer strips leave out the overlays, which RenderUncovered draws afterwards; window
    // step strips include them.
    ApplyOverlayVisibility(withOverlays);
    // A strip counts only if the image drew from image positions, since otherwise it would not
    // match the kept pixels beside it.
    const bool drawn =
        scene.canvas->Draw(client.left, client.top, client.right, client.bottom, false)
            .IsSuccess() &&
        scene.image->DrewFromImagePositions();
    // Called without an argument, it sets the overlays' hidden flags from the compass bits and the
    // source's settings again, undoing the override above.
    ApplyOverlayVisibility();
    stripView->DetachDC();
    // The origin is restored before the bitmap is copied out.
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    if (drawn)
        BitBlt(target, Sum(targetOffset.x, strip.left), Sum(targetOffset.y, strip.top), width,
               height, dc, 0, 0, SRCCOPY);
    stripBuffer->EndDraw();
    return drawn;
}

// One step of a scroll bar's move paints the window alone: the rows the move uncovered and the
// overlays' places (where the window moved their pixels to as well) are rendered straight into
// it, overlays included; the back buffer keeps its rendering until something needs it.
bool ControlPainter::PaintScrollStep(HDC dc, const XYPair<int>& scroll, const RECT& invalid) {
    const RECT client = ClientRectangle();
    const XYPair<unsigned> clientSize = SizeOf(client);
    // Only a buffer that holds a reusable rendering at the client's size, with nothing asking for
    // a redraw, lets the step skip it.
    if (!presentingEnabled || redrawFlag || backBuffer->GetSize() != clientSize ||
        !CanReuseRendering())
        return false;
    const std::int64_t area =
        (std::int64_t{invalid.right} - invalid.left) * (std::int64_t{invalid.bottom} - invalid.top);
    // An invalid area over half the client goes the ordinary way. Example: client 400 x 300 =
    // 120000; an invalid area of 400 x 160 = 64000, doubled to 128000, is too large.
    if (area * 2 > std::int64_t{client.right} * client.bottom)
        return false;
    // (dx, dy) is how far the window moved its pixels since the move began.
    const std::int64_t dx = std::int64_t{scrollStep.from.x} - scroll.x;
    const std::int64_t dy = std::int64_t{scrollStep.from.y} - scroll.y;
    std::vector<RECT> parts{invalid};
    // Each overlay box from the earlier step is widened to cover both its old place and where the
    // scroll moved its pixels. Example: box {10, 10, 60, 30} with dx = -20 becomes {-10, 10, 60,
    // 30}, clipped to {0, 10, 60, 30}.
    for (const RECT& box : scrollStep.overlayBoxes)
        parts.push_back(
            Clipped(RECT{static_cast<LONG>(std::min<std::int64_t>(box.left, box.left + dx)),
                         static_cast<LONG>(std::min<std::int64_t>(box.top, box.top + dy)),
                         static_cast<LONG>(std::max<std::int64_t>(box.right, box.right + dx)),
                         static_cast<LONG>(std::max<std::int64_t>(box.bottom, box.bottom + dy))},
                    client));
    for (const RECT& part : parts)
        if (part.right > part.left && part.bottom > part.top &&
            !RenderPart(part, client, dc, scroll, true))
            return false;
    // The boxes now hold where this step drew the overlays, for the next step to repaint.
    scrollStep.overlayBoxes.clear();
    if (scene.compass && !scene.compass->hidden && scene.compass->HasSavedBackground())
        scrollStep.overlayBoxes.push_back(SavedBox(scene.compass->GetRestore()));
    if (scene.copyright && !scene.copyright->hidden && scene.copyright->HasSavedBackground())
        scrollStep.overlayBoxes.push_back(SavedBox(scene.copyright->GetRestore()));
    NoteStepPainted(scroll, parts, client);
    // The canvas is pointed back at the back buffer, which still holds the rendering from before
    // the move.
    PrepareCanvas(backBuffer);
    picture = Picture::WindowAhead;
    DrawCrosshair(dc, scroll);
    return true;
}

void ControlPainter::NoteStepPainted(const XYPair<int>& scroll, const std::vector<RECT>& parts,
                                     const RECT& client) {
    // Records the scroll of this step and whether each overlay's whole visible box lies in one
    // painted part; DrawOverlaysIntoWindowAhead compares against these.
    scrollStep.paintedAt = scroll;
    scrollStep.compassShown = DrawnWithin(scene.compass, parts, client);
    scrollStep.copyrightShown = DrawnWithin(scene.copyright, parts, client);
}

bool ControlPainter::WindowAheadOfBuffer() const {
    // The window is still ahead only if nothing invalidated the steps' work and the scroll has not
    // moved since the last step.
    return picture == Picture::WindowAhead && presentingEnabled && !redrawFlag &&
           source.ShowsImage() && CanReuseRendering() &&
           backBuffer->GetSize() == SizeOf(ClientRectangle()) &&
           GetDeviceScrollPosition(source.PaintWindow()) == scrollStep.paintedAt;
}

void ControlPainter::DrawOverlaysAfterSteps() {
    // When the window cannot be kept, the full path catches up the buffer and redraws the overlays
    // from it.
    if (!WindowAheadOfBuffer() || !DrawOverlaysIntoWindowAhead())
        DrawOverlays();
}

// The compass stays as the steps drew it; a copyright line wanted again is rendered into its
// place in the window with what lies under and over it.
bool ControlPainter::DrawOverlaysIntoWindowAhead() {
    ApplyOverlayVisibility();
    const bool compassWanted = scene.compass && !scene.compass->hidden;
    const bool copyrightWanted = scene.copyright && !scene.copyright->hidden;
    if (compassWanted != scrollStep.compassShown || (scrollStep.copyrightShown && !copyrightWanted))
        return false;
    // The window already shows what is wanted.
    if (copyrightWanted == scrollStep.copyrightShown)
        return true;
    const RECT client = ClientRectangle();
    QVTDrawing::ViewRectangle place;
    // No place in view means the line cannot be drawn into the window alone.
    if (!scene.copyright->BoxInView(BoxOf(client), place))
        return false;
    const std::vector<RECT> parts{
        Clipped(RECT{place.min.x, place.min.y, place.max.x, place.max.y}, client)};
    const HWND window = source.PaintWindow();
    const ShownFigures::Lift lifted = figures.LiftFrom(window);
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (dc == nullptr)
        return false;
    const XYPair<int> scroll = SetViewportOrigin(dc);
    // The line's place is rendered with everything under and over it, compass included, and copied
    // into the window at the scroll offset.
    const bool drawn = RenderPart(parts.front(), client, dc, scroll, true);
    // The canvas goes back to the back buffer.
    PrepareCanvas(backBuffer);
    DrawCrosshair(dc, scroll);
    ReleaseDC(window, dc);
    if (!drawn || !DrawnWithin(scene.copyright, parts, client))
        return false; // the back buffer catches up and presents the whole line
    scrollStep.copyrightShown = true;
    // The line's box joins the step boxes, so a further step repaints it.
    scrollStep.overlayBoxes.push_back(SavedBox(scene.copyright->GetRestore()));
    return true;
}

bool ControlPainter::RendersIntoWindow(const RECT& client, const RECT& invalid) {
    // Filled by CrosshairInView but not read; direct rendering is refused whenever a crosshair is
    // in view.
    XYPair<int> crosshair;
    // Direct rendering is used only when the whole client is invalid and the buffer needs a new
    // rendering anyway, with no transient figures, no scroll step and no failure since the last
    // success.
    return presentingEnabled && !lastRenderingFailed && !scrollStep.painting && figures.Empty() &&
           client.right > 0 && client.bottom > 0 &&
           (redrawFlag || backBuffer->GetSize() != SizeOf(client)) && invalid.left <= 0 &&
           invalid.top <= 0 && invalid.right >= client.right && invalid.bottom >= client.bottom &&
           !source.CrosshairInView(crosshair);
}

// The canvas draws all but the overlays straight into the window; each overlay is then drawn
// over a copy of its place (blending into the window's own pixels would go pixel by pixel).
bool ControlPainter::RenderIntoWindow(HDC dc, const XYPair<int>& scroll, const RECT& client) {
    const XYPair<unsigned> clientSize = SizeOf(client);
    // The buffer is resized first, so TakeWindowRendering can later copy the window into a buffer
    // of the client's size.
    if (backBuffer->GetSize() != clientSize &&
        !backBuffer->Resize(static_cast<int>(clientSize.x), static_cast<int>(clientSize.y),
                            QVTDrawing::AnchorTopLeft))
        return false;
    const bool blank = picture == Picture::WindowBlank;
    // A white window or a copy of the buffer can be put back if the drawing fails; other pictures
    // cannot.
    const bool restorable = blank || picture == Picture::WindowShowsBuffer;
    const Picture before = picture;
    POINT origin{0, 0};
    // The origin is moved to (0, 0) so the canvas draws at client pixels; the old origin is put
    // back afterwards.
    SetViewportOrgEx(dc, 0, 0, &origin);
    windowView->SetSize(client.right, client.bottom);
    windowView->SetDC(dc);
    PrepareCanvas(windowView);
    const bool compassWanted = scene.compass && !scene.compass->hidden;
    const bool copyrightWanted = scene.copyright && !scene.copyright->hidden;
    // The overlays are hidden for the main drawing and drawn afterwards one by one over copies of
    // their places.
    ApplyOverlayVisibility(false);
    ReturnStatusPoolPtr result =
        scene.canvas->Draw(client.left, client.top, client.right, client.bottom, false);
    windowView->DetachDC();
    ApplyOverlayVisibility();
    // In the rendering's order: the copyright line under the compass.
    bool overlaysDrawn = true;
    if (result.IsSuccess() && copyrightWanted)
        overlaysDrawn = DrawOverlayOverWindow(*scene.copyright, scene.copyright->GetRestore(),
                                              copyrightPlace, dc, client);
    if (result.IsSuccess() && overlaysDrawn && compassWanted)
        overlaysDrawn = DrawOverlayOverWindow(*scene.compass, scene.compass->GetRestore(),
                                              compassPlace, dc, client);
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    (void)scene.canvas->SetSurface(backBuffer); // fails only without a surface
    // Whatever the window showed is drawn over; a lost back buffer stays lost until a whole
    // rendering succeeds.
    picture = before == Picture::BufferLost ? Picture::BufferLost : Picture::BufferHolds;
    // Reuse stays off until NoteWholeRendering turns it on after a success, so a failure leaves it
    // off.
    lastRenderedScroll = scroll;
    renderingReusable = false;
    if (!result.IsSuccess() || !overlaysDrawn) {
        // A failed drawing leaves the window as it was where that picture is kept.
        if (restorable)
            RestoreWindowPicture(dc, scroll, client, blank);
        if (result.IsSuccess())
            return false; // an overlay failed: the back buffer's rendering reports it
        // The failure flag sends the next paint through the back buffer; true stops Paint from
        // trying the buffer now.
        lastRenderingFailed = true;
        source.DisplayFailed(result.Message());
        return true;
    }
    NoteWholeRendering();
    // The rendering now lives only in the window, taken at this scroll, which TakeWindowRendering
    // checks before copying it back.
    picture = Picture::WindowHolds;
    windowScroll = scroll;
    return true;
}

bool ControlPainter::DrawOverlayOverWindow(QVTDrawing::DrawingObject& overlay,
                                           const QVTDrawing::RestoreDrawingObject& restore,
                                           RECT& place, HDC window, const RECT& client) {
    // Where it was drawn last time (checked after the draw); the whole client at first.
    place = Clipped(place, client);
    // Up to two attempts. The window's pixels under place are copied into a strip, the overlay is
    // drawn over them, and the strip goes back only if the overlay's saved box lies inside place.
    // Example: at first place is empty and becomes the client; the overlay draws at {300, 10, 390,
    // 40}, inside the client, and place becomes that box. If the overlay later draws elsewhere,
    // the second attempt uses its new box.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (place.right <= place.left || place.bottom <= place.top)
            place = client;
        const int width = place.right - place.left;
        const int height = place.bottom - place.top;
        if (!stripBuffer->Resize(width, height, QVTDrawing::AnchorTopLeft))
            return false;
        HDC strip = stripBuffer->BeginDraw();
        if (strip == nullptr)
            return false;
        BitBlt(strip, 0, 0, width, height, window, place.left, place.top, SRCCOPY);
        POINT origin{0, 0};
        // With the strip's origin at the negative place corner, the overlay draws in client
        // coordinates.
        SetViewportOrgEx(strip, -place.left, -place.top, &origin);
        stripView->SetSize(client.right, client.bottom);
        stripView->SetDC(strip);
        (void)scene.canvas->SetSurface(stripView); // fails only without a surface
        const bool drawn = overlay.Draw(scene.canvas, BoxOf(client)).IsSuccess();
        stripView->DetachDC();
        SetViewportOrgEx(strip, origin.x, origin.y, nullptr);
        // Without a saved background the taken box is an empty point at the place's corner, which
        // counts as inside.
        const RECT taken = restore.HasSaved() ? Clipped(SavedBox(restore), client)
                                              : RECT{place.left, place.top, place.left, place.top};
        const bool inside = taken.left >= place.left && taken.top >= place.top &&
                            taken.right <= place.right && taken.bottom <= place.bottom;
        if (drawn && inside)
            BitBlt(window, place.left, place.top, width, height, strip, 0, 0, SRCCOPY);
        stripBuffer->EndDraw();
        if (!drawn)
            return false;
        place = taken;
        if (inside)
            return true;
    }
    // Two misses in a row give up; the caller then renders through the back buffer.
    return false;
}

void ControlPainter::RestoreWindowPicture(HDC dc, const XYPair<int>& scroll, const RECT& client,
                                          bool blank) {
    if (blank) {
        // White is filled in scrolled coordinates to cover the whole client.
        const RECT white{Sum(client.left, scroll.x), Sum(client.top, scroll.y),
                         Sum(client.right, scroll.x), Sum(client.bottom, scroll.y)};
        FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        picture = Picture::WindowBlank;
        return;
    }
    // Otherwise the window is put back to a copy of the back buffer.
    PresentBackBuffer(dc, scroll, false);
    picture = Picture::WindowShowsBuffer;
}

void ControlPainter::TakeWindowRendering() {
    if (picture != Picture::WindowHolds)
        return;
    // Set first, so whatever happens below the window is no longer the rendering's only holder.
    picture = Picture::BufferHolds;
    const HWND window = source.PaintWindow();
    const RECT client = ClientRectangle();
    bool taken = false;
    // Scrolled behind the painter's back, the window holds nothing to take. Resized, it keeps
    // the part of the rendering it still covers; the rest of the back buffer is white.
    const XYPair<unsigned> size = backBuffer->GetSize();
    // Taken only if the scroll has not moved since the direct rendering; the copy covers the
    // overlap of buffer and client.
    if (GetDeviceScrollPosition(window) == windowScroll) {
        const int width = std::min(static_cast<int>(size.x), static_cast<int>(client.right));
        const int height = std::min(static_cast<int>(size.y), static_cast<int>(client.bottom));
        HDC from = GetDCEx(window, nullptr, DCX_CACHE);
        HDC back = from != nullptr ? backBuffer->BeginDraw() : nullptr;
        if (back != nullptr) {
            // After a resize the buffer is whitened first, so the part the window no longer covers
            // does not keep old pixels.
            if (size != SizeOf(client)) {
                const RECT all{0, 0, static_cast<LONG>(size.x), static_cast<LONG>(size.y)};
                FillRect(back, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            }
            taken = BitBlt(back, 0, 0, width, height, from, 0, 0, SRCCOPY) != FALSE;
            backBuffer->EndDraw();
        }
        if (from != nullptr)
            ReleaseDC(window, from);
    }
    // A full copy at the client's size makes the window and buffer match.
    if (taken && size == SizeOf(client)) {
        picture = Picture::WindowShowsBuffer;
        return;
    }
    // A partial copy or none needs a whole rendering.
    redrawFlag = true;
    renderingReusable = false;
    if (taken)
        return; // only part of the rendering came back: a print may show it, the next paint renders
    // Nothing came back: PresentBackBuffer refuses to copy a lost buffer, and the whole window is
    // invalidated without erasing to get a new paint.
    picture = Picture::BufferLost;
    InvalidateRect(window, nullptr, FALSE);
}

void ControlPainter::CatchUpBackBuffer() {
    TakeWindowRendering();
    if (picture != Picture::WindowAhead)
        return;
    // With no image there is nothing to render, and the window's steps no longer matter.
    if (!source.ShowsImage()) {
        picture = Picture::BufferHolds;
        return;
    }
    // The steps left pixels in the window no strip of the buffer covers (overlays they drew or
    // moved): all of it is presented.
    std::vector<RECT> changed;
    if (RenderIfNeeded(GetDeviceScrollPosition(source.PaintWindow()), changed))
        PresentRectangles({ClientRectangle()});
}

void ControlPainter::NoteWholeRendering() {
    // A successful whole rendering clears the redraw and failure flags, recovers a lost buffer,
    // and records its zoom for CanReuseRendering.
    redrawFlag = false;
    lastRenderingFailed = false;
    if (picture == Picture::BufferLost)
        picture = Picture::BufferHolds;
    renderingReusable = true;
    NoteOverlaysDrawn();
    renderedZoom = source.ViewZoom();
}

void ControlPainter::NoteOverlaysDrawn() {
    // Records which overlays the buffer's rendering now includes.
    compassInBuffer = scene.compass && !scene.compass->hidden;
    copyrightInBuffer = scene.copyright && !scene.copyright->hidden;
}

bool ControlPainter::DrawOverlaysIntoBackBuffer(const RECT& client) {
    const QVTDrawing::ViewRectangle box = BoxOf(client);
    bool drawn = true;
    if (scene.copyright && !scene.copyright->hidden)
        drawn = scene.copyright->Draw(scene.canvas, box).IsSuccess() && drawn;
    if (scene.compass && !scene.compass->hidden)
        drawn = scene.compass->Draw(scene.canvas, box).IsSuccess() && drawn;
    return drawn;
}

void ControlPainter::PresentBackBuffer(HDC dc, const XYPair<int>& offset, bool crosshair,
                                       const RECT* part) {
    if (!presentingEnabled || !source.ShowsImage() || backBuffer->GetBitmap() == nullptr)
        return;
    const HWND window = source.PaintWindow();
    const ShownFigures::Lift lifted = figures.LiftFrom(window);
    // A rendering held only by the window is taken back first; a lost buffer has nothing valid to
    // copy.
    TakeWindowRendering();
    if (picture == Picture::BufferLost)
        return;
    HDC target = dc;
    if (target == nullptr) {
        target = GetDCEx(window, nullptr, DCX_CACHE);
        if (target == nullptr)
            return;
        (void)SetViewportOrigin(target); // the offset given places the copy
    }
    HDC memory = CreateCompatibleDC(target);
    if (memory != nullptr) {
        const HGDIOBJ previous = SelectObject(memory, backBuffer->GetBitmap());
        const XYPair<unsigned>& size = backBuffer->GetSize();
        // The part is clipped to the buffer's extent. Example: part {350, 0, 500, 300} with a 400
        // x 300 buffer copies {350, 0, 400, 300} to the offset plus (350, 0).
        RECT copied{0, 0, static_cast<LONG>(size.x), static_cast<LONG>(size.y)};
        if (part != nullptr)
            copied = Clipped(*part, copied);
        if (copied.right > copied.left && copied.bottom > copied.top)
            BitBlt(target, Sum(offset.x, copied.left), Sum(offset.y, copied.top),
                   copied.right - copied.left, copied.bottom - copied.top, memory, copied.left,
                   copied.top, SRCCOPY);
        if (previous != nullptr && GetObjectType(previous) == OBJ_BITMAP)
            SelectObject(memory, previous);
        DeleteDC(memory);
        if (crosshair)
            DrawCrosshair(target, offset);
    }
    if (dc == nullptr)
        ReleaseDC(window, target);
}

void ControlPainter::PresentToWindow(bool crosshair) {
    if (!presentingEnabled)
        return;
    const HWND window = source.PaintWindow();
    const ShownFigures::Lift lifted = figures.LiftFrom(window);
    // The buffer is brought up to date before the whole of it is copied.
    CatchUpBackBuffer();
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (dc == nullptr)
        return;
    const XYPair<int> scroll = SetViewportOrigin(dc);
    PresentBackBuffer(dc, scroll, crosshair);
    ReleaseDC(window, dc);
}

void ControlPainter::DrawCrosshair(HDC dc, const XYPair<int>& offset) {
    XYPair<int> view;
    if (!source.ShowsImage() || !source.CrosshairInView(view))
        return;
    // Taken before the lines are drawn, since a later take copies the window's pixels, lines
    // included, into the buffer.
    TakeWindowRendering();
    const int x = Sum(view.x, offset.x);
    const int y = Sum(view.y, offset.y);
    ScopedPen pen(dc, CrosshairColour);
    MoveToEx(dc, x, Sum(y, -CrosshairArm), nullptr);
    LineTo(dc, x, Sum(y, CrosshairArm));
    MoveToEx(dc, Sum(x, -CrosshairArm), y, nullptr);
    LineTo(dc, Sum(x, CrosshairArm), y);
}

void ControlPainter::Print(HDC dc) {
    // Printing catches up the buffer, then copies it at (0, 0) with presenting enabled just for
    // the copy.
    CatchUpBackBuffer();
    const bool presenting = presentingEnabled;
    presentingEnabled = true;
    PresentBackBuffer(dc, XYPair<int>(0, 0), true);
    presentingEnabled = presenting;
}

void ControlPainter::DrawOverlays() {
    if (!source.ShowsImage())
        return;
    CatchUpBackBuffer();
    ApplyOverlayVisibility();
    const bool compassWanted = scene.compass && !scene.compass->hidden;
    const bool copyrightWanted = scene.copyright && !scene.copyright->hidden;
    // The buffer already shows the overlays that are wanted.
    if (compassWanted == compassInBuffer && copyrightWanted == copyrightInBuffer)
        return;
    // Drawn in the rendering's order, the copyright line under the compass, each once.
    std::vector<RECT> changed = EraseOverlaysFromBackBuffer();
    const QVTDrawing::ViewRectangle box = BoxOf(ClientRectangle());
    if (copyrightWanted && scene.copyright->Draw(scene.canvas, box).IsSuccess()) {
        copyrightInBuffer = true;
        changed.push_back(SavedBox(scene.copyright->GetRestore()));
    }
    if (compassWanted && scene.compass->Draw(scene.canvas, box).IsSuccess()) {
        compassInBuffer = true;
        changed.push_back(SavedBox(scene.compass->GetRestore()));
    }
    PresentRectangles(changed);
}

void ControlPainter::EraseOverlays() {
    CatchUpBackBuffer();
    // The erased boxes are presented so the window loses the overlays too.
    PresentRectangles(EraseOverlaysFromBackBuffer());
}

std::vector<RECT> ControlPainter::EraseOverlaysFromBackBuffer() {
    // The buffer's own extent: a resize before the next paint may leave the client covering
    // less of it (none at 0 x 0), and the saved pixels go back all the same.
    const XYPair<unsigned>& size = backBuffer->GetSize();
    // The erase box spans the buffer's own size, not the client's.
    const QVTDrawing::ViewRectangle box(
        XYPair<int>(0, 0), XYPair<int>(SaturatingCast<int>(size.x), SaturatingCast<int>(size.y)));
    std::vector<RECT> erased;
    // Each erased box also joins the step boxes, so a following scroll step repaints that place in
    // the window. An overlay marked in the buffer without saved pixels, or whose erase failed,
    // forces a new rendering. In every case it is no longer counted as in the buffer.
    const auto erase = [&](auto& overlay, bool& inBuffer) {
        if (overlay && inBuffer && overlay->HasSavedBackground()) {
            erased.push_back(SavedBox(overlay->GetRestore()));
            scrollStep.overlayBoxes.push_back(erased.back());
            // An overlay left in the buffer must not move with a scroll: render anew.
            if (!overlay->Erase(scene.canvas, box).IsSuccess())
                redrawFlag = true;
            overlay->DiscardSavedBackground();
        } else if (overlay && inBuffer) {
            redrawFlag = true; // nothing to put back under it: render anew
        }
        inBuffer = false;
    };
    // The compass was drawn last, so it goes first.
    erase(scene.compass, compassInBuffer);
    erase(scene.copyright, copyrightInBuffer);
    return erased;
}

void ControlPainter::PresentRectangles(const std::vector<RECT>& rectangles) {
    if (rectangles.empty() || !presentingEnabled)
        return;
    const HWND window = source.PaintWindow();
    const ShownFigures::Lift lifted = figures.LiftFrom(window);
    // One window context serves all the rectangles, and the crosshair is drawn once after them.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    if (dc == nullptr)
        return;
    const XYPair<int> scroll = SetViewportOrigin(dc);
    for (const RECT& part : rectangles)
        PresentBackBuffer(dc, scroll, false, &part);
    DrawCrosshair(dc, scroll);
    ReleaseDC(window, dc);
}

void ControlPainter::DiscardOverlayBackgrounds() {
    // Drops the saved pixels without putting them back.
    if (scene.compass)
        scene.compass->DiscardSavedBackground();
    if (scene.copyright)
        scene.copyright->DiscardSavedBackground();
}

void ControlPainter::BeginBarMove(bool step) {
    TakeWindowRendering();
    // A step keeps the boxes left by earlier steps while the window is ahead, since the window
    // still shows those overlays.
    if (step) {
        // The step paints the overlays' places: where the window shows them after earlier
        // steps, or where they are erased from the back buffer now.
        if (picture != Picture::WindowAhead)
            scrollStep.overlayBoxes.clear();
        PresentRectangles(EraseOverlaysFromBackBuffer());
    } else if (!WindowAheadOfBuffer()) {
        EraseOverlays(); // ahead, the overlays stay in the window for the end to complete
    }
    ApplyOverlayVisibility(); // the copyright line hidden for a bar's move, its paints included
    // The move's starting scroll; PaintScrollStep measures each step's shift from it.
    scrollStep.from = GetDeviceScrollPosition(source.PaintWindow());
    scrollStep.painting = step;
}

// The rose is drawn into a picture of its own; the compass overlay puts it on the window.
bool ControlPainter::RenderCompassPicture(double bearing, const std::wstring& letters,
                                          QVTImaging::ImageBitmap& rose) const {
    const HWND window = source.PaintWindow();
    // A rose is rendered only while the paint window exists.
    if (window == nullptr || !IsWindow(window))
        return false;
    // A memory context compatible with the screen serves as the reference and is deleted after the
    // rendering; bearing is passed as a pointer to the local copy.
    const HDC reference = CreateCompatibleDC(nullptr);
    if (reference == nullptr)
        return false;
    const bool rendered = QVTDrawing::RenderCompass(reference, &bearing, letters, rose).IsSuccess();
    DeleteDC(reference);
    return rendered;
}

void ControlPainter::DrawTransient(const TransientFigure& figure) {
    // A figure drawn over the window makes it differ from the buffer, so a matching picture
    // becomes just a buffer that holds the rendering.
    TakeWindowRendering();
    if (picture == Picture::WindowShowsBuffer)
        picture = Picture::BufferHolds;
    const HWND window = source.PaintWindow();
    figures.Draw(window, GetDeviceScrollPosition(window), figure);
}

} // namespace UITypes
