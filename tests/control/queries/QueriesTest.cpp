// The image queries through automation, against what the window shows.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <numbers>
#include <sstream>

using namespace viewertest;

namespace {

// Automation member ids used only by these tests, passed as DISPIDs to Call and Get.
enum QueryId : DISPID {
    ImagePropertiesId = 7,
    GetFileNameId = 17,
    GetShotAngleId = 18,
    GetImageOrientId = 19,
    GetShotPolygonId = 26,
    GetShotDateId = 27,
    GetShotTimeId = 28,
    GetScreenLocationId = 32,
    GetViewPolygonId = 33,
};

// Invokes a method and returns its text result. Any result that is not a BSTR becomes "?", so a
// wrong type fails the following text comparison instead of reading a wrong union member.
std::wstring CallText(ViewerInHost& viewer, DISPID id, std::vector<ScopedVariant> arguments = {}) {
    ScopedVariant result;
    EXPECT_EQ(Call(viewer.Dispatch(), id, std::move(arguments), &result), S_OK) << id;
    return result.vt == VT_BSTR ? BstrToString(result.bstrVal) : L"?";
}

std::wstring ImageProperties(ViewerInHost& viewer) {
    ScopedVariant result;
    EXPECT_EQ(Get(viewer.Dispatch(), ImagePropertiesId, &result), S_OK);
    return result.vt == VT_BSTR ? BstrToString(result.bstrVal) : L"?";
}

// Splits text at each CR LF and drops any text after the last one. For example, "a\r\nb\r\n" gives
// {"a", "b"} and leaves start at 6, the text's size. An unterminated last line leaves start short
// of the size and fails the expectation; empty text gives no lines and passes.
std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(L"\r\n"); end != std::wstring::npos;
         start = end + 2, end = text.find(L"\r\n", start))
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Reads numbers that have one non-blank separator after each, so "0.7,-1.6" gives {0.7, -1.6}.
// Reading stops at the first text that does not parse as a number, returning what came before it.
std::vector<double> Numbers(const std::wstring& text) {
    std::vector<double> numbers;
    std::wstringstream in(text);
    double value = 0.0;
    wchar_t comma = 0;
    while (in >> value) {
        numbers.push_back(value);
        in >> comma;
    }
    return numbers;
}

// The method takes y, then x, then the flag. Its two numbers are truncated to ints, and (-1, -1)
// stands in when the answer does not hold exactly two numbers, after the size expectation has
// already failed.
XYPair<int> ScreenLocation(ViewerInHost& viewer, const Location& ground, short flag) {
    const std::vector<double> xy = Numbers(CallText(
        viewer, GetScreenLocationId,
        {ScopedVariant::R8(ground.y), ScopedVariant::R8(ground.x), ScopedVariant::I2(flag)}));
    EXPECT_EQ(xy.size(), 2u);
    return xy.size() == 2 ? XYPair<int>(static_cast<int>(xy[0]), static_cast<int>(xy[1]))
                          : XYPair<int>(-1, -1);
}

// Points outside the picture are never dark. A pixel is dark when its channels average below 100;
// pure black sums to 0 against the limit of 300.
bool IsDark(const platform::WindowPixels& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return false;
    const Bgr c = WindowBgr(pixels, x, y);
    return c.red + c.green + c.blue < 3 * 100;
}

// The centre of the dark grid crossing near a window point: the mean of the dark pixels in a
// square around it, recentred until it settles.
XYPair<double> CrossingNear(const platform::WindowPixels& pixels, XYPair<double> at, int radius) {
    // At most 8 rounds. Each round moves the point to the mean of the dark pixels in the
    // (2·radius+1)² square around its rounded position; radius 6 gives a 13×13 square. With no
    // dark pixel it returns (-1000, -1000), far enough off to fail any nearness check.
    for (int round = 0; round < 8; ++round) {
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        const int cx = static_cast<int>(std::lround(at.x));
        const int cy = static_cast<int>(std::lround(at.y));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (IsDark(pixels, x, y)) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        if (count == 0)
            return XYPair<double>(-1000, -1000);
        at = XYPair<double>(sumX / count, sumY / count);
    }
    return at;
}

// Sets TZ for its lifetime and calls tzset, so local-time conversions use the given zone. On
// destruction it restores the saved value, or removes TZ when no non-empty value was saved.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous.empty())
            unsetenv("TZ");
        else
            setenv("TZ", previous.c_str(), 1);
        tzset();
    }

private:
    std::string previous;
};

sampleimages::SampleRequest OrthoSample(const std::wstring& name) {
    sampleimages::SampleRequest spec = ObliqueSample(name, 600, 500);
    // The 600×500 sample with its model replaced by a default ortho setup.
    spec.model = sampleimages::OrthoSetup{};
    return spec;
}

// The answers of a control without an image.
void ExpectNoImageAnswers(ViewerInHost& viewer) {
    EXPECT_EQ(CallText(viewer, GetFileNameId), L"");
    EXPECT_EQ(CallText(viewer, GetImageOrientId), L"");
    EXPECT_EQ(CallText(viewer, GetShotPolygonId), L"");
    EXPECT_EQ(CallText(viewer, GetShotDateId), L"Shot Date Error");
    EXPECT_EQ(CallText(viewer, GetShotTimeId), L"Shot Date Error");
    EXPECT_EQ(CallText(viewer, GetScreenLocationId,
                       {ScopedVariant::R8(0.7), ScopedVariant::R8(-1.6), ScopedVariant::I2(0)}),
              L"ERROR: No image loaded.");
    EXPECT_EQ(CallText(viewer, GetViewPolygonId), L"ERROR: No image loaded.");
    EXPECT_EQ(ImageProperties(viewer), L"");
    ScopedVariant angle;
    // Even without an image, the angle is a float of zero, not an error text.
    ASSERT_EQ(Call(viewer.Dispatch(), GetShotAngleId, {}, &angle), S_OK);
    EXPECT_EQ(angle.vt, VT_R4);
    EXPECT_EQ(angle.fltVal, 0.0f);
}

} // namespace

TEST(ImageQueries, WithoutAnImageTheTextsSaySo) {
    ViewerInHost viewer;
    ExpectNoImageAnswers(viewer);
}

TEST(ImageQueries, AfterUnloadTheyAnswerAsWithoutAnImage) {
    for (const sampleimages::SampleRequest& spec :
         {ObliqueSample(L"oblique", 500, 400), OrthoSample(L"ortho")}) {
        // The wide name is narrowed one character at a time for the trace, which is enough for
        // these ASCII names.
        SCOPED_TRACE(std::string(spec.name.begin(), spec.name.end()));
        ViewerInHost viewer;
        ASSERT_EQ(viewer.Load(viewer.Write(spec).imagePath), 0);
        // Non-empty properties prove an image was loaded, so the unload afterwards has something
        // to undo.
        ASSERT_NE(ImageProperties(viewer), L"");
        EXPECT_EQ(viewer.CallI4(UnloadId), 0);
        ExpectNoImageAnswers(viewer);
    }
}

TEST(ImageQueries, FileNameAngleAndOrientationOfTheLoadedImage) {
    struct Case {
        double bearing;
        const wchar_t* letter; // the side the camera looks from
    };
    for (const Case& c : {Case{0, L"S"}, Case{90, L"W"}, Case{180, L"N"}, Case{270, L"E"}}) {
        ViewerInHost viewer;
        sampleimages::SampleRequest spec = ObliqueSample(L"facing", 500, 400);
        sampleimages::CameraSetup camera;
        camera.bearing = c.bearing;
        spec.model = camera;
        const auto sample = viewer.Write(spec);
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        EXPECT_EQ(CallText(viewer, GetFileNameId), sample.imagePath);
        EXPECT_EQ(CallText(viewer, GetImageOrientId), c.letter) << c.bearing;
        ScopedVariant angle;
        ASSERT_EQ(Call(viewer.Dispatch(), GetShotAngleId, {}, &angle), S_OK);
        // std::remainder brings the bearing into [-π, π]; for example, 270° is 3π/2 rad and
        // becomes -π/2. The difference is wrapped the same way, so two angles 2π apart count as
        // equal. The tolerance allows for the float result.
        const double expected =
            std::remainder(c.bearing * std::numbers::pi / 180, 2 * std::numbers::pi);
        EXPECT_NEAR(std::remainder(angle.fltVal - expected, 2 * std::numbers::pi), 0.0, 1e-3);
    }
    ViewerInHost viewer;
    const auto ortho = viewer.Write(OrthoSample(L"ortho"));
    ASSERT_EQ(viewer.Load(ortho.imagePath), 0);
    EXPECT_EQ(CallText(viewer, GetImageOrientId), L"O");
}

TEST(ImageQueries, ShotPolygonIsTheFootprintAndDateAndTimeTheCreationInLocalTime) {
    // UTC holds for the whole test. The inner zone, five hours west with no daylight rule, gives
    // 19:15:45 on the day before, which shows the date and time are converted when queried, not
    // when the image was loaded.
    TimeZone utc("UTC");
    ViewerInHost viewer;
    sampleimages::SampleRequest spec = ObliqueSample(L"dated", 500, 400);
    spec.createdTime = 1204676145; // 2008-03-05 00:15:45 UTC
    const auto sample = viewer.Write(spec);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_EQ(CallText(viewer, GetShotDateId), L"3/5/2008");
    EXPECT_EQ(CallText(viewer, GetShotTimeId), L"0:15:45");
    {
        TimeZone west("EST5");
        EXPECT_EQ(CallText(viewer, GetShotDateId), L"3/4/2008");
        EXPECT_EQ(CallText(viewer, GetShotTimeId), L"19:15:45");
    }
    // Eight numbers, a y then an x for each vertex, in the footprint's own vertex order.
    const std::vector<double> polygon = Numbers(CallText(viewer, GetShotPolygonId));
    ASSERT_EQ(polygon.size(), 8u);
    const auto& footprint = sample.camera->GetFootprint();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(polygon[2 * i], footprint.GetVertexRef(i).y, 1e-6) << i;
        EXPECT_NEAR(polygon[2 * i + 1], footprint.GetVertexRef(i).x, 1e-6) << i;
    }
}

TEST(ImageQueries, ScreenLocationIsWhereTheWindowShowsTheGroundAtEveryZoom) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"grid", 1000, 800));
    // With the overlays hidden, the only dark pixels near a crossing come from the image's grid.
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    for (double zoom : {0.5, 1.0, 2.0}) {
        ASSERT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
        viewer.host->Pump();
        const platform::WindowPixels pixels = viewer.Pixels();
        int checked = 0;
        for (int column = -1; column <= 2; ++column)
            for (int row = -1; row <= 2; ++row) {
                const XYPair<int> answer =
                    ScreenLocation(viewer, sample.scene->GridCrossing(column, row), 0);
                // Answers within 12 pixels of the 400×300 window's edges are skipped, so the 13×13
                // search square stays inside the picture. At least two crossings must remain at
                // each zoom.
                if (answer.x < 12 || answer.y < 12 || answer.x > 388 || answer.y > 288)
                    continue;
                const XYPair<double> seen =
                    CrossingNear(pixels, XYPair<double>(answer.x, answer.y), 6);
                EXPECT_NEAR(seen.x, answer.x, 1.0) << zoom << " " << column << " " << row;
                EXPECT_NEAR(seen.y, answer.y, 1.0) << zoom << " " << column << " " << row;
                ++checked;
            }
        EXPECT_GE(checked, 2) << zoom;
    }
}

TEST(ImageQueries, ScreenLocationInTheContainerAndOnTheScreenMovesWithTheWindow) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"moved", 1000, 800));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const Location ground = sample.scene->GridCrossing(0, 0);
    const XYPair<int> inWindow = ScreenLocation(viewer, ground, 0);
    POINT origin{0, 0};
    MapWindowPoints(viewer.Window(), nullptr, &origin, 1);
    // Flag 2 is relative to the screen: the window's own answer plus the screen position of its
    // top-left corner.
    EXPECT_EQ(ScreenLocation(viewer, ground, 2),
              XYPair<int>(inWindow.x + origin.x, inWindow.y + origin.y));
    // While the window sits at the container's origin, flags 1 and 7 give the same answer as flag
    // 0.
    EXPECT_EQ(ScreenLocation(viewer, ground, 1), inWindow); // the window fills the host
    EXPECT_EQ(ScreenLocation(viewer, ground, 7), inWindow);

    // After the control is placed 30 right and 20 down in its container, container answers shift
    // by (30, 20). Screen answers add that shift to the origin measured before the move.
    const RECT position{30, 20, 430, 320};
    viewer.Control().OnSetObjectRects(&position, nullptr);
    viewer.host->Pump();
    const XYPair<int> movedWindow = ScreenLocation(viewer, ground, 0);
    EXPECT_EQ(ScreenLocation(viewer, ground, 1),
              XYPair<int>(movedWindow.x + 30, movedWindow.y + 20));
    EXPECT_EQ(ScreenLocation(viewer, ground, 2),
              XYPair<int>(movedWindow.x + origin.x + 30, movedWindow.y + origin.y + 20));
}

// The texts carry six decimals of a radian, some metres on the ground: the samples are taken
// coarse enough for that to stay within a pixel.
TEST(ImageQueries, ViewPolygonCornersConvertBackToTheWindowsCorners) {
    sampleimages::SampleRequest high = ObliqueSample(L"high", 1000, 800);
    sampleimages::CameraSetup camera;
    camera.altitude = 100000.0;
    high.model = camera;
    sampleimages::SampleRequest coarse = OrthoSample(L"coarse");
    // A 40 passed as the ortho setup's first value; the comment above the test says these samples
    // are kept coarse so that six-decimal texts stay within a pixel.
    coarse.model = sampleimages::OrthoSetup{40.0};
    for (const auto& spec : {high, coarse}) {
        ViewerInHost viewer;
        const auto sample = viewer.Write(spec);
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        for (double zoom : {1.0, 2.0}) {
            ASSERT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
            viewer.host->Pump();
            const std::vector<double> polygon = Numbers(CallText(viewer, GetViewPolygonId));
            ASSERT_EQ(polygon.size(), 8u);
            // The window's corners, clockwise from the top left, at edge coordinates 400 and 300
            // rather than at the last pixels 399 and 299. The one-pixel tolerance covers that and
            // the truncation in ScreenLocation.
            const XYPair<int> corners[4] = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
            for (int i = 0; i < 4; ++i) {
                // Location is built as (x, y) from each pair of the polygon, which lists y first.
                const Location ground(polygon[2 * i + 1], polygon[2 * i]);
                const XYPair<int> back = ScreenLocation(viewer, ground, 0);
                EXPECT_NEAR(back.x, corners[i].x, 1) << zoom << " corner " << i;
                EXPECT_NEAR(back.y, corners[i].y, 1) << zoom << " corner " << i;
            }
        }
    }
}

// The samples' numbers: 0.163 m (0.534 ft) per pixel for the default camera over 1000 pixels,
// 0.35 m (1.148 ft) for the ortho, whose edges are 600 and 500 pixels of it (about 689 and
// 574 ft on the ellipsoid); the corners are their footprints'.
TEST(ImageQueries, PropertiesOfAnObliqueSample) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"oblique", 1000, 800));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const std::vector<std::wstring> expected = {
        L"Oblique Oriented Image Data",
        L"Per Pixel Resolution: 0.534 (feet/pixel)",
        L"Image Size: 1000 x 800",
        L"Upper Left Shot Corner: 0.785414, -1.623176 (radians)",
        L"Upper Right Shot Corner: 0.785414, -1.623134 (radians)",
        L"Lower Right Shot Corner: 0.785386, -1.623138 (radians)",
        L"Lower Left Shot Corner: 0.785386, -1.623172 (radians)",
    };
    // Compares the whole text line by line, so order, wording and every digit count.
    EXPECT_EQ(Lines(ImageProperties(viewer)), expected);
}

TEST(ImageQueries, PropertiesOfANorthUpOrthoSampleNameTwoEdges) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(OrthoSample(L"ortho"));
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const std::vector<std::wstring> expected = {
        L"Per Pixel Resolution: 1.148 (feet/pixel)",
        L"Image Size: 600 x 500",
        L"Upper Left Shot Corner: 0.785413, -1.623178 (radians)",
        L"Upper Right Shot Corner: 0.785413, -1.623132 (radians)",
        L"Lower Right Shot Corner: 0.785385, -1.623132 (radians)",
        L"Lower Left Shot Corner: 0.785385, -1.623178 (radians)",
        L"North up orthogonal",
        L"Edge 1: 688.966 feet",
        L"Edge 2: 574.147 feet",
    };
    EXPECT_EQ(Lines(ImageProperties(viewer)), expected);
    // The text cannot be set; the call does not even empty the last-error text.
    viewer.Control().AppendLastError(L"kept");
    // The put is accepted, yet the text is left unchanged and the last-error text keeps its
    // appended entry.
    EXPECT_EQ(Put(viewer.Dispatch(), ImagePropertiesId, ScopedVariant::Text(L"x")), S_OK);
    EXPECT_EQ(viewer.Control().GetLastErrorString(), L"kept");
    EXPECT_EQ(Lines(ImageProperties(viewer)), expected);
}
