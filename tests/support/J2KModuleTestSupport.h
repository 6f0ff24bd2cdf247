// Support for the tests of the JPEG 2000 reader, loader and encoding dispatch: JP2 files with
// several quality layers made by OpenJPEG, reference decodes, and bitmaps as pixel lists.
#pragma once

#include "imaging/core/ImageBitmap.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Jpeg2000TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace j2kmodule {

// A pattern image with three quality layers, so that a one-layer rendering differs from the
// full one.
inline std::string LayeredJp2(int width, int height, int tileSize = 0) {
    j2ktest::EncodeOptions options;
    options.ratios = {80.f, 20.f, 4.f};
    options.tileSize = tileSize;
    return j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(width, height), options);
}

inline j2ktest::Rgb FromBitmap(const QVTImaging::ImageBitmap& bitmap) {
    if (bitmap.Bits() == nullptr)
        return j2ktest::Rgb();
    return j2ktest::FromDib(bitmap.Header(), bitmap.Buffer());
}

// The number of pixels that differ; sizes must agree.
inline int DifferingPixels(const j2ktest::Rgb& actual, const j2ktest::Rgb& expected) {
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    if (actual.width != expected.width || actual.height != expected.height)
        return -1;
    int differing = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        differing += actual.pixels[i] != expected.pixels[i];
    return differing;
}

// The bytes cut after count bytes.
inline std::string Truncated(const std::string& bytes, std::size_t count) {
    return bytes.substr(0, count < bytes.size() ? count : bytes.size());
}

} // namespace j2kmodule
