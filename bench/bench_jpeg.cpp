// JPEG decoding and encoding of a 24-megapixel image through the JPEG module, side by side with
// libjpeg-turbo doing the same work on its own (writing and reading blue, green, red rows
// directly), and the peak memory of one module decode next to the size of its bitmap.
// BM_ThumbnailSideBySide: the decode a thumbnail of the image takes (only the rows and columns
// the shrink to 128 x 100 keeps) against the whole decode it was shrunk from before.
#include "foundation/io/QuorMemory.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGEncoder.h"

#include "support/SideBySide.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using sidebyside::ResetPeakResidentSize;
using sidebyside::StatusKilobytes;

// The 6000 x 4000 size is 24,000,000 pixels, so a 24-bit bitmap of it holds 72,000,000 bytes
// before any row padding.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A bottom-up 24-bit bitmap with smooth shapes and fine noise, a stand-in for a photograph.
const QVTImaging::ImageBitmap& SourceBitmap() {
    // Built on the first call and then shared by every benchmark below, so the generation time
    // falls outside all timed loops.
    static const QVTImaging::ImageBitmap bitmap = [] {
        QVTImaging::ImageBitmap made;
        // Any failure aborts, because no benchmark here can run without the source bitmap.
        if (!made.Create(kWidth, kHeight, 1).IsSuccess())
            std::abort();
        // A fixed seed makes the noise, and so the encoded test file, the same on every run.
        std::uint32_t noise = 12345;
        for (int row = 0; row < kHeight; ++row) {
            BYTE* pixel = made.PixelAddress(row, 0);
            for (int column = 0; column < kWidth; ++column, pixel += 3) {
                noise = noise * 1664525u + 1013904223u;
                // The top four bits of the generator, minus 8, give a grain from -8 to 7; for
                // example, noise >> 28 of 15 gives 7.
                const int grain = static_cast<int>(noise >> 28) - 8;
                // The shade lies between -100 and 100, so the first channel stays near 28 to 228
                // before grain and clamping.
                const double shade = 100 * std::sin(column * 0.01) * std::cos(row * 0.013);
                // Byte 0 is blue, matching the JCS_EXT_BGR order the encoder is given; clamping
                // keeps sums such as 128 + 100 + 7 = 235 within a byte.
                pixel[0] = static_cast<BYTE>(std::clamp(128 + shade + grain, 0.0, 255.0));
                // Green ramps across the columns: column 3000 gives 127.5 plus grain.
                pixel[1] =
                    static_cast<BYTE>(std::clamp(column * 255.0 / kWidth + grain, 0.0, 255.0));
                // Red ramps down the rows, with the grain subtracted rather than added.
                pixel[2] = static_cast<BYTE>(std::clamp(row * 255.0 / kHeight - grain, 0.0, 255.0));
            }
        }
        return made;
    }();
    return bitmap;
}

// Rows of a bottom-up bitmap, top row first.
std::vector<JSAMPROW> TopDownRows(const QVTImaging::ImageBitmap& bitmap) {
    // One row pointer per bitmap row, indexed so that libjpeg's scanline counter can address it
    // directly.
    std::vector<JSAMPROW> rows(bitmap.Height());
    for (LONG row = 0; row < bitmap.Height(); ++row)
        rows[row] = bitmap.PixelAddress(row, 0);
    return rows;
}

std::vector<BYTE> LibjpegEncode(const QVTImaging::ImageBitmap& bitmap, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // jpeg_std_error's default handler exits the process on a fatal error, so these helpers check
    // no return codes.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself; it must be released with free after
    // the compressor is destroyed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = bitmap.Width();
    cinfo.image_height = bitmap.Height();
    cinfo.input_components = 3;
    // The blue, green, red input order lets libjpeg-turbo read the bitmap rows without a separate
    // conversion pass.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPROW> rows = TopDownRows(bitmap);
    // jpeg_write_scanlines may take fewer rows than offered, so the loop offers all remaining rows
    // until next_scanline reaches the height.
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, &rows[cinfo.next_scanline],
                             cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the library buffer is freed.
    std::vector<BYTE> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// The 6000 x 4000 file at quality 90, made once.
std::vector<BYTE>& TestFile() {
    // Not const, because the decoders take a non-const reference; the file is encoded at quality
    // 90, while the encode benchmarks use 75.
    static std::vector<BYTE> file = LibjpegEncode(SourceBitmap(), 90);
    return file;
}

// libjpeg-turbo on its own: blue, green, red rows straight into one new buffer.
std::size_t LibjpegDecode(std::vector<BYTE>& file) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // The stride rounds each row up to a multiple of 4 bytes: 6000 * 3 = 18000 is already aligned,
    // while a width of 6001 would give 18003, rounded to 18004.
    const std::size_t stride = (cinfo.output_width * 3 + 3) & ~std::size_t{3};
    std::unique_ptr<BYTE[]> pixels(new BYTE[stride * cinfo.output_height]);
    std::vector<JSAMPROW> rows(cinfo.output_height);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = pixels.get() + i * stride;
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline],
                            cinfo.output_height - cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
    // Returns the buffer's byte count, so it can be compared with ModuleDecode's bits.size().
    return stride * rows.size();
}

std::size_t ModuleDecode(std::vector<BYTE>& file) {
    // The stream length is passed as 32 bits, which holds a file of this size.
    QuorIO::QuorMemory stream(file.data(), static_cast<std::uint32_t>(file.size()));
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    if (!QVTJPEG::LoadFromStream(stream, header, bits).IsSuccess())
        std::abort();
    benchmark::DoNotOptimize(bits.get());
    return bits.size();
}

void BM_DecodeLibjpegTurbo(benchmark::State& state) {
    std::vector<BYTE>& file = TestFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibjpegDecode(file));
    // Decimal megabytes, as in the other MB counters.
    state.counters["MB_file"] = file.size() / 1e6;
}

void BM_DecodeLoadFromStream(benchmark::State& state) {
    std::vector<BYTE>& file = TestFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ModuleDecode(file));
}

// Peak resident growth during one module decode, against the bitmap it makes.
void BM_DecodePeakMemory(benchmark::State& state) {
    std::vector<BYTE>& file = TestFile();
    for (auto _ : state) {
        // After a successful reset, VmHWM counts only peaks from here on; otherwise the growth
        // counters report -1, because an older peak could dominate.
        const bool reset = ResetPeakResidentSize();
        const long before = StatusKilobytes("VmRSS");
        const std::size_t bitmapBytes = ModuleDecode(file);
        const long peak = StatusKilobytes("VmHWM");
        state.counters["MB_bitmap"] = bitmapBytes / 1e6;
        // Both values are in kilobytes; for example, a peak of 300,000 and a before of 200,000
        // give 100,000 * 1024 / 1e6 = 102.4 MB.
        state.counters["MB_peak_growth"] = reset ? (peak - before) * 1024 / 1e6 : -1;
        state.counters["peak_over_bitmap"] =
            reset ? (peak - before) * 1024.0 / static_cast<double>(bitmapBytes) : -1;
    }
}

void BM_EncodeLibjpegTurbo(benchmark::State& state) {
    const QVTImaging::ImageBitmap& bitmap = SourceBitmap();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibjpegEncode(bitmap, 75).size());
}

void BM_EncodeSaveImage(benchmark::State& state) {
    const QVTImaging::ImageBitmap& bitmap = SourceBitmap();
    std::uint32_t size = 0;
    for (auto _ : state) {
        QuorIO::QuorMemory stream;
        // Each iteration encodes into a fresh stream, and only the last iteration's size reaches
        // the counter.
        if (!QVTJPEG::SaveImage(stream, bitmap.GetBitmapInfo(), bitmap.Buffer(), 75).IsSuccess())
            std::abort();
        if (!stream.GetSize(size).IsSuccess())
            std::abort();
        benchmark::DoNotOptimize(size);
    }
    state.counters["MB_file"] = size / 1e6;
}

// Times the two jobs side by side (see sidebyside::Run).
template <typename First, typename Second>
void SideBySide(benchmark::State& state, First first, Second second) {
    // The first job is labelled libjpeg and the second module in the reported results.
    sidebyside::Run(state, "libjpeg", first, "module", second);
}

void BM_DecodeSideBySide(benchmark::State& state) {
    std::vector<BYTE>& file = TestFile();
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(LibjpegDecode(file)); },
        [&] { benchmark::DoNotOptimize(ModuleDecode(file)); });
}

void BM_EncodeSideBySide(benchmark::State& state) {
    const QVTImaging::ImageBitmap& bitmap = SourceBitmap();
    SideBySide(
        state, [&] { benchmark::DoNotOptimize(LibjpegEncode(bitmap, 75).size()); },
        [&] {
            QuorIO::QuorMemory stream;
            if (!QVTJPEG::SaveImage(stream, bitmap.GetBitmapInfo(), bitmap.Buffer(), 75)
                     .IsSuccess())
                std::abort();
        });
}

void BM_ThumbnailSideBySide(benchmark::State& state) {
    std::vector<BYTE>& file = TestFile();
    const TempFolder folder;
    const std::string path = folder.Native("large.jpg");
    // The shrunk load reads from a path, so the in-memory test file is written to a temporary
    // folder first.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    // With these sizes the scale is min(128 / 6127, 100 / 4099), about 0.0209, asking for roughly
    // 125.3 x 83.6 pixels.
    const double scale = std::min(128.0 / (kWidth + 127.0), 100.0 / (kHeight + 99.0));
    QVTImaging::ShrinkPlan plan;
    if (!QVTImaging::PlanShrinkToFit(XYPair<double>(kWidth * scale, kHeight * scale),
                                     XYPair<std::uint32_t>(kWidth, kHeight), plan))
        std::abort();
    // Each byte of the narrow path becomes one wide character.
    const std::wstring widePath(path.begin(), path.end());
    std::size_t shrunkBytes = 0;
    sidebyside::Run(
        state, "whole", [&] { benchmark::DoNotOptimize(ModuleDecode(file)); }, "kept",
        [&] {
            std::shared_ptr<BITMAPINFO> header;
            QVTImaging::PixelBuffer bits;
            if (!QVTJPEG::LoadShrunkFromFile(widePath, plan, header, bits).IsSuccess())
                std::abort();
            // Keeps the size of the last kept bitmap for the counter after the run.
            shrunkBytes = bits.size();
        });
    state.counters["KB_kept_bitmap"] = shrunkBytes / 1e3;
}

} // namespace

BENCHMARK(BM_DecodeLibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLoadFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSideBySide)->Unit(benchmark::kMillisecond)->Iterations(20);
// A single iteration, because each measurement needs a fresh peak reset around one decode.
BENCHMARK(BM_DecodePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EncodeLibjpegTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSaveImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSideBySide)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ThumbnailSideBySide)->Unit(benchmark::kMillisecond)->Iterations(20);
