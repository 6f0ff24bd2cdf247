#include "control/tools/extract/RegionCut.h"

#include "foundation/geometry/ImageResolution.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImagingMessages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace UITypes {

namespace {

// A pixel position inside the loaded bitmap of an image point; false when it lies before the
// bitmap's first pixel or past any representable position.
bool BitmapPosition(double imageCoordinate, int offset, unsigned& position) {
    const double inBitmap = std::trunc(imageCoordinate) - offset;
    if (!(inBitmap >= 0.0) || inBitmap > 4.0e9)
        return false;
    position = static_cast<unsigned>(inBitmap);
    return true;
}

} // namespace

bool LimitToImage(const XYPair<double>& a, const XYPair<double>& b, unsigned width, unsigned height,
                  XYBox<XYPair<double>>& limited) {
    limited = XYBox<XYPair<double>>(a, b);
    limited.Normalize();
    if (width == 0 || height == 0)
        return false;
    limited.min.x = std::max(limited.min.x, 0.0);
    limited.min.y = std::max(limited.min.y, 0.0);
    limited.max.x = std::min(limited.max.x, static_cast<double>(width) - 1.0);
    limited.max.y = std::min(limited.max.y, static_cast<double>(height) - 1.0);
    return limited.min.x <= limited.max.x && limited.min.y <= limited.max.y;
}

ReturnStatusPoolPtr CutImageRegion(QVTImaging::Image& image, const XYBox<XYPair<double>>& requested,
                                   RegionCut& cut) {
    QVTImaging::ImageResolution resolution;
    resolution.SetScale(1.0);
    resolution.SetLevel(-1);
    // One pixel more on the far sides: a loader that takes the maximum as exclusive still
    // loads the last requested row and column. The cut below takes exactly the request.
    const XYBox<XYPair<double>> widened(
        requested.min, XYPair<double>(requested.max.x + 1.0, requested.max.y + 1.0));
    ReturnStatusPoolPtr status = image.LoadRegion(QVTImaging::ImageRectangle(widened), resolution);
    if (!status.IsSuccess())
        return status;

    QVTImaging::ImageBitmap loaded;
    QVTImaging::ImageRectangle covered;
    XYPair<int> offset(0, 0);
    status = image.GetLoadedBitmap(loaded, covered, offset, resolution);
    if (!status.IsSuccess())
        return status;

    // The loaded bitmap's pixel (x, y) is the image's pixel (x, y) + offset. The cut's maximum
    // is exclusive: one past the requested maximum.
    XYPair<unsigned> first;
    XYPair<unsigned> last;
    if (!BitmapPosition(requested.min.x, offset.x, first.x) ||
        !BitmapPosition(requested.min.y, offset.y, first.y) ||
        !BitmapPosition(requested.max.x, offset.x, last.x) ||
        !BitmapPosition(requested.max.y, offset.y, last.y))
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    const XYPair<unsigned> end(last.x + 1, last.y + 1);
    if (end.x > static_cast<unsigned>(std::max<LONG>(loaded.Width(), 0)) ||
        end.y > static_cast<unsigned>(std::max<LONG>(loaded.Height(), 0)))
        return QVTImaging::Failure(QVTImaging::InvalidParameter);

    std::vector<XYPair<double>> relative;
    status =
        QVTImaging::ExtractBitmapAroundPoints(loaded, {first, end, first}, cut.bitmap, relative);
    if (!status.IsSuccess())
        return status;
    cut.origin = XYPair<double>(std::trunc(requested.min.x), std::trunc(requested.min.y));
    return SuccessStatus();
}

} // namespace UITypes
