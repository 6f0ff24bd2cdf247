/*
 * Turns a LOGFONTW into a sized FreeType face and uses that face to measure and draw unantialiased
 * text. MeasureText and DrawText both hold the singleton Engine's lock, call Prepare to pick and
 * size a face, then load each character's glyph in turn, summing the advances or plotting set
 * bits. Faces are found through Fontconfig from a family, bold and italic triple and cached per
 * triple for the engine's lifetime, failed lookups included. The pixel size is set on every call,
 * so a shared face carries whatever size the last caller holding the lock set.
 */
#include "platform/internal/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace platform::text {
namespace {

constexpr int kDefaultHeight = 16;
// Weights of 600 and up count as bold, so FW_BOLD does and FW_NORMAL does not.
constexpr LONG kBoldWeight = 600;
// No cell is taller than this many pixels.
constexpr double kMaxCell = 1 << 24;

struct FaceRequest {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool operator<(const FaceRequest& other) const {
        return std::tie(family, bold, italic) < std::tie(other.family, other.bold, other.italic);
    }
};

std::string LowerFaceName(const LOGFONTW& font) {
    std::string name;
    for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i] != 0; ++i) {
        const wchar_t c = font.lfFaceName[i];
        // Characters outside ASCII become '?', so such a name never matches a mapped one and gets
        // the default family.
        name += c < 128 ? static_cast<char>(std::towlower(c)) : '?';
    }
    return name;
}

FaceRequest RequestOf(const LOGFONTW& font) {
    const std::string name = LowerFaceName(font);
    FaceRequest request;
    request.bold = font.lfWeight >= kBoldWeight;
    request.italic = font.lfItalic != 0;
    // Only a few face names get families of their own; every other name, the empty one included,
    // gets the default family, and "system" is also made bold.
    if (name == "arial")
        request.family = "Liberation Sans";
    else if (name == "times" || name == "times new roman")
        request.family = "Liberation Serif";
    else {
        request.family = "DejaVu Sans";
        request.bold = request.bold || name == "system";
    }
    return request;
}

// A face at a size. A positive font height is the cell height (ascent plus descent); a negative
// one is the character (em) height, the cell adding the face's leading to it.
struct SizedFace {
    FT_Face face = nullptr;
    int height = 0;
    int ascent = 0;
};

class Engine {
public:
    static Engine& Instance() {
        static Engine engine;
        return engine;
    }
    std::mutex lock;

    // The face for a font at its size, or a null face; call with the lock held.
    SizedFace Prepare(const LOGFONTW& font) {
        SizedFace sized;
        if (!library_)
            return sized;
        FT_Face face = FaceFor(RequestOf(font));
        if (!face || face->units_per_EM == 0)
            return sized;
        long ascender = face->ascender;
        long descender = -face->descender;
        // The OS/2 table's Windows ascent and descent, when they add up to more than zero, replace
        // the face's own ascender and descender as the cell.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        const double cellUnits = static_cast<double>(ascender + descender);
        if (cellUnits <= 0)
            return SizedFace{};
        double em = 0.0;
        // Worked example with 2048 units per em, ascent 1854 and descent 434: height -16 gives
        // scale 0.0078125, ascent round(14.48) = 14 and cell height 14 + round(3.39) = 17.
        if (font.lfHeight < 0) {
            em = -static_cast<double>(font.lfHeight);
            const double scale = em / face->units_per_EM;
            if (cellUnits * scale > kMaxCell)
                return SizedFace{};
            sized.ascent = static_cast<int>(std::lround(ascender * scale));
            sized.height = sized.ascent + static_cast<int>(std::lround(descender * scale));
        } else {
            // The same face at height 16 gives em = 16 * 2048 / 2288 ≈ 14.32 pixels and ascent
            // round(12.97) = 13; a height of 0 uses 16 pixels.
            sized.height = font.lfHeight == 0 ? kDefaultHeight : font.lfHeight;
            em = sized.height * face->units_per_EM / cellUnits;
            sized.ascent = static_cast<int>(std::lround(sized.height * ascender / cellUnits));
        }
        // The size is given in 26.6 fixed point at 72 dpi, where one point is one pixel, so 14.32
        // pixels becomes 916.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0)
            return SizedFace{};
        sized.face = face;
        return sized;
    }

private:
    Engine() {
        // If FreeType fails to start, library_ stays null and Prepare then answers a null face for
        // every font.
        if (FT_Init_FreeType(&library_) != 0)
            library_ = nullptr;
    }
    ~Engine() {
        // Faces are released before the library that owns them.
        for (auto& [request, face] : faces_)
            if (face)
                FT_Done_Face(face);
        if (library_)
            FT_Done_FreeType(library_);
    }

    FT_Face FaceFor(const FaceRequest& request) {
        auto found = faces_.find(request);
        if (found != faces_.end())
            return found->second;
        FT_Face face = nullptr;
        std::string file;
        int index = 0;
        // When no file is found, face stays null; a failed open is also set back to null, and
        // either null is cached.
        if (FindFontFile(request, file, index) &&
            FT_New_Face(library_, file.c_str(), index, &face) != 0)
            face = nullptr;
        faces_[request] = face;
        return face;
    }

    static bool FindFontFile(const FaceRequest& request, std::string& file, int& index) {
        // A fresh configuration is loaded for each uncached lookup and destroyed along with the
        // patterns afterwards.
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config)
            return false;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(request.family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        // Substitution fills in the pattern before matching, and FcFontMatch picks the closest
        // installed font, which may belong to another family.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        bool found = false;
        FcChar8* path = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
            // FC_INDEX picks one face inside a collection file; it is 0 when the match gives none.
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                index = 0;
            found = true;
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
        return found;
    }

    FT_Library library_ = nullptr;
    std::map<FaceRequest, FT_Face> faces_;
};

bool LoadGlyph(FT_Face face, wchar_t c, bool render) {
    // Glyphs are hinted for monochrome output; measuring loads only the metrics, while drawing
    // also renders a 1-bit bitmap.
    const FT_Int32 flags = FT_LOAD_TARGET_MONO | (render ? FT_LOAD_RENDER | FT_LOAD_MONOCHROME : 0);
    return FT_Load_Char(face, static_cast<FT_ULong>(c), flags) == 0;
}

long long AdvanceOf(FT_Face face) {
    // Rounds the 26.6 advance to whole pixels: 577 (about 9.02 pixels) gives (577 + 32) >> 6 = 9.
    return (face->glyph->advance.x + 32) >> 6;
}

void PlotGlyph(const FT_GlyphSlot glyph, raster::Coord left, raster::Coord baseline,
               raster::Canvas& canvas, const raster::Ink& ink) {
    const FT_Bitmap& bitmap = glyph->bitmap;
    // Only 1-bit bitmaps are plotted; a glyph in any other format draws nothing.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* bits = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        // bitmap_top is the height of the glyph's top row above the baseline.
        const raster::Coord y = baseline - glyph->bitmap_top + row;
        // Bits run from the most significant bit, eight pixels per byte; only set bits are
        // plotted, so the background stays as it was.
        for (unsigned column = 0; column < bitmap.width; ++column)
            if (bits[column >> 3] & (0x80 >> (column & 7)))
                canvas.Plot(left + glyph->bitmap_left + column, y, ink);
    }
}

} // namespace

bool MeasureText(const LOGFONTW& font, const wchar_t* text, std::size_t count, Extent& extent) {
    Engine& engine = Engine::Instance();
    std::lock_guard<std::mutex> hold(engine.lock);
    const SizedFace sized = engine.Prepare(font);
    if (!sized.face)
        return false;
    // extent is filled in as the loop runs, so after a failed glyph it holds a partial width.
    extent.width = 0;
    extent.height = sized.height;
    for (std::size_t i = 0; i < count; ++i) {
        if (!LoadGlyph(sized.face, text[i], false))
            return false;
        extent.width += AdvanceOf(sized.face);
    }
    return true;
}

bool DrawText(const LOGFONTW& font, raster::Coord x, raster::Coord y, const wchar_t* text,
              std::size_t count, raster::Canvas& canvas, const raster::Ink& ink) {
    Engine& engine = Engine::Instance();
    std::lock_guard<std::mutex> hold(engine.lock);
    const SizedFace sized = engine.Prepare(font);
    if (!sized.face)
        return false;
    raster::Coord pen = x;
    // y is the top of the text cell, and the baseline lies ascent pixels below it.
    const raster::Coord baseline = y + sized.ascent;
    for (std::size_t i = 0; i < count; ++i) {
        // A failed glyph stops the string, and the glyphs already drawn stay on the canvas.
        if (!LoadGlyph(sized.face, text[i], true))
            return false;
        PlotGlyph(sized.face->glyph, pen, baseline, canvas, ink);
        pen += AdvanceOf(sized.face);
    }
    return true;
}

} // namespace platform::text
