/*
 * Tests text measuring and drawing: how the sign of a font's height picks cell or character
 * height, that extents add up, where transparent and opaque text may paint, ETO_OPAQUE with empty
 * text, repeatable output with exact colours, and argument checks. MakeFont varies only face,
 * height and weight, and Extent measures a whole string and flags a failed measurement in the
 * running test.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <set>

namespace {

using gditest::kBlack;
using gditest::kBlue;
using gditest::kGrey;
using gditest::kRed;
using gditest::kWhite;
using gditest::Surface;
using gditest::Use;

HFONT MakeFont(const wchar_t* face, int height, int weight = FW_NORMAL) {
    return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, face);
}

// The size starts at -1 so a result that was never written shows up in the comparisons that
// follow.
SIZE Extent(HDC dc, const wchar_t* text) {
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size));
    return size;
}

TEST(GdiText, PositiveHeightIsTheCellAndNegativeHeightTheCharacterHeight) {
    Surface surface(4, 4);
    // Upper-case and unknown face names must measure like the rest.
    for (const wchar_t* face : {L"Arial", L"TIMES", L"Times New Roman", L"SYSTEM", L"Other"}) {
        for (int height : {16, 12, 40}) {
            Use cellFont(surface.dc(), MakeFont(face, height));
            const SIZE cell = Extent(surface.dc(), L"NESW");
            // A positive height is the cell height itself.
            EXPECT_EQ(cell.cy, height) << face;
            EXPECT_GT(cell.cx, height) << face;
            EXPECT_LT(cell.cx, 4 * height) << face;
            // The character height leaves out the leading: the cell is 10 to 20 % taller.
            Use emFont(surface.dc(), MakeFont(face, -height));
            // For height 40 the cell must be 44 to 49 pixels tall.
            const SIZE em = Extent(surface.dc(), L"NESW");
            EXPECT_GE(em.cy, height + height / 10) << face << " " << -height;
            EXPECT_LE(em.cy, height + height / 5 + 1) << face << " " << -height;
            // Larger characters: wider text.
            EXPECT_GT(em.cx, cell.cx) << face << " " << -height;
        }
    }
    // The stock system font measures 16 pixels high.
    Use stock(surface.dc(), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(Extent(surface.dc(), L"N").cy, 16);
    // INT_MIN cannot be negated in int, so measuring with this font must fail.
    Use huge(surface.dc(), MakeFont(L"Arial", INT_MIN));
    SIZE none{};
    EXPECT_FALSE(GetTextExtentPoint32W(surface.dc(), L"N", 1, &none));
}

TEST(GdiText, ExtentsAddUpAndEmptyTextHasTheCellHeight) {
    Surface surface(4, 4);
    Use font(surface.dc(), MakeFont(L"Arial", -16));
    const SIZE a = Extent(surface.dc(), L"Co");
    const SIZE b = Extent(surface.dc(), L"pyright");
    EXPECT_EQ(Extent(surface.dc(), L"Copyright").cx, a.cx + b.cx);
    // Empty text is 0 wide but still has the cell height.
    const SIZE empty = Extent(surface.dc(), L"");
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, a.cy);
    // A bold face is wider than the regular one.
    Use bold(surface.dc(), MakeFont(L"Arial", -16, FW_BOLD));
    EXPECT_GT(Extent(surface.dc(), L"Copyright").cx, a.cx + b.cx);
}

TEST(GdiText, TransparentTextHasOnlyTheTextColourInsideItsCell) {
    Surface surface(60, 30, kGrey);
    Use font(surface.dc(), MakeFont(L"TIMES", -16));
    SetBkMode(surface.dc(), TRANSPARENT);
    SetTextColor(surface.dc(), kBlack);
    const SIZE size = Extent(surface.dc(), L"Wg");
    EXPECT_TRUE(TextOutW(surface.dc(), 5, 7, L"Wg", 2));
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const COLORREF pixel = GetPixel(surface.dc(), x, y);
            // No blending: every pixel is either the grey below or the black text colour.
            ASSERT_TRUE(pixel == kGrey || pixel == kBlack) << x << "," << y;
            // Every black pixel must lie in the measured cell drawn at (5, 7), and more than 20
            // show the text was drawn.
            const bool inCell = x >= 5 && x < 5 + size.cx && y >= 7 && y < 7 + size.cy;
            if (pixel == kBlack) {
                ++black;
                EXPECT_TRUE(inCell) << x << "," << y;
            }
        }
    EXPECT_GT(black, 20);
}

// In the default opaque mode the cell is filled blue behind the red text and everything outside
// stays grey.
TEST(GdiText, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    Surface surface(40, 24, kGrey);
    Use font(surface.dc(), MakeFont(L"Arial", -16));
    SetBkColor(surface.dc(), kBlue);
    SetTextColor(surface.dc(), kRed);
    const SIZE size = Extent(surface.dc(), L"Ab");
    TextOutW(surface.dc(), 2, 3, L"Ab", 2);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF pixel = GetPixel(surface.dc(), x, y);
            const bool inCell = x >= 2 && x < 2 + size.cx && y >= 3 && y < 3 + size.cy;
            if (inCell)
                ASSERT_TRUE(pixel == kBlue || pixel == kRed) << x << "," << y;
            else
                ASSERT_EQ(pixel, kGrey) << x << "," << y;
        }
    EXPECT_GT(surface.Count(kRed), 20);
}

TEST(GdiText, OpaqueEmptyOutputFillsTheRectangle) {
    Surface surface(6, 5, kGrey);
    SetBkColor(surface.dc(), kWhite);
    SetBkMode(surface.dc(), TRANSPARENT);
    const RECT strip{1, 1, 4, 3};
    // ETO_OPAQUE fills the rectangle with the background colour even with empty text in
    // TRANSPARENT mode; (1, 1, 4, 3) covers columns 1 to 3 and rows 1 to 2.
    EXPECT_TRUE(ExtTextOutW(surface.dc(), 0, 0, ETO_OPAQUE, &strip, L"", 0, nullptr));
    EXPECT_EQ(surface.Picture(),
              (gditest::Picture{"gggggg", "g...gg", "g...gg", "gggggg", "gggggg"}));
}

TEST(GdiText, TheSameTextDrawsTheSamePixelsAndShadowsKeepTheirColours) {
    Surface first(50, 20, 0x7F7F7F), second(50, 20, 0x7F7F7F);
    for (Surface* surface : {&first, &second}) {
        Use font(surface->dc(), MakeFont(L"SYSTEM", -16));
        SetBkMode(surface->dc(), TRANSPARENT);
        SetTextColor(surface->dc(), kBlack);
        TextOutW(surface->dc(), 0, 0, L"N", 1);
        SetTextColor(surface->dc(), kWhite);
        TextOutW(surface->dc(), 1, 1, L"N", 1);
    }
    // Two surfaces drawn alike must match pixel for pixel.
    EXPECT_EQ(first.Pixels(), second.Pixels());
    const std::vector<COLORREF> pixels = first.Pixels();
    const std::set<COLORREF> colours(pixels.begin(), pixels.end());
    // The shadowed text leaves only the three exact colours, with no mixed edge pixels.
    EXPECT_EQ(colours, (std::set<COLORREF>{0x000000, 0x7F7F7F, 0xFFFFFF}));
}

TEST(GdiText, BadArgumentsFail) {
    Surface surface(4, 4);
    SIZE size{};
    // Each call gets one bad argument: a null size, null text, a negative count, a count of 3 with
    // no string, or a null LOGFONTW.
    EXPECT_FALSE(GetTextExtentPoint32W(surface.dc(), L"a", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32W(surface.dc(), nullptr, 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(surface.dc(), L"a", -1, &size));
    EXPECT_FALSE(TextOutW(surface.dc(), 0, 0, L"a", -1));
    EXPECT_FALSE(ExtTextOutW(surface.dc(), 0, 0, 0, nullptr, nullptr, 3, nullptr));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

} // namespace
