/*
 * Defines this program's own copies of five libjpeg entry points. On first use, each finds the
 * library's definition through dlsym with RTLD_NEXT and calls it inside a noexcept lambda. The
 * only shared state is scanlineLimit, which a ScanlinesStopAfter object sets and its destructor
 * clears. jpeg_read_scanlines checks it before calling through.
 */
#include "tests/imaging/jpeg/LibraryFrames.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <jpeglib.h>

namespace {

constexpr std::int64_t kNoLimit = -1;
// Atomic, since it is set on the test's thread and read on whichever thread is decoding.
std::atomic<std::int64_t> scanlineLimit{kNoLimit};

// The library's own definition of a function this program replaces.
template <typename Function> Function Library(const char* name) {
    // RTLD_NEXT skips this program's definition and returns the next one in load order, the
    // library's own.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

namespace jpegframes {

ScanlinesStopAfter::ScanlinesStopAfter(std::uint32_t rows) {
    // Only one limit exists at a time, so a second live object would overwrite it, and either
    // destructor clears it for both.
    scanlineLimit = rows;
}

ScanlinesStopAfter::~ScanlinesStopAfter() {
    scanlineLimit = kNoLimit;
}

} // namespace jpegframes

int jpeg_read_header(j_decompress_ptr cinfo, boolean requireImage) {
    // The function-local static resolves the pointer once, with initialisation that is safe across
    // threads.
    static const auto library = Library<int (*)(j_decompress_ptr, boolean)>("jpeg_read_header");
    return [&]() noexcept { return library(cinfo, requireImage); }();
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    static const auto library = Library<boolean (*)(j_decompress_ptr)>("jpeg_start_decompress");
    return [&]() noexcept { return library(cinfo); }();
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY rows, JDIMENSION count) {
    static const auto library =
        Library<JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_read_scanlines");
    const std::int64_t limit = scanlineLimit;
    // With a limit of 1, the first call starts at output_scanline 0 and reads a row. The next call
    // starts at 1 and gets 0 rows, leaving output_scanline where it was.
    if (limit != kNoLimit && cinfo->output_scanline >= limit)
        return 0;
    return [&]() noexcept { return library(cinfo, rows, count); }();
}

JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY rows, JDIMENSION count) {
    static const auto library =
        Library<JDIMENSION (*)(j_compress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_write_scanlines");
    return [&]() noexcept { return library(cinfo, rows, count); }();
}

void jpeg_finish_compress(j_compress_ptr cinfo) {
    static const auto library = Library<void (*)(j_compress_ptr)>("jpeg_finish_compress");
    [&]() noexcept { library(cinfo); }();
}
