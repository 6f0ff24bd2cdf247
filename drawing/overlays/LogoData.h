// The built-in watermark logos as stored: scrambled bitmap blobs (header, palette, pixels),
// logo 1 (the smallest) first. Written by tools/make_logos.py.
#pragma once

#include <cstddef>

namespace QVTDrawing {

struct LogoBlob {
    const unsigned char* data;
    std::size_t size;
};

inline constexpr int kLogoCount = 5;
extern const LogoBlob kLogoBlobs[kLogoCount];

} // namespace QVTDrawing
