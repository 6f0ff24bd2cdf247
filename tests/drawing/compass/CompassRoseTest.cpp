#include "drawing/compass/CompassRose.h"
#include "drawing/canvas/DrawingMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <limits>

using namespace QVTDrawing;
using QVTImaging::ImageBitmap;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kKey = 0x7F7F7F;
constexpr COLORREF kOuter = 0x9E9E9E;
constexpr COLORREF kInner = 0xC0C0C0;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kWhite = 0xFFFFFF;

COLORREF PixelOf(const ImageBitmap& bitmap, int x, int y) {
    const BYTE* pixel = bitmap.PixelAddress(y, x);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// The extent of four letters in the rose's font at 100 x 100 (height -16), which its geometry
// follows.
SIZE LetterExtent(const wchar_t* letters) {
    LOGFONTW description{};
    description.lfHeight = -16;
    description.lfWeight = FW_NORMAL;
    description.lfPitchAndFamily = FF_ROMAN;
    std::wcsncpy(description.lfFaceName, L"SYSTEM", LF_FACESIZE - 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, letters, 4, &extent));
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return extent;
}

ImageBitmap Render(double angle, const std::wstring& letters) {
    ImageBitmap out;
    HDC screen = GetDC(nullptr);
    EXPECT_TRUE(RenderCompass(screen, &angle, letters, out).IsSuccess());
    ReleaseDC(nullptr, screen);
    return out;
}

TEST(RenderCompassRose, RefusesFewerThanFourLettersAndAZeroSize) {
    ImageBitmap out;
    const double angle = 0;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(RenderCompassRose(screen, &angle, 100, 100, L"NES", out).Code(), InvalidParameters);
    EXPECT_EQ(RenderCompassRose(screen, &angle, 0, 100, L"NESW", out).Code(), InvalidParameters);
    EXPECT_EQ(RenderCompassRose(screen, &angle, 100, 0, L"NESW", out).Code(), InvalidParameters);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(out.Bits(), nullptr);
}

// Blank letters leave the discs, the marker and the ticks to look at.
TEST(RenderCompassRose, HundredByHundredHasTheDiscsMarkerAndTickEnds) {
    const ImageBitmap rose = Render(0, L"    ");
    ASSERT_EQ(rose.Width(), 100);
    ASSERT_EQ(rose.Height(), 100);
    EXPECT_EQ(rose.BitCount(), 24);
    EXPECT_EQ(PixelOf(rose, 0, 0), kKey);
    EXPECT_EQ(PixelOf(rose, 5, 50), kOuter);
    // The letters' cell is 10 to 20 % taller than their height of 16.
    const SIZE extent = LetterExtent(L"    ");
    ASSERT_GE(extent.cy, 17);
    ASSERT_LE(extent.cy, 20);
    const int inner = 50 - std::max<int>(extent.cx >> 2, extent.cy);
    const int tickEnd = inner - 15;
    // The marker runs from the top to twice the letter height, under the inner disc.
    ASSERT_LT(50 - inner, 2 * extent.cy);
    for (int y = 0; y < 50 - inner; ++y)
        EXPECT_EQ(PixelOf(rose, 50, y), kRed) << y;
    // The cardinal ticks run from the inner radius 15 pixels inwards (the last point left out).
    for (int y = 50 - inner; y < 50 - tickEnd; ++y)
        EXPECT_EQ(PixelOf(rose, 50, y), kBlack) << y;
    EXPECT_EQ(PixelOf(rose, 50, 50 - tickEnd + 1), kInner);
    for (int x = 50 + tickEnd + 1; x <= 50 + inner; ++x)
        EXPECT_EQ(PixelOf(rose, x, 50), kBlack) << x;
    EXPECT_EQ(PixelOf(rose, 50 + tickEnd - 1, 50), kInner);
    EXPECT_EQ(PixelOf(rose, 40, 40), kInner);
}

TEST(RenderCompassRose, TicksTurnWithTheLetters) {
    // 10 degrees: north's tick leans left, from (45, 17) to (47, 32).
    const ImageBitmap rose = Render(10 * kPi / 180, L"    ");
    EXPECT_EQ(PixelOf(rose, 46, 25), kBlack);
    EXPECT_EQ(PixelOf(rose, 54, 25), kInner);
    EXPECT_EQ(PixelOf(rose, 50, 25), kInner);
}

TEST(RenderCompassRose, NaNBearingDrawsAsNorthUp) {
    const ImageBitmap north = Render(0, L"NESW");
    const ImageBitmap nan = Render(std::numeric_limits<double>::quiet_NaN(), L"NESW");
    ASSERT_EQ(north.GetPixelDataSize(), nan.GetPixelDataSize());
    EXPECT_EQ(0, std::memcmp(north.Bits(), nan.Bits(), north.GetPixelDataSize()));
}

// The white pixels of a lone letter (not north) lie around the place the bearing gives it.
void ExpectLetterAround(double angle, const std::wstring& letters, int k) {
    const ImageBitmap rose = Render(angle, letters);
    const double b = k * kPi * 0.5 - angle;
    const SIZE extent = LetterExtent(L"NESW");
    const double inner = 50 - std::max<int>(extent.cx >> 2, extent.cy);
    const double letterRadius = (50 + inner) * 0.5;
    const int reach = extent.cy / 2 + 4;
    const int centreX = 50 + static_cast<int>(letterRadius * std::sin(b));
    const int centreY = 50 - static_cast<int>(letterRadius * std::cos(b));
    int found = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (PixelOf(rose, x, y) == kWhite) {
                ++found;
                EXPECT_LE(std::abs(x - centreX), reach) << x << "," << y;
                EXPECT_LE(std::abs(y - centreY), reach) << x << "," << y;
            }
    EXPECT_GT(found, 5);
}

TEST(RenderCompassRose, LettersSitWhereTheBearingTurnsThem) {
    // Bearing 0: east right, south bottom, west left.
    ExpectLetterAround(0, L" E  ", 1);
    ExpectLetterAround(0, L"  S ", 2);
    ExpectLetterAround(0, L"   W", 3);
    // Bearing 90 degrees: east at the top, south at the right.
    ExpectLetterAround(kPi / 2, L" E  ", 1);
    ExpectLetterAround(kPi / 2, L"  S ", 2);
    // An odd bearing.
    ExpectLetterAround(0.7, L"   W", 3);
}

TEST(RenderCompassRose, NorthIsRedAtTheTopAtBearingZeroAndLeftAtNinety) {
    for (const double angle : {0.0, kPi / 2}) {
        const ImageBitmap rose = Render(angle, L"N   ");
        int minX = 100, maxX = -1;
        for (int y = 20; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (PixelOf(rose, x, y) == kRed) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        if (angle == 0.0) {
            EXPECT_EQ(maxX, -1);
        } else {
            EXPECT_LT(maxX, 20);
            EXPECT_GE(minX, 0);
        }
    }
}

} // namespace
