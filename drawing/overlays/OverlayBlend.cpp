/*
 * Adds an overlay bitmap onto a device context's pixels through a per-byte offset table. Both
 * public BlendOverlayBitmap overloads call the internal Blend, which uses DrawnSpan to find the
 * rows and columns to draw. Blend then writes straight into a 32-bit DIB section selected in the
 * context, using offsets from PrepareOverlayOffsets, or otherwise reads and writes one pixel at a
 * time with GetPixel and SetPixel. OverlayOffsetsCache keeps one prepared offset set, so callers
 * that blend the same overlay repeatedly can pass it in instead of rebuilding it on each call.
 */
#include "drawing/overlays/OverlayBlend.h"

#include "drawing/canvas/DrawingMessages.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QVTDrawing {
namespace {

// One axis of the drawn block: the first device coordinate, the overlay offset and the count.
struct Span {
    std::int64_t first = 0;
    std::int64_t offset = 0;
    std::int64_t count = 0;
};

// The overlay (size n) in the box [a, b), centred when smaller, cut to [clipMin, clipMax).
Span DrawnSpan(int a, int b, std::int64_t n, int clipMin, int clipMax) {
    // Example: box 10..110 (size 100) and overlay 60 give start 30 and end 90. A clip of 0..50
    // then yields first 30, offset 0 and count 20. A clip of 40..200 yields first 40, offset 10
    // and count 50. An overlay of 150 in the same box starts at 10 and shows its first 100 pixels.
    const std::int64_t boxMin = std::min(a, b);
    const std::int64_t boxSize = std::int64_t{std::max(a, b)} - boxMin;
    const std::int64_t start = boxMin + (n < boxSize ? (boxSize - n) / 2 : 0);
    const std::int64_t end = start + std::min(n, boxSize);
    const std::int64_t first = std::max<std::int64_t>(start, std::min(clipMin, clipMax));
    const std::int64_t last = std::min<std::int64_t>(end, std::max(clipMin, clipMax));
    Span span;
    span.first = first;
    span.offset = first - start;
    span.count = std::max<std::int64_t>(0, last - first);
    return span;
}

// Table entries grow past ±255 at high levels, so the sum is clamped to a byte.
BYTE Blend(BYTE device, BYTE overlay, const BlendTable& table) {
    return static_cast<BYTE>(std::clamp(device + table[overlay], 0, 255));
}

// GetPixel's COLORREF keeps red in its low byte while the overlay stores blue, green, red, so red
// pairs with pixel[2]. The top byte is carried through and is blended with pixel[3] only for an
// overlay that is not 24-bit.
COLORREF BlendPixel(COLORREF device, const BYTE* pixel, bool fourthByte, const BlendTable& table) {
    const BYTE red = Blend(GetRValue(device), pixel[2], table);
    const BYTE green = Blend(GetGValue(device), pixel[1], table);
    const BYTE blue = Blend(GetBValue(device), pixel[0], table);
    BYTE top = static_cast<BYTE>(device >> 24);
    if (fourthByte)
        top = Blend(top, pixel[3], table);
    return RGB(red, green, blue) | (static_cast<COLORREF>(top) << 24);
}

// The pixels of a DIB section selected in a device context, in device coordinates.
struct DirectPixels {
    std::uint32_t* bits = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    POINT origin{0, 0};
};

bool DirectPixelsOf(HDC dc, DirectPixels& direct) {
    // The direct path needs a bitmap with reachable bits at 32 bits per pixel. Its rows are then
    // exactly width × 4 bytes with no padding, which the row indexing in BlendRowDirect relies on.
    // The viewport origin maps logical coordinates to device coordinates.
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP description{};
    if (selected == nullptr || GetObjectW(selected, sizeof(description), &description) == 0 ||
        description.bmBits == nullptr || description.bmBitsPixel != 32 ||
        GetViewportOrgEx(dc, &direct.origin) == FALSE)
        return false;
    direct.bits = static_cast<std::uint32_t*>(description.bmBits);
    direct.width = description.bmWidth;
    direct.height = description.bmHeight;
    return true;
}

// Cuts the rows to those the bitmap holds: the others are left alone all the same.
void KeepDeviceRows(const DirectPixels& direct, Span& rows) {
    // With origin.y 0 and a 100-row bitmap, rows from -5 counting 30 become first 0, offset +5 and
    // count 25. Rows from 90 counting 30 keep their offset and become count 10.
    const std::int64_t first = std::max<std::int64_t>(rows.first, -std::int64_t{direct.origin.y});
    const std::int64_t end =
        std::min<std::int64_t>(rows.first + rows.count, direct.height - direct.origin.y);
    rows.offset += first - rows.first;
    rows.first = first;
    rows.count = std::max<std::int64_t>(0, end - first);
}

// What SetPixel(GetPixel + blend) does, straight on a row of blue, green, red, x pixels: the
// clamped sums of the device bytes and the overlay's offsets (0 for the fourth byte, which
// stays), a loop the compiler vectorises.
void BlendRowDirect(const DirectPixels& direct, std::int64_t y, std::int64_t firstX,
                    std::int64_t count, const std::int16_t* offsets) {
    const std::int64_t deviceY = y + direct.origin.y;
    if (deviceY < 0 || deviceY >= direct.height)
        return;
    const std::int64_t deviceX = firstX + direct.origin.x;
    // from and to cut the run to the bitmap's columns. The offsets advance 4 entries per skipped
    // pixel so they stay aligned with the device bytes.
    const std::int64_t from = std::max<std::int64_t>(0, -deviceX);
    const std::int64_t to = std::min<std::int64_t>(count, direct.width - deviceX);
    if (from >= to)
        return;
    BYTE* device = reinterpret_cast<BYTE*>(direct.bits + deviceY * direct.width + deviceX + from);
    const std::int16_t* offset = offsets + from * 4;
    const auto bytes = static_cast<std::size_t>(to - from) * 4;
    std::size_t k = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the sums (-256 .. 511) in 16 bits, packed back with saturation,
    // which is the clamp to 0 .. 255.
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= bytes; k += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(device + k));
        const __m128i low =
            _mm_add_epi16(_mm_unpacklo_epi8(pixels, zero),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(offset + k)));
        const __m128i high =
            _mm_add_epi16(_mm_unpackhi_epi8(pixels, zero),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(offset + k + 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(device + k), _mm_packus_epi16(low, high));
    }
#endif
    // Handles the bytes left after the 16-byte blocks, or every byte when SSE2 is absent, clamping
    // each one.
    for (; k < bytes; ++k) {
        const int sum = device[k] + offset[k];
        device[k] = static_cast<BYTE>(sum < 0 ? 0 : (sum > 255 ? 255 : sum));
    }
}

ReturnStatusPoolPtr Blend(HDC dc, const QVTImaging::ImageBitmap& overlay, const BlendTable& table,
                          int left, int top, int right, int bottom, const ViewRectangle& clip,
                          const OverlayOffsets* prepared) {
    if (!overlay.Bits() || overlay.Width() <= 0 || overlay.Height() <= 0)
        return Failure(InvalidParameters);
    const Span columns = DrawnSpan(left, right, overlay.Width(), clip.min.x, clip.max.x);
    Span rows = DrawnSpan(top, bottom, overlay.Height(), clip.min.y, clip.max.y);
    const bool fourthByte = overlay.BitCount() != 24;
    DirectPixels direct;
    const bool isDirect = DirectPixelsOf(dc, direct);
    // Rows are cut to the bitmap before the empty check, so a block lying wholly outside the
    // bitmap returns success without preparing any offsets.
    if (isDirect)
        KeepDeviceRows(direct, rows);
    if (columns.count <= 0 || rows.count <= 0)
        return SuccessStatus();
    // prepared is read only on the direct path. When it is null there, offsets are built for this
    // call into own, which is declared outside the branch so the pointer stays valid through the
    // row loop.
    OverlayOffsets own;
    if (isDirect && !prepared) {
        own = PrepareOverlayOffsets(overlay, table);
        prepared = &own;
    }
    for (std::int64_t i = 0; i < rows.count; ++i) {
        const int y = static_cast<int>(rows.first + i);
        // rows.offset + i is the overlay row and rows.first + i the device row. A row the overlay
        // cannot hand out, or one with no prepared offsets, is skipped.
        const auto row = static_cast<std::uint32_t>(rows.offset + i);
        const BYTE* pixels = overlay.PixelSpan(row, static_cast<std::int32_t>(columns.offset),
                                               static_cast<std::uint32_t>(columns.count));
        if (!pixels)
            continue;
        if (isDirect) {
            const std::int16_t* offsets = prepared->Row(row, columns.offset, columns.count);
            if (offsets)
                BlendRowDirect(direct, y, columns.first, columns.count, offsets);
            continue;
        }
        for (std::int64_t j = 0; j < columns.count; ++j) {
            const int x = static_cast<int>(columns.first + j);
            const COLORREF device = GetPixel(dc, x, y);
            // CLR_INVALID marks a pixel GetPixel cannot read, such as one outside the clipping
            // region, and that pixel is left as it is.
            if (device == CLR_INVALID)
                continue;
            SetPixel(dc, x, y,
                     BlendPixel(device, pixels + j * overlay.BytesPerPixel(), fourthByte, table));
        }
    }
    return SuccessStatus();
}

} // namespace

BlendTable MakeBlendTable(int level) {
    // The level is taken as unsigned, so a negative level becomes a very large strength. Level 100
    // gives a strength of exactly 1.0 and entries of i - 128, from -128 at 0 through 0 at 128 to
    // 127 at 255. Level 50 gives -64 at 0.
    const double strength = static_cast<unsigned>(level) * 0.01;
    BlendTable table{};
    for (int i = 0; i < 256; ++i) {
        const double offset = strength * (i - 128);
        table[i] = SaturatingCast<int>(offset);
    }
    return table;
}

const std::int16_t* OverlayOffsets::Row(std::uint32_t row, std::int64_t column,
                                        std::int64_t count) const {
    // Offsets are stored 4 per pixel, row after row, so pixel (row, column) starts at (row × width
    // + column) × 4. The requested run must lie wholly inside the width.
    if (row >= rowKnown.size() || !rowKnown[row] || column < 0 || count < 0 ||
        column + count > width)
        return nullptr;
    return values.data() + (static_cast<std::size_t>(row) * width + column) * 4;
}

OverlayOffsets PrepareOverlayOffsets(const QVTImaging::ImageBitmap& overlay,
                                     const BlendTable& table) {
    OverlayOffsets prepared;
    if (!overlay.Bits() || overlay.Width() <= 0 || overlay.Height() <= 0)
        return prepared;
    prepared.width = overlay.Width();
    const auto width = static_cast<std::size_t>(overlay.Width());
    const auto height = static_cast<std::size_t>(overlay.Height());
    // assign zeroes every value, so the fourth byte of each pixel, and every byte of a row
    // PixelSpan does not return, keep an offset of 0.
    prepared.values.assign(width * height * 4, 0);
    prepared.rowKnown.assign(height, false);
    const std::uint32_t bytesPerPixel = overlay.BytesPerPixel();
    for (std::size_t row = 0; row < height; ++row) {
        const BYTE* pixel = overlay.PixelSpan(static_cast<std::uint32_t>(row), 0,
                                              static_cast<std::uint32_t>(width));
        if (!pixel)
            continue;
        prepared.rowKnown[row] = true;
        std::int16_t* offset = prepared.values.data() + row * width * 4;
        // Only bytes 0 to 2 of each pixel get offsets. The ±256 bound also keeps each value within
        // int16 and the SSE2 sums within 16 bits.
        for (std::size_t j = 0; j < width; ++j, pixel += bytesPerPixel, offset += 4)
            for (std::size_t channel = 0; channel < 3; ++channel)
                // Any offset past +-256 clamps the same way.
                offset[channel] =
                    static_cast<std::int16_t>(std::clamp(table[pixel[channel]], -256, 256));
    }
    return prepared;
}

const OverlayOffsets& OverlayOffsetsCache::For(const QVTImaging::ImageBitmap& wanted,
                                               int wantedLevel, const BlendTable& table) {
    // The cache key is the bitmap's pixel address, size and bit count plus the level. The table
    // itself is not compared, so callers must pass the one built from wantedLevel. Any mismatch
    // rebuilds the offsets and records the new key.
    const bool same = overlay.Bits() == wanted.Bits() && overlay.Width() == wanted.Width() &&
                      overlay.Height() == wanted.Height() &&
                      overlay.BitCount() == wanted.BitCount() && level == wantedLevel;
    if (!same) {
        offsets = PrepareOverlayOffsets(wanted, table);
        overlay = wanted;
        level = wantedLevel;
    }
    return offsets;
}

ReturnStatusPoolPtr BlendOverlayBitmap(HDC dc, const QVTImaging::ImageBitmap& overlay,
                                       const BlendTable& table, int left, int top, int right,
                                       int bottom, const ViewRectangle& clip) {
    // With a null prepared, the direct path builds its own offsets on every call.
    return Blend(dc, overlay, table, left, top, right, bottom, clip, nullptr);
}

ReturnStatusPoolPtr BlendOverlayBitmap(HDC dc, const QVTImaging::ImageBitmap& overlay,
                                       const BlendTable& table, int left, int top, int right,
                                       int bottom, const ViewRectangle& clip,
                                       const OverlayOffsets& prepared) {
    return Blend(dc, overlay, table, left, top, right, bottom, clip, &prepared);
}

} // namespace QVTDrawing
