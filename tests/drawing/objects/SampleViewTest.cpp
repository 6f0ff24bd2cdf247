// The generated samples drawn as the control shows them: a tiled sample at the zooms that fit
// it into a 1024 x 768 view, a directly stored one zoomed in with a layer point on a grid
// crossing. With SAMPLE_VIEW_PNG_DIR set, each view is also written there as a PNG.
#include "drawing/canvas/Canvas.h"
#include "drawing/layers/LayerArrayDrawingObject.h"
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/open/ImageOpening.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/core/DibConversion.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowViewInfo.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace QVTDrawing;
using namespace QVTImaging;
using namespace sampleimages;
namespace tr = TrailerQuorvantelInternalOnly;

namespace {

constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;
// What the view holds before a draw: no sample pixel has this colour.
constexpr COLORREF kUnpainted = 0xFF00FF;
constexpr COLORREF kLayerColour = 0x0000FF;

struct Bgr24 {
    BYTE blue, green, red;
    bool operator==(const Bgr24&) const = default;
};

Bgr24 PixelOf(const ImageBitmap& bitmap, int x, int y) {
    const BYTE* p = bitmap.PixelAddress(static_cast<std::uint32_t>(y), x); // row from the top
    return p == nullptr ? Bgr24{0, 0, 0} : Bgr24{p[0], p[1], p[2]};
}

bool IsUnpainted(const Bgr24& pixel) {
    return pixel == Bgr24{GetBValue(kUnpainted), GetGValue(kUnpainted), GetRValue(kUnpainted)};
}

bool IsDark(const Bgr24& pixel) {
    return pixel.red < 100 && pixel.green < 100 && pixel.blue < 100;
}

class SampleViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterBMPImageLoader();
        RegisterJPEGImageLoader();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
    }

    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        ASSERT_TRUE(surface->Resize(kViewWidth, kViewHeight, 0));
        ASSERT_TRUE(canvas.SetSurface(surface).IsSuccess());
        ASSERT_TRUE(canvas.AddDrawingObject(imageObject, nullptr).IsSuccess());
        ASSERT_TRUE(canvas.AddDrawingObject(layerObject, nullptr).IsSuccess());
    }

    // The standard sample of that name, written and opened.
    void Open(const std::wstring& name, Storage storage, PixelFormat format) {
        for (SampleRequest request : StandardSamples()) {
            if (request.name != name)
                continue;
            request.storage = storage;
            request.format = format;
            ASSERT_TRUE(WriteSample(request, folder.Wide(""), sample).IsSuccess());
            ASSERT_TRUE(
                OpenImageFile(sample.imagePath, coordSys, false, image, nullptr).IsSuccess());
            size = XYPair<int>(static_cast<int>(request.width), static_cast<int>(request.height));
            canvas.SetImageData(std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData>(
                image, image->GetImageData()));
            imageObject->SetImage(image);
            return;
        }
        FAIL() << "no standard sample of that name";
    }

    // Draws the view at the zoom around the image point into the unpainted surface, and reads
    // it back.
    void Draw(double zoom, const XYPair<double>& centre) {
        view = std::make_shared<drawingtest::WindowViewInfo>(image->GetSize(),
                                                             XYPair<int>(kViewWidth, kViewHeight));
        XYPair<int> total;
        (void)view->SetZoom(zoom, total);
        view->SetScrollPosition(view->CentreOnImagePoint(centre));
        DrawView();
    }

    // The same with the whole image zoomed to fit the view.
    void DrawFitted() {
        view = std::make_shared<drawingtest::WindowViewInfo>(image->GetSize(),
                                                             XYPair<int>(kViewWidth, kViewHeight));
        XYPair<int> total;
        view->SetScrollPosition(view->ZoomToFitView(total));
        DrawView();
    }

    void DrawView() {
        canvas.SetViewInfo(view);
        ASSERT_TRUE(surface->Fill(kUnpainted));
        ASSERT_TRUE(canvas.Draw(0, 0, kViewWidth - 1, kViewHeight - 1, false).IsSuccess());
        HDC dc = surface->BeginDraw();
        ReturnStatusPoolPtr read = BitmapFromHbitmap(dc, surface->GetBitmap(), shown);
        surface->EndDraw();
        ASSERT_TRUE(read.IsSuccess());
    }

    // Writes the view as a PNG when a folder for them is named.
    void Keep(const std::string& name) {
        const char* into = std::getenv("SAMPLE_VIEW_PNG_DIR");
        if (into != nullptr && *into != '\0') {
            EXPECT_TRUE(pngtest::WritePng(std::string(into) + "/" + name + ".png", shown));
        }
    }

    // The view pixels between the view positions of the image's corners left unpainted.
    int UnpaintedInsideImage() {
        const XYPair<int> first = view->ImageToView(XYPair<double>(0.0, 0.0));
        const XYPair<int> end = view->ImageToView(XYPair<double>(size.x, size.y));
        int count = 0;
        for (int y = std::max(first.y, 0); y < std::min(end.y, kViewHeight); ++y)
            for (int x = std::max(first.x, 0); x < std::min(end.x, kViewWidth); ++x)
                count += IsUnpainted(PixelOf(shown, x, y)) ? 1 : 0;
        return count;
    }

    // The run of dark pixels through a column of a row: first and last column.
    static XYPair<int> DarkRun(const ImageBitmap& bitmap, int x, int y) {
        int first = x;
        int last = x;
        while (first > 0 && IsDark(PixelOf(bitmap, first - 1, y)))
            --first;
        while (last + 1 < bitmap.Width() && IsDark(PixelOf(bitmap, last + 1, y)))
            ++last;
        return XYPair<int>(first, last);
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSys;
    SampleResult sample;
    std::shared_ptr<Image> image;
    XYPair<int> size;
    Canvas canvas;
    std::shared_ptr<BitmapSurface> surface = std::make_shared<BitmapSurface>();
    std::shared_ptr<ImageDrawingObject> imageObject = std::make_shared<ImageDrawingObject>();
    std::vector<DrawingLayer> layers;
    std::shared_ptr<LayerArrayDrawingObject> layerObject =
        std::make_shared<LayerArrayDrawingObject>(&layers);
    std::shared_ptr<drawingtest::WindowViewInfo> view;
    ImageBitmap shown;
};

} // namespace

TEST_F(SampleViewTest, TiledSamplesFitIntoTheViewWithoutUnpaintedSeams) {
    const struct {
        const wchar_t* name;
        double zoom;
    } cases[] = {{L"ortho-tiled", 1.48}, {L"oblique-north-tiled", 2.56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        Open(c.name, Storage::Tiled, PixelFormat::Jpeg);
        DrawFitted();
        EXPECT_NEAR(view->GetZoom(), c.zoom, 0.005);
        std::ostringstream name;
        name << "tiled-zoom-" << c.zoom;
        Keep(name.str());
        EXPECT_EQ(UnpaintedInsideImage(), 0);
    }
}

// A layer point on a grid crossing near the image's far corner, where a misplaced image drifts
// most: the grid line under it is drawn where the image's own pixels put it, within one view
// pixel, and the point lies on it.
TEST_F(SampleViewTest, DirectSampleZoomedInFillsTheViewAndKeepsLayerPointsOnIt) {
    Open(L"ortho", Storage::Direct, PixelFormat::Bmp);
    const Location crossing = sample.scene->GridCrossing(6, -4);
    const XYPair<double> pixel = image->GroundToPixel(crossing);
    ASSERT_GT(pixel.x, size.x * 0.85);
    ASSERT_LT(pixel.x, size.x - 10.0);
    ASSERT_GT(pixel.y, size.y * 0.85);
    DrawingLayer layer;
    layer.layerType = LayerPoints;
    layer.layerColour = kLayerColour;
    layer.groups.emplace_back();
    layer.groups.back().points = {crossing};

    // A row of the north-south line away from the east-west one: 4 m north of the crossing.
    const int imageRow = static_cast<int>(pixel.y - 4.0 / OrthoSetup().pixelSize);
    const XYPair<int> imageRun = DarkRun(sample.pixels, static_cast<int>(pixel.x), imageRow);
    ASSERT_TRUE(IsDark(PixelOf(sample.pixels, static_cast<int>(pixel.x), imageRow)));

    for (const double zoom : {2.0, 2.5, 4.0}) {
        SCOPED_TRACE(zoom);
        layers.clear();
        Draw(zoom, XYPair<double>(size.x, size.y)); // the far corner in view
        EXPECT_EQ(UnpaintedInsideImage(), 0);
        const XYPair<int> end = view->ImageToView(XYPair<double>(size.x, size.y));
        EXPECT_EQ(PixelOf(shown, end.x - 1, end.y - 1),
                  PixelOf(sample.pixels, size.x - 1, size.y - 1));
        if (end.x < kViewWidth) {
            EXPECT_EQ(PixelOf(shown, end.x, end.y - 1), (Bgr24{0xFF, 0xFF, 0xFF}));
        }

        const XYPair<int> point = canvas.ImageToView(pixel);
        EXPECT_TRUE(IsDark(PixelOf(shown, point.x, point.y)));
        const int viewRow = canvas.ImageToView(XYPair<double>(pixel.x, imageRow + 0.5)).y;
        const XYPair<int> viewRun = DarkRun(shown, point.x, viewRow);
        const int expectedFirst = canvas.ImageToView(XYPair<double>(imageRun.x, 0.0)).x;
        const int expectedLast = canvas.ImageToView(XYPair<double>(imageRun.y + 1.0, 0.0)).x - 1;
        EXPECT_NEAR(viewRun.x, expectedFirst, 1.0);
        EXPECT_NEAR(viewRun.y, expectedLast, 1.0);

        layers.push_back(layer);
        Draw(zoom, XYPair<double>(size.x, size.y));
        const Bgr24 mark = PixelOf(shown, point.x, point.y);
        EXPECT_EQ(RGB(mark.red, mark.green, mark.blue), kLayerColour);
        std::ostringstream name;
        name << "direct-zoom-" << zoom;
        Keep(name.str());
    }
}
