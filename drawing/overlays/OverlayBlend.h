// Overlay blending: adds an overlay bitmap onto the pixels of a device context through a signed
// offset per byte value, so that an overlay byte of 128 at full strength leaves a pixel alone.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/gdi.h"

#include <array>
#include <cstdint>
#include <vector>

namespace QVTDrawing {

using BlendTable = std::array<int, 256>;

// t[i] = truncate(level x 0.01 x (i - 128)), the level taken as an unsigned number.
BlendTable MakeBlendTable(int level);

// Blends the overlay into the box (left, top)-(right, bottom), clipped to the clip box (max
// corner excluded). An overlay smaller than the box is centred in it; a clipped block keeps
// its place and reads the overlay from the matching offset. Each channel becomes
// clamp(device + t[overlay byte]); the fourth byte of a 32-bit overlay blends into the top byte
// of the colour. Pixels the device cannot read are left alone. 26003 for an overlay without
// pixels.
ReturnStatusPoolPtr BlendOverlayBitmap(HDC dc, const QVTImaging::ImageBitmap& overlay,
                                       const BlendTable& table, int left, int top, int right,
                                       int bottom, const ViewRectangle& clip);

// The table's offsets for every byte of an overlay (4 per pixel, 0 for the fourth byte; rows
// top first), computed once for an overlay blended many times onto a bitmap whose pixels the
// device context hands out directly.
struct OverlayOffsets {
    std::vector<std::int16_t> values;
    std::vector<bool> rowKnown; // false for a row the overlay's bits do not hold
    std::int64_t width = 0;

    // The offsets of count pixels of a row from a column; null outside the overlay.
    const std::int16_t* Row(std::uint32_t row, std::int64_t column, std::int64_t count) const;
};

OverlayOffsets PrepareOverlayOffsets(const QVTImaging::ImageBitmap& overlay,
                                     const BlendTable& table);

// The offsets of the overlay last asked for at a level, kept for the next draw of the same
// (it holds the overlay's pixels, so their address names them).
class OverlayOffsetsCache {
public:
    const OverlayOffsets& For(const QVTImaging::ImageBitmap& overlay, int level,
                              const BlendTable& table);

private:
    QVTImaging::ImageBitmap overlay;
    int level = 0;
    OverlayOffsets offsets;
};

// The same, with offsets prepared for this overlay and table.
ReturnStatusPoolPtr BlendOverlayBitmap(HDC dc, const QVTImaging::ImageBitmap& overlay,
                                       const BlendTable& table, int left, int top, int right,
                                       int bottom, const ViewRectangle& clip,
                                       const OverlayOffsets& prepared);

} // namespace QVTDrawing
