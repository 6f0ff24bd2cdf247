// Renders a region of a JP2 image at a scale, with a limit on quality layers, into a 32-bit
// buffer: pixels blue, green, red and an unused byte, rows top-down, exactly 4 x width bytes a
// row. Composition coordinates are image pixels times the scale; the scaled image is
// ceil(width x scale) by ceil(height x scale) pixels (at a power of two, the decoder's own
// reduced size).
//
// The decoder reduces resolution by powers of two only, so the compositor decodes at the
// nearest finer reduction and resamples to the exact scale: an output pixel is the mean of the
// decoded pixels that fall into it when shrinking, the nearest decoded pixel when enlarging,
// and an exact power of two copies the decoded pixels as they are.
//
// Rendering goes in steps: a refresh groups the tiles of the code-stream that the region meets
// into steps of about a million decoded pixels (whole tile rows together while they fit, runs
// of one row's tiles otherwise, one tile at least; one step for an untiled code-stream), and
// each step decodes its piece with a new codec over the kept source, at the current layer
// limit, on the module's decoder threads.
#pragma once

#include "imaging/jpeg2000/JP2Source.h"
#include "platform/gdi.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace QVTJPEG2000Internal {

// A rectangle as the compositor reports it: top, left, height, width.
struct KitRect {
    std::int32_t y = 0;
    std::int32_t x = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
};

class RegionCompositor {
public:
    explicit RegionCompositor(JP2Source& source);
    RegionCompositor(const RegionCompositor&) = delete;
    RegionCompositor& operator=(const RegionCompositor&) = delete;
    // Deletes the bitmap handed out, if any.
    ~RegionCompositor();

    // Only that many quality layers are decoded; 0 or less decodes them all.
    void SetMaxQualityLayers(int layers);
    // Output pixels per image pixel; false (and no change) for a scale that is not a positive
    // number or whose scaled image does not fit 32-bit signed sizes.
    bool SetScale(double scale);
    // The region to render, in composition coordinates; the buffer is this region cut to the
    // scaled image.
    void SetBufferSurface(const KitRect& region);
    // Drops what was rendered and plans the steps that render the buffer anew. False when the
    // buffer cannot be had (too large, or memory is short); there is no buffer then.
    bool Refresh();
    // One step; false when nothing was left to do. Raises LibraryError when the decoder fails
    // (the step stays to be done).
    bool Process();
    bool IsProcessingComplete() const { return complete; }
    int GetMaxAvailableQualityLayers() const;
    // (0, 0) and the size of the scaled image at the current scale.
    KitRect GetTotalCompositionDims() const;
    // The buffer and its rectangle, rowGap in pixels; null when there is none.
    const BYTE* GetCompositionBuffer(KitRect& region, int& rowGap) const;
    // A bitmap of the buffer, owned by the compositor: valid until the buffer changes (it is
    // then replaced) or the compositor goes. Null when there is no buffer.
    HBITMAP GetCompositionBitmap(KitRect& region);

private:
    // One axis of the mapping between decoded (reduced) and output (scaled) pixels.
    struct Axis {
        std::int64_t reducedOrigin = 0; // first reduced coordinate of the image
        std::int64_t reducedSize = 0;
        std::int64_t scaledSize = 0;
        std::int64_t bufferStart = 0; // the buffer's output range [bufferStart, bufferEnd)
        std::int64_t bufferEnd = 0;

        bool Identity() const { return reducedSize == scaledSize; }
        std::int64_t BufferSize() const { return bufferEnd - bufferStart; }
        // The output pixels that decoded pixel i (from the image's first) goes to.
        void OutputRange(std::int64_t i, std::int64_t& lo, std::int64_t& hi) const;
        // The decoded pixels the buffer's output range needs.
        void SourceRange(std::int64_t& i0, std::int64_t& i1) const;
    };
    // A piece to decode, on the reference grid at full resolution: [x0, x1) by [y0, y1).
    struct Step {
        std::int64_t x0, y0, x1, y1;
    };
    struct ReducedArea;
    // The tiles of one axis that a needed span of reduced pixels [from, to) meets.
    struct TileAxis {
        TileAxis(std::int64_t origin, std::int64_t end, std::int64_t tileOrigin,
                 std::int64_t tileSize, std::int64_t from, std::int64_t to, int reduction);
        // Tiles t0 to t1 on the reference grid, cut to the image and to what is needed.
        std::pair<std::int64_t, std::int64_t> Extent(std::int64_t t0, std::int64_t t1) const;
        // Their length in reduced pixels.
        std::int64_t ReducedLength(std::int64_t t0, std::int64_t t1) const;

        std::int64_t origin, end, tileOrigin, tileSize, from, to;
        int reduction;
        std::int64_t first = 0, last = -1; // tile indices
    };

    int ReductionFor(double forScale) const;
    Axis MakeAxis(std::int64_t origin, std::int64_t end, std::int64_t start,
                  std::int64_t length) const;
    void PlanSteps();
    // Runs of the tiles of one tile row, each within the step budget.
    void PlanTileRow(const TileAxis& columns, const TileAxis& rows, std::int64_t row);
    void AddStep(const TileAxis& columns, std::int64_t firstColumn, std::int64_t lastColumn,
                 const TileAxis& rows, std::int64_t firstRow, std::int64_t lastRow);
    void ReleaseBuffer();
    void Render(const Step& step);
    // Copies decoded pixels whose first is output column first into a buffer row, as far as
    // the buffer reaches (no resampling across the row).
    void CopyRow(const std::vector<std::uint32_t>& pixels, std::int64_t first, std::int64_t row);
    void Put(std::int64_t row, std::int64_t column, std::uint32_t pixel);
    void FinishResampling();

    JP2Source& source;
    int maxLayers = 0;
    double scale = 1.0;
    std::int64_t surfaceX = 0, surfaceY = 0, surfaceWidth = 0, surfaceHeight = 0;
    int reduction = 0;
    Axis xAxis, yAxis;
    std::vector<Step> steps;
    std::size_t nextStep = 0;
    bool complete = false;
    // Zeroed blocks from calloc, whose large blocks come zeroed from the system unwritten.
    struct FreeBlock {
        void operator()(void* block) const { std::free(block); }
    };
    std::unique_ptr<std::uint32_t[], FreeBlock> buffer;
    // Blue, green, red, count per pixel while resampling.
    std::unique_ptr<std::uint64_t[], FreeBlock> sums;
    HBITMAP bitmap = nullptr;
    bool bitmapStale = true;
};

} // namespace QVTJPEG2000Internal
