// Small BMP files built field by field, with known pixel values, for the BMP codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

struct Colour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

// What goes into the file. Rows are given bottom row first, each padded to a multiple of 4.
struct BmpFileContent {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t headerSize = 40;
    std::uint16_t type = 0x4D42;
    std::uint32_t gap = 0;            // bytes between the palette and the pixel rows
    std::vector<Colour> palette;      // written after the header (8-bit files)
    std::vector<std::uint8_t> pixels; // the rows as they go into the file
};

inline void Put16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::uint32_t StrideOf(std::int64_t width, int bitCount) {
    return static_cast<std::uint32_t>(((bitCount * width + 7) / 8 + 3) & ~std::int64_t{3});
}

inline std::string MakeBmp(const BmpFileContent& content) {
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(content.palette.size()) * 4;
    const std::uint32_t offBits = 14 + 40 + paletteBytes + content.gap;
    std::string out;
    Put16(out, content.type);
    Put32(out, offBits + static_cast<std::uint32_t>(content.pixels.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offBits);
    Put32(out, content.headerSize);
    Put32(out, static_cast<std::uint32_t>(content.width));
    Put32(out, static_cast<std::uint32_t>(content.height));
    Put16(out, 1);
    Put16(out, content.bitCount);
    Put32(out, content.compression);
    Put32(out, static_cast<std::uint32_t>(content.pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, content.clrUsed);
    Put32(out, 0);
    for (const Colour& colour : content.palette) {
        out.push_back(static_cast<char>(colour.blue));
        out.push_back(static_cast<char>(colour.green));
        out.push_back(static_cast<char>(colour.red));
        out.push_back(0);
    }
    out.append(content.gap, '\x77');
    out.append(content.pixels.begin(), content.pixels.end());
    return out;
}

// The colour of pixel (x, y), y counted from the top, in the generated true-colour images.
inline Colour PatternColour(int x, int y) {
    return Colour{static_cast<std::uint8_t>(10 * x + 1), static_cast<std::uint8_t>(20 * y + 2),
                  static_cast<std::uint8_t>(x + y + 3)};
}

// A 24- or 32-bit image whose pixels are PatternColour (the fourth byte of a 32-bit pixel is
// 0xA0 + x), rows bottom-up.
inline BmpFileContent TrueColourImage(std::int32_t width, std::int32_t height,
                                      std::uint16_t bitCount) {
    BmpFileContent content;
    content.width = width;
    content.height = height;
    content.bitCount = bitCount;
    const std::uint32_t stride = StrideOf(width, bitCount);
    content.pixels.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row; // the first row in the file is the bottom row
        std::uint8_t* out = content.pixels.data() + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x) {
            const Colour colour = PatternColour(x, y);
            *out++ = colour.blue;
            *out++ = colour.green;
            *out++ = colour.red;
            if (bitCount == 32)
                *out++ = static_cast<std::uint8_t>(0xA0 + x);
        }
    }
    return content;
}

// The colour of palette entry i in the generated 8-bit images.
inline Colour PaletteColour(int i) {
    return Colour{static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i * 7)};
}

// An 8-bit image with a palette of entries entries (written, and named in biClrUsed unless
// clrUsed is given) whose pixel (x, y from the top) is entry (x + y) % indexRange.
inline BmpFileContent PaletteImage(std::int32_t width, std::int32_t height, int entries,
                                   int indexRange) {
    BmpFileContent content;
    content.width = width;
    content.height = height;
    content.bitCount = 8;
    content.clrUsed = static_cast<std::uint32_t>(entries);
    for (int i = 0; i < entries; ++i)
        content.palette.push_back(PaletteColour(i));
    const std::uint32_t stride = StrideOf(width, 8);
    content.pixels.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x)
            content.pixels[static_cast<std::size_t>(row) * stride + x] =
                static_cast<std::uint8_t>((x + y) % indexRange);
    }
    return content;
}

// A 16-bit 5-5-5 image; pixel (x, y from the top) has red x, green y and blue x + y (5 bits).
inline BmpFileContent HighColourImage(std::int32_t width, std::int32_t height) {
    BmpFileContent content;
    content.width = width;
    content.height = height;
    content.bitCount = 16;
    const std::uint32_t stride = StrideOf(width, 16);
    content.pixels.assign(static_cast<std::size_t>(stride) * height, 0);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const std::uint16_t value =
                static_cast<std::uint16_t>((x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31));
            std::uint8_t* out =
                content.pixels.data() + static_cast<std::size_t>(row) * stride + 2 * x;
            out[0] = static_cast<std::uint8_t>(value & 0xFF);
            out[1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return content;
}

} // namespace bmptest
