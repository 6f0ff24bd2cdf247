/*
 * Turns the components of a decoded library image into packed 8-bit blue, green, red rows. The
 * constructor checks the components and builds one Channel per used component. Each channel
 * records its grid mapping, sign offset, maximum value and, for most depths, a lookup table.
 * SampleRow reads each channel through SampleChannel and ToByte, converts sYCC when flagged, and
 * packs the result. The red, green and blue members are scratch rows reused across calls, so one
 * sampler must not fill rows from two threads at once.
 */
#include "imaging/jpeg2000/internal/DecodedImageSampler.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/jpeg2000/internal/GridDivision.h"

#include <algorithm>

namespace QVTJPEG2000Internal {
namespace {

constexpr int kTableDepthLimit = 16;
// Depth is capped at 31 so that 1 << depth and the maximum fit in 64-bit arithmetic; depths up to
// 16 get a table.
constexpr int kDepthLimit = 31;

// sYCC to RGB (ITU-R BT.601 full range), in 16.16 fixed point.
void YccToRgb(int y, int cb, int cr, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    // The +32768 rounds each 16.16 result to the nearest integer before the shift. For example,
    // y=100 with cb=cr=128 gives u=v=0, so r=g=b=100.
    const std::int64_t u = cb - 128;
    const std::int64_t v = cr - 128;
    const std::int64_t luma = std::int64_t{y} << 16;
    r = SaturatingCast<std::uint8_t>((luma + 91881 * v + 32768) >> 16);
    g = SaturatingCast<std::uint8_t>((luma - 22554 * u - 46802 * v + 32768) >> 16);
    b = SaturatingCast<std::uint8_t>((luma + 116130 * u + 32768) >> 16);
}

bool IsUsable(const opj_image_comp_t& component) {
    return component.data != nullptr && component.w > 0 && component.h > 0 && component.dx > 0 &&
           component.dy > 0 && component.prec > 0;
}

} // namespace

DecodedImageSampler::DecodedImageSampler(const opj_image_t& image) {
    if (image.comps == nullptr || image.numcomps == 0 || !IsUsable(image.comps[0]))
        RaiseLibraryError();
    // Colour needs three usable components and a non-grey space; otherwise only the first
    // component is used, so a two-component image renders grey.
    const bool colour = image.numcomps >= 3 && image.color_space != OPJ_CLRSPC_GRAY &&
                        IsUsable(image.comps[1]) && IsUsable(image.comps[2]);
    const OPJ_UINT32 count = colour ? 3 : 1;
    for (OPJ_UINT32 c = 0; c < count; ++c)
        channels.push_back(MakeChannel(image.comps[c]));
    ycc = colour && image.color_space == OPJ_CLRSPC_SYCC;
}

DecodedImageSampler::Channel DecodedImageSampler::MakeChannel(const opj_image_comp_t& component) {
    Channel channel;
    const int depth = std::min<int>(static_cast<int>(component.prec), kDepthLimit);
    // The reduction factor is clamped to 0..31 so the power-of-two shift inside CeilDivPow2 stays
    // defined.
    const int factor = std::clamp<int>(static_cast<int>(component.factor), 0, 31);
    channel.data = component.data;
    channel.width = component.w;
    channel.height = component.h;
    channel.dx = component.dx;
    channel.dy = component.dy;
    channel.originX = CeilDivPow2(component.x0, factor);
    channel.originY = CeilDivPow2(component.y0, factor);
    // For signed samples, half the range is added. At 8 signed bits the offset is 128, so -128
    // maps to 0 and 127 maps to 255.
    channel.offset = component.sgnd ? (std::int64_t{1} << (depth - 1)) : 0;
    channel.maximum = (std::int64_t{1} << depth) - 1;
    // Depth 8 needs no table because ToByte returns the value as it is. For example, at depth 12
    // the maximum is 4095 and 2048 maps to (2048*255+2047)/4095 = 128.
    if (depth <= kTableDepthLimit && depth != 8) {
        channel.table.resize(static_cast<std::size_t>(channel.maximum) + 1);
        for (std::int64_t v = 0; v <= channel.maximum; ++v)
            channel.table[static_cast<std::size_t>(v)] =
                static_cast<std::uint8_t>((v * 255 + channel.maximum / 2) / channel.maximum);
    }
    return channel;
}

std::uint8_t DecodedImageSampler::ToByte(const Channel& channel, std::int64_t value) {
    // The clamp keeps out-of-range decoded values inside the table and the 0..maximum range.
    value = std::clamp<std::int64_t>(value + channel.offset, 0, channel.maximum);
    if (channel.maximum == 255)
        return static_cast<std::uint8_t>(value);
    if (!channel.table.empty())
        return channel.table[static_cast<std::size_t>(value)];
    return static_cast<std::uint8_t>((value * 255 + channel.maximum / 2) / channel.maximum);
}

void DecodedImageSampler::SampleChannel(const Channel& channel, std::int64_t row, std::int64_t x0,
                                        std::int64_t count, std::uint8_t* out) const {
    // The row is floor-divided by dy to reach the component's sample row. It is then clamped, so
    // rows above or below the component repeat its edge row.
    const std::int64_t y = std::clamp<std::int64_t>(FloorDiv(row, channel.dy) - channel.originY, 0,
                                                    channel.height - 1);
    const OPJ_INT32* samples = channel.data + y * channel.width;
    const std::int64_t last = channel.width - 1;
    if (channel.dx == 1) {
        const std::int64_t start = x0 - channel.originX;
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = ToByte(channel, samples[std::clamp<std::int64_t>(start + i, 0, last)]);
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        // With dx=2 and originX=5, grid column 11 floors to 5 and gives sample 0. Columns before
        // the component clamp to its first sample.
        const std::int64_t x = FloorDiv(x0 + i, channel.dx) - channel.originX;
        out[i] = ToByte(channel, samples[std::clamp<std::int64_t>(x, 0, last)]);
    }
}

void DecodedImageSampler::SampleRow(std::int64_t row, std::int64_t x0, std::int64_t count,
                                    std::uint32_t* out) {
    const std::size_t n = static_cast<std::size_t>(count);
    red.resize(n);
    SampleChannel(channels[0], row, x0, count, red.data());
    if (channels.size() < 3) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = 0x010101u * red[i];
        return;
    }
    green.resize(n);
    blue.resize(n);
    SampleChannel(channels[1], row, x0, count, green.data());
    SampleChannel(channels[2], row, x0, count, blue.data());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t r = red[i];
        std::uint8_t g = green[i];
        std::uint8_t b = blue[i];
        // For sYCC the three slots hold Y, Cb and Cr and are converted in place.
        if (ycc)
            YccToRgb(r, g, b, r, g, b);
        out[i] = std::uint32_t{b} | (std::uint32_t{g} << 8) | (std::uint32_t{r} << 16);
    }
}

} // namespace QVTJPEG2000Internal
