// The height tool driven through the headless host on oblique samples: a drag from the foot of
// a box of the scene to its top reports the box's known height, with Ctrl the height times a
// dragged width; an ortho image or no image reports nothing.
#include "tests/control/tools/support/ToolInHost.h"
#include "tests/control/tools/support/ToolTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QuorvantelInternalUseOnlyTypes::FullModelCamera;
using QuorvantelInternalUseOnlyTypes::SingleTiltCamera;
using tooltest::HeightEvent;
using tooltest::ToolInHost;

constexpr int HeightTool = 5;
constexpr DISPID DoSetCrosshairLocationId = 14;
constexpr DISPID ViewCrosshairId = 15;
// The tallest box of the default scene: 20 m high, its south wall 20 m wide from west -50 to
// east -30 at north -45, facing a camera that looks north.
constexpr std::size_t TallBox = 1;

class HeightToolTest : public ::testing::Test {
protected:
    // An oblique sample of the camera, its view centred on the tall box's south wall.
    void LoadOblique(const sampleimages::CameraSetup& camera, const wchar_t* name = L"oblique") {
        sampleimages::SampleRequest spec = viewertest::ObliqueSample(name, 800, 600);
        spec.model = camera;
        sample = tool.Load(spec);
        const Location wall = sample.scene->ToGround({-40.0, -45.0});
        tool.viewer.CallI4(DoSetCrosshairLocationId,
                           {ScopedVariant::R8(wall.y), ScopedVariant::R8(wall.x)});
        tool.viewer.CallI4(ViewCrosshairId);
        tool.viewer.host->Pump();
        tool.viewer.ClearEvents();
    }
    const sampleimages::SceneBox& Box() const { return sample.scene->GetBoxes().at(TallBox); }
    // Foot and top of the box's vertical edge at a point of its south wall.
    POINT Foot(double east) {
        return tool.WindowPointOf(sample.scene->ToGround({east, Box().south}), 0.0);
    }
    POINT Top(double east) {
        return tool.WindowPointOf(sample.scene->ToGround({east, Box().south}), Box().height);
    }

    // The window shows the box's south wall from the foot to the top of its vertical edge,
    // the ground before the foot and the roof past the top.
    void ExpectWallDrawnBetween(POINT foot, POINT top) {
        const platform::WindowPixels pixels = tool.Pixels();
        const double length = std::hypot(top.x - foot.x, top.y - foot.y);
        ASSERT_GT(length, 20.0);
        const auto colourAt = [&](double along) {
            const int x = static_cast<int>(std::lround(foot.x + (top.x - foot.x) * along / length));
            const int y = static_cast<int>(std::lround(foot.y + (top.y - foot.y) * along / length));
            return viewertest::WindowBgr(pixels, x, y);
        };
        const auto near = [](const viewertest::Bgr& shown, const sampleimages::Bgr& drawn) {
            return viewertest::Near(shown, {drawn.blue, drawn.green, drawn.red}, 30);
        };
        constexpr double Margin = 4.0; // past the blur of the compression at the face edges
        EXPECT_FALSE(near(colourAt(-Margin), Box().northSouthWall));
        EXPECT_FALSE(near(colourAt(-Margin), Box().top));
        for (double along : {Margin, length / 2, length - Margin})
            EXPECT_TRUE(near(colourAt(along), Box().northSouthWall)) << along;
        EXPECT_TRUE(near(colourAt(length + Margin), Box().top));
    }

    ToolInHost tool;
    sampleimages::SampleResult sample;
};

sampleimages::CameraSetup Camera(QuorvantelInternalUseOnlyTypes::CameraModelKind kind,
                                 double tilt) {
    sampleimages::CameraSetup camera;
    camera.kind = kind;
    camera.tilt = tilt;
    return camera;
}

// Full model, bearing 0: the image's x axis runs north, so a vertical edge runs to the right.
TEST_F(HeightToolTest, FootToTopReportsTheKnownHeight) {
    sampleimages::CameraSetup full = Camera(FullModelCamera, -45.0);
    full.bearing = 0.0;
    for (const sampleimages::CameraSetup& camera : {Camera(SingleTiltCamera, 45.0), full}) {
        SCOPED_TRACE(testing::Message() << "kind " << camera.kind);
        tool.viewer.CallI4(viewertest::UnloadId);
        LoadOblique(camera, camera.kind == FullModelCamera ? L"full" : L"single");
        tool.SetTool(HeightTool);
        // Away from the crosshair, which marks the wall at east -40.
        ExpectWallDrawnBetween(Foot(-34.0), Top(-34.0));
        const POINT foot = Foot(-40.0);
        const POINT top = Top(-40.0);
        ASSERT_GT(std::hypot(top.x - foot.x, top.y - foot.y), 40.0)
            << "the edge must be long enough to measure";
        const std::size_t annotations = tool.viewer.Control().GetAnnotations().size();
        tool.viewer.host->MouseDown(foot);
        tool.viewer.host->MouseMove({(foot.x + top.x) / 2, (foot.y + top.y) / 2});
        tool.viewer.host->MouseMove(top);
        tool.viewer.host->MouseUp(top);
        const std::vector<double> heights = tool.ValuesOf(HeightEvent);
        ASSERT_EQ(heights.size(), 5u); // press, two moves, the release twice
        EXPECT_EQ(heights[0], 0.0);
        EXPECT_NEAR(heights[1], Box().height / 2, Box().height * 0.04);
        EXPECT_NEAR(heights[3], Box().height, Box().height * 0.02);
        EXPECT_EQ(heights[3], heights[4]);
        EXPECT_EQ(tool.viewer.Control().GetAnnotations().size(), annotations + 1);
    }
}

TEST_F(HeightToolTest, CtrlStartsTheFaceWhoseWidthMultipliesTheHeight) {
    LoadOblique(Camera(SingleTiltCamera, 45.0));
    tool.SetTool(HeightTool);
    const double west = Box().west + 2.0;
    const double east = Box().east - 2.0;
    tool.viewer.host->MouseDown(Foot(west));
    tool.viewer.host->MouseMove(Top(west));
    tool.viewer.host->MouseMove(Top(west), MK_CONTROL); // the height becomes the factor
    tool.viewer.host->MouseMove(Top(east));
    tool.viewer.host->MouseUp(Top(east));
    const std::vector<double> values = tool.ValuesOf(HeightEvent);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[1], Box().height, Box().height * 0.02);
    EXPECT_NEAR(values[2], 0.0, 0.05); // no width yet
    const double face = Box().height * (east - west);
    EXPECT_NEAR(values[3], face, face * 0.03);
    EXPECT_EQ(values[4], values[5]);
    EXPECT_NEAR(values[5], face, face * 0.03);
}

// The face factor is the height at the move that starts the face; Ctrl held on while the width
// is dragged changes nothing.
TEST_F(HeightToolTest, CtrlHeldThroughTheWidthKeepsTheFactorOfTheStart) {
    struct Case {
        const char* name;
        WPARAM widthKeys; // the keys of the moves that drag the width
    };
    for (const Case& c : {Case{"Ctrl let go", 0}, Case{"Ctrl held", MK_CONTROL}}) {
        SCOPED_TRACE(c.name);
        tool.viewer.CallI4(viewertest::UnloadId);
        LoadOblique(Camera(SingleTiltCamera, 45.0));
        tool.SetTool(HeightTool);
        const double west = Box().west + 2.0;
        const double east = Box().east - 2.0;
        tool.viewer.host->Advance(2000); // no double click with the last case's release
        tool.viewer.host->MouseDown(Foot(west));
        tool.viewer.host->MouseMove(Top(west));
        tool.viewer.host->MouseMove(Top(west), MK_CONTROL);
        tool.viewer.host->MouseMove(Top((west + east) / 2), c.widthKeys);
        tool.viewer.host->MouseMove(Top(east), c.widthKeys);
        tool.viewer.host->MouseUp(Top(east), c.widthKeys);
        const std::vector<double> values = tool.ValuesOf(HeightEvent);
        ASSERT_EQ(values.size(), 7u);
        const double half = Box().height * (east - west) / 2;
        EXPECT_NEAR(values[3], half, half * 0.03);
        const double face = Box().height * (east - west);
        EXPECT_NEAR(values[4], face, face * 0.03);
        EXPECT_NEAR(values[6], face, face * 0.03);
    }
}

TEST_F(HeightToolTest, FirstMoveWithCtrlKeepsThePressPointAndGivesZero) {
    LoadOblique(Camera(SingleTiltCamera, 45.0));
    tool.SetTool(HeightTool);
    tool.viewer.host->MouseDown(Foot(-40.0));
    tool.viewer.host->MouseMove(Top(-40.0), MK_CONTROL);
    const std::vector<double> values = tool.ValuesOf(HeightEvent);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1], 0.0);
    tool.viewer.host->MouseUp(Top(-40.0));
}

TEST_F(HeightToolTest, OrthoImageOrNoImageReportsNothing) {
    tool.SetTool(HeightTool);
    tool.viewer.host->Drag({100, 200}, {100, 100}, 2);
    EXPECT_TRUE(tool.viewer.Events().empty());

    tool.Load(tooltest::OrthoSample(L"ortho", 0.5));
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Drag({100, 200}, {100, 100}, 2);
    // The press starts the measurement (0); the ortho model measures nothing after it.
    EXPECT_EQ(tool.ValuesOf(HeightEvent), std::vector<double>{0.0});
}

} // namespace

namespace {

// The full camera model measures over the ground under the foot; an image without elevations
// there measures over 0, the scene's ground.
TEST(HeightToolModelTest, FullModelWithoutGroundMeasuresOverZero) {
    sampleimages::GroundScene scene(sampleimages::StandardOrigin());
    sampleimages::CameraSetup setup;
    setup.kind = QuorvantelInternalUseOnlyTypes::FullModelCamera;
    setup.tilt = -45.0;
    auto camera = std::make_shared<QuorvantelInternalUseOnlyTypes::QuorvImageData>(
        sampleimages::BuildCameraModel(setup, 800, 600, scene));
    double elevation = 0.0;
    ASSERT_FALSE(camera->GetElevationAt(scene.ToGround({5.0, 5.0}), elevation).IsSuccess());

    tooltest::TestControl control;
    UITypes::HeightToolUI<tooltest::TestControl> tool(&control, scene.GetCoordSys());
    tool.SetImageData(camera);
    const Location foot = scene.ToGround({5.0, 5.0});
    // Where the ray through the top of a 12 m pole meets the ground.
    const Location top = camera->PixelToGround(camera->GroundToPixelAtElevation(foot, 12.0));
    tool.StartAt(foot);
    tool.EndAt(top);
    ASSERT_EQ(control.events.size(), 1u);
    EXPECT_EQ(control.events[0].dispid, tooltest::HeightEvent);
    EXPECT_NEAR(control.events[0].value, 12.0, 0.01);
}

} // namespace
