/*
 * Decodes a rectangle of a JPEG 2000 image at an arbitrary scale into a 32-bit pixel buffer, one
 * step of tiles at a time. The caller sets the scale, layer limit and surface, then calls Refresh.
 * Refresh picks the decoder's power-of-two reduction, builds one Axis per direction mapping
 * decoded pixels to output pixels, allocates the buffer and plans the steps. Each Process call
 * then decodes one step. When the scale is not exactly the reduction's, decoded pixels are summed
 * per output pixel and averaged after the last step, so the buffer is final only once complete is
 * set.
 */
#include "imaging/jpeg2000/RegionCompositor.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/internal/DecodedImageSampler.h"
#include "imaging/jpeg2000/internal/GridDivision.h"
#include "imaging/jpeg2000/internal/KitCodec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace QVTJPEG2000Internal {
namespace {

// Scales within this of a power of two count as that power of two.
constexpr double kScaleTolerance = 1e-9;
// Fractions of a pixel below this do not add a pixel to the scaled image.
constexpr double kSizeTolerance = 1e-6;

bool IsPowerOfTwoScale(double scale, int reduction) {
    // ldexp multiplies by 2^reduction: scale 0.25 at reduction 2 gives 1.0 and counts as exact.
    return std::fabs(std::ldexp(scale, reduction) - 1.0) < kScaleTolerance;
}

// The scaled size of an extent of full pixels that the decoder reduces to reduced pixels.
std::int64_t ScaledExtent(std::int64_t full, std::int64_t reduced, double scale, int reduction) {
    // At an exact power of two the decoder's own reduced size is the output size, and no
    // resampling is needed.
    if (IsPowerOfTwoScale(scale, reduction))
        return reduced;
    // A product a hair above a whole number through float error, such as 300.0000000001, stays 300
    // instead of becoming 301; an extent never drops below one pixel.
    const double scaled = std::ceil(static_cast<double>(full) * scale - kSizeTolerance);
    return scaled < 1.0 ? 1 : static_cast<std::int64_t>(scaled);
}

// Decoded pixels one step may hold: the tiles of a region are grouped into steps up to this
// (one tile at least), so that each step's codec and header read serve many tiles when they
// are small at the scale.
constexpr std::int64_t kStepPixelBudget = std::int64_t{1} << 20;

// [start, end) on the reference grid widened to whole cells of the sampling step at the
// reduction, within the image [origin, imageEnd).
std::pair<std::int64_t, std::int64_t> AlignToSampling(std::int64_t start, std::int64_t end,
                                                      std::int64_t origin, std::int64_t imageEnd,
                                                      std::int64_t sampleStep, int reduction) {
    if (sampleStep <= 1)
        return {start, end};
    // When the cell would overflow 64 bits, the whole image extent is decoded instead.
    if (reduction >= 62 || sampleStep > (INT64_MAX >> (reduction + 1)))
        return {origin, imageEnd};
    // A cell is the sampling step in reference pixels at this reduction: step 2 at reduction 1
    // gives 4.
    const std::int64_t cell = sampleStep << reduction;
    return {std::max(origin, FloorDiv(start, cell) * cell),
            std::min(imageEnd, CeilDiv(end, cell) * cell)};
}

} // namespace

// The decoded piece of one step, in reduced coordinates.
struct RegionCompositor::ReducedArea {
    std::int64_t x0, y0, x1, y1;
};

RegionCompositor::TileAxis::TileAxis(std::int64_t origin, std::int64_t end, std::int64_t tileOrigin,
                                     std::int64_t tileSize, std::int64_t from, std::int64_t to,
                                     int reduction)
    : origin(origin), end(end), tileOrigin(tileOrigin), tileSize(tileSize),
      from(std::max(origin, from << reduction)), to(std::min(end, to << reduction)),
      reduction(reduction) {
    // from and to arrive in reduced pixels and are shifted onto the reference grid. first and last
    // are the tiles holding from and to - 1, so with tile origin 0 and size 512 the range [600,
    // 1100) spans tiles 1 and 2.
    first = FloorDiv(this->from - tileOrigin, tileSize);
    last = FloorDiv(this->to - 1 - tileOrigin, tileSize);
}

std::pair<std::int64_t, std::int64_t> RegionCompositor::TileAxis::Extent(std::int64_t t0,
                                                                         std::int64_t t1) const {
    // The span of tiles t0..t1, cut to the image and to the needed range, on the reference grid.
    return {std::max({origin, tileOrigin + t0 * tileSize, from}),
            std::min({end, tileOrigin + (t1 + 1) * tileSize, to})};
}

std::int64_t RegionCompositor::TileAxis::ReducedLength(std::int64_t t0, std::int64_t t1) const {
    const auto [start, stop] = Extent(t0, t1);
    // Both ends are mapped to reduced pixels with CeilDivPow2, so the count matches the decoder's
    // reduced image; an empty span gives 0.
    return std::max<std::int64_t>(CeilDivPow2(stop, reduction) - CeilDivPow2(start, reduction), 0);
}

void RegionCompositor::Axis::OutputRange(std::int64_t i, std::int64_t& lo, std::int64_t& hi) const {
    // Shrinking 10 decoded pixels to 4 outputs puts decoded 7 at 28 / 10 = 2. Enlarging 2 decoded
    // pixels to 5 outputs makes decoded 0 cover outputs [0, 3) and decoded 1 cover [3, 5).
    if (reducedSize >= scaledSize) {
        // Shrinking: every decoded pixel goes to one output pixel.
        lo = i * scaledSize / reducedSize;
        hi = lo + 1;
    } else {
        // Enlarging: output pixel o shows decoded pixel floor(o x reduced / scaled).
        lo = CeilDiv(i * scaledSize, reducedSize);
        hi = CeilDiv((i + 1) * scaledSize, reducedSize);
    }
    // Clamping to the buffer can leave lo >= hi, and then the decoded pixel feeds no output pixel
    // of the region.
    lo = std::max(lo, bufferStart);
    hi = std::min(hi, bufferEnd);
}

void RegionCompositor::Axis::SourceRange(std::int64_t& i0, std::int64_t& i1) const {
    // The inverse of OutputRange gives the decoded indices whose output pixels fall in
    // [bufferStart, bufferEnd). Shrinking 10 to 4 with buffer [1, 3) needs decoded [3, 8).
    if (reducedSize >= scaledSize) {
        i0 = CeilDiv(bufferStart * reducedSize, scaledSize);
        i1 = CeilDiv(bufferEnd * reducedSize, scaledSize);
    } else {
        i0 = bufferStart * reducedSize / scaledSize;
        i1 = (bufferEnd - 1) * reducedSize / scaledSize + 1;
    }
    i0 = std::clamp<std::int64_t>(i0, 0, reducedSize);
    i1 = std::clamp<std::int64_t>(i1, i0, reducedSize);
}

RegionCompositor::RegionCompositor(JP2Source& source) : source(source) {}

RegionCompositor::~RegionCompositor() {
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

void RegionCompositor::SetMaxQualityLayers(int layers) {
    // Non-positive limits become 0, which the decoder's cp_layer reads as all layers.
    maxLayers = layers > 0 ? layers : 0;
}

bool RegionCompositor::SetScale(double newScale) {
    // The negated test also rejects NaN; a rejected scale leaves the current one in place.
    if (!(newScale > 0.0) || !std::isfinite(newScale))
        return false;
    const CodestreamFacts& facts = source.Facts();
    const double largest = static_cast<double>(std::max(facts.Width(), facts.Height()));
    // The scaled longer side must fit a 32-bit signed value, as the KitRect sizes built from it
    // are 32-bit.
    if (largest * newScale > static_cast<double>(INT32_MAX))
        return false;
    scale = newScale;
    return true;
}

void RegionCompositor::SetBufferSurface(const KitRect& region) {
    surfaceX = region.x;
    surfaceY = region.y;
    surfaceWidth = std::max<std::int64_t>(region.width, 0);
    surfaceHeight = std::max<std::int64_t>(region.height, 0);
}

int RegionCompositor::ReductionFor(double forScale) const {
    int chosen = 0;
    // Takes the deepest halving whose resolution is still at least the scale, capped at
    // maxReduction. Scale 0.3 gives 1, scale 0.25 gives 2, and any scale above 0.5 gives 0.
    while (chosen < source.Facts().maxReduction &&
           std::ldexp(1.0, -(chosen + 1)) >= forScale * (1.0 - kScaleTolerance))
        ++chosen;
    return chosen;
}

RegionCompositor::Axis RegionCompositor::MakeAxis(std::int64_t origin, std::int64_t end,
                                                  std::int64_t start, std::int64_t length) const {
    Axis axis;
    axis.reducedOrigin = CeilDivPow2(origin, reduction);
    axis.reducedSize = CeilDivPow2(end, reduction) - axis.reducedOrigin;
    // reducedSize counts the decoder's pixels across the whole image; scaledSize counts the output
    // pixels at the scale.
    axis.scaledSize = ScaledExtent(end - origin, axis.reducedSize, scale, reduction);
    // The region cut to the scaled image: a start before 0 or an end beyond it is clamped.
    axis.bufferStart = std::clamp<std::int64_t>(start, 0, axis.scaledSize);
    axis.bufferEnd = std::clamp<std::int64_t>(start + length, axis.bufferStart, axis.scaledSize);
    return axis;
}

KitRect RegionCompositor::GetTotalCompositionDims() const {
    const CodestreamFacts& facts = source.Facts();
    // Uses the same reduction and rounding as Refresh, so the size matches the axes Refresh builds
    // for the whole image.
    const int r = ReductionFor(scale);
    KitRect dims;
    dims.width = static_cast<std::int32_t>(
        ScaledExtent(facts.Width(), CeilDivPow2(facts.x1, r) - CeilDivPow2(facts.x0, r), scale, r));
    dims.height = static_cast<std::int32_t>(ScaledExtent(
        facts.Height(), CeilDivPow2(facts.y1, r) - CeilDivPow2(facts.y0, r), scale, r));
    return dims;
}

int RegionCompositor::GetMaxAvailableQualityLayers() const {
    return source.Facts().qualityLayers;
}

void RegionCompositor::ReleaseBuffer() {
    buffer.reset();
    sums.reset();
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    bitmap = nullptr;
    bitmapStale = true;
}

bool RegionCompositor::Refresh() {
    ReleaseBuffer();
    steps.clear();
    nextStep = 0;
    complete = true;
    const CodestreamFacts& facts = source.Facts();
    reduction = ReductionFor(scale);
    xAxis = MakeAxis(facts.x0, facts.x1, surfaceX, surfaceWidth);
    yAxis = MakeAxis(facts.y0, facts.y1, surfaceY, surfaceHeight);
    const std::uint64_t pixels = static_cast<std::uint64_t>(xAxis.BufferSize()) *
                                 static_cast<std::uint64_t>(yAxis.BufferSize());
    if (pixels == 0)
        return true; // the region lies outside the image: nothing to render
    const bool resampling = !xAxis.Identity() || !yAxis.Identity();
    // 4 bytes per output pixel plus, when resampling, four 64-bit sums of 8 bytes each.
    const std::uint64_t bytes = pixels * (4 + (resampling ? 32 : 0));
    if (bytes > QVTImaging::MaxPixelBufferBytes)
        return false;
    // calloc zeroes both blocks, so output pixels that no decoded pixel reaches stay 0 and every
    // sum starts at 0.
    buffer.reset(static_cast<std::uint32_t*>(std::calloc(pixels, sizeof(std::uint32_t))));
    if (resampling)
        sums.reset(static_cast<std::uint64_t*>(std::calloc(pixels * 4, sizeof(std::uint64_t))));
    if (!buffer || (resampling && !sums)) {
        ReleaseBuffer();
        return false;
    }
    PlanSteps();
    complete = steps.empty();
    return true;
}

void RegionCompositor::PlanSteps() {
    const CodestreamFacts& facts = source.Facts();
    std::int64_t sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
    xAxis.SourceRange(sx0, sx1);
    yAxis.SourceRange(sy0, sy1);
    // The decoded pixels needed, in absolute reduced coordinates.
    const ReducedArea needed{xAxis.reducedOrigin + sx0, yAxis.reducedOrigin + sy0,
                             xAxis.reducedOrigin + sx1, yAxis.reducedOrigin + sy1};
    if (needed.x0 >= needed.x1 || needed.y0 >= needed.y1)
        return;
    const TileAxis columns(facts.x0, facts.x1, facts.tileX0, facts.tileWidth, needed.x0, needed.x1,
                           reduction);
    const TileAxis rows(facts.y0, facts.y1, facts.tileY0, facts.tileHeight, needed.y0, needed.y1,
                        reduction);
    // Every step spans all needed columns unless a single tile row alone exceeds the budget.
    const std::int64_t rowWidth = columns.ReducedLength(columns.first, columns.last);
    // Whole tile rows that fit the budget together make one step; a larger tile row is cut
    // into runs of its tiles.
    std::int64_t bandFirst = -1;
    std::int64_t bandPixels = 0;
    for (std::int64_t row = rows.first; row <= rows.last; ++row) {
        const std::int64_t rowPixels = rowWidth * rows.ReducedLength(row, row);
        if (rowPixels == 0)
            continue;
        // This row would pass the budget, so the band gathered so far becomes a step. With rows of
        // 1024 by 512 reduced pixels, two rows make exactly 2^20 and share a step, and a third row
        // starts a new band.
        if (bandFirst >= 0 && (rowPixels > kStepPixelBudget - bandPixels)) {
            AddStep(columns, columns.first, columns.last, rows, bandFirst, row - 1);
            bandFirst = -1;
        }
        if (rowPixels <= kStepPixelBudget) {
            bandPixels = bandFirst < 0 ? rowPixels : bandPixels + rowPixels;
            bandFirst = bandFirst < 0 ? row : bandFirst;
            continue;
        }
        // A row larger than the budget is split by columns and is never banded with its
        // neighbours.
        PlanTileRow(columns, rows, row);
    }
    if (bandFirst >= 0)
        AddStep(columns, columns.first, columns.last, rows, bandFirst, rows.last);
}

void RegionCompositor::PlanTileRow(const TileAxis& columns, const TileAxis& rows,
                                   std::int64_t row) {
    const std::int64_t height = rows.ReducedLength(row, row);
    std::int64_t runFirst = columns.first;
    for (std::int64_t column = columns.first + 1; column <= columns.last; ++column) {
        // The run grows one column at a time; a single column over the budget still becomes a step
        // of its own.
        if (columns.ReducedLength(runFirst, column) * height > kStepPixelBudget) {
            AddStep(columns, runFirst, column - 1, rows, row, row);
            runFirst = column;
        }
    }
    AddStep(columns, runFirst, columns.last, rows, row, row);
}

void RegionCompositor::AddStep(const TileAxis& columns, std::int64_t firstColumn,
                               std::int64_t lastColumn, const TileAxis& rows, std::int64_t firstRow,
                               std::int64_t lastRow) {
    if (columns.ReducedLength(firstColumn, lastColumn) == 0 ||
        rows.ReducedLength(firstRow, lastRow) == 0)
        return;
    const auto [x0, x1] = columns.Extent(firstColumn, lastColumn);
    const auto [y0, y1] = rows.Extent(firstRow, lastRow);
    steps.push_back(Step{x0, y0, x1, y1});
}

bool RegionCompositor::Process() {
    if (nextStep >= steps.size()) {
        complete = true;
        return false;
    }
    // Each call decodes exactly one step, so a caller can read the buffer between calls.
    Render(steps[nextStep]);
    ++nextStep;
    bitmapStale = true;
    if (nextStep == steps.size()) {
        // Averaging happens once, after every step has added its sums.
        FinishResampling();
        complete = true;
    }
    return true;
}

void RegionCompositor::Render(const Step& step) {
    // Each step opens its own codec and stream and rereads the main header before setting its
    // area.
    KitCodec codec(KitCodec::Direction::Decode);
    KitStream stream = MakeInputStream(*source.Source());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The decoder drops reduction halvings and decodes at most maxLayers quality layers, with 0
    // meaning all.
    parameters.cp_reduce = static_cast<OPJ_UINT32>(reduction);
    parameters.cp_layer = static_cast<OPJ_UINT32>(maxLayers);
    codec.SetupDecoder(parameters);
    // A code-stream that ends early is an error, not a partial image.
    codec.Check(opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE));
    opj_image_t* header = nullptr;
    const OPJ_BOOL read = opj_read_header(stream.get(), codec.get(), &header);
    KitImage image(header);
    codec.Check(read && image);
    // Sub-sampled components need the samples whose cells hold the step's edge pixels, as the
    // whole image has them: the decoded area is widened to the sampling grid.
    const CodestreamFacts& facts = source.Facts();
    const auto [ax0, ax1] =
        AlignToSampling(step.x0, step.x1, facts.x0, facts.x1, facts.sampleStepX, reduction);
    const auto [ay0, ay1] =
        AlignToSampling(step.y0, step.y1, facts.y0, facts.y1, facts.sampleStepY, reduction);
    // The decode area is given in reference-grid coordinates, widened for sub-sampling as above.
    codec.Check(opj_set_decode_area(codec.get(), image.get(), static_cast<OPJ_INT32>(ax0),
                                    static_cast<OPJ_INT32>(ay0), static_cast<OPJ_INT32>(ax1),
                                    static_cast<OPJ_INT32>(ay1)));
    codec.Check(opj_decode(codec.get(), stream.get(), image.get()));
    codec.Check(opj_end_decompress(codec.get(), stream.get()));

    DecodedImageSampler sampler(*image);
    // Only the step's own pixels are composed, not the widened area, so adjacent steps do not add
    // the same decoded pixel twice.
    const ReducedArea area{CeilDivPow2(step.x0, reduction), CeilDivPow2(step.y0, reduction),
                           CeilDivPow2(step.x1, reduction), CeilDivPow2(step.y1, reduction)};
    const std::int64_t columns = area.x1 - area.x0;
    // The output columns of each decoded column are computed once per step and reused for every
    // row.
    std::vector<std::pair<std::int64_t, std::int64_t>> targets(static_cast<std::size_t>(columns));
    for (std::int64_t k = 0; k < columns; ++k)
        xAxis.OutputRange(area.x0 + k - xAxis.reducedOrigin, targets[k].first, targets[k].second);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(columns));
    for (std::int64_t row = area.y0; row < area.y1; ++row) {
        std::int64_t rowLo = 0, rowHi = 0;
        yAxis.OutputRange(row - yAxis.reducedOrigin, rowLo, rowHi);
        if (rowLo >= rowHi)
            continue;
        sampler.SampleRow(row, area.x0, columns, pixels.data());
        if (!sums && xAxis.Identity()) {
            // Without resampling each decoded pixel is exactly one output pixel, so a row is
            // copied in one block.
            CopyRow(pixels, area.x0 - xAxis.reducedOrigin, rowLo - yAxis.bufferStart);
            continue;
        }
        // Enlarging writes a decoded pixel to every output pixel it covers; shrinking adds it to
        // one output pixel's sums.
        for (std::int64_t out = rowLo; out < rowHi; ++out) {
            for (std::int64_t k = 0; k < columns; ++k) {
                for (std::int64_t column = targets[k].first; column < targets[k].second; ++column)
                    Put(out - yAxis.bufferStart, column - xAxis.bufferStart, pixels[k]);
            }
        }
    }
}

void RegionCompositor::CopyRow(const std::vector<std::uint32_t>& pixels, std::int64_t first,
                               std::int64_t row) {
    // Decoded pixel k is output column first + k.
    const std::int64_t from = std::max<std::int64_t>(xAxis.bufferStart - first, 0);
    const std::int64_t to =
        std::min<std::int64_t>(xAxis.bufferEnd - first, static_cast<std::int64_t>(pixels.size()));
    if (from >= to)
        return;
    std::memcpy(&buffer[row * xAxis.BufferSize() + first + from - xAxis.bufferStart], &pixels[from],
                static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
}

void RegionCompositor::Put(std::int64_t row, std::int64_t column, std::uint32_t pixel) {
    const std::int64_t index = row * xAxis.BufferSize() + column;
    if (!sums) {
        buffer[index] = pixel;
        return;
    }
    std::uint64_t* sum = &sums[index * 4];
    // Only the low three bytes are summed; the top byte is dropped and is 0 after averaging.
    sum[0] += pixel & 0xFF;
    sum[1] += (pixel >> 8) & 0xFF;
    sum[2] += (pixel >> 16) & 0xFF;
    sum[3] += 1;
}

void RegionCompositor::FinishResampling() {
    if (!sums)
        return;
    const std::int64_t pixels = xAxis.BufferSize() * yAxis.BufferSize();
    for (std::int64_t i = 0; i < pixels; ++i) {
        const std::uint64_t* sum = &sums[i * 4];
        const std::uint64_t count = sum[3];
        if (count == 0)
            continue;
        // Rounded mean: totals of 5 over 2 contributions give (5 + 1) / 2 = 3.
        const auto mean = [count](std::uint64_t total) { return (total + count / 2) / count; };
        buffer[i] =
            static_cast<std::uint32_t>(mean(sum[0]) | (mean(sum[1]) << 8) | (mean(sum[2]) << 16));
    }
    // Freed once averaged, so the large block lives only while steps are pending.
    sums.reset();
}

const BYTE* RegionCompositor::GetCompositionBuffer(KitRect& region, int& rowGap) const {
    if (!buffer)
        return nullptr;
    region.y = static_cast<std::int32_t>(yAxis.bufferStart);
    region.x = static_cast<std::int32_t>(xAxis.bufferStart);
    region.height = static_cast<std::int32_t>(yAxis.BufferSize());
    region.width = static_cast<std::int32_t>(xAxis.BufferSize());
    // Rows are packed: the gap between rows, in pixels, equals the width.
    rowGap = region.width;
    return reinterpret_cast<const BYTE*>(buffer.get());
}

HBITMAP RegionCompositor::GetCompositionBitmap(KitRect& region) {
    int rowGap = 0;
    const BYTE* pixels = GetCompositionBuffer(region, rowGap);
    if (pixels == nullptr)
        return nullptr;
    // The cached bitmap is rebuilt only after the pixels changed. The handle stays owned by the
    // compositor, which deletes it in ReleaseBuffer and in its destructor.
    if (bitmap == nullptr || bitmapStale) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        bitmap = CreateBitmap(region.width, region.height, 1, 32, pixels);
        // A failed creation leaves the cache stale, so the next call tries again; this call
        // returns null.
        bitmapStale = bitmap == nullptr;
    }
    return bitmap;
}

} // namespace QVTJPEG2000Internal
