// Cutting a rectangle of an image out of its full-resolution pixels: the part the extraction
// tool turns into an extracted image.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/image/Image.h"
#include "imaging/core/ImageBitmap.h"

#include <memory>

namespace UITypes {

// The rectangle from a to b (image pixels, maximum inclusive), normalised and limited to the
// image's pixels 0 .. width - 1 and 0 .. height - 1. False when nothing of it lies on the image.
bool LimitToImage(const XYPair<double>& a, const XYPair<double>& b, unsigned width, unsigned height,
                  XYBox<XYPair<double>>& limited);

// A cut of the image's pixels at full resolution: the bitmap and where its top-left pixel lies
// in the image.
struct RegionCut {
    std::shared_ptr<QVTImaging::ImageBitmap> bitmap;
    XYPair<double> origin;
};

// Loads the requested pixels (a rectangle LimitToImage answered) at full resolution and copies
// exactly them into a new bitmap. The failure of the load, of reading the loaded bitmap or of
// the copy, or 22003 for a loaded bitmap that does not hold the rectangle.
ReturnStatusPoolPtr CutImageRegion(QVTImaging::Image& image, const XYBox<XYPair<double>>& requested,
                                   RegionCut& cut);

} // namespace UITypes
