/*
 * Maps between image and view coordinates for a zoomed, scrolled image and keeps the layout
 * numbers that mapping needs: image origin, margin, offset, client origin, scroll position and
 * zoom. RecalcLayout derives the scaled image size and the offset that pads an image smaller than
 * the view. ComputeScrollPosition then puts either the centre or the anchor point in place and
 * clamps the result, and the zoom and size setters call the two in that order. Projected points
 * can be held within drawing limits, which are file-scope values shared by all instances and
 * switched between two ranges.
 */
#include "drawing/view/ImageViewInfo.h"

#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace QuorvantelInternalUseOnlyTypes {
namespace {

// These are file-scope, so UseGdiLimits called through any instance changes the limits that every
// instance clamps to.
double lowerLimit = ImageViewInfo::DefaultLowerLimit;
double upperLimit = ImageViewInfo::DefaultUpperLimit;

// Widening before adding keeps int sums such as scroll position plus client origin plus point from
// overflowing before the saturating cast.
std::int64_t Wide(int value) {
    return value;
}

// A value exactly on a limit passes unchanged; NaN compares false both ways and passes too.
double HeldToLimits(double value) {
    if (value > upperLimit)
        return upperLimit;
    if (value < lowerLimit)
        return lowerLimit;
    return value;
}

bool IsOutside(double value) {
    return value < lowerLimit || value > upperLimit;
}

XYPair<int> Truncated(const XYPair<double>& point) {
    return XYPair<int>(SaturatingCast<int>(point.x), SaturatingCast<int>(point.y));
}

// Where the line through two points, one inside the drawing limits and one outside, meets the
// limit that the outside one crosses.
XYPair<double> LimitCrossing(const XYPair<double>& a, const XYPair<double>& b) {
    // The x limits are tested before the y ones, so a point beyond both meets the x limit; e.g.
    // with limits -100 and 100, a (0, 0) and b (200, 100) give slope 0.5 and answer (100, 50).
    const double low = lowerLimit;
    const double high = upperLimit;
    const double slope = (b.y - a.y) / (b.x - a.x);
    const double intercept = a.y - slope * a.x;
    if (a.x < low || b.x < low)
        return XYPair<double>(low, slope * low + intercept);
    if (a.x > high || b.x > high)
        return XYPair<double>(high, slope * high + intercept);
    // This is reached only when both x values lie within the limits, so the crossing is on a y
    // limit.
    const double limit = (a.y < low || b.y < low) ? low : high;
    // A vertical segment meets the limit at its own x.
    if (a.x == b.x)
        return XYPair<double>(a.x, limit);
    return XYPair<double>((limit - intercept) / slope, limit);
}

// The unclamped view position of an image point, as a double.
XYPair<double> UnclampedView(double scale, bool zoomPositive, const XYPair<int>& origin,
                             const XYPair<int>& offset, const XYPair<int>& client,
                             const XYPair<double>& q) {
    // With a non-positive zoom the image point is dropped, and only the offset minus the client
    // origin remains.
    const double px = zoomPositive ? scale * (origin.x + q.x) : 0.0;
    const double py = zoomPositive ? scale * (origin.y + q.y) : 0.0;
    return XYPair<double>(px + static_cast<double>(Wide(offset.x) - client.x),
                          py + static_cast<double>(Wide(offset.y) - client.y));
}

} // namespace

// The image starts at the view's size, unscaled and centred on its middle.
ImageViewInfo::ImageViewInfo(const XYPair<int>& size)
    : viewSize(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y)), imageSize(viewSize),
      scaledImageSize(viewSize),
      centre(static_cast<double>(imageSize.x) * 0.5, static_cast<double>(imageSize.y) * 0.5) {}

ImageViewInfo::ImageViewInfo(const XYPair<unsigned>& image, const XYPair<int>& view)
    : viewSize(static_cast<unsigned>(view.x), static_cast<unsigned>(view.y)), imageSize(image),
      scaledImageSize(image),
      centre(static_cast<double>(image.x) * 0.5, static_cast<double>(image.y) * 0.5) {}

ImageViewInfo::ImageViewInfo(const ImageViewInfo& other) {
    CopyValues(other);
}

ImageViewInfo& ImageViewInfo::operator=(const ImageViewInfo& other) {
    CopyValues(other);
    return *this;
}

ImageViewInfo::~ImageViewInfo() = default;

// A field left out of this list keeps its default in a copy.
void ImageViewInfo::CopyValues(const ImageViewInfo& other) {
    zoom = other.zoom;
    requestedZoom = other.requestedZoom;
    viewSize = other.viewSize;
    imageSize = other.imageSize;
    scaledImageSize = other.scaledImageSize;
    offset = other.offset;
    clientOrigin = other.clientOrigin;
    scrollPosition = other.scrollPosition;
    centre = other.centre;
    anchorMode = other.anchorMode;
    anchorViewPoint = other.anchorViewPoint;
    anchorImagePoint = other.anchorImagePoint;
    imageOrigin = other.imageOrigin;
    margin = other.margin;
    resolutionScale = other.resolutionScale;
}

// With a non-positive zoom the coordinate is taken as it is and the origin is ignored.
int ImageViewInfo::ScaleImageCoordinate(int origin, double coordinate) const {
    if (!IsZoomPositive())
        return SaturatingCast<int>(coordinate);
    return SaturatingCast<int>(Scale() * (origin + coordinate));
}

// ---------------------------------------------------------------------------------------------
// Conversions

XYPair<double> ImageViewInfo::ViewToImage(const XYPair<int>& p) {
    // Adds the scroll position and client origin, takes away the offset, divides by the scale,
    // then removes the image origin; e.g. scroll 40, point 10, offset 0, scale 2 and image origin
    // 5 give 25 - 5 = 20.
    double x = static_cast<double>(Wide(scrollPosition.x) + clientOrigin.x + p.x - offset.x);
    double y = static_cast<double>(Wide(scrollPosition.y) + clientOrigin.y + p.y - offset.y);
    if (IsZoomPositive()) {
        const double inverse = 1.0 / Scale();
        x *= inverse;
        y *= inverse;
    }
    return XYPair<double>(x - imageOrigin.x, y - imageOrigin.y);
}

XYPair<int> ImageViewInfo::ImageToView(const XYPair<double>& q) {
    int dx = 0;
    int dy = 0;
    if (IsZoomPositive()) {
        // Scaled by zoom times the resolution scale and cast with saturation; the offset is then
        // added and the client origin subtracted in 64 bits.
        dx = SaturatingCast<int>(zoom * ((imageOrigin.x + q.x) * resolutionScale));
        dy = SaturatingCast<int>(zoom * ((imageOrigin.y + q.y) * resolutionScale));
    }
    return XYPair<int>(SaturatingCast<int>(Wide(offset.x) + dx - clientOrigin.x),
                       SaturatingCast<int>(Wide(offset.y) + dy - clientOrigin.y));
}

XYPair<int> ImageViewInfo::ImageToViewClamped(const XYPair<double>& q) {
    const XYPair<double> v =
        UnclampedView(Scale(), IsZoomPositive(), imageOrigin, offset, clientOrigin, q);
    // Each axis is held to the limits before truncation, so a far point lands on the edge of the
    // limit box.
    return Truncated(XYPair<double>(HeldToLimits(v.x), HeldToLimits(v.y)));
}

XYPair<int> ImageViewInfo::ImageSegmentToView(const XYPair<double>& p, const XYPair<double>& q) {
    const XYPair<double> a =
        UnclampedView(Scale(), IsZoomPositive(), imageOrigin, offset, clientOrigin, p);
    const XYPair<double> b =
        UnclampedView(Scale(), IsZoomPositive(), imageOrigin, offset, clientOrigin, q);
    // Both points inside gives the first as it is, both outside clamps the first per axis, and one
    // outside gives where the segment crosses the limit.
    const bool aOutside = IsOutside(a.x) || IsOutside(a.y);
    const bool bOutside = IsOutside(b.x) || IsOutside(b.y);
    if (!aOutside && !bOutside)
        return Truncated(a);
    if (aOutside && bOutside)
        return Truncated(XYPair<double>(HeldToLimits(a.x), HeldToLimits(a.y)));
    return Truncated(LimitCrossing(a, b));
}

bool ImageViewInfo::IsOutsideDrawLimits(const XYPair<double>& imagePoint) {
    // Uses the unclamped ImageToView result, so the point is tested before any holding to the
    // limits.
    const XYPair<int> v = ImageToView(imagePoint);
    return IsOutside(v.x) || IsOutside(v.y);
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

XYPair<int> ImageViewInfo::SetViewSize(int width, int height, XYPair<int>& totalSize) {
    viewSize = XYPair<unsigned>(static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The layout must be rebuilt before the scroll position, because clamping reads the new offset
    // and scaled size.
    totalSize = RecalcLayout();
    return ComputeScrollPosition(true, false);
}

XYPair<int> ImageViewInfo::SetImageSize(const XYPair<double>& size, XYPair<int>& totalSize) {
    imageSize =
        XYPair<unsigned>(SaturatingCast<unsigned>(size.x), SaturatingCast<unsigned>(size.y));
    totalSize = RecalcLayout();
    return ComputeScrollPosition(true, false);
}

// The first argument is unused. With anchor mode or anchor set, the scaled anchor image point plus
// the anchor view point is used; otherwise the centre is put in the middle of the view. e.g.
// centre x 50 at scale 2 in a view 100 wide gives 100 - 50 = 50, and the offset is then added.
XYPair<int> ImageViewInfo::ComputeScrollPosition(bool, bool anchor) {
    XYPair<int> position;
    if (anchorMode || anchor) {
        position.x = SaturatingCast<int>(
            Wide(ScaleImageCoordinate(imageOrigin.x, anchorImagePoint.x)) + anchorViewPoint.x);
        position.y = SaturatingCast<int>(
            Wide(ScaleImageCoordinate(imageOrigin.y, anchorImagePoint.y)) + anchorViewPoint.y);
    } else {
        const int cx = ScaleImageCoordinate(imageOrigin.x, centre.x);
        const int cy = ScaleImageCoordinate(imageOrigin.y, centre.y);
        position.x = SaturatingCast<int>(cx - viewSize.x * 0.5);
        position.y = SaturatingCast<int>(cy - viewSize.y * 0.5);
    }
    position.x = SaturatingCast<int>(Wide(position.x) + offset.x);
    position.y = SaturatingCast<int>(Wide(position.y) + offset.y);
    return ClampScrollPosition(position);
}

XYPair<int> ImageViewInfo::PanBy(const XYPair<int>& delta) {
    // The content follows the delta, so the scroll position moves the other way; the clamped
    // result is only answered, not stored.
    XYPair<int> position(SaturatingCast<int>(Wide(scrollPosition.x) - delta.x),
                         SaturatingCast<int>(Wide(scrollPosition.y) - delta.y));
    return ClampScrollPosition(position);
}

XYPair<int> ImageViewInfo::RecalcLayout() {
    // Image origin and margin are added before scaling, so both are in image units and grow with
    // the zoom.
    scaledImageSize.x =
        imageSize.x + static_cast<unsigned>(imageOrigin.x) + static_cast<unsigned>(margin.x);
    scaledImageSize.y =
        imageSize.y + static_cast<unsigned>(imageOrigin.y) + static_cast<unsigned>(margin.y);
    if (IsZoomPositive()) {
        scaledImageSize.x = SaturatingCast<unsigned>(scaledImageSize.x * Scale());
        scaledImageSize.y = SaturatingCast<unsigned>(scaledImageSize.y * Scale());
    }
    // The offset is the view's spare room when the scaled image is smaller, else 0; e.g. view 800
    // and scaled size 500 give 300.
    offset.x = SaturatingCast<int>(std::max<std::int64_t>(
        0, static_cast<std::int64_t>(viewSize.x) - static_cast<std::int64_t>(scaledImageSize.x)));
    offset.y = SaturatingCast<int>(std::max<std::int64_t>(
        0, static_cast<std::int64_t>(viewSize.y) - static_cast<std::int64_t>(scaledImageSize.y)));
    return GetTotalSize();
}

// Each axis takes the larger of the scaled image and the offset plus the view; e.g. offset 300 and
// view 800 give 1100 against 500.
XYPair<int> ImageViewInfo::GetTotalSize() {
    return XYPair<int>(
        SaturatingCast<int>(std::max<std::int64_t>(scaledImageSize.x, Wide(offset.x) + viewSize.x)),
        SaturatingCast<int>(
            std::max<std::int64_t>(scaledImageSize.y, Wide(offset.y) + viewSize.y)));
}

XYPair<int>& ImageViewInfo::ClampScrollPosition(XYPair<int>& position) {
    // The scroll range ends at the scaled size minus the view; e.g. scaled 1000 in view 400 allows
    // 0 to 600. When the image is smaller, the range reaches the offset instead.
    std::int64_t maxX = static_cast<std::int64_t>(scaledImageSize.x) - viewSize.x;
    std::int64_t maxY = static_cast<std::int64_t>(scaledImageSize.y) - viewSize.y;
    if (maxX < 0)
        maxX = offset.x;
    if (maxY < 0)
        maxY = offset.y;
    position.x =
        SaturatingCast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(position.x, maxX)));
    position.y =
        SaturatingCast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(position.y, maxY)));
    return position;
}

// Both points go through ViewToImage, so they follow the current scroll position; the anchor uses
// the negated anchor view point.
void ImageViewInfo::UpdateCentre() {
    centre = ViewToImage(
        XYPair<int>(static_cast<int>(viewSize.x / 2), static_cast<int>(viewSize.y / 2)));
    anchorImagePoint = ViewToImage(XYPair<int>(SaturatingCast<int>(-Wide(anchorViewPoint.x)),
                                               SaturatingCast<int>(-Wide(anchorViewPoint.y))));
}

XYPair<int> ImageViewInfo::CentreOnImagePoint(const XYPair<double>& imagePoint) {
    // The anchor offset is measured before the centre changes, so the anchor image point keeps its
    // image distance from the new centre.
    const XYPair<double> anchorOffset = GetAnchorOffset();
    centre = imagePoint;
    anchorImagePoint = XYPair<double>(imagePoint.x - anchorOffset.x, imagePoint.y - anchorOffset.y);
    return ComputeScrollPosition(true, false);
}

XYPair<int> ImageViewInfo::CentreOnViewPoint(const XYPair<int>& viewPoint) {
    return CentreOnImagePoint(ViewToImage(viewPoint));
}

XYPair<int> ImageViewInfo::CentreOffset() {
    // Halves the spare room, unlike RecalcLayout; e.g. view 800 and scaled size 500 give 150.
    offset.x = SaturatingCast<int>(
        std::max<std::int64_t>(0, (static_cast<std::int64_t>(viewSize.x) - scaledImageSize.x) / 2));
    offset.y = SaturatingCast<int>(
        std::max<std::int64_t>(0, (static_cast<std::int64_t>(viewSize.y) - scaledImageSize.y) / 2));
    return offset;
}

void ImageViewInfo::ResetOffset() {
    offset = XYPair<int>(0, 0);
}

// ---------------------------------------------------------------------------------------------
// Zoom

XYPair<int> ImageViewInfo::ZoomInAt(const XYPair<int>& viewPoint, XYPair<int>& totalSize) {
    (void)CentreOnViewPoint(viewPoint); // the zoom answers the final position
    return ZoomIn(totalSize);
}

XYPair<int> ImageViewInfo::ZoomIn(XYPair<int>& totalSize) {
    return SetZoom(zoom * 2.0, totalSize);
}

XYPair<int> ImageViewInfo::ZoomOutAt(const XYPair<int>& viewPoint, XYPair<int>& totalSize) {
    (void)CentreOnViewPoint(viewPoint); // the zoom answers the final position
    return ZoomOut(totalSize);
}

XYPair<int> ImageViewInfo::ZoomOut(XYPair<int>& totalSize) {
    return SetZoom(zoom * 0.5, totalSize);
}

XYPair<int> ImageViewInfo::SetZoom(double newZoom, XYPair<int>& totalSize) {
    // e.g. an anchor 40 image units from the centre at zoom 1 becomes 20 at zoom 2 (ratio 0.5).
    if (anchorMode && zoom > 0.0 && newZoom > 0.0) {
        // The anchor keeps its view position: its image distance to the centre shrinks as the
        // zoom grows.
        const XYPair<double> anchorOffset = GetAnchorOffset();
        const double ratio = zoom / newZoom;
        anchorImagePoint =
            XYPair<double>(centre.x - anchorOffset.x * ratio, centre.y - anchorOffset.y * ratio);
    }
    zoom = newZoom;
    // The value is stored as given for both the zoom and the requested zoom; DrawableZoom is not
    // applied here.
    requestedZoom = newZoom;
    totalSize = RecalcLayout();
    return ComputeScrollPosition(true, false);
}

// A non-positive or NaN a answers (0, 0) and leaves the zoom and total size; otherwise the zoom is
// b / a × c, e.g. a 2, b 1, c 4 gives 2.
XYPair<int> ImageViewInfo::SetZoomRatio(double a, int b, double c, XYPair<int>& totalSize) {
    if (!(a > 0.0))
        return XYPair<int>(0, 0);
    return SetZoom(b / a * c, totalSize);
}

XYPair<int> ImageViewInfo::ZoomToFit(unsigned imageWidth, unsigned imageHeight, unsigned viewWidth,
                                     unsigned viewHeight, XYPair<int>& totalSize) {
    // A zero image side counts as ratio 1, and the smaller ratio wins so the whole image fits;
    // e.g. image 400 x 200 in view 200 x 200 gives 0.5.
    const double rx = imageWidth > 0 ? static_cast<double>(viewWidth) / imageWidth : 1.0;
    const double ry = imageHeight > 0 ? static_cast<double>(viewHeight) / imageHeight : 1.0;
    return SetZoom(rx < ry ? rx : ry, totalSize);
}

XYPair<int> ImageViewInfo::ZoomToFitSize(const XYPair<double>& size, const XYPair<int>& view,
                                         XYPair<int>& totalSize) {
    return ZoomToFit(SaturatingCast<unsigned>(size.x), SaturatingCast<unsigned>(size.y),
                     static_cast<unsigned>(view.x), static_cast<unsigned>(view.y), totalSize);
}

XYPair<int> ImageViewInfo::ZoomToFitView(XYPair<int>& totalSize) {
    return ZoomToFitSize(XYPair<double>(imageSize),
                         XYPair<int>(static_cast<int>(viewSize.x), static_cast<int>(viewSize.y)),
                         totalSize);
}

// NaN keeps the current zoom, and an empty image takes the wanted value. Otherwise the zoom is
// held between one view pixel for the shorter side and int range for the longer; e.g. 100 x 1000
// allows 0.01 to about 2.1 million.
double ImageViewInfo::DrawableZoom(double wanted) const {
    if (std::isnan(wanted))
        return zoom;
    const double shorter = std::min(imageSize.x, imageSize.y);
    const double longer = std::max(imageSize.x, imageSize.y);
    if (!(shorter > 0.0))
        return wanted;
    const double smallest = 1.0 / shorter;
    const double largest = std::numeric_limits<int>::max() / longer;
    // std::max keeps the upper bound from falling below the lower, which std::clamp requires.
    return std::clamp(wanted, smallest, std::max(smallest, largest));
}

double ImageViewInfo::GetZoom() {
    return zoom;
}

double ImageViewInfo::GetRequestedZoom() {
    return requestedZoom;
}

// ---------------------------------------------------------------------------------------------
// Resolution

ViewResolution ImageViewInfo::GetViewResolution(const LengthMeasure& imageResolution, int tag) {
    return GetViewResolutionAtZoom(imageResolution, zoom, tag);
}

ViewResolution ImageViewInfo::GetViewResolutionAtZoom(const LengthMeasure& imageResolution,
                                                      double atZoom, int tag) {
    // The image resolution in metres is divided by the zoom and the resolution scale, each only
    // when positive; e.g. 0.5 m at zoom 2 gives 0.25 m.
    double metres = imageResolution.Get(LengthMetre);
    if (atZoom > 0.0)
        metres /= atZoom;
    if (resolutionScale > 0.0)
        metres /= resolutionScale;
    ViewResolution result;
    result.resolution.Set(LengthMetre, metres);
    result.tag = tag;
    return result;
}

XYPair<int> ImageViewInfo::ZoomToResolution(const LengthMeasure& imageResolution,
                                            const LengthMeasure& wanted, XYPair<int>& totalSize) {
    // The zoom is the adjusted image resolution over the wanted one; e.g. 1 m with 0.25 m wanted
    // gives zoom 4. A non-positive or NaN wanted value answers (0, 0) and changes nothing.
    double metres = imageResolution.Get(LengthMetre);
    if (resolutionScale > 0.0)
        metres /= resolutionScale;
    const double wantedMetres = wanted.Get(LengthMetre);
    if (!(wantedMetres > 0.0))
        return XYPair<int>(0, 0);
    return SetZoom(metres / wantedMetres, totalSize);
}

int ImageViewInfo::ScaleToViewLimited(int length) {
    if (!IsZoomPositive())
        return length;
    // The scaled length is held to ten times the length, keeping its sign; e.g. 5 at scale 4 gives
    // 20, and at scale 30 gives 50; -5 at scale 30 gives -50.
    const std::int64_t scaled = SaturatingCast<int>(length * resolutionScale * zoom);
    const std::int64_t limit = Wide(length) * 10;
    return SaturatingCast<int>(length > 0 ? std::min(limit, scaled) : std::max(limit, scaled));
}

int ImageViewInfo::ScaleToView(int length) {
    if (!IsZoomPositive())
        return length;
    return SaturatingCast<int>(length * resolutionScale * zoom);
}

int ImageViewInfo::ScaleByResolutionSigned(int n, const LengthMeasure& reference,
                                           const LengthMeasure& imageResolution, int tag) {
    // e.g. n 10 with view 0.5 m and reference 2 m gives 40. The magnitude is held to 1 up to
    // MaxScaledLength and n's sign is put back, so 0 gives 1.
    const double view = GetViewResolution(imageResolution, tag).resolution.Get(LengthMetre);
    const double ground = reference.Get(LengthMetre);
    if (ground <= 0.0 || view <= 0.0)
        return n;
    std::int64_t size = SaturatingCast<int>(n / view * ground);
    if (size < 0)
        size = -size;
    size = std::clamp<std::int64_t>(size, 1, MaxScaledLength);
    return static_cast<int>(n < 0 ? -size : size);
}

int ImageViewInfo::ScaleByResolution(unsigned n, const LengthMeasure& reference,
                                     const LengthMeasure& imageResolution, int tag) {
    const double view = GetViewResolution(imageResolution, tag).resolution.Get(LengthMetre);
    const double ground = reference.Get(LengthMetre);
    if (ground <= 0.0 || view <= 0.0)
        return SaturatingCast<int>(n);
    // Same as the signed form without the sign; 0 also gives 1.
    const unsigned size = SaturatingCast<unsigned>(n / view * ground);
    return static_cast<int>(std::clamp<unsigned>(size, 1, MaxScaledLength));
}

// ---------------------------------------------------------------------------------------------
// Plain state

const XYPair<unsigned>& ImageViewInfo::GetScaledImageSize() {
    return scaledImageSize;
}

unsigned ImageViewInfo::GetViewWidth() {
    return viewSize.x;
}

unsigned ImageViewInfo::GetViewHeight() {
    return viewSize.y;
}

const XYPair<unsigned>& ImageViewInfo::GetViewSize() {
    return viewSize;
}

unsigned ImageViewInfo::GetImageWidth() {
    return imageSize.x;
}

unsigned ImageViewInfo::GetImageHeight() {
    return imageSize.y;
}

const XYPair<int>& ImageViewInfo::GetScrollPosition() {
    return scrollPosition;
}

void ImageViewInfo::SetScrollPosition(const XYPair<int>& position) {
    // Stored as given, without clamping to the layout.
    scrollPosition = position;
}

void ImageViewInfo::ResetScrollPosition() {
    SetScrollPosition(XYPair<int>(0, 0));
}

const XYPair<int>& ImageViewInfo::GetOffset() {
    return offset;
}

void ImageViewInfo::SetOffset(int x, int y) {
    // The next RecalcLayout replaces this with its own offset.
    offset = XYPair<int>(x, y);
}

void ImageViewInfo::SetClientOrigin(int x, int y) {
    clientOrigin = XYPair<int>(x, y);
}

const XYPair<int>& ImageViewInfo::GetClientOrigin() {
    return clientOrigin;
}

XYPair<int> ImageViewInfo::CopyClientOrigin() {
    return clientOrigin;
}

void ImageViewInfo::GetClientOriginXY(int* x, int* y) {
    if (x != nullptr)
        *x = clientOrigin.x;
    if (y != nullptr)
        *y = clientOrigin.y;
}

const XYPair<double>& ImageViewInfo::GetCentre() {
    return centre;
}

void ImageViewInfo::SetAnchorMode(bool on) {
    anchorMode = on;
}

void ImageViewInfo::SetAnchorViewPoint(const XYPair<int>& point) {
    anchorViewPoint = point;
}

XYPair<int> ImageViewInfo::SetAnchorImagePoint(const XYPair<double>& imagePoint) {
    // The anchor offset is read before the anchor changes, and the centre follows so that the two
    // keep that distance; the scroll position is then worked out from the anchor.
    const XYPair<double> anchorOffset = GetAnchorOffset();
    anchorImagePoint = imagePoint;
    centre = XYPair<double>(imagePoint.x + anchorOffset.x, imagePoint.y + anchorOffset.y);
    return ComputeScrollPosition(false, true);
}

const XYPair<double>& ImageViewInfo::GetAnchorImagePoint() {
    return anchorImagePoint;
}

void ImageViewInfo::SetViewAnchor(const XYPair<int>& point) {
    SetAnchorViewPoint(point);
}

void ImageViewInfo::SetImageOrigin(int x, int y) {
    imageOrigin = XYPair<int>(x, y);
}

void ImageViewInfo::SetMargin(const XYPair<int>& value) {
    margin = value;
}

void ImageViewInfo::SetMarginXY(int x, int y) {
    margin = XYPair<int>(x, y);
}

void ImageViewInfo::SetResolutionScale(double scale) {
    // Non-positive or NaN scales are ignored, so the divisions by it elsewhere stay positive.
    if (scale > 0.0)
        resolutionScale = scale;
}

double ImageViewInfo::GetResolutionScale() {
    return resolutionScale;
}

const XYPair<int>& ImageViewInfo::GetAnchorViewPoint() {
    return anchorViewPoint;
}

XYPair<double> ImageViewInfo::GetAnchorOffset() {
    // Both points go through ViewToImage, so the scroll position, client origin, offset and image
    // origin cancel. What remains is the view distance between the middle and the negated anchor
    // view point, divided by the scale when the zoom is positive.
    const XYPair<double> middle = ViewToImage(
        XYPair<int>(static_cast<int>(viewSize.x / 2), static_cast<int>(viewSize.y / 2)));
    const XYPair<double> anchor =
        ViewToImage(XYPair<int>(SaturatingCast<int>(-Wide(anchorViewPoint.x)),
                                SaturatingCast<int>(-Wide(anchorViewPoint.y))));
    return XYPair<double>(middle.x - anchor.x, middle.y - anchor.y);
}

void ImageViewInfo::UseGdiLimits() {
    // The limits change for every instance until UseDefaultLimits is called.
    lowerLimit = GdiLowerLimit;
    upperLimit = GdiUpperLimit;
}

void ImageViewInfo::UseDefaultLimits() {
    lowerLimit = DefaultLowerLimit;
    upperLimit = DefaultUpperLimit;
}

void ImageViewInfo::RestoreDefaultLimits() {
    UseDefaultLimits();
}

double ImageViewInfo::GetLowerLimit() {
    return lowerLimit;
}

double ImageViewInfo::GetUpperLimit() {
    return upperLimit;
}

} // namespace QuorvantelInternalUseOnlyTypes
