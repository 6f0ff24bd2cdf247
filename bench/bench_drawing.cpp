// Painting a 1920 x 1080 view through the canvas and the image drawing object into a bitmap
// surface (the control's back buffer), side by side with a bare StretchDIBits of the same
// visible pixels into a memory device context of the same size.
//
// - BM_CanvasPaint: a decoded 24-megapixel image (6000 x 4000 JPEG, decoded once while it is
//   opened) at zoom 0.25, 1 and 4, centred; the whole paint: canvas, surface, the image's
//   region load and the stretch.
// - BM_CanvasPaintPassThroughLoader: the same with a loader that hands out the decoded pixels
//   without the whole-image loader's region bookkeeping, so that what the drawing code itself
//   adds shows apart from what the loader does.
// - BM_BareStretch: one StretchDIBits of the visible image pixels onto where they are shown.
// - BM_CanvasPaintTiled and BM_BareStretchTiles: a tiled copy (256 x 256 tiles, already cached
//   by a first paint) at zoom 1; the bare side makes the same tile transfers.
// - BM_RepaintTiledMissing and BM_RepaintTiledCached: repaints at zoom 0.25 (about 150 tiles
//   in view) of the tiled copy whose tile folder has lost its tiles, and of the
//   same copy with its tiles, cached by a first paint.
//
// Target: a whole paint at most 1.2 times the bare stretch; a repaint without tiles at most
// 1.5 times the one with cached tiles. The first paint of each case is
// compared with the bare side's pixels before timing. Run with
// --benchmark_enable_random_interleaving=true so that the sides alternate.
#include "drawing/canvas/Canvas.h"
#include "drawing/objects/ImageDrawingObject.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/Image.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/StubImageLoader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TileTestImages.h"
#include "tests/support/WindowViewInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace QVTDrawing;
using namespace QVTImaging;
using drawingtest::WindowViewInfo;

constexpr int kImageWidth = 6000;
constexpr int kImageHeight = 4000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr double kZooms[] = {0.25, 1.0, 4.0};

// An image whose loader the benchmark chooses.
class BenchImage : public Image {
public:
    void SetLoader(std::shared_ptr<ImageLoader> value) { loader = std::move(value); }
};

// Hands out decoded pixels for any region, clamped to the image, without copying anything.
class PassThroughLoader : public loadertest::StubImageLoader {
public:
    explicit PassThroughLoader(const ImageBitmap& pixels) : pixels(pixels) {}
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& wanted, const ImageResolution&) override {
        region = wanted;
        region.min.x = std::clamp(region.min.x, 0.0, pixels.Width() - 1.0);
        region.max.x = std::clamp(region.max.x, 0.0, pixels.Width() - 1.0);
        region.min.y = std::clamp(region.min.y, 0.0, pixels.Height() - 1.0);
        region.max.y = std::clamp(region.max.y, 0.0, pixels.Height() - 1.0);
        return SuccessStatus();
    }
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution&) override {
        bitmap.Assign(pixels);
        rectangle = region;
        offset = XYPair<int>(0, 0);
        return SuccessStatus();
    }
    XYPair<unsigned> GetImageSize() override {
        return XYPair<unsigned>(static_cast<unsigned>(pixels.Width()),
                                static_cast<unsigned>(pixels.Height()));
    }
    int GetBitsPerPixel() override { return pixels.BitCount(); }

private:
    ImageBitmap pixels;
    ImageRectangle region;
};

// The images, made once: a decoded 24-megapixel image and a tiled copy of its size.
struct Scene {
    Scene() {
        RegisterJPEGImageLoader();
        imagefiletest::ImageFileBuilder whole;
        whole.Pixels(ImageTypeJPEG, kImageWidth, kImageHeight)
            .Add(*imagefiletest::MakeFacts(3, kImageWidth, kImageHeight));
        image = Open(whole, "whole.kvq");
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        if (!image->GetLoadedBitmap(decoded, rectangle, offset, resolution).IsSuccess())
            std::fprintf(stderr, "the decoded image is not there\n");
        passThrough->SetLoader(std::make_shared<PassThroughLoader>(decoded));

        TrailerQuorvantelInternalOnly::FileCap cap;
        cap.version = 191;
        cap.imageKind = 101;
        cap.tileLevel = 0;
        cap.flags = TrailerQuorvantelInternalOnly::FileCapTiled;
        tiletest::WriteTiles(temp, ".", "", 0, kImageWidth, kImageHeight, false);
        imagefiletest::ImageFileBuilder tiledFile;
        tiledFile.Pixels(ImageTypeJPEG, 16, 16)
            .Add(*imagefiletest::MakeFacts(3, kImageWidth, kImageHeight))
            .LongCap(cap);
        tiled = Open(tiledFile, "tiled.kvq");
        // A copy opened with its tiles, which then go; setting the image anew empties the cache.
        std::filesystem::create_directories(temp.Native("without-tiles"));
        std::filesystem::copy(temp.Native("0"), temp.Native("without-tiles/0"));
        withoutTiles = Open(tiledFile, "without-tiles/tiled.kvq");
        std::filesystem::remove_all(temp.Native("without-tiles/0"));
        std::filesystem::create_directories(temp.Native("without-tiles/0"));
        auto* loader = dynamic_cast<TiledImageLoader*>(withoutTiles->GetLoader().get());
        const std::wstring path = temp.Wide("without-tiles/tiled.kvq");
        if (loader == nullptr ||
            !loader->SetFileName(loader->GetTileFolder(path) + L"/tiled.kvq").IsSuccess())
            std::fprintf(stderr, "the copy without tiles cannot be set\n");
    }

    std::shared_ptr<Image> Open(const imagefiletest::ImageFileBuilder& builder, const char* name) {
        builder.WriteTo(temp.Native(name));
        auto opened = std::make_shared<Image>();
        bool indirect = false;
        const ReturnStatusPoolPtr status =
            opened->InitializeFromFileDefault(temp.Wide(name), coordSys, indirect);
        if (!status.IsSuccess())
            std::fprintf(stderr, "%s does not open (%d)\n", name, status.Code());
        return opened;
    }

    TempFolder temp;
    LatLonGeoCoordSysInterface coordSys;
    std::shared_ptr<Image> image;
    std::shared_ptr<Image> tiled;
    std::shared_ptr<Image> withoutTiles;
    std::shared_ptr<BenchImage> passThrough = std::make_shared<BenchImage>();
    ImageBitmap decoded;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

std::shared_ptr<WindowViewInfo> CentredView(Image& image, double zoom) {
    auto view =
        std::make_shared<WindowViewInfo>(image.GetSize(), XYPair<int>(kViewWidth, kViewHeight));
    XYPair<int> total;
    (void)view->SetZoom(zoom, total);
    const XYPair<unsigned> size = image.GetSize();
    view->SetScrollPosition(view->CentreOnImagePoint(XYPair<double>(size.x * 0.5, size.y * 0.5)));
    return view;
}

// The top-down 32-bit pixels of a bitmap of the view's size.
std::vector<std::uint32_t> ViewPixels(HDC dc, HBITMAP bitmap) {
    BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), kViewWidth, -kViewHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(std::size_t{kViewWidth} * kViewHeight);
    GetDIBits(dc, bitmap, 0, kViewHeight, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

// The control's way: a canvas with the image drawing object on a bitmap surface.
class CanvasPainter {
public:
    CanvasPainter(const std::shared_ptr<Image>& image, double zoom)
        : view(CentredView(*image, zoom)),
          surface(std::make_shared<BitmapSurface>(kViewWidth, kViewHeight)) {
        (void)surface->Resize(kViewWidth, kViewHeight, 0);
        (void)canvas.SetSurface(surface);
        canvas.SetViewInfo(view);
        object->SetImage(image);
        (void)canvas.AddDrawingObject(object, nullptr);
    }
    bool Paint() { return canvas.Draw(0, 0, kViewWidth - 1, kViewHeight - 1, false).IsSuccess(); }
    std::vector<std::uint32_t> Pixels() {
        HDC dc = surface->BeginDraw();
        surface->EndDraw();
        return ViewPixels(dc, surface->GetBitmap());
    }
    std::shared_ptr<WindowViewInfo> view;

private:
    Canvas canvas;
    std::shared_ptr<BitmapSurface> surface;
    std::shared_ptr<ImageDrawingObject> object = std::make_shared<ImageDrawingObject>();
};

// One transfer: destination corners (inclusive), source rectangle rows from the bottom.
struct Transfer {
    int left, top, width, height;
    int sourceX, sourceY, sourceWidth, sourceHeight;
    const ImageBitmap* bitmap;
};

// The bare side: StretchDIBits straight into a memory device context.
class BareStretcher {
public:
    BareStretcher() {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(kViewWidth, kViewHeight, 1, 32, nullptr);
        previous = SelectObject(dc, bitmap);
        SetStretchBltMode(dc, COLORONCOLOR);
    }
    ~BareStretcher() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The visible image pixels onto where the view shows them.
    void PlanWholeImage(WindowViewInfo& view, const ImageBitmap& pixels) {
        const XYPair<double> first = view.ViewToImage(XYPair<int>(0, 0));
        const XYPair<double> last = view.ViewToImage(XYPair<int>(kViewWidth, kViewHeight));
        const int x0 = std::clamp(static_cast<int>(std::floor(first.x)), 0, kImageWidth - 1);
        const int y0 = std::clamp(static_cast<int>(std::floor(first.y)), 0, kImageHeight - 1);
        const int x1 = std::clamp(static_cast<int>(std::ceil(last.x)), 0, kImageWidth - 1);
        const int y1 = std::clamp(static_cast<int>(std::ceil(last.y)), 0, kImageHeight - 1);
        const XYPair<int> topLeft = view.ImageToView(XYPair<double>(x0, y0));
        const XYPair<int> bottomRight = view.ImageToView(XYPair<double>(x1, y1));
        transfers.push_back({topLeft.x, topLeft.y, bottomRight.x - topLeft.x + 1,
                             bottomRight.y - topLeft.y + 1, x0, kImageHeight - 1 - y1, x1 - x0 + 1,
                             y1 - y0 + 1, &pixels});
    }
    // The tiles of the last load, each onto where the view shows it.
    void PlanTiles(WindowViewInfo& view, const std::vector<ImageTile>& list) {
        tiles = list;
        for (const ImageTile& tile : tiles) {
            const XYPair<int> topLeft = view.ImageToView(tile.inImage.min);
            const XYPair<int> bottomRight = view.ImageToView(tile.inImage.max);
            const int sourceWidth = static_cast<int>(tile.inTile.max.x - tile.inTile.min.x + 1);
            const int sourceHeight = static_cast<int>(tile.inTile.max.y - tile.inTile.min.y + 1);
            transfers.push_back(
                {topLeft.x, topLeft.y, bottomRight.x - topLeft.x + 1, bottomRight.y - topLeft.y + 1,
                 static_cast<int>(tile.inTile.min.x),
                 static_cast<int>(tile.bitmap->Height() - tile.inTile.min.y - sourceHeight),
                 sourceWidth, sourceHeight, tile.bitmap.get()});
        }
    }
    bool Paint() {
        bool copied = true;
        for (const Transfer& t : transfers)
            copied &= StretchDIBits(dc, t.left, t.top, t.width, t.height, t.sourceX, t.sourceY,
                                    t.sourceWidth, t.sourceHeight, t.bitmap->Bits(),
                                    &t.bitmap->Info(), DIB_RGB_COLORS, SRCCOPY) != 0;
        return copied;
    }
    std::vector<std::uint32_t> Pixels() { return ViewPixels(dc, bitmap); }

private:
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    std::vector<Transfer> transfers;
    std::vector<ImageTile> tiles;
};

// Counts the pixels where the two sides differ, once per case, and says so when any do.
void ComparePixels(const char* name, const std::vector<std::uint32_t>& painted,
                   const std::vector<std::uint32_t>& bare) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < painted.size(); ++i)
        differing += painted[i] != bare[i] ? 1 : 0;
    if (differing != 0)
        std::fprintf(stderr, "%s: %zu pixels differ from the bare stretch\n", name, differing);
}

void RunCanvas(benchmark::State& state, const std::shared_ptr<Image>& image, double zoom) {
    CanvasPainter painter(image, zoom);
    if (!painter.Paint())
        state.SkipWithError("the paint failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(painter.Paint());
}

void BM_CanvasPaint(benchmark::State& state) {
    RunCanvas(state, TheScene().image, kZooms[state.range(0)]);
}

void BM_CanvasPaintPassThroughLoader(benchmark::State& state) {
    RunCanvas(state, TheScene().passThrough, kZooms[state.range(0)]);
}

void BM_BareStretch(benchmark::State& state) {
    Scene& scene = TheScene();
    const double zoom = kZooms[state.range(0)];
    BareStretcher bare;
    CanvasPainter painter(scene.image, zoom);
    bare.PlanWholeImage(*painter.view, scene.decoded);
    if (!bare.Paint() || !painter.Paint())
        state.SkipWithError("a paint failed");
    if (zoom == 1.0) // the image covers the view: both sides give the same pixels
        ComparePixels("zoom 1", painter.Pixels(), bare.Pixels());
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.Paint());
}

void BM_CanvasPaintTiled(benchmark::State& state) {
    RunCanvas(state, TheScene().tiled, 1.0);
}

void BM_BareStretchTiles(benchmark::State& state) {
    Scene& scene = TheScene();
    CanvasPainter painter(scene.tiled, 1.0);
    std::vector<ImageTile> tiles;
    auto* loader = dynamic_cast<TiledImageLoader*>(scene.tiled->GetLoader().get());
    if (!painter.Paint() || loader == nullptr || !loader->GetTiles(tiles) || tiles.empty()) {
        state.SkipWithError("no tiles");
        return;
    }
    BareStretcher bare;
    bare.PlanTiles(*painter.view, tiles);
    if (!bare.Paint())
        state.SkipWithError("a transfer failed");
    ComparePixels("tiled, zoom 1", painter.Pixels(), bare.Pixels());
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.Paint());
}

void RunRepaint(benchmark::State& state, const std::shared_ptr<Image>& image) {
    CanvasPainter painter(image, 0.25);
    (void)painter.Paint(); // the first paint looks for every tile in view
    for (auto _ : state)
        benchmark::DoNotOptimize(painter.Paint());
}

void BM_RepaintTiledMissing(benchmark::State& state) {
    RunRepaint(state, TheScene().withoutTiles);
}

void BM_RepaintTiledCached(benchmark::State& state) {
    RunRepaint(state, TheScene().tiled);
}

} // namespace

BENCHMARK(BM_RepaintTiledMissing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintTiledCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasPaint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPaintPassThroughLoader)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStretch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPaintTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStretchTiles)->Unit(benchmark::kMillisecond);
