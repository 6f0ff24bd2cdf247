/*
 * Paints the image behind a view onto the canvas's surface. Draw loads the pixels behind the view
 * at the canvas zoom, then takes them as tiles, as a JPEG 2000 loader's buffered region or as the
 * loaded bitmap, whichever answers first. That source fixes the destination rectangle. The view
 * outside it is painted white, then the pixels are stretched nearest-pixel, in one transfer or
 * tile by tile. DrawSession keeps everything between the surface's BeginDraw and EndDraw and puts
 * the stretch mode back.
 */
#include "drawing/objects/ImageDrawingObject.h"

#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "foundation/geometry/ImageResolution.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/loaders/JPEG2000ImageLoader.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace QVTDrawing {
namespace {

using QVTImaging::ImageBitmap;
using QVTImaging::ImageRectangle;
using QVTImaging::ImageTile;

constexpr COLORREF kUncovered = 0xFFFFFF;

// The part of a bitmap a transfer reads, rows counted from the bottom.
struct SourceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Rows count from the bottom. Example: with a bitmap 100 rows high and rows 10 to 29 wanted,
// height is 20 and y is 100 − 10 − 20 = 70. Width and height add one because the rectangle is
// inclusive.
SourceRect SourceOf(const ImageRectangle& rectangle, LONG bitmapHeight) {
    SourceRect source;
    source.x = SaturatingCast<int>(rectangle.min.x);
    source.width = SaturatingCast<int>(rectangle.max.x - rectangle.min.x + 1.0);
    source.height = SaturatingCast<int>(rectangle.max.y - rectangle.min.y + 1.0);
    source.y = SaturatingCast<int>(bitmapHeight - rectangle.min.y - source.height);
    return source;
}

// The view pixels that show the image pixels min to max, right and bottom inclusive: from min's
// corner to the far edge of max, so that neighbouring rectangles meet exactly at every zoom.
RECT DestinationOf(Canvas& canvas, const XYPair<double>& min, const XYPair<double>& max) {
    // Example, with a canvas mapping image x to view 2x: min 3 and max 4 give a top-left of 6 and
    // a far edge of 10. Right is then 9, so two image pixels fill four view pixels. The 64-bit
    // subtraction keeps an edge at the int minimum from wrapping.
    const XYPair<int> topLeft = canvas.ImageToView(min);
    const XYPair<int> farEdge = canvas.ImageToView(XYPair<double>(max.x + 1.0, max.y + 1.0));
    return RECT{topLeft.x, topLeft.y, SaturatingCast<int>(std::int64_t{farEdge.x} - 1),
                SaturatingCast<int>(std::int64_t{farEdge.y} - 1)};
}

XYPair<double> Moved(const XYPair<double>& point, const XYPair<int>& by) {
    return XYPair<double>(point.x + by.x, point.y + by.y);
}

// One nearest-pixel transfer onto the inclusive target, unless it is empty. Answers the system
// error of a transfer that failed, 0 otherwise: a transfer that copies no line is no failure.
DWORD Stretch(HDC dc, const RECT& target, const SourceRect& source, const ImageBitmap& bitmap) {
    if (target.right < target.left || target.bottom < target.top)
        return 0;
    const int width = SaturatingCast<int>(std::int64_t{target.right} - target.left + 1);
    const int height = SaturatingCast<int>(std::int64_t{target.bottom} - target.top + 1);
    // StretchDIBits signals failure by returning 0. Clearing the error first keeps an error left
    // by an earlier call from being charged to this transfer.
    SetLastError(0);
    if (StretchDIBits(dc, target.left, target.top, width, height, source.x, source.y, source.width,
                      source.height, bitmap.Bits(), &bitmap.Info(), DIB_RGB_COLORS, SRCCOPY) != 0)
        return 0;
    return GetLastError();
}

void PaintStrip(HDC dc, int left, int top, int right, int bottom) {
    const RECT strip{left, top, right, bottom};
    // ETO_OPAQUE with an empty string fills the rectangle with the background colour; right and
    // bottom are exclusive here.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &strip, L"", 0, nullptr);
}

// Paints white each strip of the view that the destination does not cover (both right and
// bottom inclusive).
void PaintUncovered(HDC dc, const ViewRectangle& view, const RECT& covered) {
    const COLORREF previous = SetBkColor(dc, kUncovered);
    // The view's inclusive maxima become the exclusive edges ExtTextOutW takes. covered.left
    // serves as the left strip's exclusive edge, and covered.right + 1 starts the right strip.
    // Corners where strips overlap are painted twice.
    const int right = SaturatingCast<int>(std::int64_t{view.max.x} + 1);
    const int bottom = SaturatingCast<int>(std::int64_t{view.max.y} + 1);
    if (view.min.x < covered.left)
        PaintStrip(dc, view.min.x, view.min.y, covered.left, bottom);
    if (view.min.y < covered.top)
        PaintStrip(dc, view.min.x, view.min.y, right, covered.top);
    if (covered.right < view.max.x)
        PaintStrip(dc, covered.right + 1, view.min.y, right, bottom);
    if (covered.bottom < view.max.y)
        PaintStrip(dc, view.min.x, covered.bottom + 1, right, bottom);
    SetBkColor(dc, previous);
}

// The image pixels behind the view, widened to whole pixels.
ImageRectangle RequestedRectangle(Canvas& canvas, const ViewRectangle& view) {
    // Maps view pixels (0, 0) and (width, height) into the image. Floor and ceil widen the result
    // so a partly shown image pixel is loaded whole.
    const int width = SaturatingCast<int>(std::int64_t{view.max.x} - view.min.x + 1);
    const int height = SaturatingCast<int>(std::int64_t{view.max.y} - view.min.y + 1);
    const XYPair<double> first = canvas.ViewToImage(XYPair<int>(0, 0));
    const XYPair<double> last = canvas.ViewToImage(XYPair<int>(width, height));
    return ImageRectangle(
        XYBox<XYPair<double>>(XYPair<double>(std::floor(first.x), std::floor(first.y)),
                              XYPair<double>(std::ceil(last.x), std::ceil(last.y))));
}

// Every pixel of a bitmap that holds the whole image at full resolution.
ImageRectangle WholeImage(const ImageBitmap& bitmap) {
    return ImageRectangle(XYBox<XYPair<double>>(
        XYPair<double>(0.0, 0.0), XYPair<double>(bitmap.Width() - 1.0, bitmap.Height() - 1.0)));
}

// Ends the surface's draw and restores the stretch mode when a draw leaves.
class DrawSession {
public:
    DrawSession(DrawingSurface& surface, HDC dc) : surface(surface), dc(dc) {}
    // The stretch mode goes back only if UseColourOnColour ran. It is restored before EndDraw,
    // while the context is still the one BeginDraw gave.
    ~DrawSession() {
        if (stretchModeSet)
            SetStretchBltMode(dc, previousStretchMode);
        surface.EndDraw();
    }
    DrawSession(const DrawSession&) = delete;
    DrawSession& operator=(const DrawSession&) = delete;
    void UseColourOnColour() {
        previousStretchMode = SetStretchBltMode(dc, COLORONCOLOR);
        stretchModeSet = true;
    }

private:
    DrawingSurface& surface;
    HDC dc;
    int previousStretchMode = 0;
    bool stretchModeSet = false;
};

} // namespace

bool ImageDrawingObject::HoldsWholeImage(const ImageBitmap& bitmap,
                                         const XYPair<int>& offset) const {
    const XYPair<unsigned> size = image->GetSize();
    return offset == XYPair<int>(0, 0) && bitmap.Bits() != nullptr && size.x != 0 && size.y != 0 &&
           static_cast<unsigned>(bitmap.Width()) == size.x &&
           static_cast<unsigned>(bitmap.Height()) == size.y;
}

ImageDrawingObject::~ImageDrawingObject() {
    image.reset();
}

void ImageDrawingObject::SetImage(std::shared_ptr<QVTImaging::Image> value) {
    image = std::move(value);
}

// Every false return leaves tiles empty, which is how Draw tells that the tile path does not
// apply. covered is rebuilt from each tile's image rectangle. A loader that succeeds with no tiles
// still yields false.
bool ImageDrawingObject::TakeTiles(std::vector<ImageTile>& tiles, ImageRectangle& covered) const {
    tiles.clear();
    if (!image->GetTrailers().IsTiled())
        return false;
    auto* tiled = dynamic_cast<QVTImaging::TiledImageLoader*>(image->GetLoader().get());
    if (tiled == nullptr || !tiled->GetTiles(tiles)) {
        tiles.clear();
        return false;
    }
    covered = ImageRectangle();
    for (const ImageTile& tile : tiles)
        covered.IncludeBox(tile.inImage);
    return !tiles.empty();
}

bool ImageDrawingObject::TakeBufferedRegion(ImageBitmap& bitmap, ImageRectangle& covered,
                                            XYPair<int>& offset,
                                            QVTImaging::ImageResolution& resolution) const {
    auto* loader = dynamic_cast<QVTImaging::JPEG2000ImageLoader*>(image->GetLoader().get());
    return loader != nullptr && loader->GetBufferedRegion(bitmap, covered, offset, resolution);
}

ReturnStatusPoolPtr ImageDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    // These early returns leave the drawn-from-positions flag as the previous draw set it; a
    // missing surface is no error.
    if (canvas == nullptr)
        return Failure(InvalidParameters);
    const std::shared_ptr<DrawingSurface> surface = canvas->GetSurface();
    if (!surface)
        return SuccessStatus();
    if (!image)
        return Failure(NotInitialized);
    // Cleared before anything after BeginDraw can fail, so a failed draw reports false.
    drawnFromImagePositions = false;
    HDC dc = surface->BeginDraw();
    if (dc == nullptr)
        return Failure(InvalidDeviceContext);
    DrawSession session(*surface, dc);

    QVTImaging::ImageResolution resolution;
    const double zoom = canvas->GetZoom();
    resolution.SetScale(zoom > 0.0 ? zoom : 1.0);
    resolution.SetLevel(-1);
    if (!image->LoadRegion(RequestedRectangle(*canvas, view), resolution).IsSuccess())
        return Failure(RetrieveFailed);

    std::vector<ImageTile> tiles;
    ImageRectangle covered;
    XYPair<int> offset(0, 0);
    ImageBitmap bitmap;
    // Short-circuits on the first source that answers; only the last two fill bitmap, offset and
    // resolution.
    if (!TakeTiles(tiles, covered) && !TakeBufferedRegion(bitmap, covered, offset, resolution) &&
        !image->GetLoadedBitmap(bitmap, covered, offset, resolution).IsSuccess())
        return Failure(RetrieveFailed);

    drawnFromImagePositions = !tiles.empty() || HoldsWholeImage(bitmap, offset);
    // A bitmap of the whole image is stretched whole, so each pixel lands by its position in the
    // image, not by its place in a cut.
    if (tiles.empty() && drawnFromImagePositions)
        covered = WholeImage(bitmap);
    // With tiles the offset stays (0, 0), and covered is the tiles' union, used here only to
    // choose the white strips.
    const RECT destination =
        DestinationOf(*canvas, Moved(covered.min, offset), Moved(covered.max, offset));
    PaintUncovered(dc, view, destination);
    session.UseColourOnColour();
    if (!tiles.empty())
        return DrawTiles(canvas, dc, tiles);
    const DWORD error = Stretch(dc, destination, SourceOf(covered, bitmap.Height()), bitmap);
    if (error != 0)
        return Failure(RequestNotCompleted, error);
    return SuccessStatus();
}

// Each tile maps its own image rectangle through DestinationOf, so neighbours share edges. A tile
// without a bitmap is skipped and keeps what the surface held. The first failing transfer stops
// the loop, with earlier tiles already drawn.
ReturnStatusPoolPtr ImageDrawingObject::DrawTiles(Canvas* canvas, HDC dc,
                                                  const std::vector<ImageTile>& tiles) {
    for (const ImageTile& tile : tiles) {
        if (!tile.bitmap)
            continue;
        const RECT target = DestinationOf(*canvas, tile.inImage.min, tile.inImage.max);
        const DWORD error =
            Stretch(dc, target, SourceOf(tile.inTile, tile.bitmap->Height()), *tile.bitmap);
        if (error != 0)
            return Failure(RequestNotCompleted, error);
    }
    return SuccessStatus();
}

} // namespace QVTDrawing
