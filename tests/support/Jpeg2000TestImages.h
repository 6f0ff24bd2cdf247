// JPEG 2000 fixtures for the codec tests: images with known samples, encoded and decoded by
// OpenJPEG itself (the reference), and 24- or 32-bit DIBs built in memory.
#pragma once

#include "imaging/core/ImageBitmap.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace j2ktest {

// An image as OpenJPEG holds it: one plane of samples per component, top row first.
struct Planes {
    int width = 0;
    int height = 0;
    int precision = 8;
    bool isSigned = false;
    // Only components after the first use these factors; the encoder always gives component 0 a
    // factor of 1, and dy works the same way as dx.
    int dx = 1; // sub-sampling of the components after the first
    int dy = 1;
    OPJ_COLOR_SPACE space = OPJ_CLRSPC_SRGB;
    // One row-major vector per component, sized ComponentWidth(c) * ComponentHeight(c) by
    // MakePlanes; At indexes into it without bounds checks.
    std::vector<std::vector<int>> components;

    // Rounds up, so a partial cell at the edge still gets a sample: a width of 5 with dx 2 gives
    // (5 + 1) / 2 = 3 columns.
    int ComponentWidth(int c) const { return c == 0 ? width : (width + dx - 1) / dx; }
    int ComponentHeight(int c) const { return c == 0 ? height : (height + dy - 1) / dy; }
    int& At(int c, int x, int y) {
        // The size_t cast makes the row offset a size_t product rather than an int one.
        return components[c][static_cast<std::size_t>(y) * ComponentWidth(c) + x];
    }
    int At(int c, int x, int y) const {
        return components[c][static_cast<std::size_t>(y) * ComponentWidth(c) + x];
    }
};

// A colourful pattern with edges, so that fewer quality layers and smaller scales show.
inline int PatternSample(int c, int x, int y) {
    // The mask keeps samples in 0..255, the range of the default 8-bit precision; for example c 0,
    // x 5, y 10 gives (35 + 30) ^ (50 / 5) = 65 ^ 10 = 75.
    return ((x * 7 + y * 3 + c * 50) ^ (x * y / 5)) & 255;
}

// One or two components are tagged grey, three or more sRGB; dx and dy stay 1, so every component
// is full size, and sample is called as sample(c, x, y).
inline Planes MakePlanes(int width, int height, int components = 3,
                         const std::function<int(int, int, int)>& sample = PatternSample) {
    Planes planes;
    planes.width = width;
    planes.height = height;
    planes.space = components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    planes.components.resize(components);
    for (int c = 0; c < components; ++c) {
        planes.components[c].resize(static_cast<std::size_t>(planes.ComponentWidth(c)) *
                                    planes.ComponentHeight(c));
        for (int y = 0; y < planes.ComponentHeight(c); ++y)
            for (int x = 0; x < planes.ComponentWidth(c); ++x)
                planes.At(c, x, y) = sample(c, x, y);
    }
    return planes;
}

struct EncodeOptions {
    std::vector<float> ratios; // compression ratio per layer; empty: one lossless layer
    int resolutions = 6;       // decomposition levels + 1, fewer for small images
    int tileSize = 0;          // 0: untiled
    bool multipleComponentTransform = true;
    bool rawCodestream = false; // J2K without the JP2 boxes
};

// A growable byte string with one cursor, used both as the encoder's output and as the decoder's
// input.
struct MemoryStream {
    std::string bytes;
    std::size_t position = 0;
};

// Writes at the cursor, growing the string only when the write runs past its end, so bytes
// rewritten after a seek keep the size; it always reports the whole count as written.
inline OPJ_SIZE_T WriteMemory(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<MemoryStream*>(user);
    if (memory.position + count > memory.bytes.size())
        memory.bytes.resize(memory.position + count);
    std::memcpy(&memory.bytes[memory.position], buffer, count);
    memory.position += count;
    return count;
}

// At or past the end it returns (OPJ_SIZE_T)-1 to report no more data; otherwise it copies what is
// asked, or only the bytes left when fewer remain.
inline OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& memory = *static_cast<MemoryStream*>(user);
    if (memory.position >= memory.bytes.size())
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, memory.bytes.size() - memory.position);
    std::memcpy(buffer, &memory.bytes[memory.position], n);
    memory.position += n;
    return n;
}

// Skipping while writing never fails: the cursor moves on and the string is extended with zero
// bytes, so the next write lands at the skipped-to offset.
inline OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user) {
    auto& memory = *static_cast<MemoryStream*>(user);
    memory.position += static_cast<std::size_t>(count);
    if (memory.position > memory.bytes.size())
        memory.bytes.resize(memory.position);
    return count;
}

// Skipping while reading refuses to pass the end, returning -1 and leaving the cursor where it
// was.
inline OPJ_OFF_T SkipInput(OPJ_OFF_T count, void* user) {
    auto& memory = *static_cast<MemoryStream*>(user);
    if (memory.position + static_cast<std::size_t>(count) > memory.bytes.size())
        return -1;
    memory.position += static_cast<std::size_t>(count);
    return count;
}

// Shared by both directions: a seek up to exactly the end is accepted, beyond it fails and the
// cursor stays.
inline OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user) {
    auto& memory = *static_cast<MemoryStream*>(user);
    if (static_cast<std::size_t>(offset) > memory.bytes.size())
        return OPJ_FALSE;
    memory.position = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// Discards OpenJPEG's messages; failures still show through the return values checked below.
inline void Quiet(const char*, void*) {}

// JP2 (or J2K) bytes of the planes, made by OpenJPEG; empty when it fails.
inline std::string EncodeWithOpenJpeg(const Planes& planes, const EncodeOptions& options = {}) {
    // Builds component parameters, an OpenJPEG image and the encoder settings, then runs the codec
    // over a memory stream and frees all three library objects whatever the outcome.
    const int count = static_cast<int>(planes.components.size());
    std::vector<opj_image_cmptparm_t> parameters(count);
    for (int c = 0; c < count; ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        std::memset(&p, 0, sizeof p);
        // Component 0 is never sub-sampled, matching Planes::ComponentWidth.
        p.dx = c == 0 ? 1 : planes.dx;
        p.dy = c == 0 ? 1 : planes.dy;
        p.w = planes.ComponentWidth(c);
        p.h = planes.ComponentHeight(c);
        p.prec = planes.precision;
        p.sgnd = planes.isSigned;
    }
    opj_image_t* image = opj_image_create(count, parameters.data(), planes.space);
    image->x0 = 0;
    image->y0 = 0;
    // The image area is the full grid; each component's size follows from its dx and dy.
    image->x1 = planes.width;
    image->y1 = planes.height;
    for (int c = 0; c < count; ++c)
        std::copy(planes.components[c].begin(), planes.components[c].end(), image->comps[c].data);
    opj_cparameters_t encoder;
    opj_set_default_encoder_parameters(&encoder);
    // Each level halves the image (or tile): no more than the smaller side allows.
    encoder.numresolution = options.resolutions;
    int side = std::min(planes.width, planes.height);
    if (options.tileSize > 0)
        side = std::min(side, options.tileSize);
    // For a 20 by 30 image asking for 6 resolutions, side is 20: 20 >> 5 is 0, so it drops to 5,
    // and 20 >> 4 is 1, so 5 levels remain.
    while (encoder.numresolution > 1 && (side >> (encoder.numresolution - 1)) == 0)
        --encoder.numresolution;
    // The colour transform is used only with at least three components and no horizontal
    // sub-sampling.
    encoder.tcp_mct = options.multipleComponentTransform && count >= 3 && planes.dx == 1 ? 1 : 0;
    if (options.ratios.empty()) {
        encoder.tcp_numlayers = 1;
        encoder.tcp_rates[0] = 0;
    } else {
        encoder.tcp_numlayers = static_cast<int>(options.ratios.size());
        for (std::size_t i = 0; i < options.ratios.size(); ++i)
            encoder.tcp_rates[i] = options.ratios[i];
    }
    // Makes OpenJPEG read tcp_rates as per-layer compression ratios.
    encoder.cp_disto_alloc = 1;
    if (options.tileSize > 0) {
        encoder.tile_size_on = OPJ_TRUE;
        encoder.cp_tdx = options.tileSize;
        encoder.cp_tdy = options.tileSize;
    }
    opj_codec_t* codec = opj_create_compress(options.rawCodestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    MemoryStream memory;
    // OPJ_FALSE makes this an output stream; 1 << 16 is its buffer size.
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_write_function(stream, WriteMemory);
    opj_stream_set_skip_function(stream, SkipMemory);
    opj_stream_set_seek_function(stream, SeekMemory);
    // The stages short-circuit, so a later one runs only when every earlier one succeeded.
    const bool done = opj_setup_encoder(codec, &encoder, image) &&
                      opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                      opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // Failure yields an empty string rather than partial bytes.
    return done ? memory.bytes : std::string();
}

// Pixels as 0x00RRGGBB, top row first.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Row-major with no bounds check: (x, y) is pixels[y * width + x].
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct ReferenceDecode {
    // reduce drops that many resolution levels and layers caps the quality layers decoded; when
    // area is set, x0..y1 go to opj_set_decode_area.
    int reduce = 0;
    int layers = 0; // 0: all
    bool area = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// OpenJPEG's own decode of 8-bit RGB (or grey) JP2 bytes; empty on failure.
inline Rgb DecodeWithOpenJpeg(const std::string& bytes, const ReferenceDecode& request = {}) {
    // The input is copied into the stream, and its length is given to OpenJPEG below.
    MemoryStream memory{bytes, 0};
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, bytes.size());
    opj_stream_set_read_function(stream, ReadMemory);
    opj_stream_set_skip_function(stream, SkipInput);
    opj_stream_set_seek_function(stream, SeekMemory);
    // The codec reads the JP2 container only.
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = request.reduce;
    parameters.cp_layer = request.layers;
    opj_image_t* image = nullptr;
    // The header read allocates image, which is freed further down whenever it was created, even
    // when a later stage fails.
    bool done = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image);
    if (done && request.area)
        done = opj_set_decode_area(codec, image, request.x0, request.y0, request.x1, request.y1);
    done = done && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    Rgb rgb;
    if (done) {
        // Size comes from component 0, so a reduced or area decode yields its smaller size.
        rgb.width = static_cast<int>(image->comps[0].w);
        rgb.height = static_cast<int>(image->comps[0].h);
        rgb.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
        // With fewer than three components every channel repeats component 0.
        const bool grey = image->numcomps < 3;
        // Sub-sampled components (whole image at full resolution only): the sample whose cell
        // holds the pixel, the nearest one past the component's last.
        auto sample = [&](OPJ_UINT32 c, int x, int y) {
            const opj_image_comp_t& comp = image->comps[c];
            // With dx 2 and a component width of 3, x 5 maps to column 2, and x 6 maps to 3 and is
            // clamped to 2.
            const OPJ_UINT32 cx = std::min<OPJ_UINT32>(x / comp.dx, comp.w - 1);
            const OPJ_UINT32 cy = std::min<OPJ_UINT32>(y / comp.dy, comp.h - 1);
            return static_cast<std::uint32_t>(comp.data[cy * comp.w + cx]);
        };
        for (int y = 0; y < rgb.height; ++y) {
            for (int x = 0; x < rgb.width; ++x) {
                const std::uint32_t r = sample(0, x, y);
                const std::uint32_t g = grey ? r : sample(1, x, y);
                const std::uint32_t b = grey ? r : sample(2, x, y);
                rgb.pixels[static_cast<std::size_t>(y) * rgb.width + x] = (r << 16) | (g << 8) | b;
            }
        }
    }
    // Frees the image whenever the header read created one, then the codec and the stream.
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return rgb;
}

// The pixels of a 24-bit bottom-up DIB as 0x00RRGGBB, top row first.
inline Rgb FromDib(const BITMAPINFOHEADER& header, const QVTImaging::PixelBuffer& bits) {
    Rgb rgb;
    // Width and height are taken from the header as they stand, and rows are read bottom-up.
    rgb.width = header.biWidth;
    rgb.height = header.biHeight;
    // Rows are padded to 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::size_t stride = (static_cast<std::size_t>(rgb.width) * 3 + 3) & ~std::size_t{3};
    rgb.pixels.resize(static_cast<std::size_t>(rgb.width) * rgb.height);
    for (int y = 0; y < rgb.height; ++y) {
        // Bottom-up layout: picture row y is stored at row height - 1 - y.
        const BYTE* row = bits.get() + (rgb.height - 1 - y) * stride;
        // DIB pixels are stored blue, green, red, so byte 2 becomes the high channel.
        for (int x = 0; x < rgb.width; ++x)
            rgb.pixels[static_cast<std::size_t>(y) * rgb.width + x] =
                (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) |
                row[3 * x];
    }
    return rgb;
}

// The rectangle [x0, x0 + width) by [y0, y0 + height) of an image.
inline Rgb Crop(const Rgb& image, int x0, int y0, int width, int height) {
    // Calls At with no range check, so the rectangle must lie inside the image.
    Rgb part;
    part.width = width;
    part.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            part.pixels.push_back(image.At(x0 + x, y0 + y));
    return part;
}

// A bottom-up DIB of 24 or 32 bits per pixel whose pixel (x, y from the top) has the colour
// colour(x, y) (0x00RRGGBB); the fourth byte of 32-bit pixels is 0x5A.
struct Dib {
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
};

inline Dib MakeDib(int width, int height, int bitCount,
                   const std::function<std::uint32_t(int, int)>& colour) {
    Dib dib;
    dib.header = std::make_shared<BITMAPINFO>();
    dib.header->bmiHeader = QVTImaging::MakeBitmapHeader(static_cast<std::uint32_t>(width), height,
                                                         static_cast<WORD>(bitCount));
    // Bytes per pixel: 3 or 4 for the bit counts this supports.
    const int bytes = bitCount / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) & ~std::size_t{3};
    dib.bits = QVTImaging::PixelBuffer::Allocate(stride * height);
    // The fill stays in each row's padding bytes, which the loop below never writes.
    std::memset(dib.bits.get(), 0xEE, stride * height);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.bits.get() + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t value = colour(x, y);
            // The low byte of the colour (blue) goes first, as DIBs store it.
            row[bytes * x] = static_cast<BYTE>(value);
            row[bytes * x + 1] = static_cast<BYTE>(value >> 8);
            row[bytes * x + 2] = static_cast<BYTE>(value >> 16);
            if (bytes == 4)
                row[bytes * x + 3] = 0x5A;
        }
    }
    return dib;
}

inline std::uint32_t PatternColour(int x, int y) {
    // Packs components 0, 1 and 2 of PatternSample as red, green and blue, so a DIB made with it
    // matches MakePlanes' default three planes pixel for pixel.
    return (static_cast<std::uint32_t>(PatternSample(0, x, y)) << 16) |
           (static_cast<std::uint32_t>(PatternSample(1, x, y)) << 8) |
           static_cast<std::uint32_t>(PatternSample(2, x, y));
}

// A smooth picture, which a few bits per pixel describe well.
inline std::uint32_t SmoothColour(int x, int y) {
    // For example x 150 and y 300 give red 127, green 255 and blue 57150 / 300 = 190.
    const auto r = static_cast<std::uint32_t>((x * 255) / 300);
    const auto g = static_cast<std::uint32_t>((y * 255) / 300);
    const auto b = static_cast<std::uint32_t>(((x + y) * 127) / 300);
    return (r << 16) | (g << 8) | b;
}

// The largest difference of one channel between two pixels.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    // Shifts 0, 8 and 16 visit blue, green and red; the top byte is ignored. For 0x102030 and
    // 0x112A30 the differences are 0, 10 and 1, so 10 is returned.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
}

} // namespace j2ktest
