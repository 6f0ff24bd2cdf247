// Text through FreeType and fontconfig: the faces the callers name mapped to metric-compatible
// fonts (Arial to Liberation Sans, Times and Times New Roman to Liberation Serif, System to
// DejaVu Sans Bold, others to DejaVu Sans), glyphs rendered without antialiasing, sized so that
// a font of height h (either sign) has a cell of |h| pixels. Safe from any thread.
#pragma once

#include "platform/gdi.h"
#include "platform/internal/Raster.h"

#include <cstddef>

namespace platform::text {

struct Extent {
    long long width = 0; // sum of the glyph advances
    int height = 0;      // the cell height
};

// False when no font file is found for the font or a glyph cannot be loaded.
bool MeasureText(const LOGFONTW& font, const wchar_t* text, std::size_t count, Extent& extent);

// Draws the glyphs of text with their cell's top-left corner at (x, y) in ink.
bool DrawText(const LOGFONTW& font, raster::Coord x, raster::Coord y, const wchar_t* text,
              std::size_t count, raster::Canvas& canvas, const raster::Ink& ink);

} // namespace platform::text
