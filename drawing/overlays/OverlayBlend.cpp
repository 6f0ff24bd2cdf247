#include "drawing/overlays/OverlayBlend.h"

#include "drawing/canvas/DrawingMessages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

BYTE Blend(BYTE device, BYTE overlay, const BlendTable& table) {
    return static_cast<BYTE>(std::clamp(device + table[overlay], 0, 255));
}

COLORREF BlendPixel(COLORREF device, const BYTE* pixel, bool fourthByte, const BlendTable& table) {
    const BYTE red = Blend(GetRValue(device), pixel[2], table);
    const BYTE green = Blend(GetGValue(device), pixel[1], table);
    const BYTE blue = Blend(GetBValue(device), pixel[0], table);
    BYTE top = static_cast<BYTE>(device >> 24);
    if (fourthByte)
        top = Blend(top, pixel[3], table);
    return RGB(red, green, blue) | (static_cast<COLORREF>(top) << 24);
}

} // namespace

BlendTable MakeBlendTable(int level) {
    const double strength = static_cast<unsigned>(level) * 0.01;
    BlendTable table{};
    for (int i = 0; i < 256; ++i) {
        const double offset = strength * (i - 128);
        table[i] = static_cast<int>(std::clamp<double>(offset, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    }
    return table;
}

ReturnStatusPoolPtr BlendOverlayBitmap(HDC dc, const QVTImaging::ImageBitmap& overlay,
                                       const BlendTable& table, int left, int top, int right,
                                       int bottom, const ViewRectangle& clip) {
    if (!overlay.Bits() || overlay.Width() <= 0 || overlay.Height() <= 0)
        return Failure(InvalidParameters);
    const Span columns = DrawnSpan(left, right, overlay.Width(), clip.min.x, clip.max.x);
    const Span rows = DrawnSpan(top, bottom, overlay.Height(), clip.min.y, clip.max.y);
    const bool fourthByte = overlay.BitCount() != 24;
    for (std::int64_t i = 0; i < rows.count; ++i) {
        const int y = static_cast<int>(rows.first + i);
        const auto row = static_cast<std::uint32_t>(rows.offset + i);
        const BYTE* pixels = overlay.PixelSpan(row, static_cast<std::int32_t>(columns.offset),
                                               static_cast<std::uint32_t>(columns.count));
        if (!pixels)
            continue;
        for (std::int64_t j = 0; j < columns.count; ++j) {
            const int x = static_cast<int>(columns.first + j);
            const COLORREF device = GetPixel(dc, x, y);
            if (device == CLR_INVALID)
                continue;
            SetPixel(dc, x, y,
                     BlendPixel(device, pixels + j * overlay.BytesPerPixel(), fourthByte, table));
        }
    }
    return SuccessStatus();
}

} // namespace QVTDrawing
