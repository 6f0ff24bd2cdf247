// Small JPEG files made by libjpeg itself, with known pixel values, for the codec tests.
#pragma once

#include "platform/types.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <vector>

namespace jpegtest {

// Samples top row first, components interleaved.
struct RawImage {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    std::vector<BYTE> samples;

    // Returns the first component of pixel (x, y); for example, with width 4 and 3 components, (1,
    // 2) starts at sample (2 * 4 + 1) * 3 = 27.
    BYTE* At(int x, int y) {
        return &samples[(static_cast<std::size_t>(y) * width + x) * components];
    }
};

struct JpegOptions {
    int quality = 100;
    bool fullChroma = true; // no chroma subsampling
    UINT8 densityUnit = 0;
    UINT16 xDensity = 1;
    UINT16 yDensity = 1;
    J_COLOR_SPACE fileSpace = JCS_UNKNOWN; // not JCS_UNKNOWN: the colour space the file stores
};

inline RawImage FilledImage(int width, int height, int components, J_COLOR_SPACE space,
                            std::vector<BYTE> value) {
    // Every pixel gets the same component values, so value must hold at least components entries.
    RawImage image{width, height, components, space, {}};
    image.samples.resize(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                image.At(x, y)[c] = value[c];
    return image;
}

inline std::vector<BYTE> EncodeJpeg(RawImage& image, const JpegOptions& options = {}) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself; buffer and size are valid only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = image.components;
    cinfo.in_color_space = image.space;
    // jpeg_set_defaults reads in_color_space and resets quality, sampling and density, so the
    // settings below must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // jpeg_set_colorspace rebuilds comp_info, so the sampling factors are set only after it.
    if (options.fileSpace != JCS_UNKNOWN)
        jpeg_set_colorspace(&cinfo, options.fileSpace);
    // Factors of 1 on every component keep chroma at full resolution; the defaults subsample
    // colour components.
    if (options.fullChroma) {
        for (int c = 0; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    cinfo.density_unit = options.densityUnit;
    cinfo.X_density = options.xDensity;
    cinfo.Y_density = options.yDensity;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg reads the row straight from samples, which is why the image is taken by
        // non-const reference.
        JSAMPROW row = image.At(0, static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the compressor is destroyed and the libjpeg buffer is freed.
    std::vector<BYTE> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// A file of quantisation and Huffman tables only, without an image.
inline std::vector<BYTE> TablesOnlyJpeg() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // jpeg_write_tables writes only the current quantisation and Huffman tables between start and
    // end markers.
    jpeg_write_tables(&cinfo);
    std::vector<BYTE> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

} // namespace jpegtest
