/*
 * Copies pixel rectangles between bitmaps, cuts a new bitmap around a set of points, and shrinks a
 * bitmap by dropping whole rows and columns. CopyBitmapRegion checks both bitmaps and rectangles,
 * turns the double rectangle coordinates into integer starts plus one shared length per axis,
 * clips these to both bitmaps, and moves the pixels row by row through PixelSpan.
 * CopyBitmapAtOrigin and ExtractBitmapAroundPoints are built on it. Shrinking first plans the
 * surviving rows and columns with PlanShrinkToFit and KeptLines, then copies only those pixels
 * with CopyKeptPixels. CopyBitmapRegion and ExtractBitmapAroundPoints turn exceptions into failure
 * statuses.
 */
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImagingMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace QVTImaging {
namespace {

// Truncates toward zero, with values far outside any bitmap held at a safe distance.
std::int64_t Truncate(double value) {
    // 1e12 is far beyond any LONG side yet well inside int64 range, so the cast cannot overflow.
    // NaN is mapped to 0 first because clamp would pass it through to the cast.
    constexpr double kLimit = 1e12;
    if (std::isnan(value))
        return 0;
    return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}

double RectWidth(const ImageRectangle& rect) {
    // Rectangles are inclusive: min 0 and max 9 give a width of 10.
    return rect.max.x - rect.min.x + 1;
}
double RectHeight(const ImageRectangle& rect) {
    return rect.max.y - rect.min.y + 1;
}

// A start coordinate: the rectangle's minimum, at most the last pixel of the bitmap.
std::int64_t StartOf(double minimum, LONG size) {
    // Only the upper side is bounded here: a minimum of 15 in a 10-wide bitmap becomes 9, while a
    // negative minimum stays negative for ClipAxis to handle.
    const double last = static_cast<double>(size) - 1;
    return Truncate(minimum < last ? minimum : last);
}

// The copy length along one axis: the rectangle sizes and the bitmap sizes, the smallest.
std::int64_t CopyLength(double sourceRect, LONG sourceSize, double destinationRect,
                        LONG destinationSize) {
    // Example: a 100.7-wide source rectangle in an 80-wide source, with a 50-wide destination
    // rectangle in a 200-wide destination, gives min(100.7, 80) = 80, then min(80, 50) = 50, then
    // min(50, 200) = 50.
    std::int64_t length = Truncate(std::min(sourceRect, static_cast<double>(sourceSize)));
    length = Truncate(std::min(static_cast<double>(length), destinationRect));
    return std::min<std::int64_t>(length, destinationSize);
}

// Moves both starts past any part that lies before either bitmap and cuts the length to what
// remains inside both.
void ClipAxis(std::int64_t& sourceStart, LONG sourceSize, std::int64_t& destinationStart,
              LONG destinationSize, std::int64_t& length) {
    // Example: sourceStart -3, destinationStart 2 and length 10 give a skip of 3. The starts
    // become 0 and 5 and the length 7, which is then cut to the room left in each bitmap, e.g.
    // min(7, 10 - 0, 8 - 5) = 3. A result of 0 or below means there is nothing to copy.
    const std::int64_t skip = std::max<std::int64_t>({0, -sourceStart, -destinationStart});
    sourceStart += skip;
    destinationStart += skip;
    length -= skip;
    length = std::min({length, sourceSize - sourceStart, destinationSize - destinationStart});
}

bool HasSize(const ImageBitmap& bitmap) {
    return bitmap.Width() > 0 && bitmap.Height() > 0;
}

// Rows are copied one at a time because each bitmap has its own stride. PixelSpan returns null for
// a span outside its row or buffer, and that stops the copy, leaving the rows already moved in
// place.
ReturnStatusPoolPtr CopyRows(const ImageBitmap& source, std::int64_t sourceColumn,
                             std::int64_t sourceRow, const ImageBitmap& destination,
                             std::int64_t destinationColumn, std::int64_t destinationRow,
                             std::int64_t width, std::int64_t height) {
    // The pixel size comes from the source alone; CopyBitmapRegion has already required that both
    // bitmaps, or neither, have a BitCount of 24.
    const std::uint32_t pixelBytes = source.BytesPerPixel();
    const auto count = static_cast<std::uint32_t>(width);
    for (std::int64_t i = 0; i < height; ++i) {
        const BYTE* from = source.PixelSpan(static_cast<std::uint32_t>(sourceRow + i),
                                            static_cast<std::int32_t>(sourceColumn), count);
        BYTE* to = destination.PixelSpan(static_cast<std::uint32_t>(destinationRow + i),
                                         static_cast<std::int32_t>(destinationColumn), count);
        if (!from || !to)
            return Failure(InvalidParameter); // a raw buffer shorter than its rows
        // memmove tolerates overlapping spans, as when source and destination are the same bitmap.
        std::memmove(to, from, static_cast<std::size_t>(count) * pixelBytes);
    }
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr CopyBitmapRegion(const ImageBitmap& source, const ImageRectangle& sourceRect,
                                     const ImageBitmap& destination,
                                     const ImageRectangle& destinationRect) {
    if (!HasSize(source) || !HasSize(destination))
        return Failure(InvalidParameter);
    // Only "is it 24-bit" is compared, so a 24-bit bitmap is never copied into a non-24-bit one,
    // or the reverse.
    if ((source.BitCount() == 24) != (destination.BitCount() == 24))
        return Failure(InvalidParameter);
    if (!source.Bits() || !destination.Bits())
        return Failure(InvalidParameter);
    // An invalid or empty rectangle on either side fails before any coordinate is converted.
    if (!sourceRect.IsValid() || sourceRect.IsEmpty() || !destinationRect.IsValid() ||
        destinationRect.IsEmpty())
        return Failure(InvalidParameter);
    try {
        std::int64_t sourceColumn = StartOf(sourceRect.min.x, source.Width());
        std::int64_t sourceRow = StartOf(sourceRect.min.y, source.Height());
        std::int64_t destinationColumn = StartOf(destinationRect.min.x, destination.Width());
        std::int64_t destinationRow = StartOf(destinationRect.min.y, destination.Height());
        std::int64_t width = CopyLength(RectWidth(sourceRect), source.Width(),
                                        RectWidth(destinationRect), destination.Width());
        std::int64_t height = CopyLength(RectHeight(sourceRect), source.Height(),
                                         RectHeight(destinationRect), destination.Height());
        // Clipping runs after the length has been taken from the rectangles and sizes, so a start
        // that lies outside either bitmap still shortens the copy.
        ClipAxis(sourceColumn, source.Width(), destinationColumn, destination.Width(), width);
        ClipAxis(sourceRow, source.Height(), destinationRow, destination.Height(), height);
        // When clipping leaves nothing to copy, the result is success with no pixel written.
        if (width <= 0 || height <= 0)
            return SuccessStatus();
        return CopyRows(source, sourceColumn, sourceRow, destination, destinationColumn,
                        destinationRow, width, height);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr CopyBitmapAtOrigin(const ImageBitmap& source, const ImageRectangle& sourceRect,
                                       const ImageBitmap& destination) {
    // With inclusive maxima at Width and Height, this rectangle is one pixel larger than the
    // bitmap on each axis; CopyLength cuts the copy back to the destination's size.
    const ImageRectangle whole(XYBox<XYPair<double>>(
        XYPair<double>(0, 0), XYPair<double>(destination.Width(), destination.Height())));
    return CopyBitmapRegion(source, sourceRect, destination, whole);
}

ReturnStatusPoolPtr ExtractBitmapAroundPoints(const ImageBitmap& source,
                                              const std::vector<XYPair<unsigned int>>& points,
                                              std::shared_ptr<ImageBitmap>& bitmap,
                                              std::vector<XYPair<double>>& relativePoints) {
    // Swapping with an empty vector frees the old storage as well as clearing it, so the early
    // returns below leave the list empty.
    std::vector<XYPair<double>>().swap(relativePoints);
    try {
        // Starting from the extreme values lets the first point set all four bounds. With no
        // points, minX stays at the maximum and is reset to 0 below, while maxX stays 0, so an
        // empty list fails as an invalid parameter.
        unsigned int minX = std::numeric_limits<unsigned int>::max();
        unsigned int minY = minX;
        unsigned int maxX = 0;
        unsigned int maxY = 0;
        for (const auto& point : points) {
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
        const auto width = static_cast<unsigned int>(std::max<LONG>(source.Width(), 0));
        const auto height = static_cast<unsigned int>(std::max<LONG>(source.Height(), 0));
        // A minimum beyond the bitmap falls back to 0 rather than failing, and the maxima are
        // capped at the width and height. Example: points at x 5 and x 300 in a 200-wide bitmap
        // give columns 5 to 200, so w is 195.
        if (minX > width)
            minX = 0;
        if (minY > height)
            minY = 0;
        maxX = std::min(maxX, width);
        maxY = std::min(maxY, height);
        // Equal bounds fail as well, so points on a single column or row never produce a
        // zero-sized bitmap or a division by zero below.
        if (minX >= maxX || minY >= maxY)
            return Failure(InvalidParameter);

        const unsigned int w = maxX - minX;
        const unsigned int h = maxY - minY;
        // The copy below writes every pixel: the source holds columns minX .. maxX - 1 and
        // rows minY .. maxY - 1.
        bitmap = std::make_shared<ImageBitmap>();
        // CreateForWriting skips whitening the pixels because the copy overwrites them. The depth
        // flag 1 keeps a 24-bit source at 24 bits; any other source gets 32 bits.
        ReturnStatusPoolPtr status =
            bitmap->CreateForWriting(w, h, source.BitCount() == 24 ? 1 : 0);
        if (!status.IsSuccess())
            return Failure(ImageCreateFailed, status);

        // With inclusive maxima this asks for w + 1 columns and h + 1 rows; the copy is cut to the
        // new bitmap's w by h.
        const ImageRectangle around(
            XYBox<XYPair<double>>(XYPair<double>(minX, minY), XYPair<double>(maxX, maxY)));
        status = CopyBitmapAtOrigin(source, around, *bitmap);
        if (!status.IsSuccess()) {
            // A source whose raw buffer ends early: no byte is left unwritten.
            std::memset(bitmap->Bits(), 0xFF, bitmap->GetPixelDataSize());
            return status;
        }

        // Each point becomes its offset from the corner divided by the size. With minX 5 and w
        // 195, x 300 gives 295 / 195 ≈ 1.51, so a point beyond the clipped area falls outside
        // 0..1.
        relativePoints.reserve(points.size());
        for (const auto& point : points)
            relativePoints.emplace_back((static_cast<double>(point.x) - minX) / w,
                                        (static_cast<double>(point.y) - minY) / h);
        return SuccessStatus();
    } catch (const std::bad_alloc&) {
        return Failure(OutOfMemory);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

namespace {

// The lines of a side a shrink keeps: walking the side, the next one kept is the first at or
// past the running threshold, which grows by the step for each one kept.
std::vector<std::uint32_t> KeptLines(std::uint32_t fullCount, std::uint32_t keptCount,
                                     double step) {
    std::vector<std::uint32_t> kept;
    kept.reserve(keptCount);
    double threshold = 0.0;
    for (std::uint32_t line = 0; line < fullCount && kept.size() < keptCount; ++line) {
        if (line < std::trunc(threshold))
            continue;
        kept.push_back(line);
        threshold += step;
    }
    return kept;
}

} // namespace

bool PlanShrinkToFit(const XYPair<double>& maximumSize, const XYPair<std::uint32_t>& fullSize,
                     ShrinkPlan& plan) {
    const double fullWidth = fullSize.x;
    const double fullHeight = fullSize.y;
    // A zero side gives no plan, and so does a size that already fits within both limits.
    if (fullSize.x == 0 || fullSize.y == 0 ||
        (maximumSize.x >= fullWidth && maximumSize.y >= fullHeight))
        return false;
    const double scaleX = maximumSize.x / fullWidth;
    const double scaleY = maximumSize.y / fullHeight;
    // The smaller positive scale wins, so both sides fit; a zero or negative height limit falls
    // back to the width's scale. Example: 800x600 into 400x400 gives scaleX 0.5 and scaleY about
    // 0.667, so the scale is 0.5.
    const double scale = (scaleY < scaleX && scaleY > 0) ? scaleY : scaleX;
    // Only a scale strictly between 0 and 1 shrinks the image; NaN fails this test too.
    if (!(scale > 0 && scale < 1))
        return false;
    // Sides are truncated but kept at 1 or more: 800x600 at 0.5 gives 400x300, and a 3-pixel side
    // at 0.1 gives 1.
    plan.width = static_cast<std::uint32_t>(std::max(1.0, std::trunc(fullWidth * scale)));
    plan.height = static_cast<std::uint32_t>(std::max(1.0, std::trunc(fullHeight * scale)));
    // The step is the inverse of the scale, 2 in the example, so rows 0, 2, 4 and so on are kept,
    // and columns the same way.
    plan.rows = KeptLines(fullSize.y, plan.height, fullHeight / (fullHeight * scale));
    plan.columns = KeptLines(fullSize.x, plan.width, fullWidth / (fullWidth * scale));
    return true;
}

// from must start a source row that holds every listed column, and to must have room for
// columns.size() pixels. from is indexed by column, and to advances one pixel per copy.
void CopyKeptPixels(const BYTE* from, const std::vector<std::uint32_t>& columns,
                    std::uint32_t pixelBytes, BYTE* to) {
    for (std::uint32_t column : columns) {
        std::memcpy(to, from + std::size_t{column} * pixelBytes, pixelBytes);
        to += pixelBytes;
    }
}

ReturnStatusPoolPtr ShrinkBitmapToFit(const XYPair<double>& maximumSize, const ImageBitmap& source,
                                      ImageBitmap& destination) {
    const LONG sourceWidth = source.Width();
    const LONG sourceHeight = source.Height();
    ShrinkPlan plan;
    // A source with no bits, a non-positive side, or no plan because it already fits is passed
    // through unchanged by Assign, and this counts as success.
    if (!source.Bits() || sourceWidth <= 0 || sourceHeight <= 0 ||
        !PlanShrinkToFit(maximumSize,
                         XYPair<std::uint32_t>(static_cast<std::uint32_t>(sourceWidth),
                                               static_cast<std::uint32_t>(sourceHeight)),
                         plan)) {
        destination.Assign(source);
        return SuccessStatus();
    }
    // The result is built in a local bitmap and assigned at the end, so a failed Create leaves the
    // destination untouched.
    ImageBitmap shrunk;
    ReturnStatusPoolPtr status =
        shrunk.Create(plan.width, plan.height, source.BitCount() == 24 ? 1 : 0);
    if (!status.IsSuccess())
        return Failure(ActionNotCompleted, status);
    for (std::uint32_t targetRow = 0; targetRow < plan.rows.size(); ++targetRow) {
        // Each kept source row is fetched at full width, and only the kept columns go into target
        // row targetRow.
        const BYTE* from =
            source.PixelSpan(plan.rows[targetRow], 0, static_cast<std::uint32_t>(sourceWidth));
        BYTE* to = shrunk.PixelSpan(targetRow, 0, plan.width);
        // When either span is null, that row is skipped and keeps the fill Create gave it.
        if (from && to)
            CopyKeptPixels(from, plan.columns, source.BytesPerPixel(), to);
    }
    destination.Assign(shrunk);
    return SuccessStatus();
}

ReturnStatusPoolPtr ShrinkBitmapToFit(ImageBitmap& bitmap, const XYPair<double>& maximumSize) {
    // The shrink writes to a separate bitmap, so source and destination are never the same object,
    // and on failure bitmap stays as it was.
    ImageBitmap result;
    ReturnStatusPoolPtr status = ShrinkBitmapToFit(maximumSize, bitmap, result);
    if (status.IsSuccess())
        bitmap.Assign(result);
    return status;
}

} // namespace QVTImaging
