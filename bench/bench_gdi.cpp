// Painting a view: StretchDIBits of a 24-bit bottom-up 6000 x 4000 image into a 1920 x 1080
// back buffer at zoom 0.25, 1, 2 and 8, the image centred and the destination clipped to the
// view, side by side with a bare nearest-pixel loop over the destination (a precomputed column
// table) and with pixman's nearest filter doing the same scaling. All three give the same pixels
// (checked once before timing). Run with --benchmark_enable_random_interleaving=true so the
// three alternate.
#include "platform/gdi.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kImageWidth = 6000;
constexpr int kImageHeight = 4000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
// Each row is 6000 × 3 = 18000 bytes, already a multiple of 4. So the DIB rows need no padding,
// and the same stride serves StretchDIBits, the bare loop and pixman, which wants 4-byte-aligned
// rows.
constexpr std::size_t kStride = kImageWidth * 3;
constexpr double kZooms[] = {0.25, 1, 2, 8};

// The image: bottom-up 24-bit rows of a smooth pattern with noise.
const std::vector<BYTE>& Image() {
    // Built once per process and shared by all three painters, so its cost lands in no timing.
    static const std::vector<BYTE> image = [] {
        std::vector<BYTE> bits(kStride * kImageHeight);
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // The top three bits of this step give noise of 0 to 7. `i / 3 % kImageWidth` is the
            // pixel's column, so column / 24 makes a horizontal ramp. For example, column 2400
            // gives 100 plus noise.
            noise = noise * 1664525u + 1013904223u;
            bits[i] = static_cast<BYTE>((i / 3 % kImageWidth) / 24 + (noise >> 29));
        }
        return bits;
    }();
    return image;
}

BITMAPINFO ImageInfo() {
    BITMAPINFO info{};
    // A positive height means bottom-up rows, the first stored row being the image's bottom.
    info.bmiHeader = {
        sizeof(BITMAPINFOHEADER), kImageWidth, kImageHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

// Where the zoomed image lies in the view: centred, far larger than the view at high zoom.
struct Placement {
    int x, y, width, height;
};
Placement PlacementAt(double zoom) {
    // Zoom 0.25 gives 1500 × 1000 at (210, 40), wholly inside the view. Zoom 8 gives 48000 × 32000
    // at (-23040, -15460), so only a small middle part is visible.
    const int width = static_cast<int>(kImageWidth * zoom);
    const int height = static_cast<int>(kImageHeight * zoom);
    return {(kViewWidth - width) / 2, (kViewHeight - height) / 2, width, height};
}

class BackBuffer {
public:
    BackBuffer() {
        dc_ = CreateCompatibleDC(nullptr);
        // A 32-bit bitmap, so Pixels() reads whole 4-byte pixels back.
        bitmap_ = CreateBitmap(kViewWidth, kViewHeight, 1, 32, nullptr);
        previous_ = SelectObject(dc_, bitmap_);
        // COLORONCOLOR drops rows and columns instead of blending them, which is what lets its
        // output match the nearest-pixel loops.
        SetStretchBltMode(dc_, COLORONCOLOR);
    }
    ~BackBuffer() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The pixels as a top-down 32-bit buffer.
    std::vector<std::uint32_t> Pixels() const {
        BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(BITMAPINFOHEADER), kViewWidth, -kViewHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> pixels(std::size_t{kViewWidth} * kViewHeight);
        GetDIBits(dc_, bitmap_, 0, kViewHeight, pixels.data(), &info, DIB_RGB_COLORS);
        return pixels;
    }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

void Stretch(const BackBuffer& buffer, const Placement& at) {
    static const BITMAPINFO info = ImageInfo();
    StretchDIBits(buffer.dc(), at.x, at.y, at.width, at.height, 0, 0, kImageWidth, kImageHeight,
                  Image().data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The bare loop: for each visible target pixel, the source pixel under its centre.
void BareLoop(std::vector<std::uint32_t>& view, const Placement& at) {
    const int firstColumn = std::max(0, at.x), endColumn = std::min(kViewWidth, at.x + at.width);
    const int firstRow = std::max(0, at.y), endRow = std::min(kViewHeight, at.y + at.height);
    std::vector<std::size_t> columns;
    for (int x = firstColumn; x < endColumn; ++x)
        columns.push_back(
            static_cast<std::size_t>((2LL * (x - at.x) + 1) * kImageWidth / (2LL * at.width)) * 3);
    const BYTE* image = Image().data();
    for (int y = firstRow; y < endRow; ++y) {
        // Counted from the image's top because the view is top-down. The next line flips it to the
        // bottom-up row index, 3999 − fromTop.
        const long long fromTop = (2LL * (y - at.y) + 1) * kImageHeight / (2LL * at.height);
        const BYTE* row = image + static_cast<std::size_t>(kImageHeight - 1 - fromTop) * kStride;
        std::uint32_t* target =
            view.data() + static_cast<std::size_t>(y) * kViewWidth + firstColumn;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const BYTE* p = row + columns[i];
            // The source bytes are blue, green, red, so this packs 0x00RRGGBB, the layout
            // GetDIBits returns for 32-bit pixels.
            target[i] = p[0] | (p[1] << 8) | (p[2] << 16);
        }
    }
}

// pixman: the bottom-up rows as a top-down image with a negative stride, a scaling transform
// and the nearest filter.
class PixmanScaler {
public:
    PixmanScaler() {
        // Starting at the last stored row with a negative stride lets pixman walk the bottom-up
        // rows as a top-down image without copying them.
        auto* lastRow = const_cast<BYTE*>(Image().data()) + (kImageHeight - 1) * kStride;
        source_ = pixman_image_create_bits(PIXMAN_r8g8b8, kImageWidth, kImageHeight,
                                           reinterpret_cast<std::uint32_t*>(lastRow),
                                           -static_cast<int>(kStride));
        view_.assign(std::size_t{kViewWidth} * kViewHeight, 0);
        // Four bytes per pixel, top-down, the same layout as the other two views so the comparison
        // is direct.
        target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, kViewWidth, kViewHeight, view_.data(),
                                           kViewWidth * 4);
        pixman_image_set_filter(source_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanScaler() {
        pixman_image_unref(source_);
        pixman_image_unref(target_);
    }
    void Scale(const Placement& at) {
        pixman_transform_t transform;
        // The transform maps target coordinates into the source, so the factors are source /
        // target. For example, zoom 2 gives 0.5.
        pixman_transform_init_scale(&transform,
                                    pixman_double_to_fixed(double(kImageWidth) / at.width),
                                    pixman_double_to_fixed(double(kImageHeight) / at.height));
        pixman_image_set_transform(source_, &transform);
        const int x = std::max(0, at.x), y = std::max(0, at.y);
        const int width = std::min(kViewWidth, at.x + at.width) - x;
        const int height = std::min(kViewHeight, at.y + at.height) - y;
        // The source offset is where the visible part starts inside the scaled image. At zoom 2,
        // at.x = -5040, so the composite starts 5040 pixels in, at view column 0.
        pixman_image_composite32(PIXMAN_OP_SRC, source_, nullptr, target_, x - at.x, y - at.y, 0, 0,
                                 x, y, width, height);
    }
    const std::vector<std::uint32_t>& View() const { return view_; }

private:
    pixman_image_t* source_;
    pixman_image_t* target_;
    std::vector<std::uint32_t> view_;
};

// Low 24 bits of two views, equal or not.
bool SameColours(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // The high byte is masked off since the three painters need not agree on it. Only a's length
    // is walked, and every view here has the same size.
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF))
            return false;
    return true;
}

void CheckSamePixels() {
    // The static initializer runs the check once, on the first benchmark's call. A mismatch is
    // only reported on stderr; timing still goes on.
    static const bool checked = [] {
        for (double zoom : kZooms) {
            const Placement at = PlacementAt(zoom);
            BackBuffer buffer;
            Stretch(buffer, at);
            std::vector<std::uint32_t> bare(std::size_t{kViewWidth} * kViewHeight, 0);
            BareLoop(bare, at);
            PixmanScaler pixman;
            pixman.Scale(at);
            const std::vector<std::uint32_t> stretched = buffer.Pixels();
            if (!SameColours(stretched, bare))
                std::fprintf(stderr, "zoom %g: StretchDIBits and the bare loop differ\n", zoom);
            if (!SameColours(stretched, pixman.View()))
                std::fprintf(stderr, "zoom %g: pixman samples other pixels\n", zoom);
        }
        return true;
    }();
    (void)checked;
}

double ZoomOf(const benchmark::State& state) {
    // DenseRange(0, 3) supplies 0 to 3, one index per zoom.
    return kZooms[state.range(0)];
}

void BM_StretchDIBits(benchmark::State& state) {
    CheckSamePixels();
    const Placement at = PlacementAt(ZoomOf(state));
    // The buffer is made outside the loop so each iteration times only the stretch.
    BackBuffer buffer;
    for (auto _ : state)
        Stretch(buffer, at);
    state.SetLabel("zoom " + std::to_string(ZoomOf(state)));
}

void BM_BareNearestLoop(benchmark::State& state) {
    CheckSamePixels();
    const Placement at = PlacementAt(ZoomOf(state));
    std::vector<std::uint32_t> view(std::size_t{kViewWidth} * kViewHeight, 0);
    for (auto _ : state) {
        BareLoop(view, at);
        // This keeps the stores into the view from being discarded as unused.
        benchmark::DoNotOptimize(view.data());
    }
    state.SetLabel("zoom " + std::to_string(ZoomOf(state)));
}

void BM_PixmanNearest(benchmark::State& state) {
    CheckSamePixels();
    const Placement at = PlacementAt(ZoomOf(state));
    PixmanScaler pixman;
    for (auto _ : state) {
        pixman.Scale(at);
        benchmark::DoNotOptimize(pixman.View().data());
    }
    state.SetLabel("zoom " + std::to_string(ZoomOf(state)));
}

// Four runs per painter, one for each entry of kZooms.
BENCHMARK(BM_StretchDIBits)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNearestLoop)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearest)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
