// Copying rectangles between bitmaps, cutting a bitmap around points, and shrinking a bitmap
// to fit a size.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "imaging/core/ImageBitmap.h"

#include <memory>
#include <vector>

namespace QVTImaging {

// Copies the source rectangle to the destination rectangle (both inclusive, top-left origin),
// cut to the smaller of the two and clipped to both bitmaps. Both bitmaps must hold bits of
// the same pixel size: 22003 otherwise; 22002 on an exception.
ReturnStatusPoolPtr CopyBitmapRegion(const ImageBitmap& source, const ImageRectangle& sourceRect,
                                     const ImageBitmap& destination,
                                     const ImageRectangle& destinationRect);
// CopyBitmapRegion to the destination's pixel (0, 0) onward.
ReturnStatusPoolPtr CopyBitmapAtOrigin(const ImageBitmap& source, const ImageRectangle& sourceRect,
                                       const ImageBitmap& destination);

// Makes a new bitmap of the columns min.x .. max.x - 1 and rows min.y .. max.y - 1 spanned by
// the points (x column, y row), and answers each point as a fraction of its width and height.
ReturnStatusPoolPtr ExtractBitmapAroundPoints(const ImageBitmap& source,
                                              const std::vector<XYPair<unsigned int>>& points,
                                              std::shared_ptr<ImageBitmap>& bitmap,
                                              std::vector<XYPair<double>>& relativePoints);

// Shrinks the source by dropping rows and columns so that it fits maximumSize (x width,
// y height), keeping its proportions; a source that fits is shared, not copied. A side never
// shrinks below one pixel.
ReturnStatusPoolPtr ShrinkBitmapToFit(const XYPair<double>& maximumSize, const ImageBitmap& source,
                                      ImageBitmap& destination);
// The same in place; the bitmap is unchanged on failure.
ReturnStatusPoolPtr ShrinkBitmapToFit(ImageBitmap& bitmap, const XYPair<double>& maximumSize);

// What ShrinkBitmapToFit keeps of an image: the size of the result, and the rows and columns
// of the image it takes, in order.
struct ShrinkPlan {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> rows;
    std::vector<std::uint32_t> columns;
};
// The plan of ShrinkBitmapToFit for an image of fullSize pixels; false when that image is not
// shrunk (it fits, or the sizes give no scale below 1).
bool PlanShrinkToFit(const XYPair<double>& maximumSize, const XYPair<std::uint32_t>& fullSize,
                     ShrinkPlan& plan);
// Copies the pixels of the columns, in order, from a row to another.
void CopyKeptPixels(const BYTE* from, const std::vector<std::uint32_t>& columns,
                    std::uint32_t pixelBytes, BYTE* to);

} // namespace QVTImaging
