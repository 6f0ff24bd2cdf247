// Seeded random sequences of what a person and a container do (bar steps, thumb drags of any
// step, the wheel, zooms from 0.2 to 3, resizes that show and hide the bars, the crosshair and
// the overlays switched, prints, presses above and below the horizon, releases outside the
// window, tool changes in the middle of a drag, another image that fits or does not). After
// each step the window equals a fresh rendering at the same state, DisplayCompass is what the
// container last set (0 while the pan tool drags), and an image that fits sits in the middle.
// A failing seed prints the steps it walked.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>

using namespace viewertest;

namespace {

constexpr int Bar = 17;
constexpr DISPID ToolId = 5;
constexpr LONG NoTool = 0;
constexpr LONG DistanceTool = 2;
constexpr LONG ZoomTool = 6;
constexpr LONG PanTool = 10;
constexpr double NoCrosshair = -10000.0;
constexpr int StepsPerSeed = 80;

// The two images, written once: an oblique whose horizon is in view (its upper third is sky)
// that fits only at the smallest zooms, and an ortho that fits below zoom 0.8.
struct Samples {
    TempFolder folder;
    sampleimages::SampleResult oblique;
    sampleimages::SampleResult ortho;
};

const Samples& SharedSamples() {
    static const std::unique_ptr<Samples> samples = [] {
        auto made = std::make_unique<Samples>();
        sampleimages::SampleRequest oblique = ObliqueSample(L"sequence-oblique", 1000, 750);
        sampleimages::CameraSetup camera;
        // Looking 3 degrees down through a 50 mm lens (15 degrees up and down from the centre):
        // the level ray at row 0.5 - tan(3) 50 / 27 = 0.40 of the height.
        camera.tilt = 3.0;
        camera.focalLength = 50.0;
        camera.altitude = 120.0;
        oblique.model = camera;
        EXPECT_TRUE(sampleimages::WriteSample(oblique, made->folder.Wide(""), made->oblique)
                        .IsSuccess());
        sampleimages::SampleRequest ortho = ObliqueSample(L"sequence-ortho", 480, 360);
        ortho.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
        EXPECT_TRUE(
            sampleimages::WriteSample(ortho, made->folder.Wide(""), made->ortho).IsSuccess());
        return made;
    }();
    return *samples;
}

// What the test set and expects, beside what the control holds.
struct Expected {
    bool imageLoaded = false;
    bool obliqueShown = false;
    LONG tool = NoTool;
    bool pressed = false;
    bool compass = true;
    bool copyright = true;
    bool crosshair = false;
};

class Walk {
public:
    Walk(ViewerInHost& viewer, unsigned seed) : viewer(viewer), random(seed) {}

    // Takes one step of a kind allowed in the state; answers its description.
    std::string Step() {
        static constexpr Kind DuringADrag[] = {Move, Move, ReleaseInside, ReleaseOutside,
                                               ReleaseOutside, ToolChange};
        for (;;) {
            // A drag goes on for a few steps.
            Kind kind = static_cast<Kind>(Below(KindCount));
            if (expected.pressed && Chance(75))
                kind = DuringADrag[Below(std::size(DuringADrag))];
            else if (!expected.pressed && Chance(15))
                kind = Chance(50) ? PressAboveHorizon : PressBelowHorizon;
            std::ostringstream told;
            if (Take(kind, told)) {
                ++taken[kind];
                return told.str();
            }
        }
    }

    const Expected& State() const { return expected; }
    static constexpr int KindCount = 23;
    const std::map<int, int>& Taken() const { return taken; }
    static const char* KindName(int kind) { return Names()[static_cast<std::size_t>(kind)]; }
    // The pixels the last print differed in; 0 after.
    int TakePrintDifferences() { return std::exchange(printDifferences, 0); }

    // Loads the oblique (0) or the ortho (1), or leaves the control without an image (2).
    std::string SwitchImage(int choice) {
        viewer.CallI4(UnloadId);
        expected.imageLoaded = false;
        expected.obliqueShown = false;
        expected.pressed = false;
        expected.crosshair = false;
        if (choice == 2) {
            viewer.host->Pump();
            return "unload";
        }
        const bool oblique = choice == 0;
        EXPECT_EQ(viewer.Load(oblique ? SharedSamples().oblique.imagePath
                                      : SharedSamples().ortho.imagePath),
                  0);
        expected.imageLoaded = true;
        expected.obliqueShown = oblique;
        return oblique ? "load the oblique" : "load the ortho";
    }

private:
    enum Kind {
        LineVertical,
        LineHorizontal,
        PageVertical,
        PageHorizontal,
        ThumbDrag,
        ThumbStepUnended,
        Wheel,
        ZoomSet,
        ZoomInOrOut,
        WheelZoom,
        ResizeHost,
        CrosshairOn,
        CrosshairOff,
        CompassSwitch,
        CopyrightSwitch,
        Print,
        PrintAfterResize,
        PressAboveHorizon,
        PressBelowHorizon,
        Move,
        ReleaseInside,
        ReleaseOutside,
        ToolChange,
    };
    static const std::array<const char*, KindCount>& Names() {
        static const std::array<const char*, KindCount> names{
            "line vertical", "line horizontal", "page vertical", "page horizontal",
            "thumb drag", "thumb step unended", "wheel", "zoom set", "zoom in or out",
            "wheel zoom", "resize", "crosshair on", "crosshair off", "compass switch",
            "copyright switch", "print", "print after a resize", "press above horizon", "press below horizon", "move",
            "release inside", "release outside", "tool change"};
        return names;
    }

    int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

    bool Take(Kind kind, std::ostringstream& told) {
        told << Names()[kind];
        const int bar = Chance(50) ? SB_HORZ : SB_VERT;
        switch (kind) {
        case LineVertical:
        case LineHorizontal:
        case PageVertical:
        case PageHorizontal: {
            const bool line = kind == LineVertical || kind == LineHorizontal;
            const bool down = Chance(60);
            told << (down ? " down" : " up");
            viewer.host->ScrollAction(kind == LineVertical || kind == PageVertical ? SB_VERT
                                                                                   : SB_HORZ,
                                      line ? (down ? SB_LINEDOWN : SB_LINEUP)
                                           : (down ? SB_PAGEDOWN : SB_PAGEUP));
            return true;
        }
        case ThumbDrag: {
            std::vector<int> positions;
            int at = bar == SB_HORZ ? viewer.ScrollPosition().x : viewer.ScrollPosition().y;
            const int count = 1 + Below(4);
            told << (bar == SB_HORZ ? " horizontal" : " vertical");
            for (int i = 0; i < count; ++i) {
                // Steps of any size: small ones, and ones beyond half the window after them.
                const int step = i == 0 || Chance(30) ? Below(41) - 20
                                                      : (Chance(50) ? 1 : -1) * (150 + Below(151));
                at = std::max(0, at + step);
                positions.push_back(at);
                told << " " << at;
            }
            viewer.host->DragThumb(bar, positions);
            return true;
        }
        case ThumbStepUnended: {
            const int at = std::max(0, (bar == SB_HORZ ? viewer.ScrollPosition().x
                                                       : viewer.ScrollPosition().y) +
                                           Below(401) - 200);
            told << (bar == SB_HORZ ? " horizontal " : " vertical ") << at;
            SendMessageW(viewer.Window(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                         MakeScrollWParam(SB_THUMBTRACK, at), 0);
            viewer.host->Pump();
            return true;
        }
        case Wheel: {
            if (expected.tool == ZoomTool)
                return false;
            const int delta = Chance(50) ? WHEEL_DELTA : -WHEEL_DELTA;
            told << " " << delta;
            SetFocus(viewer.Window());
            viewer.host->Wheel(delta, RandomPoint());
            return true;
        }
        case ZoomSet: {
            static constexpr double Zooms[] = {0.2, 0.25, 0.37, 0.5, 0.7, 1.0, 1.3, 2.0, 2.5, 3.0};
            if (!expected.imageLoaded)
                return false;
            const double zoom = Zooms[Below(std::size(Zooms))];
            told << " " << zoom;
            EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
            viewer.host->Pump();
            return true;
        }
        case ZoomInOrOut: {
            if (!expected.imageLoaded)
                return false;
            const double zoom = viewer.Zoom();
            const bool in = zoom * 2.0 <= 3.0 && (zoom * 0.5 < 0.2 || Chance(50));
            told << (in ? " in" : " out");
            viewer.CallI4(in ? ZoomInId : ZoomOutId);
            viewer.host->Pump();
            return true;
        }
        case WheelZoom: {
            if (!expected.imageLoaded || expected.pressed)
                return false;
            const double zoom = viewer.Zoom();
            const int delta = zoom + 0.2 <= 3.0 && (zoom < 0.3 || Chance(50)) ? WHEEL_DELTA
                                                                              : -WHEEL_DELTA;
            told << " " << delta;
            const LONG tool = expected.tool;
            SetTool(ZoomTool);
            SetFocus(viewer.Window());
            viewer.host->Wheel(delta, RandomPoint());
            SetTool(tool);
            viewer.host->Pump();
            return true;
        }
        case ResizeHost: {
            static constexpr POINT Sizes[] = {{400, 300}, {380, 290}, {520, 400},
                                              {300, 220}, {640, 480}, {417, 317}};
            const POINT size = Sizes[Below(std::size(Sizes))];
            told << " " << size.x << " x " << size.y;
            viewer.host->Resize(size.x, size.y);
            return true;
        }
        case CrosshairOn: {
            if (!expected.imageLoaded)
                return false;
            const auto& image = viewer.Control().GetImage();
            const XYPair<unsigned> size = image->GetSize();
            const XYPair<double> pixel(Below(static_cast<int>(size.x)),
                                       size.y * 0.3 + Below(static_cast<int>(size.y * 0.7)));
            told << " at pixel " << pixel.x << ", " << pixel.y;
            const Location ground = image->PixelToGround(pixel);
            viewer.CallI4(DoSetCrosshairLocationId,
                          {ScopedVariant::R8(ground.y), ScopedVariant::R8(ground.x)});
            viewer.host->Pump();
            expected.crosshair = true;
            return true;
        }
        case CrosshairOff:
            viewer.CallI4(DoSetCrosshairLocationId,
                          {ScopedVariant::R8(NoCrosshair), ScopedVariant::R8(NoCrosshair)});
            viewer.host->Pump();
            expected.crosshair = false;
            return true;
        case CompassSwitch:
            told << (expected.compass ? " off" : " on");
            SwitchOverlays(!expected.compass, expected.copyright);
            return true;
        case CopyrightSwitch:
            told << (expected.copyright ? " off" : " on");
            SwitchOverlays(expected.compass, !expected.copyright);
            return true;
        case Print:
            return TakePrint(told, false);
        case PrintAfterResize:
            return TakePrint(told, true);
        case PressAboveHorizon:
        case PressBelowHorizon: {
            if (expected.pressed)
                return false;
            if (expected.tool == NoTool)
                SetTool(Chance(70) ? DistanceTool : PanTool);
            told << " with tool " << expected.tool;
            POINT at{};
            const bool sky = GroundOrSkyPoint(kind == PressAboveHorizon, at) &&
                             kind == PressAboveHorizon;
            told << " at " << at.x << ", " << at.y << (sky ? " (sky)" : "");
            viewer.host->Advance(1000); // no double-click with an earlier press
            viewer.host->MouseDown(at);
            // The distance tool starts nothing above the horizon.
            expected.pressed = !(sky && expected.tool == DistanceTool);
            return true;
        }
        case Move: {
            if (!expected.pressed)
                return false;
            const POINT at = Chance(25) ? OutsidePoint() : RandomPoint();
            told << " to " << at.x << ", " << at.y;
            viewer.host->MouseMove(at);
            return true;
        }
        case ReleaseInside:
        case ReleaseOutside: {
            const POINT at = kind == ReleaseInside ? RandomPoint() : OutsidePoint();
            told << " at " << at.x << ", " << at.y;
            viewer.host->MouseUp(at);
            viewer.host->Pump();
            expected.pressed = false;
            return true;
        }
        case ToolChange: {
            static constexpr LONG Tools[] = {NoTool, DistanceTool, PanTool};
            LONG tool = expected.tool;
            while (tool == expected.tool)
                tool = Tools[Below(std::size(Tools))];
            told << " to " << tool << (expected.pressed ? " in the middle of a drag" : "");
            SetTool(tool);
            viewer.host->Pump();
            expected.tool = tool;
            expected.pressed = false;
            return true;
        }
        }
        return false;
    }

    // A print equals the window; a print after a resize, before the paint, equals the last
    // rendering: the crosshair and the overlays go first, so that the resize moves nothing
    // over it.
    bool TakePrint(std::ostringstream& told, bool afterResize) {
        const Expected before = expected;
        if (afterResize) {
            viewer.CallI4(DoSetCrosshairLocationId,
                          {ScopedVariant::R8(NoCrosshair), ScopedVariant::R8(NoCrosshair)});
            EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
            viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
            viewer.host->Pump();
            expected.crosshair = expected.compass = expected.copyright = false;
        }
        const platform::WindowPixels shown = viewer.Pixels();
        int width = shown.width;
        int height = shown.height;
        if (afterResize) {
            RECT host{};
            GetWindowRect(viewer.host->HostWindow(), &host);
            width = std::max(50, width - 10 - Below(40));
            height = std::max(50, height - 10 - Below(40));
            told << " to " << width << " x " << height << " before the paint";
            MoveWindow(viewer.host->HostWindow(), host.left, host.top, width, height, TRUE);
            MoveWindow(viewer.Window(), 0, 0, width, height, TRUE);
            RECT client{};
            GetClientRect(viewer.Window(), &client);
            width = std::min<int>(width, client.right);
            height = std::min<int>(height, client.bottom);
        }
        printDifferences = 0;
        // A tool's band lies over the window, not over the rendering.
        if (expected.imageLoaded && !(expected.pressed && expected.tool == DistanceTool))
            printDifferences =
                CountDifferences(viewer.Printed(width, height), Cropped(shown, width, height));
        viewer.host->Pump();
        if (afterResize) // the overlays come back, the crosshair stays off
            SwitchOverlays(before.compass, before.copyright);
        return true;
    }

    void SwitchOverlays(bool compass, bool copyright) {
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(compass)), S_OK);
        viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(copyright ? 1 : 0)});
        viewer.host->Pump();
        expected.compass = compass;
        expected.copyright = copyright;
    }

    void SetTool(LONG tool) {
        EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
        expected.tool = tool;
    }

    RECT Client() const {
        RECT client{};
        GetClientRect(viewer.Window(), &client);
        return client;
    }
    POINT RandomPoint() {
        const RECT client = Client();
        return POINT{Below(std::max<int>(client.right, 1)), Below(std::max<int>(client.bottom, 1))};
    }
    POINT OutsidePoint() {
        const RECT client = Client();
        return Chance(50) ? POINT{-20, Below(std::max<int>(client.bottom, 1))}
                          : POINT{client.right + 20, client.bottom + 20};
    }
    // A window point that shows the oblique's sky (rows above 0.35 of its height) or its
    // ground (rows below 0.5): true when one is in view, else a point anywhere (on another
    // image or none).
    bool GroundOrSkyPoint(bool sky, POINT& point) {
        point = RandomPoint();
        if (!expected.obliqueShown)
            return false;
        const auto& control = viewer.Control();
        const XYPair<unsigned> size = control.GetImage()->GetSize();
        const RECT client = Client();
        for (int attempt = 0; attempt < 20; ++attempt) {
            const double row = sky ? size.y * 0.35 * Below(100) / 100.0
                                   : size.y * (0.5 + 0.5 * Below(100) / 100.0);
            const XYPair<int> at = control.GetViewInfo()->ImageToView(
                XYPair<double>(Below(static_cast<int>(size.x)), row));
            if (at.x >= 0 && at.y >= 0 && at.x < client.right && at.y < client.bottom) {
                point = POINT{at.x, at.y};
                return true;
            }
        }
        return false;
    }

    ViewerInHost& viewer;
    std::mt19937 random;
    Expected expected;
    std::map<int, int> taken;
    int printDifferences = 0;
};

// What is wrong after a step; empty when nothing is. A fresh rendering replaces what the painter
// kept, so it is compared only when asked: the steps between carry the painter's state on.
std::string Check(ViewerInHost& viewer, Walk& walk, bool againstAFreshRendering) {
    std::ostringstream wrong;
    const Expected& expected = walk.State();
    const int printed = walk.TakePrintDifferences();
    if (printed != 0)
        wrong << "the print differs from the last rendering in " << printed << " pixels; ";
    const bool panning = expected.pressed && expected.tool == PanTool && expected.imageLoaded;
    const short compass = viewer.DisplayCompass();
    const short wanted = panning ? VARIANT_FALSE : expected.compass ? VARIANT_TRUE : VARIANT_FALSE;
    if (compass != wanted)
        wrong << "DisplayCompass " << compass << ", not " << wanted << "; ";
    if (expected.imageLoaded) {
        auto& view = *viewer.Control().GetViewInfo();
        RECT client{};
        GetClientRect(viewer.Window(), &client);
        const XYPair<unsigned> scaled = view.GetScaledImageSize();
        const XYPair<int> corner = view.ImageToView(XYPair<double>(0.0, 0.0));
        const XYPair<int> scroll = viewer.ScrollPosition();
        if (scaled.x <= static_cast<unsigned>(client.right) &&
            (scroll.x != 0 || corner.x != (client.right - static_cast<int>(scaled.x)) / 2))
            wrong << "the image " << scaled.x << " wide is at column " << corner.x << " of "
                  << client.right << " (scroll " << scroll.x << "); ";
        if (scaled.y <= static_cast<unsigned>(client.bottom) &&
            (scroll.y != 0 || corner.y != (client.bottom - static_cast<int>(scaled.y)) / 2))
            wrong << "the image " << scaled.y << " high is at row " << corner.y << " of "
                  << client.bottom << " (scroll " << scroll.y << "); ";
    }
    // A tool's band is in the window while it drags; a rendering has none.
    if (againstAFreshRendering && !(expected.pressed && expected.tool == DistanceTool)) {
        const int differences = DifferencesFromAFreshRendering(viewer);
        if (differences != 0)
            wrong << differences << " pixels differ from a fresh rendering; ";
    }
    return wrong.str();
}

// Each seed walks its steps, loading another image (or none) now and then; every step kind is
// taken by some seed.
TEST(SequencePicture, AfterEveryStepTheWindowEqualsAFreshRendering) {
    std::map<int, int> taken;
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        ViewerInHost viewer(400, 300, Bar);
        Walk walk(viewer, seed);
        std::string walked;
        std::string wrong;
        std::mt19937 loads(seed * 7919u);
        std::mt19937 comparisons(seed * 104729u);
        walked = walk.SwitchImage(seed % 3 == 0 ? 1 : 0) + "\n";
        for (int step = 0; step < StepsPerSeed && wrong.empty(); ++step) {
            if (loads() % 20 == 0) {
                static constexpr int Choices[] = {0, 0, 1, 2}; // mostly the oblique
                walked += walk.SwitchImage(Choices[loads() % 4]) + "\n";
            }
            walked += walk.Step() + "\n";
            // About one step in three, and always the last.
            wrong = Check(viewer, walk, comparisons() % 3 == 0 || step + 1 == StepsPerSeed);
        }
        EXPECT_EQ(wrong, "") << "seed " << seed << " after these steps:\n" << walked;
        for (const auto& [kind, count] : walk.Taken())
            taken[kind] += count;
    }
    for (int kind = 0; kind < Walk::KindCount; ++kind)
        EXPECT_GT(taken[kind], 0) << Walk::KindName(kind);
}

} // namespace
