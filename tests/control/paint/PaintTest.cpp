#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

using namespace viewertest;

namespace {

constexpr std::uint32_t Red = 0xFF0000; // as a window pixel: 0x00RRGGBB

// Reads pixels row by row, so the index is y * width + x; with width 400, (3, 2) is index 803. The
// top byte is masked off so that only the colour is compared. The coordinates are not
// bounds-checked.
std::uint32_t At(const platform::WindowPixels& pixels, int x, int y) {
    return pixels.pixels[static_cast<std::size_t>(y) * pixels.width + x] & 0xFFFFFF;
}

// A crosshair at a grid crossing of the sample's scene, and where the window shows it.
struct CrosshairPlace {
    Location ground;
    XYPair<int> window;
};

// Maps the ground point to an image pixel, subtracts the scroll and truncates to int: a pixel of
// (512.7, 400.2) with scroll (300, 250) gives window (212, 150).
CrosshairPlace PlaceCrosshair(ViewerInHost& viewer, const sampleimages::SampleResult& sample) {
    CrosshairPlace place;
    place.ground = sample.scene->GridCrossing(0, 0);
    const XYPair<double> pixel = viewer.Control().GetImage()->GroundToPixel(place.ground);
    const XYPair<int> scroll = viewer.ScrollPosition();
    place.window =
        XYPair<int>(static_cast<int>(pixel.x) - scroll.x, static_cast<int>(pixel.y) - scroll.y);
    // The crosshair is set latitude first (y), then longitude (x), and the pump lets the paint
    // happen before any pixels are read.
    viewer.CallI4(DoSetCrosshairLocationId,
                  {ScopedVariant::R8(place.ground.y), ScopedVariant::R8(place.ground.x)});
    viewer.host->Pump();
    return place;
}

// The 31 x 31 cross: every pixel of both arms but the last is red.
void ExpectCrossAt(const platform::WindowPixels& pixels, XYPair<int> centre) {
    for (int d = -15; d < 15; ++d) {
        EXPECT_EQ(At(pixels, centre.x, centre.y + d), Red) << "vertical " << d;
        EXPECT_EQ(At(pixels, centre.x + d, centre.y), Red) << "horizontal " << d;
    }
}

TEST(Paint, WithoutAnImageTheWindowIsWhite) {
    ViewerInHost viewer;
    // A crosshair set with no image loaded must leave the window untouched.
    viewer.CallI4(DoSetCrosshairLocationId, {ScopedVariant::R8(0.7), ScopedVariant::R8(-1.6)});
    viewer.host->Pump();
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
}

TEST(Paint, EnlargingTheWindowShowsNoStaleArea) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"grow", 1000, 800));
    // The overlays are hidden so that every window pixel can be compared with the decoded image.
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const auto image = DecodedPixels(sample.imagePath);
    // Events are cleared so that only those raised by the resize remain; the last of them must be
    // ViewUpdated carrying 0.0.
    viewer.ClearEvents();
    viewer.host->Resize(520, 410);
    viewer.host->Pump();
    const platform::WindowPixels pixels = viewer.Pixels();
    ASSERT_EQ(pixels.width, 520);
    ASSERT_EQ(pixels.height, 410);
    const XYPair<int> scroll = viewer.ScrollPosition();
    // Compares the whole 520 x 410 window against the decoded image, read from the scroll origin
    // at scale 1.0.
    EXPECT_EQ(CountMismatches(pixels, image, XYPair<double>(scroll.x, scroll.y), 1.0,
                              RECT{0, 0, 520, 410}),
              0);
    EXPECT_FALSE(viewer.Events().empty());
    EXPECT_EQ(viewer.Events().back(), (EventValue{ViewUpdatedEvent, 0.0}));
}

TEST(Paint, TheCrosshairIsDrawnAtItsGroundPointsWindowPosition) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"cross", 1000, 800));
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const CrosshairPlace place = PlaceCrosshair(viewer, sample);
    // Keeps the 15-pixel arms inside the 400-wide window, because At reads without bounds checks.
    ASSERT_GT(place.window.x, 20);
    ASSERT_LT(place.window.x, 380);
    ExpectCrossAt(viewer.Pixels(), place.window);
    // A pixel beside the arms keeps the image.
    EXPECT_NE(At(viewer.Pixels(), place.window.x + 3, place.window.y + 3), Red);
}

TEST(Paint, PrintingCopiesTheLastRenderingWithTheCrosshairWhereTheWindowShowsIt) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"print", 1000, 800));
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const CrosshairPlace place = PlaceCrosshair(viewer, sample);
    const platform::WindowPixels shown = viewer.Pixels();

    HDC memory = CreateCompatibleDC(nullptr);
    // A 400 x 300 bitmap compatible with the screen, matching the default host's client size.
    HBITMAP target = CreateCompatibleBitmap(GetDC(nullptr), 400, 300);
    HGDIOBJ previous = SelectObject(memory, target);
    EXPECT_EQ(
        SendMessageW(viewer.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT),
        0);
    int differences = 0;
    // Samples every third pixel in each direction, 100 rows by 134 columns. Each COLORREF, laid
    // out as 0x00BBGGRR, is rearranged into the window's 0x00RRGGBB before comparing.
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 400; x += 3) {
            const COLORREF printed = GetPixel(memory, x, y);
            const std::uint32_t asWindow =
                (GetRValue(printed) << 16) | (GetGValue(printed) << 8) | GetBValue(printed);
            differences += asWindow != At(shown, x, y);
        }
    EXPECT_EQ(differences, 0);
    // Five pixels below the centre lies on the vertical arm, so the print must carry the
    // crosshair's red there.
    EXPECT_EQ(GetPixel(memory, place.window.x, place.window.y + 5), RGB(255, 0, 0));
    SelectObject(memory, previous);
    DeleteObject(target);
    DeleteDC(memory);
}

TEST(Paint, OverlaysAreDrawnOverTheImageAndFollowTheirSwitches) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"overlays", 1000, 800));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const auto image = DecodedPixels(sample.imagePath);
    const XYPair<int> scroll = viewer.ScrollPosition();
    const XYPair<double> origin(scroll.x, scroll.y);
    // The compass at the top right, the copyright line at the bottom right.
    const RECT compass{300, 0, 400, 100};
    const RECT copyright{250, 285, 400, 300};
    EXPECT_GT(CountMismatches(viewer.Pixels(), image, origin, 1.0, compass), 1000);
    EXPECT_GT(CountMismatches(viewer.Pixels(), image, origin, 1.0, copyright), 50);
    EXPECT_EQ(CountMismatches(viewer.Pixels(), image, origin, 1.0, RECT{0, 0, 250, 280}), 0);

    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
    viewer.host->Pump();
    EXPECT_EQ(CountMismatches(viewer.Pixels(), image, origin, 1.0, compass), 0);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
    viewer.host->Pump();
    // With both switches off, the whole window matches the image.
    EXPECT_EQ(CountMismatches(viewer.Pixels(), image, origin, 1.0, RECT{0, 0, 400, 300}), 0);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
    viewer.host->Pump();
    EXPECT_GT(CountMismatches(viewer.Pixels(), image, origin, 1.0, copyright), 50);
}

TEST(Paint, ClientSizeIsTheWindowsBeforeTheFirstRenderingAndTheRenderingsAfter) {
    ViewerInHost viewer;
    LONG width = 0;
    LONG height = 0;
    ScopedVariant result;
    ASSERT_EQ(Call(viewer.Dispatch(), GetClientSizeId,
                   {ScopedVariant::Ref(VT_BYREF | VT_I4, &width),
                    ScopedVariant::Ref(VT_BYREF | VT_I4, &height)},
                   &result),
              S_OK);
    // Before any image is loaded, the dispatch call reports the window's 400 x 300 and returns 0,
    // while a direct call given null pointers answers E_FAIL.
    EXPECT_EQ(result.lVal, 0);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(viewer.Control().GetClientSize(nullptr, nullptr), E_FAIL);

    const auto sample = viewer.Write(ObliqueSample(L"size", 1000, 800));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    unsigned renderedWidth = 0;
    unsigned renderedHeight = 0;
    EXPECT_EQ(viewer.Control().GetClientSize(&renderedWidth, &renderedHeight), 0);
    EXPECT_EQ(renderedWidth, 400u);
    EXPECT_EQ(renderedHeight, 300u);
}

// Each by-reference argument may be a 32-bit integer of either sign, alone or in a variant.
TEST(Paint, ClientSizeTakesA32BitIntegerOfEitherSignByReference) {
    ViewerInHost viewer;
    struct Case {
        VARTYPE type;   // of the two values
        bool inVariant; // passed as a by-reference variant holding the value
        HRESULT answer;
    };
    const Case cases[] = {
        {VT_I4, false, S_OK},
        {VT_UI4, false, S_OK},
        {VT_I4, true, S_OK},
        {VT_UI4, true, S_OK},
        {VT_EMPTY, true, S_OK},
        {VT_I2, false, DISP_E_TYPEMISMATCH},
        {VT_R8, true, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.inVariant ? " in a variant" : ""));
        // Room for any of the types, filled with a mark.
        std::uint64_t width = 0xAAAAAAAAAAAAAAAAu;
        std::uint64_t height = 0xAAAAAAAAAAAAAAAAu;
        ScopedVariant widthVariant;
        ScopedVariant heightVariant;
        const auto argument = [&](std::uint64_t& value, ScopedVariant& holder) {
            if (!c.inVariant)
                return ScopedVariant::Ref(VT_BYREF | c.type, &value);
            // The held variant takes the case's type with a zeroed value; VT_EMPTY is accepted,
            // while VT_R8 and a bare VT_I2 are rejected with DISP_E_TYPEMISMATCH.
            holder.vt = c.type;
            holder.dblVal = 0.0;
            return ScopedVariant::Ref(VT_BYREF | VT_VARIANT, &holder);
        };
        ScopedVariant result;
        ASSERT_EQ(Call(viewer.Dispatch(), GetClientSizeId,
                       {argument(width, widthVariant), argument(height, heightVariant)}, &result),
                  c.answer);
        // Rejected cases are checked only for their HRESULT.
        if (c.answer != S_OK)
            continue;
        EXPECT_EQ(result.lVal, 0);
        const auto written = [&](const std::uint64_t& value, const ScopedVariant& holder) {
            // Signed and unsigned 32-bit values share the same bits, so ulVal or the low 32 bits
            // of the marked word read either kind.
            return c.inVariant ? holder.ulVal : static_cast<std::uint32_t>(value);
        };
        EXPECT_EQ(written(width, widthVariant), 400u);
        EXPECT_EQ(written(height, heightVariant), 300u);
    }
}

} // namespace
