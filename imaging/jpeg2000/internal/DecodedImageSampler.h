// 8-bit blue, green, red pixels from a decoded library image, on the reduced reference grid:
// grey images are replicated into the three channels, sYCC is converted to RGB, sub-sampled
// components are up-sampled (nearest sample) and other bit depths are scaled to 8 bits.
#pragma once

#include "imaging/jpeg2000/internal/KitCodec.h"

#include <cstdint>
#include <vector>

namespace QVTJPEG2000Internal {

class DecodedImageSampler {
public:
    // Raises LibraryError when the image carries no usable component.
    explicit DecodedImageSampler(const opj_image_t& image);

    // Pixels (blue | green << 8 | red << 16) of one reduced reference-grid row for count columns
    // from column x0 (absolute reduced coordinates); positions outside a component take its
    // nearest sample.
    void SampleRow(std::int64_t row, std::int64_t x0, std::int64_t count, std::uint32_t* out);

private:
    struct Channel {
        const OPJ_INT32* data = nullptr;
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::int64_t dx = 1;
        std::int64_t dy = 1;
        std::int64_t originX = 0; // the component's first sample, reduced
        std::int64_t originY = 0;
        std::int64_t offset = 0; // added to make signed samples unsigned
        std::int64_t maximum = 255;
        std::vector<std::uint8_t> table; // value -> 8 bits, when the depth is at most 16 bits
    };

    static Channel MakeChannel(const opj_image_comp_t& component);
    // One row of a channel as 8-bit values.
    void SampleChannel(const Channel& channel, std::int64_t row, std::int64_t x0,
                       std::int64_t count, std::uint8_t* out) const;
    static std::uint8_t ToByte(const Channel& channel, std::int64_t value);

    std::vector<Channel> channels; // one (grey) or three
    bool ycc = false;
    std::vector<std::uint8_t> red, green, blue; // one row of each channel
};

} // namespace QVTJPEG2000Internal
