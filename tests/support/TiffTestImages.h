// Small TIFF files written by libtiff itself, with known pixel values, for the codec tests.
#pragma once

#include "foundation/io/QuorMemory.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace tifftest {

// A fresh folder of the test's own, removed with everything in it.
class TempFolder {
public:
    // Makes a folder with a unique name under /tmp; if that fails, path_ stays empty.
    TempFolder() {
        // mkdtemp rewrites the six X's in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/tifftest-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempFolder() {
        // The error_code form of remove_all keeps the destructor from throwing when the folder is
        // already gone or cannot be removed.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Widens byte by byte, which gives the same path for ASCII names.
    std::wstring WideFile(const std::string& name) const {
        const std::string narrow = File(name);
        return std::wstring(narrow.begin(), narrow.end());
    }

private:
    std::string path_;
};

// The value of sample s of pixel (x, y), top row first.
inline std::uint8_t Sample(std::uint32_t x, std::uint32_t y, std::uint32_t s) {
    // The result wraps to 8 bits, so any pixel and sample gives a byte. For example, (1, 0, 2)
    // gives 29 + 194 + 13 = 236, and (2, 1, 1) gives 58 + 71 + 97 + 13 = 239.
    return static_cast<std::uint8_t>(x * 29 + y * 71 + s * 97 + 13);
}

// Palette entry i as 8-bit red, green, blue.
inline std::uint8_t PaletteRed(std::uint32_t i) {
    return static_cast<std::uint8_t>(i);
}
inline std::uint8_t PaletteGreen(std::uint32_t i) {
    return static_cast<std::uint8_t>(255 - i);
}
inline std::uint8_t PaletteBlue(std::uint32_t i) {
    // Wraps modulo 256, so entry 40 gives 280 - 256 = 24.
    return static_cast<std::uint8_t>(i * 7);
}

// Describes one test file. The defaults are a 3 x 2 RGB image of 8-bit samples, in strips, without
// compression.
struct TiffLayout {
    std::uint32_t width = 3;
    std::uint32_t height = 2;
    std::uint16_t samples = 3;
    std::uint16_t bits = 8; // 8 or 16
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint32_t rowsPerStrip = 0; // 0: libtiff's default
    std::uint32_t tileSize = 0;     // not 0: tiled, square tiles of this size
    std::uint16_t compression = COMPRESSION_NONE;
    bool associatedAlpha = false;  // a fourth sample as associated alpha
    std::uint16_t orientation = 0; // not 0: the Orientation tag; rows are stored as made
};

// What a pixel decodes to: red, green, blue, alpha.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// For a palette image, the pixel is the colour map entry at the index in sample 0. Otherwise the
// first three samples are red, green and blue, and alpha is 255 unless a fourth sample is
// associated alpha. A 16-bit file expects the same 8-bit values, since FileRow writes each value
// times 257.
inline Rgba Expected(const TiffLayout& layout, std::uint32_t x, std::uint32_t y) {
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        const std::uint8_t i = Sample(x, y, 0);
        return {PaletteRed(i), PaletteGreen(i), PaletteBlue(i), 255};
    }
    const std::uint8_t alpha = layout.associatedAlpha ? Sample(x, y, 3) : 255;
    return {Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2), alpha};
}

// The bytes of one image row in the file's layout.
inline std::vector<std::uint8_t> FileRow(const TiffLayout& layout, std::uint32_t y,
                                         std::uint32_t x0, std::uint32_t count) {
    const std::uint32_t bytes = layout.bits / 8;
    // The row starts zero-filled, so columns at or past the image width stay 0; this pads a tile
    // that runs past the right edge.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * layout.samples * bytes, 0);
    for (std::uint32_t x = x0; x < x0 + count && x < layout.width; ++x) {
        for (std::uint32_t s = 0; s < layout.samples; ++s) {
            const std::uint8_t value = Sample(x, y, s);
            std::uint8_t* out = &row[((x - x0) * layout.samples + s) * bytes];
            if (bytes == 1) {
                *out = value;
            } else {
                // Multiplying by 257 repeats the byte, so 236 becomes 0xECEC and its top byte
                // gives back the 8-bit sample. memcpy stores it in host byte order, the order
                // libtiff takes sample buffers in.
                const std::uint16_t wide = static_cast<std::uint16_t>(value * 257);
                std::memcpy(out, &wide, 2);
            }
        }
    }
    return row;
}

inline void SetPalette(TIFF* tiff) {
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Colour map entries are 16-bit, so each 8-bit value is scaled by 257, just as 16-bit
        // samples are.
        red[i] = static_cast<std::uint16_t>(PaletteRed(i) * 257);
        green[i] = static_cast<std::uint16_t>(PaletteGreen(i) * 257);
        blue[i] = static_cast<std::uint16_t>(PaletteBlue(i) * 257);
    }
    // A TIFF colour map has 1 << bits entries per channel; these 256 match 8-bit indices.
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

inline bool WriteTiles(TIFF* tiff, const TiffLayout& layout) {
    const std::uint32_t size = layout.tileSize;
    // Walks the tile grid in steps of tileSize. For example, a 3 x 2 image with tiles of 16 has a
    // single tile at (0, 0).
    for (std::uint32_t ty = 0; ty < layout.height; ty += size) {
        for (std::uint32_t tx = 0; tx < layout.width; tx += size) {
            std::vector<std::uint8_t> tile;
            // Each tile is built whole, tileSize rows of tileSize pixels. Rows below the image are
            // zero rows as long as a real tile row.
            for (std::uint32_t y = ty; y < ty + size; ++y) {
                std::vector<std::uint8_t> row =
                    y < layout.height
                        ? FileRow(layout, y, tx, size)
                        : std::vector<std::uint8_t>(FileRow(layout, 0, 0, size).size());
                tile.insert(tile.end(), row.begin(), row.end());
            }
            // The tile is named by the pixel position of its corner. Plane 0 and sample 0 fit the
            // contiguous planar configuration set in WriteTiff.
            if (TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0) < 0)
                return false;
        }
    }
    return true;
}

inline bool WriteStrips(TIFF* tiff, const TiffLayout& layout) {
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        std::vector<std::uint8_t> row = FileRow(layout, y, 0, layout.width);
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0)
            return false;
    }
    return true;
}

inline bool WriteTiff(const std::string& path, const TiffLayout& layout) {
    // Mode "w" creates a classic TIFF in the host's byte order.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    // Every tag is set before the first scanline or tile is written, because libtiff fixes the
    // layout from them at that point.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    // The 16-bit tag values are passed as int because TIFFSetField takes them through varargs.
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(layout.samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<int>(layout.bits));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<int>(layout.photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<int>(layout.compression));
    if (layout.associatedAlpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE)
        SetPalette(tiff);
    if (layout.orientation != 0)
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<int>(layout.orientation));
    bool written = false;
    if (layout.tileSize != 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileSize);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileSize);
        written = WriteTiles(tiff, layout);
    } else {
        // TIFFDefaultStripSize with 0 asks libtiff for its own choice of rows per strip for this
        // width and sample layout.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     layout.rowsPerStrip != 0 ? layout.rowsPerStrip
                                              : TIFFDefaultStripSize(tiff, 0));
        written = WriteStrips(tiff, layout);
    }
    // Closing writes the directory, so it runs even after a failed write. The result reports only
    // whether the pixel data was written.
    TIFFClose(tiff);
    return written;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Writes fixture.tif in the folder and reads it back, overwriting it on each call. An empty result
// means libtiff could not write the file.
inline std::vector<std::uint8_t> TiffBytes(const TempFolder& folder, const TiffLayout& layout) {
    const std::string path = folder.File("fixture.tif");
    if (!WriteTiff(path, layout))
        return {};
    return ReadBytes(path);
}

// A read-only memory stream over bytes the caller keeps.
inline std::unique_ptr<QuorIO::QuorMemory> ReadOnlyStream(std::vector<std::uint8_t>& bytes) {
    // The stream points into bytes, so the vector must outlive it and must not reallocate while
    // the stream is in use.
    auto stream = std::make_unique<QuorIO::QuorMemory>(bytes.data(),
                                                       static_cast<std::uint32_t>(bytes.size()));
    EXPECT_TRUE(stream->SetAccess(0).IsSuccess());
    return stream;
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Reads in host byte order, so values come out right only when the file's byte order matches
    // the host's.
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// Rewrites the value of a tag of the first directory of a little-endian classic TIFF as one
// LONG. False when the tag is not there.
inline bool PatchTag(std::vector<std::uint8_t>& bytes, std::uint16_t tag, std::uint32_t value) {
    // Bytes 4 to 7 hold the offset of the first directory. The directory is a 2-byte entry count
    // followed by 12-byte entries: tag, type, value count, and a 4-byte value or offset.
    const std::uint32_t directory = Get32(bytes, 4);
    std::uint16_t count = 0;
    std::memcpy(&count, &bytes[directory], 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        std::uint16_t entryTag = 0;
        std::memcpy(&entryTag, &bytes[entry], 2);
        if (entryTag != tag)
            continue;
        const std::uint16_t longType = TIFF_LONG;
        const std::uint32_t one = 1;
        // Only the first entry with the tag changes. It becomes type LONG with one value stored
        // inline in its last 4 bytes, whatever the tag's old type or count.
        std::memcpy(&bytes[entry + 2], &longType, 2);
        std::memcpy(&bytes[entry + 4], &one, 4);
        std::memcpy(&bytes[entry + 8], &value, 4);
        return true;
    }
    return false;
}

// Rewrites entry index of a LONG array tag (StripOffsets, StripByteCounts) of the first
// directory. False when the tag is not there or holds no such entry.
inline bool PatchArrayEntry(std::vector<std::uint8_t>& bytes, std::uint16_t tag,
                            std::uint32_t index, std::uint32_t value) {
    const std::uint32_t directory = Get32(bytes, 4);
    std::uint16_t count = 0;
    std::memcpy(&count, &bytes[directory], 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        std::uint16_t entryTag = 0;
        std::uint16_t type = 0;
        std::memcpy(&entryTag, &bytes[entry], 2);
        std::memcpy(&type, &bytes[entry + 2], 2);
        const std::uint32_t values = Get32(bytes, entry + 4);
        // Entries of other types, such as SHORT strip offsets, are passed over, as is an index
        // past the value count.
        if (entryTag != tag || type != TIFF_LONG || index >= values)
            continue;
        // A single LONG sits in the entry itself; more live at the offset the entry holds. For
        // example, index 2 of an array at 500 is bytes 508 to 511.
        const std::size_t at =
            values == 1 ? entry + 8 : Get32(bytes, entry + 8) + std::size_t{index} * 4;
        std::memcpy(&bytes[at], &value, 4);
        return true;
    }
    return false;
}

// The first byte of pixel (x, y) of a bottom-up bitmap, counting y from the top.
inline const BYTE* DibPixel(const BITMAPINFO& header, const QVTImaging::PixelBuffer& bits,
                            std::uint32_t x, std::uint32_t y) {
    const BITMAPINFOHEADER& info = header.bmiHeader;
    // Rows are padded to 32 bits. For 24 bits and width 3, that is 72 bits rounded up to 96, which
    // is 12 bytes.
    const std::uint64_t stride = ((std::uint64_t{info.biBitCount} * info.biWidth + 31) / 32) * 4;
    // Counts from the bottom because the bitmap is stored bottom-up. With height 2, y 0 is stored
    // row 1.
    const std::uint64_t row = static_cast<std::uint64_t>(info.biHeight) - 1 - y;
    return bits.get() + row * stride + std::uint64_t{x} * (info.biBitCount / 8);
}

// Every pixel of the bitmap is the one the described test file holds.
inline void ExpectPixels(const BITMAPINFO& header, const QVTImaging::PixelBuffer& bits,
                         const TiffLayout& layout) {
    const BITMAPINFOHEADER& info = header.bmiHeader;
    ASSERT_EQ(info.biWidth, static_cast<LONG>(layout.width));
    ASSERT_EQ(info.biHeight, static_cast<LONG>(layout.height));
    // Confirms the buffer holds the whole image before any pixel is read from it.
    ASSERT_TRUE(bits.Covers(info.biSizeImage));
    // Pixels are blue, green, red; only a 32-bit bitmap has a fourth byte, which is checked as
    // alpha.
    const bool four = info.biBitCount == 32;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const BYTE* pixel = DibPixel(header, bits, x, y);
            const Rgba want = Expected(layout, x, y);
            // An ASSERT failure returns from this helper only, so a caller that must stop checks
            // HasFatalFailure.
            ASSERT_EQ(pixel[0], want.b) << "blue at " << x << "," << y;
            ASSERT_EQ(pixel[1], want.g) << "green at " << x << "," << y;
            ASSERT_EQ(pixel[2], want.r) << "red at " << x << "," << y;
            if (four) {
                ASSERT_EQ(pixel[3], want.a) << "alpha at " << x << "," << y;
            }
        }
    }
}

} // namespace tifftest
