/*
 * Decodes a JPEG 2000 code-stream tile by tile into a bottom-up 24-bit DIB. Decode checks the
 * caller's size against the reduced image area and reads the main header once, with OpenJPEG in
 * strict mode. It then loops over tile headers. DescribeTile validates and describes each tile,
 * its data is decoded into one reused buffer, and a TileWriter writes it out. The writer copies
 * unsigned 8-bit samples straight into blue, green, red pixels, or widens other samples to 32 bits
 * and passes them through DecodedImageSampler. A flag per tile index rejects repeats, and after
 * decompression ends, every tile that keeps at least one reduced sample must have been seen.
 */
#include "imaging/jpeg2000/internal/TileByTileDecoder.h"
#include "imaging/jpeg2000/internal/DecodedImageSampler.h"
#include "imaging/jpeg2000/internal/GridDivision.h"
#include "imaging/jpeg2000/internal/KitCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QVTJPEG2000Internal {
namespace {

// OpenJPEG numbers at most this many tiles.
constexpr std::int64_t kTileCountLimit = 65535;

// The colour space a decode of the whole image reports for the header's enumerated one.
OPJ_COLOR_SPACE DecodedColourSpace(std::uint32_t enumerated) {
    // Values not listed map to OPJ_CLRSPC_UNKNOWN; the result replaces the header's color_space
    // before TileWriter chooses between copying and sampling.
    switch (enumerated) {
    case 16:
        return OPJ_CLRSPC_SRGB;
    case 17:
        return OPJ_CLRSPC_GRAY;
    case 18:
        return OPJ_CLRSPC_SYCC;
    case 24:
        return OPJ_CLRSPC_EYCC;
    case 12:
        return OPJ_CLRSPC_CMYK;
    default:
        return OPJ_CLRSPC_UNKNOWN;
    }
}

// Turns a failed shape check into the library error; returns normally otherwise.
void Require(bool condition) {
    if (!condition)
        RaiseLibraryError();
}

// Bytes a sample of a component takes in the decoder's tile data.
std::int64_t SampleBytes(const opj_image_comp_t& component) {
    // Precision rounds up to whole bytes: prec 8 gives 1 and prec 12 gives 2; a three-byte size is
    // stored as 4, so prec 20 gives 4.
    const std::int64_t bytes = (static_cast<std::int64_t>(component.prec) + 7) / 8;
    return bytes == 3 ? 4 : bytes;
}

// A decoded tile: its area on the reduced grid and where each component's samples start.
struct Tile {
    // Half-open bounds on the reduced grid: x1 and y1 are one past the last sample.
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Byte offset of each component's first sample in the tile data, in component order; the
    // planes lie back to back.
    std::vector<std::int64_t> offsets;

    std::int64_t Width() const { return x1 - x0; }
    std::int64_t Height() const { return y1 - y0; }
};

// Writes decoded tiles into the DIB.
class TileWriter {
public:
    TileWriter(const opj_image_t& header, int reduction, BYTE* bits, std::int64_t originX,
               std::int64_t originY, std::int64_t height, std::uint64_t stride)
        : header(header), reduction(reduction), bits(bits), originX(originX), originY(originY),
          height(height), stride(stride) {
        // Three or more components count as colour unless the space is grey; only the first one or
        // three components are ever written.
        const bool colour = header.numcomps >= 3 && header.color_space != OPJ_CLRSPC_GRAY;
        used = colour ? 3 : 1;
        // sYCC colour must be converted, so it never takes the direct path, even at 8 bits.
        bool eightBit = header.color_space != OPJ_CLRSPC_SYCC || !colour;
        // Each used component must also be unsigned with precision 8; one unsigned 12-bit
        // component sends every tile through WriteSampled.
        for (OPJ_UINT32 c = 0; c < used; ++c)
            eightBit = eightBit && header.comps[c].prec == 8 && header.comps[c].sgnd == 0;
        direct = eightBit;
    }

    void Write(const Tile& tile, const BYTE* data) {
        if (direct)
            WriteBytes(tile, data);
        else
            WriteSampled(tile, data);
    }

private:
    // Address of pixel (x, y) in the DIB, with y flipped because the bottom row comes first: with
    // originY 0 and height 100, row 0 lands at 99 * stride.
    BYTE* Row(std::int64_t y, std::int64_t x) const {
        return bits + static_cast<std::uint64_t>(height - 1 - (y - originY)) * stride +
               static_cast<std::uint64_t>(x - originX) * 3;
    }

    // Unsigned 8-bit samples are the pixel's bytes as they are.
    void WriteBytes(const Tile& tile, const BYTE* data) const {
        // Tile data is planar and row-major, so a row's samples start at row * width within each
        // component's plane.
        const std::int64_t width = tile.Width();
        for (std::int64_t row = 0; row < tile.Height(); ++row) {
            BYTE* out = Row(tile.y0 + row, tile.x0);
            const std::int64_t start = row * width;
            if (used == 1) {
                // A single component is grey: its sample fills all three bytes of the pixel.
                const BYTE* grey = data + tile.offsets[0] + start;
                for (std::int64_t i = 0; i < width; ++i)
                    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = grey[i];
                continue;
            }
            const BYTE* red = data + tile.offsets[0] + start;
            const BYTE* green = data + tile.offsets[1] + start;
            const BYTE* blue = data + tile.offsets[2] + start;
            // DIB bytes are blue, green, red, so components 0 to 2 are written in reverse order.
            for (std::int64_t i = 0; i < width; ++i) {
                out[3 * i] = blue[i];
                out[3 * i + 1] = green[i];
                out[3 * i + 2] = red[i];
            }
        }
    }

    // Other depths, signed samples and sYCC go through the whole image's sampler, over the
    // tile's samples widened to 32 bits.
    void WriteSampled(const Tile& tile, const BYTE* data) {
        const std::int64_t count = tile.Width() * tile.Height();
        // samples holds one widened plane of count entries per used component; as members, these
        // vectors keep their storage from tile to tile.
        samples.resize(static_cast<std::size_t>(count) * used);
        // The header's component descriptions are copied so precision, sign and the other fields
        // stay as the whole image has them; the fields set below narrow each one to this tile.
        components.assign(header.comps, header.comps + used);
        for (OPJ_UINT32 c = 0; c < used; ++c) {
            OPJ_INT32* widened = samples.data() + static_cast<std::size_t>(count) * c;
            Widen(header.comps[c], data + tile.offsets[c], count, widened);
            opj_image_comp_t& component = components[c];
            component.data = widened;
            component.w = static_cast<OPJ_UINT32>(tile.Width());
            component.h = static_cast<OPJ_UINT32>(tile.Height());
            component.dx = 1;
            component.dy = 1;
            // The sampler places the samples at the tile's reduced origin.
            component.x0 = static_cast<OPJ_UINT32>(tile.x0 << reduction);
            component.y0 = static_cast<OPJ_UINT32>(tile.y0 << reduction);
            // x0 and y0 are full-resolution coordinates, with factor carrying the reduction:
            // tile.x0 5 at reduction 2 becomes 20.
            component.factor = static_cast<OPJ_UINT32>(reduction);
        }
        // A shallow copy of the header whose comps point at the tile-sized components, so the
        // sampler sees a one-tile image while the header's own components are left alone.
        opj_image_t image = header;
        image.numcomps = used;
        image.comps = components.data();
        DecodedImageSampler sampler(image);
        pixels.resize(static_cast<std::size_t>(tile.Width()));
        // Of each 32-bit pixel the sampler gives, only the first three bytes in memory are copied,
        // so the row stays at 3 bytes per pixel.
        for (std::int64_t y = tile.y0; y < tile.y1; ++y) {
            sampler.SampleRow(y, tile.x0, tile.Width(), pixels.data());
            BYTE* out = Row(y, tile.x0);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                std::memcpy(out + 3 * i, &pixels[i], 3);
        }
    }

    // Converts packed 1-, 2- or 4-byte samples to OPJ_INT32. One- and two-byte samples are
    // sign-extended for a signed component and zero-extended otherwise, and four-byte ones are
    // copied bit for bit. memcpy avoids unaligned reads.
    static void Widen(const opj_image_comp_t& component, const BYTE* in, std::int64_t count,
                      OPJ_INT32* out) {
        const std::int64_t bytes = SampleBytes(component);
        const bool sgnd = component.sgnd != 0;
        for (std::int64_t i = 0; i < count; ++i, in += bytes) {
            if (bytes == 1) {
                out[i] = sgnd ? static_cast<OPJ_INT32>(static_cast<signed char>(in[0])) : in[0];
            } else if (bytes == 2) {
                std::uint16_t value = 0;
                std::memcpy(&value, in, 2);
                out[i] = sgnd ? static_cast<OPJ_INT32>(static_cast<std::int16_t>(value)) : value;
            } else {
                std::memcpy(&out[i], in, 4);
            }
        }
    }

    // A reference: Decode keeps the header alive in its KitImage for the whole tile loop.
    const opj_image_t& header;
    int reduction;
    BYTE* bits;
    std::int64_t originX, originY, height;
    std::uint64_t stride;
    // Components written per pixel: 1 for grey, 3 for colour.
    OPJ_UINT32 used = 1;
    bool direct = false;
    std::vector<OPJ_INT32> samples;
    std::vector<opj_image_comp_t> components;
    std::vector<std::uint32_t> pixels;
};

// The tile's area on the reduced grid and its components' offsets in the tile data; raises
// LibraryError when the tile leaves the image or the data size does not match.
Tile DescribeTile(const opj_image_t& header, const CodestreamFacts& facts, int reduction,
                  const OPJ_INT32 (&area)[4], OPJ_UINT32 componentCount, OPJ_UINT32 dataSize) {
    // The tile's full-resolution area must lie inside the image, be non-empty on both axes and
    // carry every component.
    Require(area[0] >= facts.x0 && area[1] >= facts.y0 && area[2] <= facts.x1 &&
            area[3] <= facts.y1 && area[0] < area[2] && area[1] < area[3] &&
            componentCount == header.numcomps);
    Tile tile;
    // Rounded as Decode rounds the image origin, so tile bounds and DIB rows agree; a thin tile
    // can reduce to zero width, which Decode then skips.
    tile.x0 = CeilDivPow2(area[0], reduction);
    tile.y0 = CeilDivPow2(area[1], reduction);
    tile.x1 = CeilDivPow2(area[2], reduction);
    tile.y1 = CeilDivPow2(area[3], reduction);
    std::int64_t offset = 0;
    for (OPJ_UINT32 c = 0; c < header.numcomps; ++c) {
        tile.offsets.push_back(offset);
        // e.g. a 10 by 4 tile with an 8-bit and a 16-bit component gives offsets 0 and 40 and a
        // total of 120 bytes.
        offset += tile.Width() * tile.Height() * SampleBytes(header.comps[c]);
    }
    // The decoder's size must equal the sum exactly, so every offset and length the writer uses
    // falls within the dataSize bytes decoded.
    Require(offset == static_cast<std::int64_t>(dataSize));
    return tile;
}

} // namespace

bool TileByTileDecoder::Suits(const CodestreamFacts& facts) {
    return facts.sampleStepX == 1 && facts.sampleStepY == 1 && !facts.channelTransforms;
}

void TileByTileDecoder::Decode(JP2Source& source, int reduction, int layers, BYTE* bits,
                               std::int64_t width, std::int64_t height, std::uint64_t stride) {
    const CodestreamFacts& facts = source.Facts();
    // The reduction must lie within what the code-stream allows.
    Require(Suits(facts) && reduction >= 0 && reduction <= facts.maxReduction);
    const std::int64_t originX = CeilDivPow2(facts.x0, reduction);
    const std::int64_t originY = CeilDivPow2(facts.y0, reduction);
    // The caller's buffer must match the reduced image exactly, with each row holding width 3-byte
    // pixels.
    Require(width == CeilDivPow2(facts.x1, reduction) - originX &&
            height == CeilDivPow2(facts.y1, reduction) - originY &&
            stride >= static_cast<std::uint64_t>(width) * 3);
    // Tiles are counted from the tile grid origin to the image's far edge: tileX0 0, x1 1000 and
    // tileWidth 256 give 4 across.
    const std::int64_t across = CeilDiv(facts.x1 - facts.tileX0, facts.tileWidth);
    const std::int64_t down = CeilDiv(facts.y1 - facts.tileY0, facts.tileHeight);
    // Dividing the limit instead of multiplying across by down keeps this check from overflowing.
    Require(across > 0 && down > 0 && across <= kTileCountLimit / down);

    KitCodec codec(KitCodec::Direction::Decode);
    KitStream stream = MakeInputStream(*source.Source());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = static_cast<OPJ_UINT32>(reduction);
    // Negative layers become 0, which the header's contract treats as all layers.
    parameters.cp_layer = static_cast<OPJ_UINT32>(std::max(layers, 0));
    codec.SetupDecoder(parameters);
    // A code-stream that ends early is an error, not a partial image.
    codec.Check(opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE));
    opj_image_t* read = nullptr;
    const OPJ_BOOL headerRead = opj_read_header(stream.get(), codec.get(), &read);
    KitImage header(read);
    codec.Check(headerRead && header && header->comps != nullptr && header->numcomps > 0);

    // The colour space is overwritten with the one a whole-image decode reports, so the writer and
    // sampler treat tiles as a full decode would.
    header->color_space = DecodedColourSpace(facts.colourSpace);
    TileWriter writer(*header, reduction, bits, originX, originY, height, stride);
    // One flag per tile, indexed row * across + column, as the final check reads it.
    std::vector<bool> decoded(static_cast<std::size_t>(across * down), false);
    std::vector<BYTE> data;
    for (;;) {
        OPJ_UINT32 index = 0;
        OPJ_UINT32 dataSize = 0;
        OPJ_INT32 area[4] = {};
        OPJ_UINT32 componentCount = 0;
        OPJ_BOOL goOn = OPJ_FALSE;
        codec.Check(opj_read_tile_header(codec.get(), stream.get(), &index, &dataSize, &area[0],
                                         &area[1], &area[2], &area[3], &componentCount, &goOn));
        if (!goOn)
            break;
        // Rejects an index outside the tile grid, or one already decoded.
        Require(index < decoded.size() && !decoded[index]);
        const Tile tile = DescribeTile(*header, facts, reduction, area, componentCount, dataSize);
        // The buffer only grows, and holds at least 1 byte, so data() has storage even for a
        // zero-size tile.
        if (data.size() < std::max<std::size_t>(dataSize, 1))
            data.resize(std::max<std::size_t>(dataSize, 1));
        codec.Check(opj_decode_tile_data(codec.get(), index, data.data(), dataSize, stream.get()));
        // A tile that vanishes at this reduction is still decoded and marked, so the final check
        // accepts it.
        if (tile.Width() > 0 && tile.Height() > 0)
            writer.Write(tile, data.data());
        decoded[index] = true;
    }
    codec.Check(opj_end_decompress(codec.get(), stream.get()));
    // Every tile that shows at the reduction must have been decoded.
    for (std::int64_t row = 0; row < down; ++row) {
        for (std::int64_t column = 0; column < across; ++column) {
            // Each grid tile is clipped to the image and reduced, and it must have been decoded
            // only if it keeps a sample on both axes; at reduction 1, an edge tile at x 1001..1002
            // reduces to 501..501 and may be absent.
            const std::int64_t x0 = std::max(facts.x0, facts.tileX0 + column * facts.tileWidth);
            const std::int64_t x1 =
                std::min(facts.x1, facts.tileX0 + (column + 1) * facts.tileWidth);
            const std::int64_t y0 = std::max(facts.y0, facts.tileY0 + row * facts.tileHeight);
            const std::int64_t y1 = std::min(facts.y1, facts.tileY0 + (row + 1) * facts.tileHeight);
            const bool shows = CeilDivPow2(x1, reduction) > CeilDivPow2(x0, reduction) &&
                               CeilDivPow2(y1, reduction) > CeilDivPow2(y0, reduction);
            Require(!shows || decoded[static_cast<std::size_t>(row * across + column)]);
        }
    }
}

} // namespace QVTJPEG2000Internal
