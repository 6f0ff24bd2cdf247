// Image files for the opening tests: a photo with pixels, image facts and a thumbnail; an
// indirect file whose pixels lie in a sibling; a bare pixel file.
#pragma once

#include "imagemodel/trailers/FileCap.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "tests/support/ImageFileBuilder.h"

#include <cstdint>

namespace openingtest {

using imagefiletest::ImageFileBuilder;

constexpr std::uint32_t PhotoWidth = 64;
constexpr std::uint32_t PhotoHeight = 48;

inline void RegisterLoaders() {
    QVTImaging::RegisterBMPImageLoader();
    QVTImaging::RegisterJPEGImageLoader();
    QVTImaging::RegisterJPEG2000ImageLoader();
    QVTImaging::RegisterTIFFImageLoader();
}

// JPEG pixels, image facts (format 3) and a thumbnail, closed by a short cap.
inline ImageFileBuilder Photo(std::uint32_t capFlags = 0) {
    ImageFileBuilder builder;
    builder.Pixels(QVTImaging::ImageTypeJPEG, PhotoWidth, PhotoHeight)
        .Add(*imagefiletest::MakeFacts(3, PhotoWidth, PhotoHeight))
        .Add(*imagefiletest::MakeThumbnailTrailer(32, 24))
        .ShortCap(capFlags);
    return builder;
}

// Image facts of the format and a cap flagged indirect; no pixels.
inline ImageFileBuilder IndirectFile(std::uint32_t format) {
    ImageFileBuilder builder;
    builder.Add(*imagefiletest::MakeFacts(format, PhotoWidth, PhotoHeight))
        .ShortCap(TrailerQuorvantelInternalOnly::FileCapIndirect);
    return builder;
}

// Pixels alone, as a sibling pixel file holds them.
inline ImageFileBuilder PixelFile(QVTImaging::ImageTypes type) {
    ImageFileBuilder builder;
    builder.Pixels(type, PhotoWidth, PhotoHeight).NoCap().WithoutTerminator();
    return builder;
}

} // namespace openingtest
