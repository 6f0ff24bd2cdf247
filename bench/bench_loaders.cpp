// Whole-image loading of a 24-megapixel JPEG file through the registry's loader (whole image,
// and one region of it), next to the JPEG module's bare stream decode of the same file in the
// same run. The loader's whole-image load should stay within 1.1 times the bare decode.
#include "foundation/io/QuorFile.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "platform/file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth shapes with fine noise, top row first, red, green, blue: a stand-in for a photograph.
std::vector<JSAMPLE> PhotoRows() {
    std::vector<JSAMPLE> samples(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t noise = 12345;
    JSAMPLE* out = samples.data();
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double shade = 100 * std::sin(column * 0.01) * std::cos(row * 0.013);
            *out++ = static_cast<JSAMPLE>(std::clamp(row * 255.0 / kHeight - grain, 0.0, 255.0));
            *out++ = static_cast<JSAMPLE>(std::clamp(column * 255.0 / kWidth + grain, 0.0, 255.0));
            *out++ = static_cast<JSAMPLE>(std::clamp(128 + shade + grain, 0.0, 255.0));
        }
    }
    return samples;
}

std::vector<unsigned char> EncodePhoto() {
    std::vector<JSAMPLE> samples = PhotoRows();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &samples[static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// The generated file, written once into a folder of its own and removed at exit.
class PhotoFile {
public:
    PhotoFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-loaders-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        const std::string native = folder + "/photo.jpg";
        const std::vector<unsigned char> bytes = EncodePhoto();
        std::ofstream(native, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        path = std::wstring(native.begin(), native.end());
    }
    ~PhotoFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::wstring path;

private:
    std::string folder;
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
        file.SetPath(path);
        file.SetShareMode(FILE_SHARE_READ);
        if (!file.Open().IsSuccess()) {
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
        file.Close();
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
        loader->GetBitmap(bitmap, rectangle, offset, resolution);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

// The first region request of a new loader: the whole file is decoded, then the region's
// placeholder made and replaced by the whole image on GetBitmap.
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
        loader->GetBitmap(bitmap, rectangle, offset, resolution);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

// Later region requests on a decoded loader cost only the placeholder and the bookkeeping.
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
        loader->LoadRegion(region, full);
        QVTImaging::ImageBitmap bitmap;
        QVTImaging::ImageRectangle rectangle;
        XYPair<int> offset;
        QVTImaging::ImageResolution resolution;
        loader->GetBitmap(bitmap, rectangle, offset, resolution);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderWholeImage)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderRegion)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LoaderRepeatedRegion)->Unit(benchmark::kMillisecond);

} // namespace
