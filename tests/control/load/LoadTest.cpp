/*
 * Drives the viewer control through a hosted window to check loading and unloading of sample
 * images from local files and a loopback HTTP server. Each test builds a ViewerInHost, writes
 * generated samples with Write, calls Load or dispatch methods, then compares the window's pixels,
 * scroll position, zoom, fired events, status text and last error with expected values. Load
 * returns 0 on success or one of the two codes below, and while an image is loaded a new Load is
 * refused until Unload. Where pixels are compared, the overlays that could cover the compared
 * rectangle are switched off.
 */
#include "platform/http.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace viewertest;

namespace {

// Code Load returns when an image is already loaded; the tests show the view is left as it was.
constexpr LONG ImageAlreadyLoaded = static_cast<LONG>(0x80040202u);
// Code Load returns when a path or address can't be read as an image: an empty path, a missing
// file, a corrupt trailer chain or a silent server.
constexpr LONG ImageCannotBeOpened = static_cast<LONG>(0x80040205u);

// Reads the whole file into memory; a file that can't be opened gives an empty vector. The narrow
// path is made by converting each wide character on its own, so it names the same file only when
// every character fits in one char.
std::vector<char> ReadBytes(const std::wstring& path) {
    std::ifstream in(std::string(path.begin(), path.end()), std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

// Overwrites the file with the given bytes, used to put a corrupted sample back in place before
// loading it.
void WriteBytes(const std::wstring& path, const std::vector<char>& bytes) {
    std::ofstream out(std::string(path.begin(), path.end()), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(Load, FiresImageLoadedOnceAndShowsTheImageCentredAtZoomOne) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"road", 1000, 800));
    // Hiding the overlays and clearing events first means every compared pixel comes from the
    // image and only this Load's events are counted.
    viewer.HideOverlays();
    viewer.ClearEvents();
    EXPECT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ImageLoadedEvent, 0.0}}));
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
    // A 1000 x 800 image in the 400 x 300 window is centred: (1000 - 400) / 2 = 300 and (800 -
    // 300) / 2 = 250.
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 250));
    EXPECT_EQ(viewer.LastError(), L"");
    EXPECT_EQ(viewer.Control().GetStatusText(), L"Image loaded ...");
    EXPECT_EQ(viewer.Control().GetImagePath(), sample.imagePath);
    const auto image = DecodedPixels(sample.imagePath);
    // Zero mismatches over the whole 400 x 300 client area at scroll (300, 250) and zoom 1.
    EXPECT_EQ(CountMismatches(viewer.Pixels(), image, XYPair<double>(300, 250), 1.0,
                              RECT{0, 0, 400, 300}),
              0);
}

TEST(Load, WhileAnImageIsLoadedIsRefusedAndKeepsTheView) {
    ViewerInHost viewer;
    const auto first = viewer.Write(ObliqueSample(L"first", 1000, 800));
    const auto second = viewer.Write(ObliqueSample(L"second", 600, 500));
    ASSERT_EQ(viewer.Load(first.imagePath), 0);
    // Zooming in takes the zoom from 1 to 2, so the later zoom check shows the refused load left
    // the view alone.
    viewer.CallI4(ZoomInId);
    viewer.ClearEvents();
    EXPECT_EQ(viewer.Load(second.imagePath), ImageAlreadyLoaded);
    EXPECT_TRUE(viewer.Events().empty());
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 2.0);
    // The path still names the first image; only the status text reports the refusal.
    EXPECT_EQ(viewer.Control().GetImagePath(), first.imagePath);
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Image already loaded.");
}

TEST(Load, ABrokenTrailerChainFailsAndTheNextGoodLoadSucceeds) {
    ViewerInHost viewer;
    const auto good = viewer.Write(ObliqueSample(L"good", 500, 400));
    const auto broken = viewer.Write(ObliqueSample(L"broken", 500, 400));
    // The length of the last trailer, just before the cap, runs beyond the chain: the open
    // fails after the image was made.
    std::vector<char> bytes = ReadBytes(broken.imagePath);
    ASSERT_GT(bytes.size(), 48u);
    // For a file of N bytes the four bytes from N - 28 to N - 25 are overwritten, each with 0x7F;
    // the size assert keeps these indices inside the file.
    const std::size_t lastTrailerEnd = bytes.size() - 28;
    for (std::size_t i = 0; i < 4; ++i)
        bytes[lastTrailerEnd + i] = static_cast<char>(0x7F);
    WriteBytes(broken.imagePath, bytes);

    viewer.ClearEvents();
    EXPECT_EQ(viewer.Load(broken.imagePath), ImageCannotBeOpened);
    // rfind with position 0 tests that the error starts with this line; more lines may follow it.
    EXPECT_EQ(viewer.LastError().rfind(L"Unable to get ZKW Image\n", 0), 0u);
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Unknown file extension for image.");
    // The failed path is still recorded, yet no event fires, zoom stays 0 and the window stays
    // white.
    EXPECT_EQ(viewer.Control().GetImagePath(), broken.imagePath);
    EXPECT_TRUE(viewer.Events().empty());
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 0.0);
    EXPECT_TRUE(IsWhite(viewer.Pixels()));

    // A good load straight after shows the failed one left nothing that blocks the next Load.
    EXPECT_EQ(viewer.Load(good.imagePath), 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ImageLoadedEvent, 0.0}}));
    EXPECT_FALSE(IsWhite(viewer.Pixels()));
}

TEST(Load, MissingFilesAndEmptyPathsFail) {
    ViewerInHost viewer;
    // An empty path, a missing file with the sample extension and a missing file with another
    // extension all fail with the same code and error prefix.
    for (const std::wstring& path :
         {std::wstring(), viewer.folder.Wide("none.kvq"), viewer.folder.Wide("picture.png")}) {
        EXPECT_EQ(viewer.Load(path), ImageCannotBeOpened);
        EXPECT_EQ(viewer.LastError().rfind(L"Unable to get ZKW Image", 0), 0u);
    }
}

TEST(Load, AnHttpAddressLoadsOverTheNetworkWhateverTheCaseOfItsScheme) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"remote", 500, 400));
    const std::vector<char> bytes = ReadBytes(sample.imagePath);
    // The route serves the sample's bytes from the captured vector, which is declared before the
    // server and so outlives it.
    LoopbackHttpServer server([&bytes](httplib::Server& routes) {
        routes.Get("/images/remote.kvq", [&bytes](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
        });
    });
    viewer.HideOverlays();
    std::wstring address = server.Url("/images/remote.kvq");
    EXPECT_EQ(viewer.Load(address), 0);
    // A 500 x 400 image centred in the 400 x 300 window scrolls to (50, 50).
    EXPECT_EQ(CountMismatches(viewer.Pixels(), DecodedPixels(sample.imagePath),
                              XYPair<double>(50, 50), 1.0, RECT{0, 0, 400, 300}),
              0);
    EXPECT_EQ(viewer.CallI4(UnloadId), 0);
    // Replaces the first four characters, the lower-case scheme, with HTTP so the second Load
    // checks the scheme is matched in any case.
    address.replace(0, 4, L"HTTP");
    EXPECT_EQ(viewer.Load(address), 0);
    // The already-loaded answer wins over the missing resource while an image is shown.
    EXPECT_EQ(viewer.Load(server.Url("/images/missing.kvq")), ImageAlreadyLoaded);
    EXPECT_EQ(viewer.CallI4(UnloadId), 0);
    // After Unload the same missing address fails as unreadable.
    EXPECT_EQ(viewer.Load(server.Url("/images/missing.kvq")), ImageCannotBeOpened);
}

// Sets the HTTP client's idle time-out for a scope.
class ShortIdleTimeOut {
public:
    // Reads the current defaults, changes only the idle time-out and installs the result; the
    // destructor writes the saved copy back.
    explicit ShortIdleTimeOut(DWORD ms) : saved(CInternetSession::GetDefaultLimits()) {
        HttpLimits limits = saved;
        limits.idleTimeoutMs = ms;
        EXPECT_TRUE(CInternetSession::SetDefaultLimits(limits));
    }
    ~ShortIdleTimeOut() { CInternetSession::SetDefaultLimits(saved); }
    // Copying is deleted so that only one object restores the saved limits.
    ShortIdleTimeOut(const ShortIdleTimeOut&) = delete;
    ShortIdleTimeOut& operator=(const ShortIdleTimeOut&) = delete;

private:
    // Defaults read at construction and written back by the destructor.
    HttpLimits saved;
};

TEST(Load, AServerThatSaysNothingFailsWithTheReasonAndOneThatTricklesSucceeds) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"remote", 500, 400));
    const std::vector<char> bytes = ReadBytes(sample.imagePath);
    LoopbackHttpServer trickling([&bytes](httplib::Server& routes) {
        // (size + 9) / 10 rounds the piece size up, so the bytes go out in at most ten pieces;
        // each 100 ms gap stays under the 500 ms idle time-out, so the success below shows the
        // limit applies to silence, not to the whole transfer.
        routes.Get("/remote.kvq", [&bytes](const httplib::Request&, httplib::Response& r) {
            // Ten pieces 100 ms apart: about twice the idle time-out in all.
            TrickleContent(r, std::string(bytes.begin(), bytes.end()), (bytes.size() + 9) / 10,
                           std::chrono::milliseconds(100));
        });
    });
    const SilentLoopbackPort silent;
    // Declared after both servers, so the limits are restored before they are torn down; it must
    // be in place before the first Load below.
    const ShortIdleTimeOut idle(500);

    viewer.ClearEvents();
    EXPECT_EQ(viewer.Load(silent.Url("/remote.kvq")), ImageCannotBeOpened);
    // The error holds three lines: the common prefix, the load failure and the time-out reason.
    EXPECT_EQ(viewer.LastError(), L"Unable to get ZKW Image\nUnable to load the image.\n"
                                  L"The server sent nothing for longer than the time allowed.");
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Unknown file extension for image.");
    EXPECT_TRUE(viewer.Events().empty());

    EXPECT_EQ(viewer.Load(trickling.Url("/remote.kvq")), 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ImageLoadedEvent, 0.0}}));
    EXPECT_EQ(viewer.LastError(), L"");
}

TEST(Unload, LeavesAWhiteWindowThatStaysWhite) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"gone", 1000, 800));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    // The crosshair is placed before Unload so the check below shows Unload resets its y to
    // -10000.
    viewer.CallI4(DoSetCrosshairLocationId, {ScopedVariant::R8(0.7), ScopedVariant::R8(-1.6)});
    EXPECT_EQ(viewer.CallI4(UnloadId), 0);
    // Pump lets the window repaint before its pixels are read.
    viewer.host->Pump();
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
    EXPECT_EQ(viewer.Control().GetCrosshair().y, -10000.0);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(0, 0));
    // Both scroll bars go away with the image.
    EXPECT_FALSE(GetWindowLongW(viewer.Window(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 0.0);

    // Wheel, click, resize and redraw are each followed by a pixel check: none of them may draw
    // anything once the image is unloaded.
    viewer.host->Wheel(-WHEEL_DELTA, POINT{200, 150});
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
    viewer.host->Click(POINT{200, 150});
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
    viewer.host->Resize(450, 320);
    viewer.host->Pump();
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
    viewer.CallVoid(RedrawControlId);
    viewer.host->Pump();
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
}

TEST(Load, DirectionIndexFollowsTheBearing) {
    struct Case {
        double bearing;
        int index;
    };
    // From these cases the bearings fall into four sectors: [135, 225) gives 0, [225, 315) gives
    // 1, [315, 360) and [0, 45) give 2, [45, 135) gives 3; 224.9 gives 0 and 225.0 gives 1, so
    // each lower bound is inclusive.
    const Case cases[] = {{180.0, 0}, {224.9, 0}, {225.0, 1}, {300.0, 1}, {315.0, 2},
                          {0.0, 2},   {44.9, 2},  {45.0, 3},  {134.9, 3}, {135.0, 0}};
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"bearing", 200, 150));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    for (const Case& c : cases) {
        AngleMeasure angle;
        angle.Set(AngleDegree, c.bearing);
        // Streaming the bearing names the failing case in the test output.
        EXPECT_EQ(viewer.Control().OrientationIndexFromAngle(angle), c.index) << c.bearing;
    }
}

TEST(Load, CopyrightLineFollowsTheDefaultText) {
    // The default texts set one after the other; an empty one keeps the text before it.
    struct Case {
        std::vector<std::wstring> defaultTexts;
        std::wstring shown;
    };
    // Per these cases, an empty default shows the fixed line, another text gets the fixed name
    // appended after " / ", and a text already holding that name in any letter case is shown
    // alone; the last non-empty text wins.
    const Case cases[] = {
        {{L""}, L"Copyright 2007 Quorvantel"},
        {{L"(c) Acme"}, L"(c) Acme / Quorvantel"},
        {{L"(c) qUoRvAnTeL Images"}, L"(c) qUoRvAnTeL Images"},
        {{L"(c) Acme", L""}, L"(c) Acme / Quorvantel"},
        {{L"(c) Acme", L"", L"(c) Zenith"}, L"(c) Zenith / Quorvantel"},
    };
    for (const Case& c : cases) {
        // A new viewer for each case keeps default texts from carrying over between cases.
        ViewerInHost viewer;
        const auto sample = viewer.Write(ObliqueSample(L"copyright", 200, 150));
        for (const std::wstring& text : c.defaultTexts)
            EXPECT_EQ(viewer.CallI4(SetDefaultCopyrightTextId, {ScopedVariant::Text(text)}), 0);
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        EXPECT_EQ(viewer.Control().GetCopyrightOverlay()->GetText(), c.shown);
    }
}

TEST(Load, PropertyBagRestoresThePathAndTheClampedScrollPosition) {
    ViewerInHost source;
    const auto sample = source.Write(ObliqueSample(L"persisted", 1000, 800));
    ASSERT_EQ(source.Load(sample.imagePath), 0);
    // Scrolling by (-200, 150) from the centred (300, 250) gives (100, 400).
    ASSERT_TRUE(UITypes::OnScrollBy(source.Window(), XYPair<int>(-200, 150)));
    ASSERT_EQ(source.ScrollPosition(), XYPair<int>(100, 400));

    PropertyBag bag;
    auto* persist = source.viewer.Query<IPersistPropertyBag>(IID_IPersistPropertyBag);
    ASSERT_NE(persist, nullptr);
    // TRUE, TRUE asks the save to clear the dirty flag and to write all properties.
    ASSERT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);
    persist->Release();
    // The bag holds where the bars are now, not the values read at load time.
    ASSERT_NE(bag.Find(L"ScrollPosX"), nullptr);
    ASSERT_NE(bag.Find(L"ScrollPosY"), nullptr);
    EXPECT_EQ(bag.Find(L"ScrollPosX")->lVal, 100);
    EXPECT_EQ(bag.Find(L"ScrollPosY")->lVal, 400);

    struct Case {
        LONG x;
        LONG y;
        XYPair<int> restored;
    };
    // 400 x 300 of 1000 x 800: the bars stop at 600 and 500.
    const Case cases[] = {{100, 400, {100, 400}}, {5000, -20, {600, 0}}, {-7, 9999, {0, 500}}};
    // Each case writes new scroll values into the same bag and loads it into a new control that
    // has no window yet; the window is created afterwards and read after Pump, so 5000 shows as
    // 600 and -20 as 0.
    for (const Case& c : cases) {
        bag.Set(L"ScrollPosX", ScopedVariant::I4(c.x));
        bag.Set(L"ScrollPosY", ScopedVariant::I4(c.y));
        test_support::ViewerControl control;
        auto* loader = control.Query<IPersistPropertyBag>(IID_IPersistPropertyBag);
        // No error log is passed to the load.
        ASSERT_EQ(loader->Load(&bag, nullptr), S_OK);
        loader->Release();
        headless::HeadlessHost host;
        HWND window = host.CreateChild(COleControl::WindowClassName(),
                                       static_cast<COleControl*>(&control.Control()));
        host.Pump();
        EXPECT_EQ(control.Control().GetImagePath(), sample.imagePath);
        EXPECT_EQ(XYPair<int>(GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT)),
                  c.restored);
    }
}

TEST(Load, WithTheCompassSwitchedOffNoCompassIsMadeUntilTheNextLoad) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"nocompass", 1000, 800));
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    // A null Bits() means no compass bitmap was made.
    EXPECT_EQ(viewer.Control().GetCompassOverlay()->overlay.Bits(), nullptr);
    const auto image = DecodedPixels(sample.imagePath);
    const RECT compass{300, 0, 400, 100};
    // Counts mismatches inside the compass corner at the current scroll and zoom 1.
    const auto mismatches = [&] {
        const XYPair<int> scroll = viewer.ScrollPosition();
        return CountMismatches(viewer.Pixels(), image, XYPair<double>(scroll.x, scroll.y), 1.0,
                               compass);
    };
    // Switched on later: still no compass.
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
    viewer.host->Pump();
    EXPECT_EQ(mismatches(), 0);
    // The next Load renders it.
    EXPECT_EQ(viewer.CallI4(UnloadId), 0);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_NE(viewer.Control().GetCompassOverlay()->overlay.Bits(), nullptr);
    // More than 1000 differing pixels in the 10 000-pixel corner show the compass is drawn.
    EXPECT_GT(mismatches(), 1000);
}

// An oblique sample whose camera looks along the bearing, degrees.
sampleimages::SampleRequest FacingSample(const std::wstring& name, double bearing) {
    // The 1000 x 800 sample with its model replaced by a camera set to the given bearing.
    sampleimages::SampleRequest spec = ObliqueSample(name, 1000, 800);
    sampleimages::CameraSetup camera;
    camera.bearing = bearing;
    spec.model = camera;
    return spec;
}

TEST(Load, TheCompassOfAnEarlierImageNeverShowsForTheNextImage) {
    struct Case {
        const char* name;
        bool failedLoadBetween;
    };
    // Runs once with a plain Unload and once with a failed Load after it, so a failed Load is
    // shown not to bring the earlier compass back.
    for (const Case& c : {Case{"unload", false}, Case{"unload, then a failed load", true}}) {
        SCOPED_TRACE(c.name);
        ViewerInHost viewer;
        // The two samples face different bearings, 0 and 30 degrees.
        const auto earlier = viewer.Write(FacingSample(L"earlier", 0.0));
        const auto next = viewer.Write(FacingSample(L"next", 30.0));
        viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
        ASSERT_EQ(viewer.Load(earlier.imagePath), 0);
        ASSERT_NE(viewer.Control().GetCompassOverlay()->overlay.Bits(), nullptr);
        EXPECT_EQ(viewer.CallI4(UnloadId), 0);
        // Unload drops the compass bitmap.
        EXPECT_EQ(viewer.Control().GetCompassOverlay()->overlay.Bits(), nullptr);
        if (c.failedLoadBetween) {
            EXPECT_EQ(viewer.Load(viewer.folder.Wide("none.kvq")), ImageCannotBeOpened);
        }
        // Off at the Load: no compass until the next Load, whatever was shown before.
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
        ASSERT_EQ(viewer.Load(next.imagePath), 0);
        EXPECT_EQ(viewer.Control().GetCompassOverlay()->overlay.Bits(), nullptr);
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
        viewer.host->Pump();
        const XYPair<int> scroll = viewer.ScrollPosition();
        // With the compass switched on after Load, the corner must still match the next image.
        EXPECT_EQ(CountMismatches(viewer.Pixels(), DecodedPixels(next.imagePath),
                                  XYPair<double>(scroll.x, scroll.y), 1.0, RECT{300, 0, 400, 100}),
                  0);
    }
}

} // namespace
