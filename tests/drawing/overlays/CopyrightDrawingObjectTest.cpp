#include "drawing/overlays/CopyrightDrawingObject.h"
#include "drawing/canvas/DrawingMessages.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <set>

using namespace QVTDrawing;
using overlaytest::TestCanvas;

namespace {

// Background colour for most canvases; the blend test expects the pixels inside the box to move to
// exactly 99, 0 or 227 from it.
constexpr COLORREF kGrey = RGB(100, 100, 100);

// The text's extent in the font the object renders with.
SIZE TextExtent(HDC dc, const std::wstring& text, int pointSize) {
    // Builds a normal-weight roman font named TIMES so the measured extent can be compared with
    // GetRendered's size.
    LOGFONTW font{};
    // A negative height asks for the character height in pixels: points times the device's
    // vertical pixels per inch over 72, e.g. 12 points at 96 per inch gives −16.
    font.lfHeight = -pointSize * GetDeviceCaps(dc, LOGPIXELSY) / 72;
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FF_ROMAN;
    std::wcscpy(font.lfFaceName, L"TIMES");
    HFONT handle = CreateFontIndirectW(&font);
    // The font must be selected for GetTextExtentPoint32W to measure in it; the earlier object
    // goes back before the font is deleted, so the device context never holds a deleted font.
    HGDIOBJ previous = SelectObject(dc, handle);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent));
    SelectObject(dc, previous);
    DeleteObject(handle);
    return extent;
}

// The max corner is the last pixel, width − 1 and height − 1, so ViewOf(400, 300) runs from (0, 0)
// to (399, 299).
ViewRectangle ViewOf(int width, int height) {
    return ViewRectangle(XYPair<int>(0, 0), XYPair<int>(width - 1, height - 1));
}

// The expected places fit a 120 × 19 bitmap in a 400 × 300 view: right edge 399 − 120 = 279,
// bottom 299 − 19 = 280, centre (400 − 120) / 2 = 140 and (300 − 19) / 2 = 140.
TEST(PlaceCopyright, PutsTheBitmapAtEachCorner) {
    const ViewRectangle view = ViewOf(400, 300);
    EXPECT_EQ(PlaceCopyright(CopyrightTopLeft, view, 120, 19), XYPair<int>(0, 0));
    EXPECT_EQ(PlaceCopyright(CopyrightTopRight, view, 120, 19), XYPair<int>(279, 0));
    EXPECT_EQ(PlaceCopyright(CopyrightBottomLeft, view, 120, 19), XYPair<int>(0, 280));
    EXPECT_EQ(PlaceCopyright(CopyrightBottomRight, view, 120, 19), XYPair<int>(279, 280));
    EXPECT_EQ(PlaceCopyright(CopyrightCentred, view, 120, 19), XYPair<int>(140, 140));
    EXPECT_EQ(PlaceCopyright(7, view, 120, 19), XYPair<int>(279, 280));
    // With a bitmap bigger than the view the centred place goes negative and the halves truncate
    // toward zero: (100 − 120) / 2 = −10, (10 − 19) / 2 = −4.
    EXPECT_EQ(PlaceCopyright(CopyrightCentred, ViewOf(100, 10), 120, 19), XYPair<int>(-10, -4));
}

TEST(CopyrightDrawingObject, BitmapSizeComesFromTheTextExtent) {
    struct Case {
        int pointSize;
        bool icon;
    };
    // Three point sizes without the icon and one with it, each drawn on its own canvas.
    for (const Case c : {Case{12, false}, Case{6, false}, Case{24, false}, Case{12, true}}) {
        TestCanvas target(400, 300, kGrey);
        CopyrightDrawingObject copyright;
        copyright.pointSize = c.pointSize;
        copyright.iconFlag = c.icon;
        copyright.SetText(L"Test line");
        EXPECT_TRUE(copyright.Draw(&target.canvas, ViewOf(400, 300)).IsSuccess());
        // Measured on the surface's own device context so the point-to-pixel conversion uses the
        // resolution the object drew with; BeginDraw is paired with EndDraw.
        const SIZE extent = TextExtent(target.surface->BeginDraw(), L"Test line", c.pointSize);
        target.surface->EndDraw();
        // The expected text height never drops below 16; the bitmap then adds 2 columns, 3 rows,
        // and 26 more columns when the icon is on.
        const LONG height = std::max<LONG>(extent.cy, 16);
        EXPECT_EQ(copyright.GetRendered().Width(), extent.cx + (c.icon ? 26 : 0) + 2)
            << c.pointSize << " " << c.icon;
        EXPECT_EQ(copyright.GetRendered().Height(), height + 3) << c.pointSize;
        // Six-point text is shorter than 16 pixels here, so the floor decides the height: 16 + 3 =
        // 19.
        if (c.pointSize == 6) {
            EXPECT_EQ(copyright.GetRendered().Height(), 19);
        }
    }
}

TEST(CopyrightDrawingObject, BlendsKeyGreyTextAndShadowAtTheBottomRight) {
    TestCanvas target(300, 100, kGrey);
    CopyrightDrawingObject copyright;
    copyright.SetText(L"Sample");
    const ViewRectangle view = ViewOf(300, 100);
    ASSERT_TRUE(copyright.Draw(&target.canvas, view).IsSuccess());
    const int w = copyright.GetRendered().Width();
    const int h = copyright.GetRendered().Height();
    // At the default bottom-right place the box ends one short of the view's last column and row,
    // 299 and 99, which stay outside it.
    const XYPair<int> at(299 - w, 99 - h);
    std::set<COLORREF> inside;
    // Every pixel outside the box must keep the background; inside, only the three blended colours
    // may appear.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool inBox = x >= at.x && x < at.x + w && y >= at.y && y < at.y + h;
            if (inBox)
                inside.insert(target.Pixel(x, y));
            else
                ASSERT_EQ(target.Pixel(x, y), kGrey) << x << "," << y;
        }
    // Key grey darkens by 1, black text by 128, the white fringe brightens by 127.
    EXPECT_EQ(inside, (std::set<COLORREF>{RGB(99, 99, 99), RGB(0, 0, 0), RGB(227, 227, 227)}));
    // The box's bottom-left pixel holds key colour, so it shows the −1 offset.
    EXPECT_EQ(target.Pixel(at.x, at.y + h - 1), RGB(99, 99, 99));
}

// At level 200 every offset doubles, so the key colour's −1 becomes −2 and the 200 background
// turns to 198.
TEST(CopyrightDrawingObject, LevelTwoHundredDoublesTheOffsets) {
    TestCanvas target(300, 100, RGB(200, 200, 200));
    CopyrightDrawingObject copyright;
    copyright.blendLevel = 200;
    copyright.SetText(L"Sample");
    ASSERT_TRUE(copyright.Draw(&target.canvas, ViewOf(300, 100)).IsSuccess());
    const int w = copyright.GetRendered().Width();
    // Column 299 − w and row 98 are the box's bottom-left pixel, which holds key colour as in the
    // test above.
    EXPECT_EQ(target.Pixel(299 - w, 99 - 1), RGB(198, 198, 198));
}

// The view is 20 × 8 inside a 30 × 10 canvas and the text is wider than both, so drawing stops
// before the view's max corner (19, 7); (18, 6) is the last pixel blended.
TEST(CopyrightDrawingObject, ViewSmallerThanTheTextClipsTheBox) {
    TestCanvas target(30, 10, kGrey);
    CopyrightDrawingObject copyright;
    copyright.SetText(L"A rather long copyright line");
    copyright.position = CopyrightTopLeft;
    ASSERT_TRUE(copyright.Draw(&target.canvas, ViewOf(20, 8)).IsSuccess());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            if (x >= 19 || y >= 7) {
                ASSERT_EQ(target.Pixel(x, y), kGrey) << x << "," << y;
            }
    EXPECT_NE(target.Pixel(18, 6), kGrey);
}

// Draw keeps the bitmap it rendered until SetText is called, even with the same text.
TEST(CopyrightDrawingObject, SetTextWithTheSameTextRendersAgain) {
    TestCanvas target(400, 100, kGrey);
    CopyrightDrawingObject copyright;
    copyright.SetText(L"Same");
    ASSERT_TRUE(copyright.Draw(&target.canvas, ViewOf(400, 100)).IsSuccess());
    const LONG first = copyright.GetRendered().Width();
    // A new point size alone does not re-render: the width stays that of the default size.
    copyright.pointSize = 24;
    ASSERT_TRUE(copyright.Draw(&target.canvas, ViewOf(400, 100)).IsSuccess());
    EXPECT_EQ(copyright.GetRendered().Width(), first);
    // SetText with the unchanged text makes the next Draw render at 24 points, wider than before.
    copyright.SetText(L"Same");
    ASSERT_TRUE(copyright.Draw(&target.canvas, ViewOf(400, 100)).IsSuccess());
    EXPECT_GT(copyright.GetRendered().Width(), first);
}

// One object drawn again and again, as the control's copyright line is: each draw blends the text
// and level it holds at that draw, as a new object does, where BoxInView says.
TEST(CopyrightDrawingObject, ADrawAfterANewTextOrLevelBlendsThemWhereBoxInViewSays) {
    // Each change is applied between two draws of the same object; the first applies nothing so a
    // plain redraw is covered too.
    struct Change {
        const char* name;
        std::function<void(CopyrightDrawingObject&)> apply;
    };
    const Change changes[] = {
        {"the same again", [](CopyrightDrawingObject&) {}},
        {"a text of the same length", [](CopyrightDrawingObject& c) { c.SetText(L"Tame"); }},
        {"a longer text", [](CopyrightDrawingObject& c) { c.SetText(L"A longer line"); }},
        {"another level", [](CopyrightDrawingObject& c) { c.blendLevel = 60; }},
    };
    const ViewRectangle view = ViewOf(200, 60);
    RestoreCopyrightDrawingObject reused;
    reused.SetText(L"Same");
    ViewRectangle box;
    // BoxInView reports false until a Draw has rendered the current text.
    EXPECT_FALSE(reused.BoxInView(view, box)); // not rendered yet
    for (const Change& change : changes) {
        TestCanvas before(200, 60, kGrey);
        // The first draw goes to a throwaway canvas; only the draw after the change is checked.
        ASSERT_TRUE(reused.Draw(&before.canvas, view).IsSuccess());
        change.apply(reused);
        TestCanvas again(200, 60, kGrey);
        ASSERT_TRUE(reused.Draw(&again.canvas, view).IsSuccess());
        // BoxInView's box runs from the saved position to that position plus the saved size, so
        // its max lies one past the last covered pixel.
        ASSERT_TRUE(reused.BoxInView(view, box)) << change.name;
        const XYPair<int>& saved = reused.GetRestore().GetPosition();
        EXPECT_EQ(box.min, saved) << change.name;
        EXPECT_EQ(box.max, XYPair<int>(saved.x + reused.GetRestore().GetSaved().Width(),
                                       saved.y + reused.GetRestore().GetSaved().Height()))
            << change.name;
        // A new object with the same text and level gives the expected pixels for the reused
        // object's second draw.
        CopyrightDrawingObject fresh;
        fresh.SetText(reused.GetText());
        fresh.blendLevel = reused.blendLevel;
        TestCanvas expected(200, 60, kGrey);
        ASSERT_TRUE(fresh.Draw(&expected.canvas, view).IsSuccess());
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(again.Pixel(x, y), expected.Pixel(x, y))
                    << change.name << " at " << x << "," << y;
    }
    reused.SetText(L"Next");
    EXPECT_FALSE(reused.BoxInView(view, box)); // a new text is not rendered yet
}

// A hidden object added to the canvas is skipped by the canvas's Draw: no pixels are saved for it
// and the background stays.
TEST(CopyrightDrawingObject, HiddenObjectIsNeitherDrawnNorSaved) {
    TestCanvas target(200, 50, kGrey);
    auto copyright = std::make_shared<RestoreCopyrightDrawingObject>();
    copyright->hidden = true;
    int id = 0;
    ASSERT_TRUE(target.canvas.AddDrawingObject(copyright, &id).IsSuccess());
    ASSERT_TRUE(target.canvas.Draw(0, 0, 199, 49, false).IsSuccess());
    EXPECT_EQ(copyright->GetRestore().GetSaved().Bits(), nullptr);
    EXPECT_EQ(target.Pixel(190, 40), kGrey);
}

// The restore variant saves a block as wide as the rendered bitmap, and Erase puts it back so the
// whole canvas is background again.
TEST(RestoreCopyrightDrawingObject, SavesUnderTheTextAndErasesIt) {
    TestCanvas target(200, 50, kGrey);
    RestoreCopyrightDrawingObject copyright;
    const ViewRectangle view = ViewOf(200, 50);
    ASSERT_TRUE(copyright.Draw(&target.canvas, view).IsSuccess());
    EXPECT_EQ(copyright.GetRestore().GetSaved().Width(), copyright.GetRendered().Width());
    EXPECT_TRUE(copyright.Erase(&target.canvas, view).IsSuccess());
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(target.Pixel(x, y), kGrey) << x << "," << y;
}

// On a Canvas without a surface, Draw still reports success but renders no bitmap.
TEST(CopyrightDrawingObject, WithoutASurfaceDrawsNothing) {
    Canvas canvas;
    CopyrightDrawingObject copyright;
    EXPECT_TRUE(copyright.Draw(&canvas, ViewOf(10, 10)).IsSuccess());
    EXPECT_EQ(copyright.GetRendered().Bits(), nullptr);
}

} // namespace
