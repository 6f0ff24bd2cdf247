// Seeded random sequences of what a person and a container do: bar steps with and without their
// end, thumb drags of any step (from the thumb's own position too), lone thumb positions, the
// wheel, zooms from 0.2 to 3 and from an image fitted after a scroll to a corner, resizes that
// show and hide the bars, resizes and back before any paint (to nothing, a column or a row),
// a resize made inside ViewUpdated, the crosshair and the overlays switched, prints, presses
// above and below the horizon, clicks, tool drags that auto-scroll, releases outside the window
// and tool changes in the middle of a drag, a second press while a drag holds the button,
// double-clicks with every tool but the elevation and navigate tools, released inside the window or
// outside it, clicks outside the window with Shift and Ctrl (their keys sent to the control or
// kept by the container), drags released far outside the window followed by such clicks and
// dispatch reads, another image that fits or does not.
//
// After every step DisplayCompass is what the container last set (0 while the pan tool drags),
// a print equals the window, an image that fits sits in the middle, and a zoom from a fitted
// image keeps the image's centre in the middle. After one step in four (chosen by the seed)
// that leaves no gesture in progress (no button held, no bar step waiting for its end), and
// after the last step (followed by a release or a click that ends what is in progress), the
// windows' sizes, the client's pixels and both bars equal those of a second control made for
// the comparison and given only what the container set (FreshControl.h). A comparison leaves
// the walked control untouched, so the painter's state carries across all the steps.
//
// A failing seed prints its steps and writes the host's picture, the fresh control's, their
// difference and the picture after a redraw of the window as PNG files into a folder it names.
// SEQUENCE_PICTURE_SEEDS, SEQUENCE_PICTURE_FIRST_SEED and SEQUENCE_PICTURE_STEPS walk more (or
// other) seeds and steps than the eight of eighty run by default; SEQUENCE_PICTURE_COMPARE_ONE_IN
// sets how often a quiet step is compared (1: every one); SEQUENCE_PICTURE_LEAVE_OUT names step
// kinds not to take (separated by commas).
#include "host/headless/PngFile.h"
#include "tests/control/paint/FreshControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace viewertest;
using namespace freshcontrol;

namespace {

// The tools beside those FreshControl.h names.
constexpr LONG SearchTool = 1;
constexpr LONG BearingTool = 3;
constexpr LONG AreaTool = 4;
constexpr LONG HeightTool = 5;
constexpr LONG ElevationTool = 7;
constexpr LONG ExtractTool = 9;

int Setting(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    const int number = value ? std::atoi(value) : 0;
    return number > 0 ? number : otherwise;
}

// ---- The walk

class Walk;

// A kind of step: its name and what it does, answering false when it does not apply in the
// walk's state.
struct StepKind {
    const char* name;
    bool (*take)(Walk& walk, std::ostream& told);
};

extern const std::vector<StepKind> StepKinds;

// The kinds SEQUENCE_PICTURE_LEAVE_OUT names (separated by commas) are not taken.
bool LeftOut(const std::string& name) {
    static const std::string leftOut = [] {
        const char* value = std::getenv("SEQUENCE_PICTURE_LEAVE_OUT");
        // Appended, not "," + a temporary string, on which g++ 12 warns falsely of an overflow.
        return std::string(",").append(value ? value : "") + ",";
    }();
    return leftOut.find("," + name + ",") != std::string::npos;
}

std::size_t KindIndex(const char* name) {
    for (std::size_t i = 0; i < StepKinds.size(); ++i)
        if (std::string(StepKinds[i].name) == name)
            return i;
    ADD_FAILURE() << "no step kind " << name;
    return 0;
}

class Walk {
public:
    Walk(ViewerInHost& viewer, unsigned seed) : viewer(viewer), random(seed) {}

    // Takes one step of a kind allowed in the state; answers its description.
    std::string Step() {
        static const std::vector<std::size_t> DuringADrag = {KindIndex("move"),
                                                             KindIndex("move"),
                                                             KindIndex("release inside"),
                                                             KindIndex("release outside"),
                                                             KindIndex("release outside"),
                                                             KindIndex("tool change"),
                                                             KindIndex("press again")};
        static const std::vector<std::size_t> Ending = {
            KindIndex("click"), KindIndex("line vertical"), KindIndex("page horizontal"),
            KindIndex("thumb drag"), KindIndex("bar step unended then a click")};
        static const std::vector<std::size_t> Presses = {KindIndex("press above horizon"),
                                                         KindIndex("press below horizon")};
        for (;;) {
            std::size_t kind = Below(StepKinds.size());
            // A drag goes on for a few steps; a bar step without its end is soon followed by
            // input that ends it.
            if (pressed && Chance(75))
                kind = DuringADrag[Below(DuringADrag.size())];
            else if (!pressed && barStepUnended && Chance(50))
                kind = Ending[Below(Ending.size())];
            else if (!pressed && Chance(15))
                kind = Presses[Below(Presses.size())];
            if (LeftOut(StepKinds[kind].name))
                continue;
            std::ostringstream told;
            told << StepKinds[kind].name;
            centreKept = false;
            if (StepKinds[kind].take(*this, told)) {
                ++taken[kind];
                return told.str();
            }
        }
    }

    // Ends a drag or a bar step without its end, so that the walk ends quiet; answers the
    // steps taken.
    std::string Settle() {
        std::string told;
        for (const char* kind : {"release inside", "click"}) {
            const bool needed = kind == std::string("click") ? barStepUnended : pressed;
            if (!needed)
                continue;
            std::ostringstream step;
            step << kind;
            StepKinds[KindIndex(kind)].take(*this, step);
            told += "then " + step.str() + "\n";
        }
        return told;
    }

    // Loads the oblique or the ortho, or leaves the control without an image.
    std::string SwitchImage(Picture picture) {
        viewer.CallI4(UnloadId);
        drag.reset(); // the drag ends without a measurement
        pressed = false;
        lastPress = LastPress::Unknown;
        expected.picture = Picture::None;
        expected.crosshair = false;
        ++expected.loadCount;
        if (picture == Picture::None) {
            viewer.host->Pump();
            return "unload";
        }
        expected.compassAtLoad = viewer.DisplayCompass() != VARIANT_FALSE;
        EXPECT_EQ(viewer.Load(PathOf(picture)), 0);
        expected.picture = picture;
        return picture == Picture::Oblique ? "load the oblique" : "load the ortho";
    }

    const Expected& State() const { return expected; }
    // No button is held and no bar step waits for its end.
    bool Quiet() const { return !pressed && !barStepUnended; }
    bool Pressed() const { return pressed; }
    // The last step zoomed from a fitted image: its centre stays in the middle.
    bool CentreKept() const { return centreKept; }
    const std::map<std::size_t, int>& Taken() const { return taken; }
    // The pixels the last print differed in; 0 after.
    int TakePrintDifferences() { return std::exchange(printDifferences, 0); }

    // ---- The steps

    // A bar's line or page step with its end.
    bool BarStep(int bar, bool line, std::ostream& told) {
        const bool down = Chance(60);
        told << (down ? " down" : " up");
        const int code = line ? (down ? SB_LINEDOWN : SB_LINEUP) : (down ? SB_PAGEDOWN : SB_PAGEUP);
        Run([bar, code](ViewerInHost& v) { v.host->ScrollAction(bar, code); });
        barStepUnended = false;
        return true;
    }

    // Thumb steps of any size, the first at the thumb's own position when still.
    bool ThumbDrag(bool still, std::ostream& told) {
        const int bar = RandomBar();
        std::vector<int> positions;
        int at = BarPosition(bar);
        const int count = 1 + Below(4);
        told << BarName(bar);
        for (int i = 0; i < count; ++i) {
            // Small steps, and ones beyond half the window after them.
            const int step = i == 0 && still        ? 0
                             : i == 0 || Chance(30) ? Below(41) - 20
                                                    : (Chance(50) ? 1 : -1) * (150 + Below(151));
            at = std::max(0, at + step);
            positions.push_back(at);
            told << " " << at;
        }
        Run([bar, positions](ViewerInHost& v) { v.host->DragThumb(bar, positions); });
        barStepUnended = false;
        return true;
    }

    // One bar message without the end a bar sends after it.
    bool UnendedBarMessage(int code, bool still, std::ostream& told) {
        const int bar = RandomBar();
        const int at = still ? BarPosition(bar) : std::max(0, BarPosition(bar) + Below(401) - 200);
        told << BarName(bar) << " " << at;
        Run([bar, code, at](ViewerInHost& v) { SendBarMessage(v, bar, code, at); });
        barStepUnended = true;
        return true;
    }

    // A lone SB_THUMBPOSITION moves nothing: a print after it equals the window.
    bool LoneThumbPosition(std::ostream& told) {
        UnendedBarMessage(SB_THUMBPOSITION, false, told);
        if (expected.picture != Picture::None && !pressed)
            printDifferences = PrintDifferences(viewer);
        return true;
    }

    bool Wheel(std::ostream& told) {
        const int delta = Chance(50) ? WHEEL_DELTA : -WHEEL_DELTA;
        const POINT at = RandomPoint();
        told << " " << delta;
        Run([delta, at](ViewerInHost& v) {
            SetFocus(v.Window());
            v.host->Wheel(delta, at);
        });
        return true;
    }

    bool ZoomSet(std::ostream& told) {
        static constexpr double Zooms[] = {0.2, 0.25, 0.37, 0.5, 0.7, 1.0, 1.3, 2.0, 2.5, 3.0};
        if (expected.picture == Picture::None)
            return false;
        const double zoom = Zooms[Below(std::size(Zooms))];
        told << " " << zoom;
        Run([zoom](ViewerInHost& v) { PutZoom(v, zoom); });
        return true;
    }

    bool ZoomInOrOut(std::ostream& told) {
        if (expected.picture == Picture::None)
            return false;
        const double zoom = viewer.Zoom();
        const bool in = zoom * 2.0 <= 3.0 && (zoom * 0.5 < 0.2 || Chance(50));
        told << (in ? " in" : " out");
        Run([in](ViewerInHost& v) {
            v.CallI4(in ? ZoomInId : ZoomOutId);
            v.host->Pump();
        });
        return true;
    }

    // The wheel with the zoom tool, then the tool the walk had.
    bool WheelZoom(std::ostream& told) {
        if (expected.picture == Picture::None || pressed)
            return false;
        const double zoom = viewer.Zoom();
        const int delta =
            zoom + 0.2 <= 3.0 && (zoom < 0.3 || Chance(50)) ? WHEEL_DELTA : -WHEEL_DELTA;
        const POINT at = RandomPoint();
        const LONG tool = expected.tool;
        told << " " << delta;
        Run([delta, at, tool](ViewerInHost& v) {
            SetTool(v, ZoomTool);
            SetFocus(v.Window());
            v.host->Wheel(delta, at);
            SetTool(v, tool);
            v.host->Pump();
        });
        ToolSet(tool);
        return true;
    }

    bool ResizeHost(std::ostream& told) {
        const POINT size = HostSizes[Below(std::size(HostSizes))];
        told << " " << size.x << " x " << size.y;
        Run([size](ViewerInHost& v) { v.host->Resize(size.x, size.y); });
        return true;
    }

    // The host and the control to the size, then back to where they were, before any paint.
    bool ResizeAndBack(SIZE size, std::ostream& told) {
        const SIZE host = WindowSize(viewer.host->HostWindow());
        const SIZE control = WindowSize(viewer.Window());
        told << " " << size.cx << " x " << size.cy;
        Run([size, host, control](ViewerInHost& v) {
            const POINT corner = ScreenCorner(v.host->HostWindow());
            Place(v.host->HostWindow(), size, corner);
            Place(v.Window(), size, POINT{0, 0});
            Place(v.host->HostWindow(), host, corner);
            Place(v.Window(), control, POINT{0, 0});
            v.host->Pump();
        });
        return true;
    }

    bool SmallerAndBack(std::ostream& told) {
        const SIZE control = WindowSize(viewer.Window());
        return ResizeAndBack(SIZE{std::max<LONG>(1, control.cx - 10 - Below(250)),
                                  std::max<LONG>(1, control.cy - 10 - Below(180))},
                             told);
    }

    // The host resizes; the container moves the control to a smaller size inside the
    // ViewUpdated event that the resize fires.
    bool ResizeInsideViewUpdated(std::ostream& told) {
        const POINT host = HostSizes[Below(std::size(HostSizes))];
        const POINT control{host.x - 40 - Below(120), host.y - 30 - Below(100)};
        told << " host " << host.x << " x " << host.y << ", control " << control.x << " x "
             << control.y;
        Run([host, control](ViewerInHost& v) {
            bool moved = false;
            v.sink.reaction = [&v, &moved, control](DISPID id) {
                if (id != ViewUpdatedEvent || std::exchange(moved, true))
                    return;
                MoveWindow(v.Window(), 0, 0, control.x, control.y, TRUE);
            };
            v.host->Resize(host.x, host.y);
            v.sink.reaction = nullptr;
            v.host->Pump();
        });
        return true;
    }

    bool CrosshairOn(std::ostream& told) {
        if (expected.picture == Picture::None)
            return false;
        const auto& image = viewer.Control().GetImage();
        const XYPair<unsigned> size = image->GetSize();
        const XYPair<double> pixel(Below(static_cast<int>(size.x)),
                                   size.y * 0.3 + Below(static_cast<int>(size.y * 0.7)));
        told << " at pixel " << pixel.x << ", " << pixel.y;
        const Location ground = image->PixelToGround(pixel);
        Run([ground](ViewerInHost& v) {
            SetCrosshair(v, ground.y, ground.x);
            v.host->Pump();
        });
        expected.crosshair = true;
        expected.crosshairAt = ground;
        return true;
    }

    bool CrosshairOff(std::ostream&) {
        Run([](ViewerInHost& v) {
            SetCrosshair(v, NoCrosshair, NoCrosshair);
            v.host->Pump();
        });
        expected.crosshair = false;
        return true;
    }

    bool SwitchOverlays(bool compass, bool copyright, std::ostream& told) {
        told << ((compass != expected.compass ? compass : copyright) ? " on" : " off");
        Run([compass, copyright](ViewerInHost& v) { ShowOverlays(v, compass, copyright); });
        expected.compass = compass;
        expected.copyright = copyright;
        return true;
    }

    // A print equals the window; a print after a resize, before the paint, equals the last
    // rendering: the crosshair and the overlays go first, so that the resize moves nothing
    // over it.
    bool Print(bool afterResize, std::ostream& told) {
        const bool compass = expected.compass;
        const bool copyright = expected.copyright;
        SIZE to{};
        if (afterResize) {
            const SIZE control = WindowSize(viewer.Window());
            to = SIZE{std::max<LONG>(50, control.cx - 10 - Below(40)),
                      std::max<LONG>(50, control.cy - 10 - Below(40))};
            told << " to " << to.cx << " x " << to.cy << " before the paint";
        }
        // A tool's band lies over the window, not over the rendering.
        const bool compared =
            expected.picture != Picture::None && !(pressed && expected.tool != PanTool);
        Run([this, afterResize, to, compared, compass, copyright](ViewerInHost& v) {
            if (afterResize) {
                SetCrosshair(v, NoCrosshair, NoCrosshair);
                ShowOverlays(v, false, false);
            }
            const platform::WindowPixels shown = v.Pixels();
            int width = shown.width;
            int height = shown.height;
            if (afterResize) {
                Place(v.host->HostWindow(), to, ScreenCorner(v.host->HostWindow()));
                Place(v.Window(), to, POINT{0, 0});
                RECT client{};
                GetClientRect(v.Window(), &client);
                width = std::min<int>(to.cx, client.right);
                height = std::min<int>(to.cy, client.bottom);
            }
            if (compared && &v == &viewer)
                printDifferences =
                    CountDifferences(v.Printed(width, height), Cropped(shown, width, height));
            v.host->Pump();
            if (afterResize) // the overlays come back, the crosshair stays off
                ShowOverlays(v, compass, copyright);
        });
        if (afterResize)
            expected.crosshair = false;
        return true;
    }

    bool Press(bool aboveHorizon, std::ostream& told) {
        if (pressed)
            return false;
        if (expected.tool == NoTool)
            ChangeTool(Chance(70) ? DistanceTool : PanTool);
        told << " with tool " << expected.tool;
        POINT at{};
        const bool sky = GroundOrSkyPoint(aboveHorizon, at) && aboveHorizon;
        told << " at " << at.x << ", " << at.y << (sky ? " (sky)" : "");
        BeginDrag();
        Run([at](ViewerInHost& v) { PressTakesCapture(v, at); });
        // A press that starts a gesture holds the capture until its release.
        pressed = GetCapture() == viewer.Window();
        barStepUnended = false;
        if (!pressed)
            NothingStarted();
        return true;
    }

    bool Move(std::ostream& told) {
        if (!pressed)
            return false;
        const POINT at = Chance(25) ? OutsidePoint() : RandomPoint();
        told << " to " << at.x << ", " << at.y;
        Run([at](ViewerInHost& v) { v.host->MouseMove(at); });
        return true;
    }

    // A measuring tool's release without a press ends again the measurement its last press
    // began (which the fresh control plays on to it at the view of now), or does nothing after a
    // press above the horizon; before any press on the image the tool may hold what the
    // container cannot know.
    bool Release(bool inside, std::ostream& told) {
        if (!pressed && Measures(expected.tool)) {
            if (expected.picture == Picture::None || lastPress == LastPress::Unknown)
                return false;
            if (lastPress == LastPress::Measured) {
                if (!expected.measured)
                    return false;
                drag = std::move(expected.measured);
                drag->steps.push_back({[](ViewerInHost&) {}, ReadView(viewer, true)});
            }
        }
        const POINT at = inside ? RandomPoint() : OutsidePoint();
        told << " at " << at.x << ", " << at.y;
        Run([at](ViewerInHost& v) {
            v.host->MouseUp(at);
            v.host->Pump();
        });
        EndDrag();
        return true;
    }

    bool ToolChange(std::ostream& told) {
        static constexpr LONG Tools[] = {NoTool, DistanceTool, PanTool};
        LONG tool = expected.tool;
        while (tool == expected.tool)
            tool = Tools[Below(std::size(Tools))];
        told << " to " << tool << (pressed ? " in the middle of a drag" : "");
        drag.reset();
        pressed = false;
        ChangeTool(tool);
        viewer.host->Pump();
        return true;
    }

    // A press and a release at one point with the tool in use: input that is no bar step.
    bool Click(std::ostream& told) {
        if (!MayClick())
            return false;
        const POINT at = RandomPoint();
        told << " at " << at.x << ", " << at.y << " with tool " << expected.tool;
        Gesture([at](ViewerInHost& v) { return ClickTakesCapture(v, at); });
        return true;
    }

    // A bar step that nobody ends, then a click.
    bool UnendedBarStepThenClick(std::ostream& told) {
        if (!MayClick())
            return false;
        static constexpr int Codes[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP};
        const int bar = RandomBar();
        const int code = Codes[Below(std::size(Codes))];
        const POINT at = RandomPoint();
        told << BarName(bar) << " code " << code << ", click at " << at.x << ", " << at.y
             << " with tool " << expected.tool;
        Gesture([bar, code, at](ViewerInHost& v) {
            SendBarMessage(v, bar, code, 0);
            return ClickTakesCapture(v, at);
        });
        return true;
    }

    // The distance tool pressed on the ground, moved out of the window (the view scrolls) and
    // back, released.
    bool AutoScrollingDrag(std::ostream& told) {
        if (pressed || expected.picture == Picture::None)
            return false;
        if (expected.tool != DistanceTool)
            ChangeTool(DistanceTool);
        POINT from{};
        GroundOrSkyPoint(false, from);
        const RECT client = Client();
        const POINT beyond[] = {{client.right + 20, from.y},
                                {-20, from.y},
                                {from.x, client.bottom + 20},
                                {from.x, -20}};
        const POINT out = beyond[Below(std::size(beyond))];
        const int outMoves = 1 + Below(3);
        const POINT back = RandomPoint();
        told << " from " << from.x << ", " << from.y << " to " << out.x << ", " << out.y << " ("
             << outMoves << " moves) and back to " << back.x << ", " << back.y;
        Gesture([from, out, outMoves, back](ViewerInHost& v) {
            const bool captured = PressTakesCapture(v, from);
            for (int i = 0; i < outMoves; ++i)
                v.host->MouseMove(out);
            v.host->MouseMove(back);
            v.host->MouseUp(back);
            v.host->Pump();
            return captured;
        });
        return true;
    }

    // Both bars to a corner, the image fitted, then a zoom: ZoomIn, ZoomOut or 1:1.
    bool ZoomFromFitted(int zoom, std::ostream& told) {
        if (pressed || expected.picture == Picture::None)
            return false;
        const int horizontal = Chance(50) ? SB_TOP : SB_BOTTOM;
        const int vertical = Chance(50) ? SB_TOP : SB_BOTTOM;
        const SIZE control = WindowSize(viewer.Window());
        const SIZE image = SizeOf(expected.picture);
        const double fit = 0.9 * std::min(static_cast<double>(control.cx) / image.cx,
                                          static_cast<double>(control.cy) / image.cy);
        told << " (corner " << horizontal << ", " << vertical << ", fitted at " << fit << ")";
        Run([horizontal, vertical, fit, zoom](ViewerInHost& v) {
            v.host->ScrollAction(SB_HORZ, horizontal);
            v.host->ScrollAction(SB_VERT, vertical);
            PutZoom(v, fit);
            if (zoom == ZoomInId || zoom == ZoomOutId) {
                v.CallI4(zoom);
                v.host->Pump();
            } else {
                PutZoom(v, 1.0);
            }
        });
        barStepUnended = false;
        centreKept = zoom != ZoomOutId;
        return true;
    }

    // Two presses at one point within the double-click time, the second a double-click, with a
    // tool chosen afresh now and then; the release after it inside the window, or outside it,
    // where it reaches the window only while the window holds the capture.
    bool DoubleClick(bool releasedInside, std::ostream& told) {
        // Not the elevation and navigate tools: their release moves the crosshair to a place the
        // container is not told.
        static constexpr LONG Tools[] = {NoTool,      SearchTool,  DistanceTool,
                                         BearingTool, AreaTool,    HeightTool,
                                         ZoomTool,    ExtractTool, PanTool};
        if (pressed)
            return false;
        if (Chance(60)) {
            const LONG tool = Tools[Below(std::size(Tools))];
            if (tool != expected.tool)
                ChangeTool(tool);
        }
        if (!MayClick())
            return false;
        POINT at{};
        const bool wantSky = Chance(30);
        const bool sky = GroundOrSkyPoint(wantSky, at) && wantSky;
        const POINT second{at.x + Below(3) - 1, at.y + Below(3) - 1};
        const POINT release = releasedInside ? (Chance(50) ? second : RandomPoint())
                                             : (Chance(50) ? OutsidePoint() : FarOutsidePoint());
        told << " with tool " << expected.tool << " at " << at.x << ", " << at.y
             << (sky ? " (sky)" : "") << ", then " << second.x << ", " << second.y
             << ", released at " << release.x << ", " << release.y;
        Gesture([at, second, release](ViewerInHost& v) {
            const bool captured = ClickTakesCapture(v, at);
            v.host->Advance(GetDoubleClickTime() / 5);
            v.host->MouseDown(second);
            v.host->MouseUp(release);
            v.host->Pump();
            return captured;
        });
        return true;
    }

    // A press while a drag holds the button: the release of the first never came.
    bool PressAgain(std::ostream& told) {
        if (!pressed)
            return false;
        // The drag in progress ends unfinished; the press is one with no drag before it.
        POINT at{};
        const bool wantSky = Chance(30);
        const bool sky = GroundOrSkyPoint(wantSky, at) && wantSky;
        told << " at " << at.x << ", " << at.y << (sky ? " (sky)" : "") << " with tool "
             << expected.tool;
        BeginDrag();
        Run([at](ViewerInHost& v) { PressTakesCapture(v, at); });
        pressed = GetCapture() == viewer.Window();
        if (!pressed)
            NothingStarted();
        return true;
    }

    // Clicks outside the window while it holds no capture: no window or the host's own area
    // gets them. Shift and Ctrl go as key presses to the control when the container gives it the
    // focus, else to the host.
    bool ClickOutside(std::ostream& told) {
        if (pressed)
            return false;
        const std::vector<OutsideClick> clicks = OutsideClicks(told);
        Run([clicks](ViewerInHost& v) { ClickOutside(v, clicks); });
        return true;
    }

    // A drag of the tool in use released far outside the window (the window holds the capture),
    // then clicks outside with Shift and Ctrl, with the container reading properties between.
    bool DragReleasedFarOutside(std::ostream& told) {
        if (pressed)
            return false;
        if (expected.tool == NoTool)
            ChangeTool(Chance(70) ? DistanceTool : PanTool);
        if (!MayClick())
            return false;
        POINT from{};
        GroundOrSkyPoint(false, from);
        const POINT over = Chance(50) ? OutsidePoint() : RandomPoint();
        const POINT far = FarOutsidePoint();
        told << " with tool " << expected.tool << " from " << from.x << ", " << from.y << " over "
             << over.x << ", " << over.y << " to " << far.x << ", " << far.y << ";";
        const std::vector<OutsideClick> clicks = OutsideClicks(told);
        Gesture([from, over, far, clicks](ViewerInHost& v) {
            const bool captured = PressTakesCapture(v, from);
            v.host->MouseMove(over);
            v.host->MouseMove(far);
            v.host->MouseUp(far);
            v.host->Pump();
            ReadProperties(v);
            ClickOutside(v, clicks);
            return captured;
        });
        return true;
    }

private:
    struct OutsideClick {
        POINT at;
        WPARAM modifiers;
        bool keysToControl;
    };
    std::vector<OutsideClick> OutsideClicks(std::ostream& told) {
        std::vector<OutsideClick> clicks(1 + Below(3));
        for (OutsideClick& click : clicks) {
            click = {Chance(50) ? OutsidePoint() : FarOutsidePoint(), RandomModifiers(),
                     Chance(50)};
            told << " click at " << click.at.x << ", " << click.at.y
                 << ModifierNames(click.modifiers)
                 << (click.keysToControl ? " (keys to the control)" : "");
        }
        return clicks;
    }
    static void ClickOutside(ViewerInHost& v, const std::vector<OutsideClick>& clicks) {
        for (const OutsideClick& click : clicks) {
            SetFocus(click.keysToControl ? v.Window() : v.host->HostWindow());
            v.host->Advance(1000);
            v.host->Click(click.at, click.modifiers);
            ReadProperties(v);
        }
    }
    // What a container reads between its calls.
    static void ReadProperties(ViewerInHost& v) {
        (void)v.Zoom();
        (void)v.DisplayCompass();
        ScopedVariant tool;
        EXPECT_EQ(Get(v.Dispatch(), ToolId, &tool), S_OK);
        LONG width = 0;
        LONG height = 0;
        (void)v.CallI4(GetClientSizeId, {ScopedVariant::Ref(VT_BYREF | VT_I4, &width),
                                         ScopedVariant::Ref(VT_BYREF | VT_I4, &height)});
    }

    static constexpr POINT HostSizes[] = {{400, 300}, {380, 290}, {520, 400},
                                          {300, 220}, {640, 480}, {417, 317}};

    static void PutZoom(ViewerInHost& v, double zoom) {
        EXPECT_EQ(Put(v.Dispatch(), ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
        v.host->Pump();
    }
    static void ShowOverlays(ViewerInHost& v, bool compass, bool copyright) {
        EXPECT_EQ(Put(v.Dispatch(), DisplayCompassId, ScopedVariant::Bool(compass)), S_OK);
        v.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(copyright ? 1 : 0)});
        v.host->Pump();
    }
    static int PrintDifferences(ViewerInHost& v) {
        const platform::WindowPixels shown = v.Pixels();
        return CountDifferences(v.Printed(shown.width, shown.height), shown);
    }

    // The tools whose release leaves their measurement as the annotation.
    static bool Measures(LONG tool) {
        return tool == DistanceTool || tool == BearingTool || tool == AreaTool ||
               tool == HeightTool || tool == ElevationTool;
    }
    // Shift, Ctrl, both or neither.
    WPARAM RandomModifiers() {
        static constexpr WPARAM Modifiers[] = {0, MK_SHIFT, MK_CONTROL, MK_SHIFT | MK_CONTROL};
        return Modifiers[Below(std::size(Modifiers))];
    }
    static const char* ModifierNames(WPARAM modifiers) {
        return modifiers == (MK_SHIFT | MK_CONTROL) ? " with Shift and Ctrl"
               : modifiers == MK_SHIFT              ? " with Shift"
               : modifiers == MK_CONTROL            ? " with Ctrl"
                                                    : "";
    }
    // A point far beyond one of the window's edges.
    POINT FarOutsidePoint() {
        const RECT client = Client();
        static constexpr LONG Far = 5000;
        switch (Below(4)) {
        case 0:
            return POINT{-Far, Below(std::max<int>(client.bottom, 1))};
        case 1:
            return POINT{client.right + Far, client.bottom + Far};
        case 2:
            return POINT{Below(std::max<int>(client.right, 1)), -Far};
        default:
            return POINT{40000, -40000}; // beyond what a message's coordinates hold
        }
    }

    int Below(std::size_t n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    int RandomBar() { return Chance(50) ? SB_HORZ : SB_VERT; }
    static const char* BarName(int bar) { return bar == SB_HORZ ? " horizontal" : " vertical"; }
    int BarPosition(int bar) const {
        return bar == SB_HORZ ? viewer.ScrollPosition().x : viewer.ScrollPosition().y;
    }

    // Acts on the walked viewer; a step of a measuring drag is kept for the fresh control.
    void Run(const Action& action) {
        action(viewer);
        if (drag)
            drag->steps.push_back({action, ReadView(viewer, true)});
        FollowLocation();
    }
    // The search tool's release moves the crosshair to the place the Location event reports.
    void FollowLocation() {
        for (const ReceivedEvent& event : viewer.sink.events)
            if (event.id == ControlEvents::EventId::Location && event.arguments.size() == 2 &&
                event.arguments[0].vt == VT_R8 && event.arguments[1].vt == VT_R8) {
                expected.crosshair = true;
                expected.crosshairAt =
                    Location(event.arguments[1].dblVal, event.arguments[0].dblVal);
            }
        viewer.ClearEvents();
    }

    // A press and its release within one step; the action answers whether its press took the
    // capture, that is began a gesture: with the distance tool, a measurement.
    void Gesture(const std::function<bool(ViewerInHost&)>& action) {
        BeginDrag();
        auto captured = std::make_shared<bool>(false);
        Run([action, captured](ViewerInHost& v) { *captured = action(v); });
        if (!*captured)
            NothingStarted();
        barStepUnended = false;
        EndDrag();
    }
    // Without an image the distance tool's release would clear the annotation or keep it by
    // what its last press met.
    bool MayClick() const {
        return !pressed && (!Measures(expected.tool) || expected.picture != Picture::None);
    }
    static void SendBarMessage(ViewerInHost& v, int bar, int code, int position) {
        SendMessageW(v.Window(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                     MakeScrollWParam(code, position), 0);
        v.host->Pump();
    }
    static bool ClickTakesCapture(ViewerInHost& v, POINT at) {
        const bool captured = PressTakesCapture(v, at);
        v.host->MouseUp(at);
        v.host->Pump();
        return captured;
    }
    static bool PressTakesCapture(ViewerInHost& v, POINT at) {
        v.host->Advance(1000); // no double-click with an earlier press
        v.host->MouseDown(at);
        return GetCapture() == v.Window();
    }

    // A press of a measuring tool may begin a measurement: what it does is kept from here.
    void BeginDrag() {
        drag.reset();
        lastPress = LastPress::Unknown;
        if (!Measures(expected.tool) || expected.picture == Picture::None)
            return;
        drag = Measurement{
            expected.picture, expected.loadCount, ReadView(viewer, true), {}, expected.tool};
    }
    // The release of a drag a measuring tool began: its measurement replaces the annotation.
    void EndDrag() {
        pressed = false;
        if (drag) {
            expected.measured = std::move(drag);
            lastPress = LastPress::Measured;
        }
        drag.reset();
    }
    // A press that took no capture: with a measuring tool on an image, one above the horizon.
    void NothingStarted() {
        drag.reset();
        if (Measures(expected.tool) && expected.picture != Picture::None)
            lastPress = LastPress::StartedNothing;
    }

    void ToolSet(LONG tool) {
        lastPress = LastPress::Unknown;
        // Every tool but the zoom, extract and pan tools clears the annotation.
        if (tool != ZoomTool && tool != ExtractTool && tool != PanTool)
            expected.measured.reset();
        expected.tool = tool;
    }
    void ChangeTool(LONG tool) {
        Run([tool](ViewerInHost& v) { SetTool(v, tool); });
        ToolSet(tool);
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
        if (expected.picture != Picture::Oblique)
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
    bool pressed = false;
    bool barStepUnended = false;
    bool centreKept = false;
    std::optional<Measurement> drag;
    // What the last press of the measuring tool in use on this image did.
    enum class LastPress { Unknown, Measured, StartedNothing } lastPress = LastPress::Unknown;
    std::map<std::size_t, int> taken;
    int printDifferences = 0;
};

const std::vector<StepKind> StepKinds = {
    {"line vertical", [](Walk& w, std::ostream& t) { return w.BarStep(SB_VERT, true, t); }},
    {"line horizontal", [](Walk& w, std::ostream& t) { return w.BarStep(SB_HORZ, true, t); }},
    {"page vertical", [](Walk& w, std::ostream& t) { return w.BarStep(SB_VERT, false, t); }},
    {"page horizontal", [](Walk& w, std::ostream& t) { return w.BarStep(SB_HORZ, false, t); }},
    {"thumb drag", [](Walk& w, std::ostream& t) { return w.ThumbDrag(false, t); }},
    {"thumb drag from a still step", [](Walk& w, std::ostream& t) { return w.ThumbDrag(true, t); }},
    {"thumb step unended",
     [](Walk& w, std::ostream& t) { return w.UnendedBarMessage(SB_THUMBTRACK, false, t); }},
    {"still thumb step unended",
     [](Walk& w, std::ostream& t) { return w.UnendedBarMessage(SB_THUMBTRACK, true, t); }},
    {"lone thumb position", [](Walk& w, std::ostream& t) { return w.LoneThumbPosition(t); }},
    {"bar step unended then a click",
     [](Walk& w, std::ostream& t) { return w.UnendedBarStepThenClick(t); }},
    {"wheel", [](Walk& w, std::ostream& t) { return w.Wheel(t); }},
    {"zoom set", [](Walk& w, std::ostream& t) { return w.ZoomSet(t); }},
    {"zoom in or out", [](Walk& w, std::ostream& t) { return w.ZoomInOrOut(t); }},
    {"wheel zoom", [](Walk& w, std::ostream& t) { return w.WheelZoom(t); }},
    {"zoom in from a fitted image",
     [](Walk& w, std::ostream& t) { return w.ZoomFromFitted(ZoomInId, t); }},
    {"zoom out from a fitted image",
     [](Walk& w, std::ostream& t) { return w.ZoomFromFitted(ZoomOutId, t); }},
    {"zoom 1:1 from a fitted image",
     [](Walk& w, std::ostream& t) { return w.ZoomFromFitted(ZoomfactorId, t); }},
    {"resize", [](Walk& w, std::ostream& t) { return w.ResizeHost(t); }},
    {"resize smaller and back unpainted",
     [](Walk& w, std::ostream& t) { return w.SmallerAndBack(t); }},
    {"resize to nothing and back unpainted",
     [](Walk& w, std::ostream& t) {
         return w.ResizeAndBack(SIZE{0, 0}, t);
     }},
    {"resize to a column and back unpainted",
     [](Walk& w, std::ostream& t) {
         return w.ResizeAndBack(SIZE{1, 4096}, t);
     }},
    {"resize to a row and back unpainted",
     [](Walk& w, std::ostream& t) {
         return w.ResizeAndBack(SIZE{4096, 1}, t);
     }},
    {"resize inside ViewUpdated",
     [](Walk& w, std::ostream& t) { return w.ResizeInsideViewUpdated(t); }},
    {"crosshair on", [](Walk& w, std::ostream& t) { return w.CrosshairOn(t); }},
    {"crosshair off", [](Walk& w, std::ostream& t) { return w.CrosshairOff(t); }},
    {"compass switch",
     [](Walk& w, std::ostream& t) {
         return w.SwitchOverlays(!w.State().compass, w.State().copyright, t);
     }},
    {"copyright switch",
     [](Walk& w, std::ostream& t) {
         return w.SwitchOverlays(w.State().compass, !w.State().copyright, t);
     }},
    {"print", [](Walk& w, std::ostream& t) { return w.Print(false, t); }},
    {"print after a resize", [](Walk& w, std::ostream& t) { return w.Print(true, t); }},
    {"press above horizon", [](Walk& w, std::ostream& t) { return w.Press(true, t); }},
    {"press below horizon", [](Walk& w, std::ostream& t) { return w.Press(false, t); }},
    {"move", [](Walk& w, std::ostream& t) { return w.Move(t); }},
    {"release inside", [](Walk& w, std::ostream& t) { return w.Release(true, t); }},
    {"release outside", [](Walk& w, std::ostream& t) { return w.Release(false, t); }},
    {"tool change", [](Walk& w, std::ostream& t) { return w.ToolChange(t); }},
    {"click", [](Walk& w, std::ostream& t) { return w.Click(t); }},
    {"drag that auto-scrolls", [](Walk& w, std::ostream& t) { return w.AutoScrollingDrag(t); }},
    {"press again", [](Walk& w, std::ostream& t) { return w.PressAgain(t); }},
    {"double-click released inside",
     [](Walk& w, std::ostream& t) { return w.DoubleClick(true, t); }},
    {"double-click released outside",
     [](Walk& w, std::ostream& t) { return w.DoubleClick(false, t); }},
    {"click outside", [](Walk& w, std::ostream& t) { return w.ClickOutside(t); }},
    {"drag released far outside",
     [](Walk& w, std::ostream& t) { return w.DragReleasedFarOutside(t); }},
};

// ---- The checks after a step

// A failed comparison's pictures: the window, the fresh control's, the window after a
// redraw of its own (which tells a stale picture from a wrong state).
struct Pictures {
    platform::WindowPixels window;
    platform::WindowPixels fresh;
    platform::WindowPixels redrawn;
};

// Where the image's centre stands against the middle of the window, along each shown bar.
void CheckCentreKept(ViewerInHost& viewer, std::ostream& wrong) {
    RECT client{};
    GetClientRect(viewer.Window(), &client);
    for (const int bar : {SB_HORZ, SB_VERT}) {
        const BarState state = ReadBar(viewer.Window(), bar);
        if (!state.shown)
            continue;
        const double total = state.info.nMax - state.info.nMin + 1.0;
        const double centre = total / 2.0 - state.info.nPos;
        const double middle = (bar == SB_HORZ ? client.right : client.bottom) / 2.0;
        if (std::abs(centre - middle) > 2.0)
            wrong << "the image's centre is at " << centre << (bar == SB_HORZ ? " across" : " down")
                  << ", not in the middle " << middle << " (bar " << state << "); ";
    }
}

// An image that fits sits in the middle.
void CheckFittedImageCentred(ViewerInHost& viewer, std::ostream& wrong) {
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

// The windows, the client's pixels and the bars against a fresh control's.
void CompareWithAFreshControl(ViewerInHost& viewer, const Expected& expected, std::ostream& wrong,
                              Pictures& pictures) {
    const ViewSetting now = ReadView(viewer, expected.picture != Picture::None);
    Shown fresh = ShownAfresh(expected, now, false);
    const Shown window = ShownBy(viewer);
    const int differences = CountDifferences(window.picture, fresh.picture);
    const bool sized = window.host == fresh.host && window.control == fresh.control;
    const bool barsAgree =
        window.horizontal == fresh.horizontal && window.vertical == fresh.vertical;
    if (differences == 0 && barsAgree && sized)
        return;
    if (differences != 0)
        wrong << differences << " pixels differ from a fresh control's; ";
    if (!sized)
        wrong << "windows of " << window.control.cx << " x " << window.control.cy << " in "
              << window.host.cx << " x " << window.host.cy << ", afresh " << fresh.control.cx
              << " x " << fresh.control.cy << " in " << fresh.host.cx << " x " << fresh.host.cy
              << "; ";
    if (!barsAgree)
        wrong << "bars " << window.horizontal << " and " << window.vertical << ", afresh "
              << fresh.horizontal << " and " << fresh.vertical << "; ";
    // The host's whole pictures (the bars too) for the files.
    pictures.window = viewer.host->Snapshot();
    pictures.fresh = ShownAfresh(expected, now, true).snapshot;
    viewer.CallVoid(RedrawControlId);
    viewer.host->Pump();
    pictures.redrawn = viewer.host->Snapshot();
    wrong << "after a redraw of the window " << CountDifferences(viewer.Pixels(), fresh.picture)
          << " differ";
    // The overlays switched off and on: what remains is not theirs.
    for (const bool on : {false, true}) {
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId,
                      ScopedVariant::Bool(on ? expected.compass : !expected.compass)),
                  S_OK);
        viewer.CallVoid(
            DisplayCopyrightId,
            {ScopedVariant::I2((on ? expected.copyright : !expected.copyright) ? 1 : 0)});
    }
    viewer.host->Pump();
    wrong << ", after the overlays switched off and on "
          << CountDifferences(viewer.Pixels(), fresh.picture) << "; ";
}

// What is wrong after a step; empty when nothing is.
std::string Check(ViewerInHost& viewer, Walk& walk, bool compare, Pictures& pictures) {
    std::ostringstream wrong;
    const Expected& expected = walk.State();
    const int printed = walk.TakePrintDifferences();
    if (printed != 0)
        wrong << "the print differs from the window in " << printed << " pixels; ";
    const bool panning =
        walk.Pressed() && expected.tool == PanTool && expected.picture != Picture::None;
    const short compass = viewer.DisplayCompass();
    const short wanted = panning ? VARIANT_FALSE : expected.compass ? VARIANT_TRUE : VARIANT_FALSE;
    if (compass != wanted)
        wrong << "DisplayCompass " << compass << ", not " << wanted << "; ";
    if (expected.picture != Picture::None) {
        CheckFittedImageCentred(viewer, wrong);
        if (walk.CentreKept())
            CheckCentreKept(viewer, wrong);
    }
    if (compare && walk.Quiet())
        CompareWithAFreshControl(viewer, expected, wrong, pictures);
    return wrong.str();
}

// The pictures of a failed comparison as PNG files in a folder of their own; answers it.
std::string WritePictures(const Pictures& pictures, unsigned seed) {
    if (pictures.window.pixels.empty())
        return "";
    std::string folder = (std::filesystem::temp_directory_path() /
                          ("sequence-picture-" + std::to_string(seed) + "-XXXXXX"))
                             .string();
    if (::mkdtemp(folder.data()) == nullptr)
        return "";
    headless::WritePngFile(folder + "/window.png", pictures.window);
    headless::WritePngFile(folder + "/fresh.png", pictures.fresh);
    headless::WritePngFile(folder + "/window-redrawn.png", pictures.redrawn);
    if (pictures.window.pixels.size() == pictures.fresh.pixels.size()) {
        // Red where they differ, the window dimmed elsewhere.
        platform::WindowPixels difference = pictures.window;
        for (std::size_t i = 0; i < difference.pixels.size(); ++i)
            difference.pixels[i] =
                (pictures.window.pixels[i] & 0xFFFFFF) != (pictures.fresh.pixels[i] & 0xFFFFFF)
                    ? 0xFF0000u
                    : (pictures.window.pixels[i] >> 2) & 0x3F3F3Fu;
        headless::WritePngFile(folder + "/difference.png", difference);
    }
    return folder;
}

// Each seed walks its steps, loading another image (or none) now and then; every step kind is
// taken by some seed.
TEST(SequencePicture, AfterEveryQuietStepTheWindowEqualsAFreshControl) {
    const unsigned first = static_cast<unsigned>(Setting("SEQUENCE_PICTURE_FIRST_SEED", 1));
    const unsigned seeds = static_cast<unsigned>(Setting("SEQUENCE_PICTURE_SEEDS", 8));
    const int steps = Setting("SEQUENCE_PICTURE_STEPS", 80);
    const int compareOneIn = Setting("SEQUENCE_PICTURE_COMPARE_ONE_IN", 4);
    std::map<std::size_t, int> taken;
    for (unsigned seed = first; seed < first + seeds; ++seed) {
        ViewerInHost viewer(400, 300, Bar);
        Walk walk(viewer, seed);
        std::mt19937 loads(seed * 7919u);
        std::mt19937 comparisons(seed * 104729u);
        Pictures pictures;
        std::string walked =
            walk.SwitchImage(seed % 3 == 0 ? Picture::Ortho : Picture::Oblique) + "\n";
        std::string wrong = Check(viewer, walk, true, pictures);
        for (int step = 1; step <= steps && wrong.empty(); ++step) {
            if (loads() % 20 == 0) {
                static constexpr Picture Choices[] = {Picture::Oblique, Picture::Oblique,
                                                      Picture::Ortho, Picture::None};
                walked += walk.SwitchImage(Choices[loads() % 4]) + "\n";
            }
            walked += std::to_string(step) + ". " + walk.Step() + "\n";
            if (step == steps)
                walked += walk.Settle();
            const bool compare = comparisons() % compareOneIn == 0 || step == steps;
            wrong = Check(viewer, walk, compare, pictures);
        }
        const std::string folder = wrong.empty() ? "" : WritePictures(pictures, seed);
        EXPECT_EQ(wrong, "") << "seed " << seed << " after these steps:\n"
                             << walked << (folder.empty() ? "" : "pictures in " + folder);
        for (const auto& [kind, count] : walk.Taken())
            taken[kind] += count;
    }
    if (seeds < 8 || std::getenv("SEQUENCE_PICTURE_LEAVE_OUT"))
        return;
    for (std::size_t kind = 0; kind < StepKinds.size(); ++kind)
        EXPECT_GT(taken[kind], 0) << StepKinds[kind].name;
}

} // namespace
