// Whole-image loading of a 24-megapixel JPEG file through the registry's loader (whole image,
// and one region of it), next to the JPEG module's bare stream decode of the same file in the
// same run. The loader's whole-image load should stay within 1.1 times the bare decode.
#include "foundation/io/QuorFile.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "platform/file.h"
#include "tests/support/JpegTestImages.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth shapes with fine noise, top row first, red, green, blue: a stand-in for a photograph.
jpegtest::RawImage Photo() {
    jpegtest::RawImage image{kWidth, kHeight, 3, JCS_RGB, {}};
    image.samples.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = 12345;
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double shade = 100 * std::sin(column * 0.01) * std::cos(row * 0.013);
            BYTE* pixel = image.At(column, row);
            pixel[0] = static_cast<BYTE>(std::clamp(row * 255.0 / kHeight - grain, 0.0, 255.0));
            pixel[1] = static_cast<BYTE>(std::clamp(column * 255.0 / kWidth + grain, 0.0, 255.0));
            pixel[2] = static_cast<BYTE>(std::clamp(128 + shade + grain, 0.0, 255.0));
        }
    }
    return image;
}

// The generated file at quality 90 with the library's default chroma sub-sampling, written
// once into a folder of its own and removed at exit.
class PhotoFile {
public:
    PhotoFile() {
        if (!folder.IsValid())
            std::abort();
        jpegtest::RawImage photo = Photo();
        const std::vector<BYTE> bytes = jpegtest::EncodeJpeg(photo, {90, false});
        folder.WriteFile("photo.jpg", std::string(bytes.begin(), bytes.end()));
        path = folder.Wide("photo.jpg");
    }

    std::wstring path;

private:
    TempFolder folder;
};

const std::wstring& PhotoPath() {
    static PhotoFile file;
    return file.path;
}

QVTImaging::ImageRectangle Region(double x0, double y0, double x1, double y1) {
    return QVTImaging::ImageRectangle(
        XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

// The bare decode: the file opened as the loader opens it, decoded by the module.
void BM_BareJpegDecode(benchmark::State& state) {
    const std::wstring& path = PhotoPath();
    for (auto _ : state) {
        QuorIO::QuorFile file;
        if (!file.SetPath(path).IsSuccess() || !file.SetShareMode(FILE_SHARE_READ).IsSuccess() ||
            !file.Open().IsSuccess()) {
            state.SkipWithError("open failed");
            return;
        }
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
        if (!QVTJPEG::LoadFromStream(file, header, bits).IsSuccess()) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(bits.get());
        (void)file.Close(); // a file opened for reading: nothing to report on the way out
    }
}

// A new loader from the registry per iteration: open by name, load whole, hand out the bitmap.
void BM_LoaderWholeImage(benchmark::State& state) {
    const std::wstring& path = PhotoPath();
    for (auto _ : state) {
        std::shared_ptr<QVTImaging::ImageLoader> loader =
            QVTImaging::CreateImageLoader(QVTImaging::ImageTypeJPEG);
        if (!loader || !loader->SetFileName(path).IsSuccess() || !loader->LoadImage().IsSuccess()) {
            state.SkipWithError("load failed");
            return;
        }
        QVTImaging::ImageBitmap bitmap;
        QVTImaging::ImageRectangle rectangle;
        XYPair<int> offset;
        QVTImaging::ImageResolution resolution;
        if (!loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess()) {
            state.SkipWithError("no bitmap");
            return;
        }
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

// The first region request of a new loader: the whole file is decoded and handed out whole.
void BM_LoaderRegion(benchmark::State& state) {
    const std::wstring& path = PhotoPath();
    const QVTImaging::ImageRectangle region = Region(1000, 1000, 2999, 2499);
    QVTImaging::ImageResolution full;
    for (auto _ : state) {
        std::shared_ptr<QVTImaging::ImageLoader> loader =
            QVTImaging::CreateImageLoader(QVTImaging::ImageTypeJPEG);
        if (!loader || !loader->SetFileName(path).IsSuccess() ||
            !loader->LoadRegion(region, full).IsSuccess()) {
            state.SkipWithError("load failed");
            return;
        }
        QVTImaging::ImageBitmap bitmap;
        QVTImaging::ImageRectangle rectangle;
        XYPair<int> offset;
        QVTImaging::ImageResolution resolution;
        if (!loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess()) {
            state.SkipWithError("no bitmap");
            return;
        }
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

// Later region requests on a decoded loader cost only the bookkeeping.
void BM_LoaderRepeatedRegion(benchmark::State& state) {
    std::shared_ptr<QVTImaging::ImageLoader> loader =
        QVTImaging::CreateImageLoader(QVTImaging::ImageTypeJPEG);
    QVTImaging::ImageResolution full;
    if (!loader || !loader->SetFileName(PhotoPath()).IsSuccess() ||
        !loader->LoadImage().IsSuccess()) {
        state.SkipWithError("load failed");
        return;
    }
    const QVTImaging::ImageRectangle region = Region(1000, 1000, 2999, 2499);
    for (auto _ : state) {
        if (!loader->LoadRegion(region, full).IsSuccess()) {
            state.SkipWithError("load failed");
            return;
        }
        QVTImaging::ImageBitmap bitmap;
        QVTImaging::ImageRectangle rectangle;
        XYPair<int> offset;
        QVTImaging::ImageResolution resolution;
        if (!loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess()) {
            state.SkipWithError("no bitmap");
            return;
        }
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderWholeImage)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderRegion)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderRepeatedRegion)->Unit(benchmark::kMillisecond);

} // namespace
