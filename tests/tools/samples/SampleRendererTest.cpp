#include "tools/samples/SampleRenderer.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

using namespace sampleimages;

namespace {

bool Same(const Bgr& a, const Bgr& b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

class ShadeRayTest : public ::testing::Test {
protected:
    ShadeRayTest() {
        // A tall box and a low one behind it (seen from the south).
        scene.SetBoxes({
            SceneBox{0.0, 0.0, 10.0, 10.0, 20.0, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
            SceneBox{0.0, 20.0, 10.0, 30.0, 5.0, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}},
        });
    }
    // A ray from the south-west, 45 degrees down: the point at height h lies h metres south
    // of the ground point.
    Bgr Shade(const LocalPoint& ground) const {
        std::vector<LocalPoint> atHeights;
        for (const SceneBox& box : scene.GetBoxes())
            atHeights.push_back({ground.east, ground.north - box.height});
        return ShadeRay(scene, ground, atHeights);
    }

    GroundScene scene{StandardOrigin()};
};

TEST_F(ShadeRayTest, ShowsTopWallOrGroundByWhereTheRayEntersTheBox) {
    const SceneBox& tall = scene.GetBoxes()[0];
    const SceneBox& low = scene.GetBoxes()[1];
    struct Case {
        LocalPoint ground;
        Bgr expected;
    };
    const Case cases[] = {
        // The point at 20 m lies inside the footprint: the top.
        {{5.0, 25.0}, tall.top},
        // The trace from (5, -5) at 20 m down to (5, 15) enters through the south wall.
        {{5.0, 15.0}, tall.northSouthWall},
        {{5.0, 1.0}, tall.northSouthWall},
        // Beside the box: the ground between the lines.
        {{15.0, 5.0}, GroundScene::GroundLight},
        // Both tops on the ray: the tall one is met first.
        {{5.0, 29.0}, tall.top},
        // Past the tall box: the low box's top.
        {{5.0, 31.0}, low.top},
        {{5.0, 34.0}, low.top},
        {{5.0, 36.0}, GroundScene::GroundLight},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Same(Shade(c.ground), c.expected)) << c.ground.east << ", " << c.ground.north;
}

TEST_F(ShadeRayTest, ARayThroughASideWallShowsThatWall) {
    const SceneBox& tall = scene.GetBoxes()[0];
    // From the west: the point at 20 m lies 20 m west of the ground point.
    const LocalPoint ground{15.0, 5.0};
    const std::vector<LocalPoint> atHeights = {{-5.0, 5.0}, {10.0, 5.0}};
    EXPECT_TRUE(Same(ShadeRay(scene, ground, atHeights), tall.eastWestWall));
    // A vertical ray shows what lies under it.
    const std::vector<LocalPoint> straightDown = {{5.0, 5.0}, {5.0, 5.0}};
    EXPECT_TRUE(Same(ShadeRay(scene, {5.0, 5.0}, straightDown), tall.top));
    const std::vector<LocalPoint> besideDown = {{-5.0, 5.0}, {-5.0, 5.0}};
    EXPECT_TRUE(Same(ShadeRay(scene, {-5.0, 5.0}, besideDown), GroundScene::GroundLight));
}

QVTImaging::ImageBitmap Numbered(std::uint32_t width, std::uint32_t height) {
    QVTImaging::ImageBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height, 1).IsSuccess());
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t column = 0; column < width; ++column) {
            BYTE* pixel = bitmap.PixelAddress(row, static_cast<std::int32_t>(column));
            pixel[0] = static_cast<BYTE>(column);
            pixel[1] = static_cast<BYTE>(row);
            pixel[2] = 7;
        }
    return bitmap;
}

TEST(BitmapHelpersTest, CropCutsAtTheEdgesAndKeepsThePixels) {
    const QVTImaging::ImageBitmap source = Numbered(300, 200);
    QVTImaging::ImageBitmap tile;
    ASSERT_TRUE(CropBitmap(source, 256, 0, 256, 256, tile).IsSuccess());
    EXPECT_EQ(tile.Width(), 44);
    EXPECT_EQ(tile.Height(), 200);
    EXPECT_EQ(tile.PixelAddress(0, 0)[0], 0); // column 256 wraps to 0 in a byte
    EXPECT_EQ(tile.PixelAddress(199, 43)[0], 43);
    EXPECT_EQ(tile.PixelAddress(199, 43)[1], 199);
    EXPECT_EQ(CropBitmap(source, 300, 0, 10, 10, tile).Code(), 22003);
    EXPECT_EQ(CropBitmap(source, 0, 0, 0, 10, tile).Code(), 22003);
}

TEST(BitmapHelpersTest, ShrinkKeepsTheAspectWithinTheLimits) {
    const QVTImaging::ImageBitmap source = Numbered(400, 300);
    QVTImaging::ImageBitmap small;
    ASSERT_TRUE(ShrinkBitmap(source, 128, 100, small).IsSuccess());
    EXPECT_EQ(small.Width(), 128);
    EXPECT_EQ(small.Height(), 96);
    // Nearest pixels: the last column comes from near the source's right edge.
    EXPECT_GE(small.PixelAddress(0, 127)[0], 140); // 398 & 0xFF = 142
    ASSERT_TRUE(ShrinkBitmap(source, 1000, 1000, small).IsSuccess());
    EXPECT_EQ(small.Width(), 400);
    EXPECT_EQ(ShrinkBitmap(source, 0, 100, small).Code(), 22003);
}

} // namespace
