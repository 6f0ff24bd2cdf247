// ControlPainter: what reaches the control's window. It owns the back buffer the canvas renders
// into, knows when that rendering may be reused (moved with a scroll, only the uncovered strips
// rendered) and which overlays it holds, paints a scroll bar's steps straight into the window
// while the back buffer lags behind, presents the buffer and the crosshair, and draws the
// transient figures of the tools.
//
// The canvas renders only when a redraw was asked for, the scroll position moved or the client
// size changed; every paint copies what changed of the back buffer into the window and draws
// the crosshair over it. A whole rendering asked for over the whole window without a crosshair
// goes straight into the window instead; the back buffer then takes the window's pixels before
// anything reads it or changes the window other than the painter (a scroll of the window's
// pixels, a resize, a band, the crosshair, the overlays erased). The overlays are erased from
// and drawn into the back buffer in place around scrolling and dragging.
//
// The rule, after every step (an input or call handled and the paints it asked for done):
// - The window shows what a whole rendering at the current state shows: the image at the bars'
//   position and the zoom, the overlays that are on and not erased for a move or a drag in
//   progress, and the crosshair; a tool's band may lie over it while the tool drags, and
//   then lies over every pixel the painter writes: a scroll, a resize or a paint during the
//   drag leaves it where the tool drew it, moved with the picture.
// - The back buffer holds the last rendering, at the last rendered scroll position, with the
//   overlays compassInBuffer and copyrightInBuffer name; or, until the next thing that reads
//   it, one of two stand-ins: the window alone holds the last whole rendering (WindowHolds: the
//   buffer takes the window's pixels first; when the window no longer covers the whole buffer
//   after a resize, what it covers serves a print and the next paint renders anew), or the
//   window is ahead by a bar's painted steps (WindowAhead: the buffer renders what they
//   uncovered first and the whole client is presented).
// - Which of these holds, and what the window shows, is one value of Picture, written by the
//   painter alone.
// - Whether each overlay is drawn is the owner's rule (OverlayVisibility); the painter applies it
//   to the overlays' hidden flags whenever it draws, and nothing else writes them.
// - A step reuses pixels (the window's moved by a scroll, the buffer's moved with it, the
//   overlays' saved backgrounds) only where it knows what they show. When it cannot, it
//   presents everything it may have left stale: a fallback from a painted step, or any paint
//   while the window is ahead of the buffer, presents the whole client; a step that moved
//   nothing draws back what it erased.
#pragma once

#include "control/paint/TransientDrawing.h"
#include "control/view/FlagScope.h"
#include "drawing/canvas/Canvas.h"
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/overlays/CopyrightDrawingObject.h"
#include "drawing/overlays/WatermarkDrawingObject.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "foundation/geometry/XYPair.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/window.h"

#include <memory>
#include <string>
#include <vector>

namespace UITypes {

// What the painter asks of its owner at the time it paints.
class PaintSource {
public:
    virtual HWND PaintWindow() const = 0;
    // An image and a view state to show.
    virtual bool ShowsImage() const = 0;
    // Gives the canvas the image data and a copy of the view state.
    virtual void LendView(QVTDrawing::Canvas& canvas) = 0;
    virtual double ViewZoom() const = 0;
    // Whether the compass (given its picture) and the copyright line are drawn.
    virtual bool CompassShown() const = 0;
    virtual bool CopyrightShown() const = 0;
    // The crosshair's window position; false without a crosshair.
    virtual bool CrosshairInView(XYPair<int>& at) = 0;
    // A rendering failed with the message.
    virtual void DisplayFailed(const std::wstring& message) = 0;

protected:
    ~PaintSource() = default;
};

// The drawing objects a rendering draws, set up once by the owner.
struct PaintScene {
    QVTDrawing::Canvas* canvas = nullptr;
    std::shared_ptr<QVTDrawing::ImageDrawingObject> image;
    std::shared_ptr<QVTDrawing::RestoreCopyrightDrawingObject> copyright;
    int copyrightId = -1;
    std::shared_ptr<QVTDrawing::RestoreWatermarkDrawingObject> compass;
    int compassId = -1;
};

class ControlPainter {
public:
    explicit ControlPainter(PaintSource& source) : source(source) {}
    ControlPainter(const ControlPainter&) = delete;
    ControlPainter& operator=(const ControlPainter&) = delete;

    void SetScene(PaintScene objects) { scene = std::move(objects); }

    // ---- Paint entry points
    // A paint of the invalid rectangle (client coordinates) into the window's device context.
    void Paint(HDC dc, const RECT& bounds, const RECT& invalid);
    // The back buffer and the crosshair into the device context at its origin, even while
    // presenting is paused.
    void Print(HDC dc);
    // Copies the back buffer (only its part in client coordinates, when one is given) to the
    // offset of the device context (the window's own when none is given), then the crosshair,
    // while presenting is enabled and an image is shown.
    void PresentBackBuffer(HDC dc, const XYPair<int>& offset, bool crosshair,
                           const RECT* part = nullptr);
    void PresentToWindow(bool crosshair);
    // The red cross at the crosshair's window position moved by the offset.
    void DrawCrosshair(HDC dc, const XYPair<int>& offset);
    // MM_TEXT with the viewport origin at minus the scroll-bar positions; answers them.
    XYPair<int> SetViewportOrigin(HDC dc) const;

    // ---- The overlays
    // The overlays' hidden flags: those the owner shows (the compass with its picture), or none
    // for a drawing of the rest. The one writer of those flags; the owner calls it when what it
    // shows changes.
    void ApplyOverlayVisibility(bool overlaysAllowed = true);
    void DrawOverlays();
    void EraseOverlays();
    // Drops the pixels the overlays saved from under them.
    void DiscardOverlayBackgrounds();

    // ---- The rendering
    // The next paint renders the whole view again.
    void AskRedraw() { redrawFlag = true; }
    bool RedrawAsked() const { return redrawFlag; }
    // Stops the next scroll from reusing the back buffer's pixels.
    void ForgetRendering() { renderingReusable = false; }
    // The back buffer holds the last rendering and no redraw is pending.
    bool HoldsRendering() const { return !redrawFlag && backBuffer->GetBitmap() != nullptr; }
    // Brings the back buffer to what the window shows after steps painted without it.
    void CatchUpBackBuffer();
    // Copies the window's rendering into the back buffer while the window alone holds it; called
    // before anything but the painter changes the window's pixels.
    void TakeWindowRendering();
    // The size of the last rendering; (0, 0) before the first one.
    const XYPair<unsigned>& RenderedSize() const { return backBuffer->GetSize(); }

    // ---- Presenting paused for a scope (a load in progress)
    [[nodiscard]] FlagScope PausePresenting() { return FlagScope(presentingEnabled, false); }

    // ---- A scroll bar's move
    // Before the bars move (or a wheel scrolls the view): a step (not its end) paints the window
    // alone.
    void BeginBarMove(bool step);
    void EndBarMove() { scrollStep.painting = false; }
    // The end of a move: while its steps leave the window ahead of the back buffer, the
    // overlays the window lacks are rendered into it and the back buffer stays behind;
    // otherwise DrawOverlays.
    void DrawOverlaysAfterSteps();

    // ---- Pictures and transient figures
    // The compass rose turned by the bearing, 100 pixels square; false when none is made.
    bool RenderCompassPicture(double bearing, const std::wstring& letters,
                              QVTImaging::ImageBitmap& rose) const;
    // A tool's figure over the window's pixels, at the bars' scroll position; it stays over
    // whatever the painter writes there until drawn again (erased) or forgotten.
    void DrawTransient(const TransientFigure& figure);
    // A gesture begins or ends: the figures drawn so far are left to the next paint to cover.
    void ForgetFigures() { figures.Forget(); }

private:
    RECT ClientRectangle() const;
    // Renders the canvas into the back buffer when asked for, scrolled or resized; false when
    // nothing may be presented. The client rectangles that may differ from the window's pixels
    // are added to changed (the whole client after a whole rendering).
    bool RenderIfNeeded(const XYPair<int>& scroll, std::vector<RECT>& changed);
    // Gives the canvas the surface, the image data, a copy of the view state and the overlays'
    // places in the z-order and compass visibility of a rendering.
    void PrepareCanvas(const std::shared_ptr<QVTDrawing::DrawingSurface>& surface);
    bool CanReuseRendering() const;
    // After a scroll alone: moves the back buffer's pixels with the scroll and renders only
    // the strips it uncovers, then the overlays; false when a whole rendering is needed.
    bool RenderUncovered(const XYPair<int>& scroll, const RECT& client, std::vector<RECT>& changed);
    // Renders the canvas's objects but the overlays into the strip of the back buffer only.
    bool RenderStrip(const RECT& strip, const RECT& client);
    // Makes the strip buffer one of the size, kept from an earlier part of that size when the
    // spares hold one.
    bool TakeStripBuffer(int width, int height);
    // Renders the canvas's objects (the overlays too when asked) for the part of the client
    // area alone, and copies it into the target's part moved by the offset.
    bool RenderPart(const RECT& part, const RECT& client, HDC target,
                    const XYPair<int>& targetOffset, bool withOverlays);
    // Paints one step of a bar's move into the window without the back buffer; false when the
    // step needs the back buffer.
    bool PaintScrollStep(HDC dc, const XYPair<int>& scroll, const RECT& invalid);
    // Where the bars stood at the step and which overlays the window shows whole after it.
    void NoteStepPainted(const XYPair<int>& scroll, const std::vector<RECT>& parts,
                         const RECT& client);
    // Steps painted the window alone at the bars' position, and nothing since asks for the
    // back buffer or a new rendering.
    bool WindowAheadOfBuffer() const;
    // False when the overlays the window shows cannot be completed in the window alone.
    bool DrawOverlaysIntoWindowAhead();
    // A whole rendering asked for over the whole client, presented without a crosshair: the
    // canvas renders straight into the window.
    bool RendersIntoWindow(const RECT& client, const RECT& invalid);
    // False when the back buffer's rendering must follow.
    bool RenderIntoWindow(HDC dc, const XYPair<int>& scroll, const RECT& client);
    // Draws an overlay over a copy of its place in the window (updated to where it went) and
    // puts that back.
    bool DrawOverlayOverWindow(QVTDrawing::DrawingObject& overlay,
                               const QVTDrawing::RestoreDrawingObject& restore, RECT& place,
                               HDC window, const RECT& client);
    // After a failed drawing into the window: white again, or the back buffer it showed.
    void RestoreWindowPicture(HDC dc, const XYPair<int>& scroll, const RECT& client, bool blank);
    // A whole rendering succeeded (into the back buffer or the window): nothing is pending.
    void NoteWholeRendering();
    // Notes which overlays a rendering left in the back buffer.
    void NoteOverlaysDrawn();
    // Puts back the pixels under the overlays drawn into the back buffer; answers the client
    // rectangles it changed.
    std::vector<RECT> EraseOverlaysFromBackBuffer();
    // Copies those parts of the back buffer into the window, then the crosshair.
    void PresentRectangles(const std::vector<RECT>& rectangles);
    // Draws the overlays a rendering draws into the back buffer.
    bool DrawOverlaysIntoBackBuffer(const RECT& client);

    PaintSource& source;
    PaintScene scene;
    bool redrawFlag = true;
    bool presentingEnabled = true;
    XYPair<int> lastRenderedScroll{0, 0};
    std::shared_ptr<QVTDrawing::BitmapSurface> backBuffer =
        std::make_shared<QVTDrawing::BitmapSurface>();
    // The back buffer holds a whole rendering of the current content at the last rendered
    // scroll position and this zoom: a scroll may move its pixels once the overlays are
    // erased from it.
    bool renderingReusable = false;
    double renderedZoom = 0.0;
    // A bar's step being painted: where the bars stood before it and where the window shows
    // (or showed before they were erased) the overlays; the back buffer lags the window after
    // such steps.
    struct ScrollStep {
        bool painting = false;
        XYPair<int> from{0, 0};
        std::vector<RECT> overlayBoxes;
        XYPair<int> paintedAt{0, 0};
        bool compassShown = false;
        bool copyrightShown = false;
    };
    ScrollStep scrollStep;
    // Where the last rendering is and what the window shows.
    enum class Picture {
        // The back buffer holds the last rendering; the window shows it with figures over it
        // (bands, overlays drawn or erased since), or something a paint is about to replace.
        BufferHolds,
        // The back buffer holds the last rendering and the window shows exactly it (the
        // crosshair aside).
        WindowShowsBuffer,
        // The window shows white only.
        WindowBlank,
        // The window holds the last whole rendering (at windowScroll) and the back buffer does
        // not.
        WindowHolds,
        // The window is ahead of the back buffer by a bar's painted steps.
        WindowAhead,
        // The back buffer holds no rendering the window showed: nothing is presented from it
        // until the next whole rendering.
        BufferLost,
    };
    Picture picture = Picture::BufferHolds;
    // The last rendering failed: the next goes through the back buffer.
    bool lastRenderingFailed = false;
    // Where the overlays were last drawn into the window.
    RECT compassPlace{0, 0, 0, 0};
    RECT copyrightPlace{0, 0, 0, 0};
    XYPair<int> windowScroll{0, 0};
    std::shared_ptr<QVTDrawing::DrawingSurface> windowView =
        std::make_shared<QVTDrawing::DrawingSurface>();
    // The overlays drawn into the back buffer and not erased since.
    bool compassInBuffer = false;
    bool copyrightInBuffer = false;
    // A strip rendering's own pixels, and the client-sized surface that draws into them.
    std::shared_ptr<QVTDrawing::BitmapSurface> stripBuffer =
        std::make_shared<QVTDrawing::BitmapSurface>();
    std::shared_ptr<QVTDrawing::DrawingSurface> stripView =
        std::make_shared<QVTDrawing::DrawingSurface>();
    // Strip buffers of the other sizes a scroll's parts took lately (a strip, the overlays'
    // places), newest first.
    static constexpr std::size_t SpareStrips = 3;
    std::vector<std::shared_ptr<QVTDrawing::BitmapSurface>> spareStrips;
    // The tools' figures over the window's pixels: lifted while the painter writes them.
    ShownFigures figures;
};

} // namespace UITypes
