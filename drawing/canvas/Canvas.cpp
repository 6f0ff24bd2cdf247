/*
 * Holds a drawing surface, image data, view info and drawing objects keyed by identifier, and
 * draws those objects in z-order onto the surface. Identifiers come from one process-wide counter
 * guarded by an event lock, so canvases in any thread draw from a single sequence. Draw and
 * FillBackground need a surface set through SetSurface first; the coordinate conversions answer
 * zeros or an empty location when image data or view info are missing.
 */
#include "drawing/canvas/Canvas.h"

#include "drawing/canvas/DrawingMessages.h"
#include "foundation/sync/EventHandleManager.h"
#include "imagemodel/oblique/QuorvImageData.h"

#include <algorithm>

namespace QVTDrawing {
namespace {

using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::ImageViewInfo;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;

// TakeIdentifier waits on lock before reading next and sets it again afterwards, so the event acts
// as a lock around the counter.
struct IdentifierCounter {
    EventHandleManager lock{true, false};
    std::uint32_t next = 1;
};

IdentifierCounter& ProcessCounter() {
    // A function-local static, made on first use and shared by every canvas in the process.
    static IdentifierCounter counter;
    return counter;
}

// Takes an identifier under the process-wide lock; false when the lock is not had.
bool TakeIdentifier(int& id) {
    IdentifierCounter& counter = ProcessCounter();
    // A wait that times out or fails takes no identifier, and AddDrawingObject then reports
    // NoUniqueId.
    if (counter.lock.Wait(Canvas::IdLockTimeout) != WaitSignalled)
        return false;
    id = NextDrawingObjectId(counter.next);
    counter.lock.Set();
    return true;
}

// A box with min and max swapped per axis where they are reversed.
XYBox<XYPair<int>> Normalized(XYBox<XYPair<int>> box) {
    box.Normalize();
    return box;
}

} // namespace

// Returns the counter's value and advances it, skipping 0 on wrap-around: ids start at 1, and
// after 4294967295 the counter goes back to 1, so the counter never hands out 0.
int NextDrawingObjectId(std::uint32_t& counter) {
    const int id = static_cast<int>(counter);
    ++counter;
    if (counter == 0)
        counter = 1;
    return id;
}

Canvas::Canvas() = default;

Canvas::~Canvas() {
    zOrder.clear();
    objects.clear();
    viewInfo.reset();
    imageData.reset();
    surface.reset();
}

ReturnStatusPoolPtr Canvas::SetSurface(std::shared_ptr<DrawingSurface> value) {
    if (!value)
        return Failure(InvalidParameters);
    surface = std::move(value);
    return SuccessStatus();
}

void Canvas::SetImageData(std::shared_ptr<ImageData> data) {
    imageData = std::move(data);
}

void Canvas::SetViewInfo(std::shared_ptr<ImageViewInfo> view) {
    viewInfo = std::move(view);
}

ReturnStatusPoolPtr Canvas::AddDrawingObject(std::shared_ptr<DrawingObject> object, int* id) {
    if (!object)
        return Failure(InvalidParameters);
    int taken = 0;
    if (!TakeIdentifier(taken))
        return Failure(NoUniqueId);
    // If the map insert or the push_back throws, both containers are put back as they were; the
    // identifier already taken stays used.
    try {
        objects[taken] = std::move(object);
        zOrder.push_back(taken);
    } catch (...) {
        if (!zOrder.empty() && zOrder.back() == taken)
            zOrder.pop_back();
        objects.erase(taken);
        return Failure(ExceptionCaught);
    }
    if (id != nullptr)
        *id = taken;
    return SuccessStatus();
}

bool Canvas::BringToFront(int id) {
    const auto found = std::find(zOrder.begin(), zOrder.end(), id);
    if (found == zOrder.end())
        return false;
    // Moves the id to the end of zOrder, which Draw visits last, so it is painted on top. Example:
    // zOrder {4, 7, 9} and BringToFront(4) gives {7, 9, 4}.
    std::rotate(found, found + 1, zOrder.end());
    return true;
}

ReturnStatusPoolPtr Canvas::Draw(int left, int top, int right, int bottom, bool fillBackground) {
    if (!surface)
        return Failure(NotInitialized);
    // The surface box is normalized so that a box with reversed min and max still gives the right
    // containment test for both corners.
    const XYBox<XYPair<int>> box = Normalized(surface->GetBox());
    if (!box.ContainsPoint(XYPair<int>(left, top)) ||
        !box.ContainsPoint(XYPair<int>(right, bottom)))
        return Failure(InvalidParameters);
    if (fillBackground) {
        ReturnStatusPoolPtr status = FillBackground(left, top, right, bottom);
        if (!status.IsSuccess())
            return status;
    }
    // FillBackground, when asked for, has already begun and ended its own draw; this one covers
    // the objects.
    if (surface->BeginDraw() == nullptr)
        return Failure(InvalidDeviceContext);
    const ViewRectangle view(XYPair<int>(left, top), XYPair<int>(right, bottom));
    ReturnStatusPoolPtr latestFailure;
    // Iterates over a copy of zOrder, so an object's Draw that changes the order cannot disturb
    // the loop.
    for (const int id : std::vector<int>(zOrder)) {
        const auto found = objects.find(id);
        // Ids with no object, an empty object or a hidden object are skipped.
        if (found == objects.end() || !found->second || found->second->hidden)
            continue;
        ReturnStatusPoolPtr status = found->second->Draw(this, view);
        // Drawing goes on after a failure; only the latest failure is kept and wrapped into
        // DrawingFailed.
        if (!status.IsSuccess())
            latestFailure = std::move(status);
    }
    surface->EndDraw();
    if (!latestFailure.IsSuccess())
        return Failure(DrawingFailed, latestFailure);
    return SuccessStatus();
}

ReturnStatusPoolPtr Canvas::FillBackground(int left, int top, int right, int bottom) {
    if (!surface)
        return Failure(NotInitialized);
    HBRUSH created = CreateSolidBrush(backgroundColour);
    HGDIOBJ brush =
        created != nullptr ? static_cast<HGDIOBJ>(created) : GetStockObject(WHITE_BRUSH);
    HDC dc = surface->BeginDraw();
    if (dc != nullptr) {
        HGDIOBJ previous = SelectObject(dc, brush);
        // Rectangle leaves out the right and bottom edges, so the +1 fills the inclusive range:
        // left 0 and right 99 fill 100 pixels.
        Rectangle(dc, left, top, right + 1, bottom + 1);
        // The previous object is put back only when it is a brush, before the created brush is
        // deleted.
        if (previous != nullptr && GetObjectType(previous) == OBJ_BRUSH)
            SelectObject(dc, previous);
    }
    if (created != nullptr)
        DeleteObject(created);
    if (dc != nullptr)
        surface->EndDraw();
    return SuccessStatus();
}

double Canvas::GetZoom() {
    return viewInfo ? viewInfo->GetZoom() : 0.0;
}

XYPair<double> Canvas::ViewToImage(const XYPair<int>& viewPoint) {
    return viewInfo ? viewInfo->ViewToImage(viewPoint) : XYPair<double>(0.0, 0.0);
}

XYPair<int> Canvas::ImageToView(const XYPair<double>& imagePoint) {
    return viewInfo ? viewInfo->ImageToView(imagePoint) : XYPair<int>(0, 0);
}

XYPair<int> Canvas::ImageSegmentToView(const XYPair<double>& p, const XYPair<double>& q) {
    return viewInfo ? viewInfo->ImageSegmentToView(p, q) : XYPair<int>(0, 0);
}

XYPair<int> Canvas::ImageToViewClamped(const XYPair<double>& imagePoint) {
    return viewInfo ? viewInfo->ImageToViewClamped(imagePoint) : XYPair<int>(0, 0);
}

bool Canvas::IsOutsideDrawLimits(const XYPair<double>& imagePoint) {
    return viewInfo ? viewInfo->IsOutsideDrawLimits(imagePoint) : false;
}

Location Canvas::PixelToGround(const XYPair<double>& pixel) {
    return imageData ? imageData->PixelToGround(pixel) : Location();
}

// The hidden flag is reset first; only oblique image data, through its full projection, can report
// a location as behind the camera.
XYPair<double> Canvas::GroundToPixelChecked(const Location& location, bool* hidden) {
    if (hidden != nullptr)
        *hidden = false;
    if (!imageData)
        return XYPair<double>(0.0, 0.0);
    bool behind = false;
    XYPair<double> normalized;
    if (const auto* oblique = dynamic_cast<const QuorvImageData*>(imageData.get()))
        normalized = oblique->GroundToNormalizedFull(location, 0.0, false, &behind);
    else
        normalized = imageData->GroundToNormalized(location);
    if (hidden != nullptr)
        *hidden = behind;
    // A location behind the camera answers the origin, so callers must check hidden before using
    // the pixel.
    if (behind)
        return XYPair<double>(0.0, 0.0);
    return imageData->NormalizedToPixel(normalized);
}

XYPair<double> Canvas::GroundToPixel(const Location& location) {
    return imageData ? imageData->GroundToPixel(location) : XYPair<double>(0.0, 0.0);
}

bool Canvas::IsBehindCamera(const Location& location) {
    return imageData ? imageData->IsBehindCamera(location) : false;
}

bool Canvas::ClipAtHorizon(const Location& visible, const Location& hidden, Location& out) {
    if (!imageData)
        return false;
    if (const auto* oblique = dynamic_cast<const QuorvImageData*>(imageData.get()))
        return oblique->IntersectHorizonLine(visible, hidden, out);
    // Image data that is not oblique has no horizon: the visible location is answered unchanged,
    // as a success.
    out = visible;
    return true;
}

// Answers the previous colour, so a caller can put it back later.
COLORREF Canvas::SetBackgroundColor(COLORREF colour) {
    const COLORREF previous = backgroundColour;
    backgroundColour = colour;
    return previous;
}

COLORREF Canvas::GetBackgroundColor() {
    return backgroundColour;
}

} // namespace QVTDrawing
