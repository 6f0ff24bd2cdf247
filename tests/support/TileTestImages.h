// Tiled copies of generated images for the tiled loader tests: every tile of an image as a BMP
// file with exact pixels, or as a JPEG file of one solid colour per tile.
#pragma once

#include "tests/support/BmpTestImages.h"
#include "tests/support/JpegTestImages.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

namespace tiletest {

constexpr int kTile = 256;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The colour of image pixel (x, y), y from the top; it changes across every tile seam.
inline Rgb ImagePixel(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(40 * (x / kTile) + 90 * (y / kTile) + 7)};
}

// The one colour of the JPEG tile at a column and row.
inline Rgb TileColour(int column, int row) {
    return Rgb{static_cast<std::uint8_t>(30 + 70 * column),
               static_cast<std::uint8_t>(220 - 90 * row),
               static_cast<std::uint8_t>(60 + 25 * (column + row))};
}

// Width and height of the tile at a column and row of a width x height image.
inline int TileWidth(int column, int width) {
    return std::min(kTile, width - column * kTile);
}
inline int TileHeight(int row, int height) {
    return std::min(kTile, height - row * kTile);
}

// A 24-bit BMP of the image's pixels from (x0, y0) on.
inline std::string BmpTile(int x0, int y0, int width, int height) {
    bmptest::BmpFileContent content;
    content.width = width;
    content.height = height;
    const std::uint32_t stride = bmptest::StrideOf(width, 24);
    content.pixels.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* out =
            content.pixels.data() + static_cast<std::size_t>(height - 1 - row) * stride;
        for (int x = 0; x < width; ++x) {
            const Rgb colour = ImagePixel(x0 + x, y0 + row);
            *out++ = colour.blue;
            *out++ = colour.green;
            *out++ = colour.red;
        }
    }
    return bmptest::MakeBmp(content);
}

inline std::string JpegTile(int width, int height, Rgb colour) {
    jpegtest::RawImage image =
        jpegtest::FilledImage(width, height, 3, JCS_RGB, {colour.red, colour.green, colour.blue});
    const std::vector<BYTE> bytes = jpegtest::EncodeJpeg(image);
    return std::string(bytes.begin(), bytes.end());
}

// The file of the tile at a column and row: BMP with ImagePixel, or JPEG with TileColour.
inline std::string TileFile(bool bmp, int column, int row, int width, int height) {
    const int w = TileWidth(column, width);
    const int h = TileHeight(row, height);
    return bmp ? BmpTile(column * kTile, row * kTile, w, h)
               : JpegTile(w, h, TileColour(column, row));
}

// The tile's file name relative to the tile folder: "<stem>.<column><row><extension>" at level
// -1, "<level>/<column>-<row><extension>" at any other level.
inline std::string TileFileName(const std::string& stem, int level, int column, int row,
                                const std::string& extension) {
    if (level == -1)
        return stem + "." + std::to_string(column) + std::to_string(row) + extension;
    return std::to_string(level) + "/" + std::to_string(column) + "-" + std::to_string(row) +
           extension;
}

// Writes every tile of a width x height image into the folder.
inline void WriteTiles(const TempFolder& temp, const std::string& folder, const std::string& stem,
                       int level, int width, int height, bool bmp) {
    const std::string extension = bmp ? ".bmp" : ".jpg";
    for (int column = 0; column * kTile < width; ++column)
        for (int row = 0; row * kTile < height; ++row)
            temp.WriteFile(folder + "/" + TileFileName(stem, level, column, row, extension),
                           TileFile(bmp, column, row, width, height));
}

// Changes the image size an image file declares in its image facts (rows, then columns, then
// 3 bands, little-endian) from one size to another; false when the facts are not found.
inline bool ChangeDeclaredSize(const std::string& path, std::uint32_t width, std::uint32_t height,
                               std::uint32_t newWidth, std::uint32_t newHeight) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto encode = [](std::initializer_list<std::uint32_t> words) {
        std::string out;
        for (std::uint32_t word : words)
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<char>((word >> shift) & 0xFF));
        return out;
    };
    const std::size_t at = bytes.find(encode({height, width, 3}));
    if (at == std::string::npos)
        return false;
    bytes.replace(at, 8, encode({newHeight, newWidth}));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace tiletest
