/*
 * Checks DIBIn, which turns a bitmap of 24 or 32 bits a pixel into JPEG 2000 sample lines.
 * Initialize reads the header and fills SizParameters with one unsigned 8-bit component per byte
 * of a pixel. GetLine then hands out one row of one component per call. Components come in red,
 * green, blue order, centred on zero, and a row is used up once all three colour components of it
 * are read. The tests cover row order, every kind of line, refusal of shallow pixels, and stopping
 * at the end of the pixel data.
 */
#include "imaging/jpeg2000/DIBIn.h"
#include "tests/support/Jpeg2000TestImages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace QVTJPEG2000Internal;

// Pixel (x, y) of the test DIBs: red x, green y, blue x + y.
std::uint32_t Coordinates(int x, int y) {
    // Red takes bits 16 to 23, green 8 to 15 and blue 0 to 7, so (3, 2) gives 0x030205; the test
    // images stay small enough that no channel passes 255.
    return (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           static_cast<std::uint32_t>(x + y);
}

TEST(DIBIn, DeliversRowsBottomFirstInRedGreenBlueOrder) {
    // Width 5 at 24 bits: 15 bytes a row and one byte of padding.
    j2ktest::Dib dib = j2ktest::MakeDib(5, 3, 24, Coordinates);
    SizParameters siz;
    DIBIn reader;
    ASSERT_TRUE(reader.Initialize(siz, dib.header->bmiHeader, dib.bits));
    ASSERT_EQ(siz.perComponent.size(), 3u);
    for (const auto& component : siz.perComponent) {
        EXPECT_EQ(component.rows, 3);
        EXPECT_EQ(component.columns, 5);
        EXPECT_FALSE(component.isSigned);
        EXPECT_EQ(component.precision, 8);
    }
    std::vector<std::int32_t> samples(5);
    SampleLine line;
    line.width = 5;
    line.ints = samples.data();
    // The loop starts at y = 2 because the reader gives first the row stored first in the bits,
    // and that is the last row of the picture.
    for (int y = 2; y >= 0; --y) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(reader.GetLine(c, line, 0));
            for (int x = 0; x < 5; ++x) {
                // The DIB stores blue, green, red, but component 0 is red (x), 1 is green (y) and
                // 2 is blue (x + y). Each 0..255 byte is shifted down by 128, so red 4 is read as
                // -124.
                const int expected = c == 0 ? x : (c == 1 ? y : x + y);
                EXPECT_EQ(samples[x], expected - 128) << x << "," << y << " c" << c;
            }
        }
    }
    // Three rows of three components each have been read, so a further call for component 0 finds
    // nothing.
    EXPECT_FALSE(reader.GetLine(0, line, 0)); // no row left
}

TEST(DIBIn, ThirtyTwoBitPixelsGiveThreeColourComponents) {
    j2ktest::Dib dib = j2ktest::MakeDib(3, 40, 32, Coordinates);
    SizParameters siz;
    DIBIn reader;
    ASSERT_TRUE(reader.Initialize(siz, dib.header->bmiHeader, dib.bits));
    // 32-bit pixels give four components, but the loop below reads only the three colour
    // components of each row.
    EXPECT_EQ(siz.perComponent.size(), 4u);
    std::vector<std::int32_t> samples(3);
    SampleLine line;
    line.width = 3;
    line.ints = samples.data();
    // Rows go back for reuse after blue; every row is still read from its own place.
    for (int y = 39; y >= 0; --y) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(reader.GetLine(c, line, 0)) << y;
            // Only column 2 is checked, which is enough to tell the rows apart: at y = 39 blue is
            // 2 + 39 = 41, read as 41 - 128 = -87.
            EXPECT_EQ(samples[2], (c == 0 ? 2 : (c == 1 ? y : 2 + y)) - 128) << y;
        }
    }
    EXPECT_FALSE(reader.GetLine(0, line, 0));
}

TEST(DIBIn, WritesEveryKindOfLine) {
    // Two pixels: black, then pure red, so every byte is either 0 or 255.
    j2ktest::Dib dib =
        j2ktest::MakeDib(2, 1, 24, [](int x, int) { return x == 0 ? 0x000000u : 0xFF0000u; });
    SizParameters siz;
    DIBIn reader;
    ASSERT_TRUE(reader.Initialize(siz, dib.header->bmiHeader, dib.bits));
    float floats[2];
    std::int16_t shorts[2];
    std::int16_t fixed[2];
    std::int32_t ints[2];
    SampleLine asFloat{SampleLine::Kind::Float32, 2, nullptr, floats, nullptr};
    SampleLine asShort{SampleLine::Kind::Int16, 2, nullptr, nullptr, shorts};
    SampleLine asFixed{SampleLine::Kind::Fixed16, 2, nullptr, nullptr, fixed};
    ASSERT_TRUE(reader.GetLine(0, asFloat, 0));
    ASSERT_TRUE(reader.GetLine(1, asShort, 0));
    ASSERT_TRUE(reader.GetLine(2, asFixed, 0));
    // Float32 gives the byte divided by 256, minus 0.5: 0 gives -0.5 and 255 gives 255/256 - 0.5.
    EXPECT_FLOAT_EQ(floats[0], -0.5f);
    EXPECT_FLOAT_EQ(floats[1], 255.0f / 256.0f - 0.5f);
    // Int16 gives the byte minus 128, and Fixed16 gives that value times 32: blue 0 becomes -128 *
    // 32 = -4096.
    EXPECT_EQ(shorts[0], -128);
    EXPECT_EQ(fixed[1], -128 * 32);
    SampleLine noStorage{SampleLine::Kind::Int32, 2, nullptr, nullptr, nullptr};
    // A line of Int32 kind with no ints storage is refused.
    EXPECT_FALSE(reader.GetLine(0, noStorage, 0));
    SampleLine asInt{SampleLine::Kind::Int32, 2, ints, nullptr, nullptr};
    EXPECT_FALSE(reader.GetLine(0, asInt, 0)); // the only row is used up
}

TEST(DIBIn, RefusesFewerThanTwentyFourBits) {
    j2ktest::Dib dib = j2ktest::MakeDib(4, 4, 24, Coordinates);
    // The header is changed after the bits were built, so only the bit count is wrong.
    dib.header->bmiHeader.biBitCount = 16;
    SizParameters siz;
    DIBIn reader;
    EXPECT_FALSE(reader.Initialize(siz, dib.header->bmiHeader, dib.bits));
    // A refused bitmap adds no components to siz.
    EXPECT_TRUE(siz.perComponent.empty());
}

TEST(DIBIn, NeverReadsPastTheBits) {
    j2ktest::Dib dib = j2ktest::MakeDib(4, 4, 24, Coordinates);
    // The header claims 9 rows, but the bits were built for 4.
    dib.header->bmiHeader.biHeight = 9; // more rows than the bits hold
    SizParameters siz;
    DIBIn reader;
    ASSERT_TRUE(reader.Initialize(siz, dib.header->bmiHeader, dib.bits));
    std::vector<std::int32_t> samples(64);
    // The line is 64 samples wide, far wider than the 4 columns, and the reader still accepts it.
    SampleLine line{SampleLine::Kind::Int32, 64, samples.data(), nullptr, nullptr};
    int rows = 0;
    while (reader.GetLine(0, line, 0) && reader.GetLine(1, line, 0) && reader.GetLine(2, line, 0))
        ++rows;
    // Each counted row needs all three components, so the count stops at the 4 rows the bits
    // really hold.
    EXPECT_EQ(rows, 4);
}

} // namespace
