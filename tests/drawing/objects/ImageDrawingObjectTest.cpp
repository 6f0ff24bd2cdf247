/*
 * Tests ImageDrawingObject painting an image through a Canvas and a WindowViewInfo into a 320 x
 * 240 bitmap surface, with BMP, JPEG 2000 and tiled loaders at many zooms and scroll positions.
 * Each image pixel's colour encodes its coordinates, so Decode tells which image pixel a view
 * pixel shows, and CountMismatches checks every view pixel against a nearest-pixel scaling.
 * FakeLoader records the region, scale and level the object asks for, and forces empty or failing
 * bitmaps to reach the error paths. SetUp adds the object to the canvas, Look sets the view and
 * the image, and Paint fills the marker and then draws.
 */
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoader.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "platform/kernel.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/Jpeg2000TestImages.h"
#include "tests/support/StubImageLoader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TileTestImages.h"
#include "tests/support/WindowViewInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

using namespace QVTDrawing;
using namespace QVTImaging;
using drawingtest::WindowViewInfo;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// What the surface holds before a draw; it decodes as no image pixel.
constexpr COLORREF kMarker = 0x010203;
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// The image pixel whose colour a drawn pixel has (tiletest::ImagePixel), if any.
std::optional<XYPair<int>> Decode(COLORREF colour) {
    // Blue picks the tile out of a 6 × 3 grid, while red and green give the position inside it.
    // Blue 7 is tile (0, 0), so red 5 and green 9 decode as (5, 9); blue 47 is tile (1, 0), which
    // adds kTile to x. White's blue of 255 matches no tile, so white never decodes.
    const int red = GetRValue(colour);
    const int green = GetGValue(colour);
    const int blue = GetBValue(colour);
    for (int tileX = 0; tileX < 6; ++tileX)
        for (int tileY = 0; tileY < 3; ++tileY)
            if (40 * tileX + 90 * tileY + 7 == blue)
                return XYPair<int>(tileX * tiletest::kTile + red, tileY * tiletest::kTile + green);
    return std::nullopt;
}

// An image whose loader the test chooses.
class TestImage : public Image {
public:
    // Assigns the loader member Image inherits, so a test can install a fake loader without
    // opening a file.
    void SetLoader(std::shared_ptr<ImageLoader> value) { loader = std::move(value); }
};

// A loader that records the region asked for and hands out a white 10 x 10 bitmap, or no
// bitmap at all, or fails.
class FakeLoader : public loadertest::StubImageLoader {
public:
    enum class Mode { WhiteBitmap, EmptyBitmap, BitmapFails };
    explicit FakeLoader(Mode mode) : mode(mode) {}
    // Only records the request; it always succeeds and loads nothing.
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                   const ImageResolution& resolution) override {
        requested = region;
        scale = resolution.GetScale();
        level = resolution.GetLevel();
        return SuccessStatus();
    }
    // BitmapFails answers ImageNotLoaded, and WhiteBitmap creates a 10 x 10 bitmap. EmptyBitmap
    // leaves the caller's bitmap untouched and still succeeds, which makes the later transfer to
    // the surface fail. Every successful call reports the rectangle (0, 0)-(9, 9) at offset (0,
    // 0).
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution&) override {
        if (mode == Mode::BitmapFails)
            return Failure(ImageNotLoaded);
        if (mode == Mode::WhiteBitmap && !bitmap.Create(10, 10, 1).IsSuccess())
            return Failure(QVTImaging::OutOfMemory);
        rectangle = ImageRectangle(
            XYBox<XYPair<double>>(XYPair<double>(0.0, 0.0), XYPair<double>(9.0, 9.0)));
        offset = XYPair<int>(0, 0);
        return SuccessStatus();
    }
    XYPair<unsigned> GetImageSize() override { return XYPair<unsigned>(10, 10); }

    Mode mode;
    ImageRectangle requested;
    double scale = 0.0;
    int level = 0;
};

// Where a view looks at an image: the zoom and the image point at the middle of the view.
struct ViewCase {
    double zoom;
    XYPair<double> centre;
};

std::string Describe(const ViewCase& c) {
    std::ostringstream text;
    text << "zoom " << c.zoom << " centred on (" << c.centre.x << ", " << c.centre.y << ")";
    return text.str();
}

class ImageDrawingObjectTest : public ::testing::Test {
protected:
    // Registers the BMP and JPEG 2000 loaders once for the whole suite, before any test opens a
    // file.
    static void SetUpTestSuite() {
        RegisterBMPImageLoader();
        RegisterJPEG2000ImageLoader();
    }

    // The object is added to the canvas only once; tests then change its image and the canvas's
    // view.
    void SetUp() override {
        ASSERT_TRUE(temp.IsValid());
        surface = std::make_shared<BitmapSurface>(kViewWidth, kViewHeight);
        ASSERT_TRUE(surface->Resize(kViewWidth, kViewHeight, 0)); // makes the bitmap
        ASSERT_TRUE(canvas.SetSurface(surface).IsSuccess());
        ASSERT_TRUE(canvas.AddDrawingObject(object, nullptr).IsSuccess());
    }

    // An image file whose pixels (tiletest::ImagePixel) lie in it as a BMP.
    std::shared_ptr<Image> OpenImage(int width, int height) {
        imagefiletest::ImageFileBuilder builder;
        const std::string bmp = tiletest::BmpTile(0, 0, width, height);
        builder.PixelBytes(imagefiletest::Bytes(bmp.begin(), bmp.end()))
            .Add(*imagefiletest::MakeFacts(6, width, height));
        return Open(builder);
    }

    // The same pixels in a lossless JPEG 2000 file, tiled 128 by 128.
    std::shared_ptr<Image> OpenJpeg2000Image(int width, int height) {
        // Component 0 takes the pixel's red, 1 its green and 2 its blue, so the decoded JPEG 2000
        // image carries the same coordinate colours as the BMP.
        const j2ktest::Planes planes =
            j2ktest::MakePlanes(width, height, 3, [](int c, int x, int y) {
                const tiletest::Rgb pixel = tiletest::ImagePixel(x, y);
                return static_cast<int>(c == 0 ? pixel.red : (c == 1 ? pixel.green : pixel.blue));
            });
        j2ktest::EncodeOptions options;
        options.tileSize = 128;
        const std::string jp2 = j2ktest::EncodeWithOpenJpeg(planes, options);
        EXPECT_FALSE(jp2.empty());
        imagefiletest::ImageFileBuilder builder;
        builder.PixelBytes(imagefiletest::Bytes(jp2.begin(), jp2.end()))
            .Add(*imagefiletest::MakeFacts(8, width, height));
        return Open(builder);
    }

    // A tiled image: its tiles (BMP files of tiletest::ImagePixel) beside the image file.
    std::shared_ptr<Image> OpenTiledImage(int width, int height) {
        // The tiles are written beside photo.kvq. The FileCapTiled cap below makes the image open
        // with a TiledImageLoader, which the tiled tests check.
        tiletest::WriteTiles(temp, ".", "photo", -1, width, height, true);
        imagefiletest::ImageFileBuilder builder;
        builder.Pixels(ImageTypeBMP, 8, 8)
            .Add(*imagefiletest::MakeFacts(6, width, height))
            .ShortCap(TrailerQuorvantelInternalOnly::FileCapTiled);
        return Open(builder);
    }

    // Every open overwrites photo.kvq in the same temporary folder. The indirect flag it fills is
    // not used.
    std::shared_ptr<Image> Open(const imagefiletest::ImageFileBuilder& builder) {
        builder.WriteTo(temp.Native("photo.kvq"));
        auto image = std::make_shared<Image>();
        bool indirect = false;
        EXPECT_TRUE(image->InitializeFromFileDefault(temp.Wide("photo.kvq"), coordSys, indirect)
                        .IsSuccess());
        return image;
    }

    // A window view of the image at the zoom, centred on the point, with the scroll position
    // applied.
    void Look(const std::shared_ptr<Image>& image, const ViewCase& c) {
        view = std::make_shared<WindowViewInfo>(image->GetSize(),
                                                XYPair<int>(kViewWidth, kViewHeight));
        XYPair<int> total;
        (void)view->SetZoom(c.zoom, total);
        view->SetScrollPosition(view->CentreOnImagePoint(c.centre));
        canvas.SetViewInfo(view);
        object->SetImage(image);
    }

    // Filling with the marker first means any pixel the draw misses decodes as nothing and is not
    // white, so CountMismatches counts it. The draw rectangle is inclusive, from (0, 0) to (319,
    // 239).
    ReturnStatusPoolPtr Paint() {
        EXPECT_TRUE(surface->Fill(kMarker));
        return canvas.Draw(0, 0, kViewWidth - 1, kViewHeight - 1, false);
    }

    COLORREF PixelAt(int x, int y) {
        HDC dc = surface->BeginDraw();
        const COLORREF colour = GetPixel(dc, x, y);
        surface->EndDraw();
        return colour;
    }

    // The image pixel under the centre of a view pixel.
    XYPair<int> IdealPixel(int x, int y) {
        const XYPair<double> corner = view->ViewToImage(XYPair<int>(x, y));
        const double half = 0.5 / view->GetZoom();
        return XYPair<int>(static_cast<int>(std::floor(corner.x + half)),
                           static_cast<int>(std::floor(corner.y + half)));
    }

    // Compares every view pixel with a nearest-pixel scaling of the image: a pixel between the
    // view positions of the image's corners (its far edges included) shows the image pixel under
    // its centre, within tolerance image pixels; every other pixel is white. Answers the
    // number of pixels that break these rules.
    int CountMismatches(const XYPair<int>& imageSize, double tolerance,
                        std::string& firstMismatch) {
        // first is the view pixel of the image's top-left corner and end the view position just
        // past its far corner. A pixel counts as inside when it lies in [first, end) on both axes.
        const XYPair<int> first = view->ImageToView(XYPair<double>(0.0, 0.0));
        const XYPair<int> end = view->ImageToView(XYPair<double>(imageSize.x, imageSize.y));
        int mismatches = 0;
        HDC dc = surface->BeginDraw();
        for (int y = 0; y < kViewHeight; ++y) {
            for (int x = 0; x < kViewWidth; ++x) {
                const COLORREF colour = GetPixel(dc, x, y);
                const XYPair<int> ideal = IdealPixel(x, y);
                const bool inside = x >= first.x && y >= first.y && x < end.x && y < end.y;
                const std::optional<XYPair<int>> drawn = Decode(colour);
                bool good = false;
                if (inside && drawn)
                    good = std::abs(drawn->x - ideal.x) <= tolerance &&
                           std::abs(drawn->y - ideal.y) <= tolerance;
                else if (!inside)
                    good = colour == kWhite;
                if (good)
                    continue;
                // Only the first mismatch is described, while the count goes on over the whole
                // view.
                if (mismatches++ == 0) {
                    std::ostringstream text;
                    text << "view (" << x << ", " << y << ") colour " << std::hex << colour
                         << std::dec << " for image (" << ideal.x << ", " << ideal.y << ")";
                    firstMismatch = text.str();
                }
            }
        }
        surface->EndDraw();
        return mismatches;
    }

    TempFolder temp;
    LatLonGeoCoordSysInterface coordSys;
    Canvas canvas;
    std::shared_ptr<BitmapSurface> surface;
    std::shared_ptr<ImageDrawingObject> object = std::make_shared<ImageDrawingObject>();
    std::shared_ptr<WindowViewInfo> view;
};

} // namespace

TEST_F(ImageDrawingObjectTest, PaintsTheVisiblePartAtEveryZoomAndScrollPosition) {
    const XYPair<int> size(600, 400);
    auto image = OpenImage(size.x, size.y);
    // The far corner in view at zooms above 1: the image reaches its last view pixel.
    const ViewCase cases[] = {
        {1.0, {300.0, 200.0}}, {1.0, {0.0, 0.0}},      {1.0, {590.0, 395.0}},
        {4.0, {123.0, 77.0}},  {4.0, {600.0, 400.0}},  {2.5, {410.3, 250.6}},
        {2.0, {580.0, 390.0}}, {2.5, {590.0, 395.0}},  {1.48, {560.0, 380.0}},
        {0.5, {300.0, 200.0}}, {0.25, {300.0, 200.0}}, {0.37, {100.0, 300.0}},
    };
    for (const ViewCase& c : cases) {
        Look(image, c);
        ASSERT_TRUE(Paint().IsSuccess()) << Describe(c);
        // The tolerance is in image pixels. It is 0 at zoom 1 and otherwise max(1, ceil(1 /
        // zoom)), so zoom 0.25 gives 4, 0.37 gives ceil(2.70) = 3, and 2.5 gives 1.
        const double tolerance = c.zoom == 1.0 ? 0.0 : std::max(1.0, std::ceil(1.0 / c.zoom));
        std::string first;
        EXPECT_EQ(CountMismatches(size, tolerance, first), 0) << Describe(c) << ": " << first;
    }
}

TEST_F(ImageDrawingObjectTest, Jpeg2000RegionsAreDrawnFromTheDecodedImageUncut) {
    const XYPair<int> size(600, 400);
    auto image = OpenJpeg2000Image(size.x, size.y);
    auto* loader = dynamic_cast<JPEG2000ImageLoader*>(image->GetLoader().get());
    ASSERT_NE(loader, nullptr);
    const ViewCase cases[] = {
        {1.0, {300.0, 200.0}}, {1.0, {0.0, 0.0}},      {1.0, {590.0, 395.0}},
        {4.0, {123.0, 77.0}},  {4.0, {600.0, 400.0}},  {2.5, {410.3, 250.6}},
        {2.0, {580.0, 390.0}}, {1.48, {560.0, 380.0}}, {0.5, {300.0, 200.0}},
    };
    int uncut = 0;
    for (const ViewCase& c : cases) {
        Look(image, c);
        ASSERT_TRUE(Paint().IsSuccess()) << Describe(c);
        const double tolerance = c.zoom == 1.0 ? 0.0 : std::max(1.0, std::ceil(1.0 / c.zoom));
        std::string first;
        EXPECT_EQ(CountMismatches(size, tolerance, first), 0) << Describe(c) << ": " << first;
        ImageBitmap bitmap;
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        // When the loader keeps a buffered region after the draw, its bitmap must be the full
        // 600-pixel width. At least 5 of the 9 views must leave such a buffer.
        if (loader->GetBufferedRegion(bitmap, rectangle, offset, resolution)) {
            ++uncut;
            EXPECT_EQ(bitmap.Width(), size.x) << Describe(c);
        }
    }
    // Views that show part of the image take it from the whole decoded image.
    EXPECT_GE(uncut, 5);
}

TEST_F(ImageDrawingObjectTest, WhiteStripsCoverExactlyTheViewOutsideTheImage) {
    auto image = OpenImage(100, 60);
    Look(image, ViewCase{1.0, {50.0, 30.0}});
    // The 100 x 60 image is centred in the 320 x 240 view. The corner is offset minus scroll: 220
    // - 110 = 110 and 180 - 90 = 90, which are (320 - 100) / 2 and (240 - 60) / 2.
    ASSERT_EQ(view->GetOffset(), XYPair<int>(220, 180));
    const XYPair<int> scroll = view->GetScrollPosition();
    const XYPair<int> corner(220 - scroll.x, 180 - scroll.y); // the image's top-left pixel
    ASSERT_EQ(corner, XYPair<int>(110, 90));
    ASSERT_TRUE(Paint().IsSuccess());
    EXPECT_EQ(PixelAt(0, 0), kWhite);
    EXPECT_EQ(PixelAt(kViewWidth - 1, kViewHeight - 1), kWhite); // borders included
    EXPECT_EQ(PixelAt(corner.x - 1, corner.y + 10), kWhite);
    EXPECT_EQ(PixelAt(corner.x + 10, corner.y - 1), kWhite);
    // corner + 100 and corner + 60 are the first view pixels past the image's last column and row,
    // so they must be white.
    EXPECT_EQ(PixelAt(corner.x + 100, corner.y + 10), kWhite);
    EXPECT_EQ(PixelAt(corner.x + 10, corner.y + 60), kWhite);
    EXPECT_EQ(Decode(PixelAt(corner.x, corner.y)), XYPair<int>(0, 0));
    EXPECT_EQ(Decode(PixelAt(corner.x + 99, corner.y + 59)), XYPair<int>(99, 59));
    std::string first;
    EXPECT_EQ(CountMismatches(XYPair<int>(100, 60), 0.0, first), 0) << first;
}

TEST_F(ImageDrawingObjectTest, TiledImageIsDrawnTileByTileWithoutGaps) {
    const XYPair<int> size(600, 400);
    auto image = OpenTiledImage(size.x, size.y);
    ASSERT_NE(dynamic_cast<TiledImageLoader*>(image->GetLoader().get()), nullptr);
    // Zooms 1.48 and 2.56 are the zoom-to-fit of the standard tiled samples.
    const ViewCase cases[] = {
        {1.0, {256.0, 256.0}},           {4.0, {256.0, 256.0}},  {4.0, {512.0, 250.0}},
        {4.0, {590.0, 390.0}},           {1.0, {560.0, 380.0}},  {3.0, {300.0, 200.0}},
        {1.48, {256.0, 256.0}},          {2.56, {256.0, 256.0}}, {2.56, {512.5, 256.3}},
        {1.48, {560.0, 380.0}},          {0.37, {300.0, 200.0}}, {0.77, {256.0, 256.0}},
        {768.0 / 520.0, {300.0, 200.0}},
    };
    for (const ViewCase& c : cases) {
        Look(image, c);
        ASSERT_TRUE(Paint().IsSuccess()) << Describe(c);
        // Whole zooms draw each tile at exactly the zoom: no tolerance.
        const double tolerance =
            c.zoom == std::floor(c.zoom) ? 0.0 : std::max(1.0, std::ceil(1.0 / c.zoom));
        std::string first;
        EXPECT_EQ(CountMismatches(size, tolerance, first), 0) << Describe(c) << ": " << first;
    }
}

TEST_F(ImageDrawingObjectTest, TilesAtZoomFourEndAtTheFarEdgeOfTheirLastPixel) {
    auto image = OpenTiledImage(600, 400);
    Look(image, ViewCase{4.0, {256.0, 256.0}});
    ASSERT_TRUE(Paint().IsSuccess());
    // At zoom 4, centred on (256, 256), that image point lands on the view centre (160, 120),
    // where two tiles meet.
    const XYPair<int> seam = canvas.ImageToView(XYPair<double>(256.0, 256.0));
    ASSERT_EQ(seam, XYPair<int>(kViewWidth / 2, kViewHeight / 2));
    // Pixel 255 of the first tile covers seam - 4 to seam - 1.
    for (int d = 1; d <= 4; ++d) {
        EXPECT_EQ(Decode(PixelAt(seam.x - d, seam.y)), XYPair<int>(255, 256)) << d;
        EXPECT_EQ(Decode(PixelAt(seam.x, seam.y - d)), XYPair<int>(256, 255)) << d;
        EXPECT_EQ(Decode(PixelAt(seam.x - d, seam.y - d)), XYPair<int>(255, 255)) << d;
    }
    EXPECT_EQ(Decode(PixelAt(seam.x, seam.y)), XYPair<int>(256, 256));
}

// An image 257 wide leaves a last tile column one pixel wide. At zoom 1 that pixel is drawn and
// the next view pixel is white; at zoom 4 it covers four view pixels, so widened.x + 3 still shows
// image x 256.
TEST_F(ImageDrawingObjectTest, TileOnePixelWideIsDrawnAtEveryZoom) {
    auto image = OpenTiledImage(257, 100);
    Look(image, ViewCase{1.0, {128.5, 50.0}});
    ASSERT_TRUE(Paint().IsSuccess());
    const XYPair<int> last = canvas.ImageToView(XYPair<double>(256.0, 10.0));
    EXPECT_EQ(Decode(PixelAt(last.x - 1, last.y)), XYPair<int>(255, 10));
    EXPECT_EQ(Decode(PixelAt(last.x, last.y)), XYPair<int>(256, 10));
    EXPECT_EQ(PixelAt(last.x + 1, last.y), kWhite);

    Look(image, ViewCase{4.0, {250.0, 50.0}});
    ASSERT_TRUE(Paint().IsSuccess());
    const XYPair<int> widened = canvas.ImageToView(XYPair<double>(256.0, 50.0));
    EXPECT_EQ(Decode(PixelAt(widened.x, widened.y)), XYPair<int>(256, 50));
    EXPECT_EQ(Decode(PixelAt(widened.x + 3, widened.y)), XYPair<int>(256, 50));
}

// What is drawn over the image (layers, annotations) goes through the canvas's image-to-view
// conversion: the view pixel of an image point shows the image pixel holding that point, or
// (where the zoom is fractional) its neighbour before it on each axis does.
TEST_F(ImageDrawingObjectTest, ImagePointsLandOnTheirPixelsAtEveryZoom) {
    const XYPair<int> size(600, 400);
    auto direct = OpenImage(size.x, size.y);
    const XYPair<double> points[] = {
        {599.5, 399.5}, {599.0, 399.0}, {598.9, 398.2}, {590.5, 395.5}, {575.25, 380.75}};
    for (const double zoom : {2.0, 2.5, 4.0}) {
        Look(direct, ViewCase{zoom, {590.0, 390.0}});
        ASSERT_TRUE(Paint().IsSuccess()) << zoom;
        for (const XYPair<double>& point : points) {
            const XYPair<int> at = canvas.ImageToView(point);
            const XYPair<int> pixel(static_cast<int>(point.x), static_cast<int>(point.y));
            const std::optional<XYPair<int>> shown = Decode(PixelAt(at.x, at.y));
            const std::optional<XYPair<int>> left = Decode(PixelAt(at.x - 1, at.y));
            const std::optional<XYPair<int>> above = Decode(PixelAt(at.x, at.y - 1));
            ASSERT_TRUE(shown && left && above);
            // At whole zooms the converted point must land on its own pixel exactly. At zoom 2.5
            // the pixel before it on an axis may also match.
            const bool whole = zoom == std::floor(zoom);
            const bool onX = shown->x == pixel.x || (!whole && left->x == pixel.x);
            const bool onY = shown->y == pixel.y || (!whole && above->y == pixel.y);
            EXPECT_TRUE(onX && onY) << "zoom " << zoom << " image (" << point.x << ", " << point.y
                                    << ") shown as (" << shown->x << ", " << shown->y << ")";
        }
    }
}

TEST_F(ImageDrawingObjectTest, RequestedRectangleIsWidenedToWholePixelsAtTheViewsZoom) {
    auto image = std::make_shared<TestImage>();
    auto loader = std::make_shared<FakeLoader>(FakeLoader::Mode::WhiteBitmap);
    image->SetLoader(loader);
    view = std::make_shared<WindowViewInfo>(XYPair<unsigned>(1000, 1000),
                                            XYPair<int>(kViewWidth, kViewHeight));
    XYPair<int> total;
    (void)view->SetZoom(2.5, total);
    view->SetScrollPosition(XYPair<int>(26, 51));
    canvas.SetViewInfo(view);
    object->SetImage(image);
    ASSERT_TRUE(Paint().IsSuccess());
    // The view's top-left corner is the scroll divided by the zoom: 26 / 2.5 = 10.4 and 51 / 2.5 =
    // 20.4. The far corner is (320 + 26) / 2.5 = 138.4 and (240 + 51) / 2.5 = 116.4. The minimum
    // is floored and the maximum raised to whole pixels.
    EXPECT_EQ(loader->requested.min, XYPair<double>(10.0, 20.0)); // from 10.4 and 20.4
    // The view's far corner (320, 240) is image (138.4, 116.4).
    EXPECT_EQ(loader->requested.max, XYPair<double>(139.0, 117.0));
    // The loader is given the view's zoom as the scale, with level -1.
    EXPECT_EQ(loader->scale, 2.5);
    EXPECT_EQ(loader->level, -1);
}

// With no image the object answers NotInitialized and opens no surface draw. With an image but a
// canvas that has no surface, it succeeds.
TEST_F(ImageDrawingObjectTest, WithoutImageOrSurfaceAnswersAsSuch) {
    EXPECT_EQ(object->Draw(&canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(9, 9))).Code(),
              QVTDrawing::NotInitialized);
    EXPECT_EQ(surface->GetDrawCount(), 0);
    Canvas bare;
    object->SetImage(std::make_shared<TestImage>());
    EXPECT_TRUE(
        object->Draw(&bare, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(9, 9))).IsSuccess());
}

TEST_F(ImageDrawingObjectTest, ImageThatCannotLoadOrHandOutPixelsFailsWith26009) {
    auto withoutLoader = std::make_shared<TestImage>();
    // A real image sets up the view, and then the object's image is swapped for one with no
    // loader. Through the canvas the failure arrives as DrawingFailed with RetrieveFailed inside;
    // drawing the object directly gives RetrieveFailed itself.
    Look(OpenImage(20, 20), ViewCase{1.0, {10.0, 10.0}});
    object->SetImage(withoutLoader);
    ReturnStatusPoolPtr status = Paint();
    EXPECT_EQ(status.Code(), DrawingFailed);
    EXPECT_EQ(status->inner.Code(), RetrieveFailed);

    auto failing = std::make_shared<TestImage>();
    failing->SetLoader(std::make_shared<FakeLoader>(FakeLoader::Mode::BitmapFails));
    object->SetImage(failing);
    EXPECT_EQ(object->Draw(&canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(9, 9))).Code(),
              RetrieveFailed);
    EXPECT_EQ(surface->GetDrawCount(), 0);
}

TEST_F(ImageDrawingObjectTest, FailedTransferGives26010WithTheSystemError) {
    Look(OpenImage(20, 20), ViewCase{1.0, {10.0, 10.0}});
    auto image = std::make_shared<TestImage>();
    image->SetLoader(std::make_shared<FakeLoader>(FakeLoader::Mode::EmptyBitmap));
    object->SetImage(image);
    // The empty bitmap makes the transfer fail, so the status is RequestNotCompleted with the
    // system error code as argument1. The surface's draw is still closed.
    ReturnStatusPoolPtr status =
        object->Draw(&canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(99, 99)));
    EXPECT_EQ(status.Code(), RequestNotCompleted);
    EXPECT_EQ(status->argument1.value, 87); // ERROR_INVALID_PARAMETER
    EXPECT_EQ(surface->GetDrawCount(), 0);
}

TEST_F(ImageDrawingObjectTest, StaleErrorCodeIsNotTakenForATransfersFailure) {
    auto image = OpenTiledImage(600, 400);
    Look(image, ViewCase{1.0, {300.0, 200.0}});
    // The view rectangle reaches far beyond the surface: tiles there copy no line.
    const ViewRectangle huge(XYPair<int>(0, 0), XYPair<int>(5000, 5000));
    // An unrelated error code is planted before the draw. A success that leaves the last error at
    // 0 shows that tiles copying no lines are not judged by a stale code.
    SetLastError(1234);
    EXPECT_TRUE(object->Draw(&canvas, huge).IsSuccess());
    EXPECT_EQ(GetLastError(), 0u);
}
