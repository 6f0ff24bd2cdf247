/*
 * Encodes a 24- or 32-bit DIB into a JP2 stream with the library's encoder. WriteImage checks the
 * bitmap and the rates, describes three components with no sub-sampling, and sets up a DIB reader.
 * SaveToDestination then opens a library output stream over the caller's stream. CompressToTarget
 * turns the rates into per-layer byte budgets and those budgets into library compression ratios.
 * It builds the coding parameters, pushes every sample into the library image, and runs start,
 * encode and end compression. Library errors raise through KitCodec::Check, and the outer try
 * blocks turn them into status codes.
 */
#include "imaging/jpeg2000/JPEG2000Encoder.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/internal/KitCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace QVTJPEG2000Internal {

// The JP2 output of one encoding: the library stream over the destination.
class Jp2FamilyTarget {
public:
    // Raises LibraryError when the stream cannot be made.
    void Open(CompressedDestination& destination) { stream = MakeOutputStream(destination); }
    bool IsOpen() const { return stream != nullptr; }
    opj_stream_t* Stream() const { return stream.get(); }
    void Close() { stream.reset(); }

private:
    // Null until Open succeeds, and null again after Close.
    KitStream stream;
};

} // namespace QVTJPEG2000Internal

namespace QVTJPEG2000 {
namespace {

using namespace QVTJPEG2000Internal;

// Only three components are pulled from the input for each row, whatever the DIB's bytes per
// pixel.
constexpr int kCodedComponents = 3;
constexpr int kMaxLevels = 8;
constexpr int kBlockSide = 32;
constexpr double kBitsPerByte = 8.0;
constexpr std::size_t kMaxLayers = 100; // the library's limit on quality layers
constexpr double kSampleBytes = 1.0;    // 8-bit samples
constexpr double kNudge = 1.001;        // keeps the layer ratios strictly decreasing
// Every component sample the library holds is a 32-bit integer.
constexpr std::uint64_t kLibraryBytesPerPixel = kCodedComponents * sizeof(OPJ_INT32);

// ParsePairs turns this into three pairs. ToLibraryParameters repeats the last pair, 128, for
// every lower resolution.
const char* const kPrecincts = "{256,256},{256,256},{128,128}";
// One record per coded component. SetDefaultColourWeights copies the records as a whole, and no
// code here passes them to the library.
const char* const kBandWeights[kCodedComponents] = {
    "Cband_weights:C0={0.0901},{0.2758},{0.2758},{0.7018},{0.8378},{0.8378},{1}",
    "Cband_weights:C1={0.0263},{0.0863},{0.0863},{0.1362},{0.2564},{0.2564},{0.3346},{0.4691},"
    "{0.4691},{0.5444},{0.6523},{0.6523},{0.7078},{0.7797},{0.7797},{1}",
    "Cband_weights:C2={0.0773},{0.1835},{0.1835},{0.2598},{0.4130},{0.4130},{0.5040},{0.6464},"
    "{0.6464},{0.7220},{0.8254},{0.8254},{0.8769},{0.9424},{0.9424},{1}",
};

// "{a,b},{c,d},..." as pairs.
std::vector<std::pair<int, int>> ParsePairs(const char* text) {
    std::vector<std::pair<int, int>> pairs;
    int first = 0;
    int second = 0;
    int used = 0;
    // %n stores how many characters the match used, so the text moves past each pair. Parsing
    // stops at the first entry that does not match or is not followed by a comma, so a malformed
    // tail is dropped.
    while (std::sscanf(text, "{%d,%d}%n", &first, &second, &used) == 2) {
        pairs.emplace_back(first, second);
        text += used;
        if (*text != ',')
            break;
        ++text;
    }
    return pairs;
}

// Each decomposition level halves the image: no more levels than the smaller side allows.
int LevelsFor(std::int64_t width, std::int64_t height) {
    // Example: for a 100 by 300 image, 100 >> 8 and 100 >> 7 are 0 and 100 >> 6 is 1, so 6 levels.
    // A smaller side of 256 or more keeps 8, and a side of 0 gives 0.
    int levels = kMaxLevels;
    while (levels > 0 && (std::min(width, height) >> levels) == 0)
        --levels;
    return levels;
}

ReturnStatusPoolPtr CheckImage(const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits,
                               const std::vector<double>& rates) {
    if (!header || !bits)
        return Failure(InvalidImageParameter);
    const BITMAPINFOHEADER& info = header->bmiHeader;
    if (info.biBitCount != 24 && info.biBitCount != 32)
        return Failure(InvalidImageParameter);
    if (info.biWidth < 1 || info.biHeight < 1)
        return Failure(InvalidImageParameter); // top-down DIBs included
    // The library holds 12 bytes per pixel (three 32-bit samples). Example: 1000 by 1000 needs
    // 12,000,000 bytes, and that total is compared with MaxPixelBufferBytes.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(info.biWidth) * static_cast<std::uint64_t>(info.biHeight);
    if (pixels * kLibraryBytesPerPixel > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    const std::uint64_t stride = QVTImaging::RowStride(info.biBitCount, info.biWidth);
    // The bits must cover every row at the stride RowStride gives for this depth and width.
    if (!bits.Covers(stride * static_cast<std::uint64_t>(info.biHeight)))
        return Failure(InvalidImageParameter);
    if (rates.empty() || rates.size() > kMaxLayers)
        return Failure(InvalidImageParameter);
    for (double rate : rates) {
        // Written as !(rate > 0.0) so that a NaN rate also fails, since any comparison with NaN is
        // false.
        if (!(rate > 0.0) || !std::isfinite(rate))
            return Failure(InvalidImageParameter);
    }
    return SuccessStatus();
}

// Marks every field as set and overwrites earlier choices. The layer count is the number of rates,
// and the level count comes from LevelsFor.
void SetCodingParameters(CodingParameters& cod, int layers, int levels) {
    cod.reversible.Set(true);
    cod.ycc.Set(true);
    cod.useSop.Set(false);
    cod.useEph.Set(false);
    cod.alignBlockLast.Set({false, false});
    cod.layers.Set(layers);
    cod.levels.Set(levels);
    cod.reversible.Set(true);
    cod.kernels.Set(KernelsW5X3);
    cod.blockSize.Set({kBlockSide, kBlockSide});
    cod.modes.Set(0);
    cod.order.Set(OrderRPCL);
    cod.usePrecincts.Set(true);
    // The precinct list is the one field assigned directly, without a Setting.
    cod.precincts = ParsePairs(kPrecincts);
}

// The library's per-layer compression ratios for the byte budgets: raw bytes over budget,
// strictly decreasing as the library requires, never below 1 (lossless).
void SetLayerRatios(opj_cparameters_t& parameters, const std::int64_t* budgets, std::size_t n,
                    const SizParameters& siz) {
    // Example: a 100 by 100 image has 30,000 raw bytes, and budgets of 3,750 and 15,000 bytes give
    // ratios 8 and 2. A budget below 1 counts as 1 byte, and a budget larger than the raw size
    // gives ratio 1.
    const double rawBytes = static_cast<double>(siz.width) * static_cast<double>(siz.height) *
                            kCodedComponents * kSampleBytes;
    parameters.tcp_numlayers = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double budget = static_cast<double>(std::max<std::int64_t>(budgets[i], 1));
        parameters.tcp_rates[i] = static_cast<float>(std::max(rawBytes / budget, 1.0));
    }
    // Walks from the second-to-last layer down to the first, so each raise can cascade. Example:
    // ratios 2 then 8 become 8.008 then 8. With one layer the body never runs.
    for (std::size_t i = n - 1; i-- > 0;) {
        if (parameters.tcp_rates[i] <= parameters.tcp_rates[i + 1])
            parameters.tcp_rates[i] = parameters.tcp_rates[i + 1] * static_cast<float>(kNudge);
    }
    // Selects rate-based allocation, so the library reads tcp_rates as compression ratios.
    parameters.cp_disto_alloc = 1;
}

opj_cparameters_t ToLibraryParameters(const CodingParameters& cod, const std::int64_t* budgets,
                                      std::size_t n, const SizParameters& siz) {
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // Reversible coding needs both the reversible flag and the 5/3 kernels; if either is missing,
    // the irreversible path is used.
    parameters.irreversible = cod.reversible.value && cod.kernels.value == KernelsW5X3 ? 0 : 1;
    parameters.tcp_mct = cod.ycc.value ? 1 : 0;
    // The style bits are 0x01 for user precincts, 0x02 for SOP and 0x04 for EPH. With
    // SetCodingParameters' values, only 0x01 is set.
    parameters.csty = (cod.usePrecincts.value ? 0x01 : 0) | (cod.useSop.value ? 0x02 : 0) |
                      (cod.useEph.value ? 0x04 : 0);
    // Levels count decompositions, while the library counts resolutions, which is one more: 8
    // levels give 9 resolutions.
    parameters.numresolution = cod.levels.value + 1;
    // The block size is stored vertical first, so first is the height.
    parameters.cblockh_init = cod.blockSize.value.first;
    parameters.cblockw_init = cod.blockSize.value.second;
    parameters.mode = cod.modes.value;
    parameters.prog_order = static_cast<OPJ_PROG_ORDER>(cod.order.value);
    if (cod.usePrecincts.value && !cod.precincts.empty()) {
        // Every level listed, from the highest resolution down; the last entry repeats.
        parameters.res_spec = parameters.numresolution;
        // Example: 9 resolutions from the three-entry list give 256, 256, and then 128 for indices
        // 2 to 8.
        for (int r = 0; r < parameters.numresolution; ++r) {
            const auto& entry = cod.precincts[std::min<std::size_t>(r, cod.precincts.size() - 1)];
            parameters.prch_init[r] = entry.first;
            parameters.prcw_init[r] = entry.second;
        }
    }
    SetLayerRatios(parameters, budgets, n, siz);
    return parameters;
}

KitImage MakeCodestreamImage(const SizParameters& siz) {
    // Each component gets the full image size and its sampling factors from siz; WriteImage sets
    // those factors to 1.
    opj_image_cmptparm_t components[kCodedComponents] = {};
    for (int c = 0; c < kCodedComponents; ++c) {
        const SizParameters::Component& from = siz.perComponent[static_cast<std::size_t>(c)];
        components[c].dx = static_cast<OPJ_UINT32>(from.samplingX);
        components[c].dy = static_cast<OPJ_UINT32>(from.samplingY);
        components[c].w = static_cast<OPJ_UINT32>(siz.width);
        components[c].h = static_cast<OPJ_UINT32>(siz.height);
        components[c].x0 = static_cast<OPJ_UINT32>(siz.originX);
        components[c].y0 = static_cast<OPJ_UINT32>(siz.originY);
        components[c].prec = static_cast<OPJ_UINT32>(from.precision);
        components[c].sgnd = from.isSigned ? 1 : 0;
    }
    // The sRGB colour box comes from the image's colour space.
    KitImage image(opj_image_create(kCodedComponents, components, OPJ_CLRSPC_SRGB));
    // A null image is returned as it is, and CompressToTarget reports it as OutOfMemory.
    if (!image)
        return image;
    // Example: with WriteImage's zero origin, the image area spans [0, width) by [0, height).
    image->x0 = static_cast<OPJ_UINT32>(siz.originX);
    image->y0 = static_cast<OPJ_UINT32>(siz.originY);
    image->x1 = static_cast<OPJ_UINT32>(siz.originX + siz.width);
    image->y1 = static_cast<OPJ_UINT32>(siz.originY + siz.height);
    return image;
}

// Pulls every line of the three coded components from the input into the image. Rows come in
// DIB order, the bottom image row first, and are flipped into place so the image is upright.
bool PushImage(EncoderInput& input, const SizParameters& siz, opj_image_t& image) {
    // One line buffer is reused for every row and component; a failed allocation returns false,
    // which the caller reports as OutOfMemory.
    std::vector<std::int32_t> samples;
    try {
        samples.resize(static_cast<std::size_t>(siz.width));
    } catch (...) {
        return false;
    }
    SampleLine line;
    line.kind = SampleLine::Kind::Int32;
    line.width = static_cast<int>(siz.width);
    line.ints = samples.data();
    for (std::int64_t k = 0; k < siz.height; ++k) {
        // Example: with height 4, the first line read (k = 0) lands in image row 3 and the last in
        // row 0.
        const std::int64_t imageRow = siz.height - 1 - k;
        for (int c = 0; c < kCodedComponents; ++c) {
            // A failed read stops the push part-way, and the caller reports OutOfMemory.
            if (!input.reader->GetLine(input.firstComponent + c, line, 0))
                return false;
            OPJ_INT32* out = image.comps[c].data + imageRow * siz.width;
            for (std::int64_t i = 0; i < siz.width; ++i)
                out[i] = samples[static_cast<std::size_t>(i)] + 128;
        }
    }
    return true;
}

} // namespace

void SetJp2CodingDefaults(const Jp2Palette& palette, const Jp2Colour& colour,
                          CodingParameters& parameters) {
    // The default Jp2Palette and Jp2Colour (3 colours, not opponent, no tables) take this return,
    // so CompressToTarget's call changes nothing.
    if (colour.colours >= 3 && !colour.opponent && palette.lookupTables == 0)
        return;
    if (!parameters.ycc.set)
        parameters.ycc.Set(false);
    if (palette.lookupTables > 0) {
        if (!parameters.reversible.set)
            parameters.reversible.Set(true);
        if (!parameters.levels.set)
            parameters.levels.Set(0);
    }
}

void SetDefaultColourWeights(const SizParameters& siz, CodingParameters& parameters, bool) {
    // Leaves the parameters unchanged when weights of either kind are given or fewer than three
    // components are described.
    if (parameters.levelWeights || !parameters.bandWeights.empty())
        return;
    if (siz.perComponent.size() < kCodedComponents)
        return;
    const SizParameters::Component& first = siz.perComponent[0];
    // Components 1 and 2 are compared with component 0; any difference in precision or sampling
    // leaves the parameters alone.
    for (int c = 1; c < kCodedComponents; ++c) {
        const SizParameters::Component& other = siz.perComponent[static_cast<std::size_t>(c)];
        if (other.precision != first.precision || other.samplingY != first.samplingY ||
            other.samplingX != first.samplingX)
            return;
    }
    if (!parameters.ycc.set)
        parameters.ycc.Set(true);
    // An explicit ycc of false keeps the weights unrecorded.
    if (parameters.ycc.value)
        parameters.bandWeights.assign(std::begin(kBandWeights), std::end(kBandWeights));
}

ReturnStatusPoolPtr CompressToTarget(Jp2FamilyTarget& target, const BITMAPINFOHEADER& header,
                                     const std::vector<double>& rates, EncoderInput& input,
                                     SizParameters& siz) {
    // Repeats WriteImage's checks, because SaveToDestination and CompressToTarget are also
    // declared for direct calls. It also requires a reader, an open target and three described
    // components.
    const std::size_t n = rates.size();
    if (n == 0 || n > kMaxLayers || !input.reader || !target.IsOpen() ||
        siz.perComponent.size() < kCodedComponents)
        return Failure(InvalidImageParameter);
    // Allocated with nothrow so that a shortage returns OutOfMemory instead of raising.
    std::unique_ptr<std::int64_t[]> budgets(new (std::nothrow) std::int64_t[n]);
    std::unique_ptr<std::uint16_t[]> thresholds(new (std::nothrow) std::uint16_t[n]);
    if (!budgets || !thresholds)
        return Failure(OutOfMemory);
    KitCodec codec(KitCodec::Direction::Encode);
    KitImage image = MakeCodestreamImage(siz);
    if (!image)
        return Failure(OutOfMemory);
    CodingParameters cod;
    SetJp2CodingDefaults(Jp2Palette{}, Jp2Colour{}, cod);
    // Example: a 1000 by 500 DIB at rate 0.5 gives 500,000 x 0.5 / 8 = 31,250 bytes; fractions are
    // truncated.
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes per layer: pixels x bits per pixel / 8, truncated.
        budgets[i] = static_cast<std::int64_t>(static_cast<double>(header.biHeight) *
                                               static_cast<double>(header.biWidth) * rates[i] /
                                               kBitsPerByte);
        thresholds[i] = 0;
    }
    // Runs after the palette defaults and overwrites their choices, so SetDefaultColourWeights
    // finds ycc already set to true and records the band weights.
    SetCodingParameters(cod, static_cast<int>(n), LevelsFor(siz.width, siz.height));
    SetDefaultColourWeights(siz, cod, true);
    opj_cparameters_t parameters = ToLibraryParameters(cod, budgets.get(), n, siz);
    // The library checks the parameters against the image here; a rejection raises through Check.
    codec.Check(opj_setup_encoder(codec.get(), &parameters, image.get()));
    // The library takes the samples over when compression starts, so they go in first.
    if (!PushImage(input, siz, *image))
        return Failure(OutOfMemory);
    // Start, encode and end run in this order on the same stream. Each failure raises
    // LibraryError, which the callers' catch blocks report as ExceptionCaught.
    codec.Check(opj_start_compress(codec.get(), image.get(), target.Stream()));
    codec.Check(opj_encode(codec.get(), target.Stream()));
    codec.Check(opj_end_compress(codec.get(), target.Stream()));
    return SuccessStatus();
}

ReturnStatusPoolPtr SaveToDestination(const BITMAPINFOHEADER& header, QuorIO::QuorIOBase& stream,
                                      const std::vector<double>& rates, EncoderInput& input,
                                      SizParameters& siz) {
    try {
        // The destination and target exist only inside this block; if an exception leaves the
        // block, the target's stream is released by its destructor.
        CompressedDestination destination(stream);
        Jp2FamilyTarget target;
        // The depth is checked before the output stream is made, so a low depth never opens one.
        if (header.biBitCount < 24)
            return Failure(SaveDepthTooLow);
        target.Open(destination);
        ReturnStatusPoolPtr status = CompressToTarget(target, header, rates, input, siz);
        target.Close();
        return status;
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits,
                               const std::vector<double>& rates) {
    try {
        SizParameters siz;
        // Heap-allocated with nothrow so that a shortage becomes OutOfMemory.
        std::unique_ptr<EncoderInput> input(new (std::nothrow) EncoderInput());
        if (!input)
            return Failure(OutOfMemory);
        ReturnStatusPoolPtr checked = CheckImage(header, bits, rates);
        if (!checked.IsSuccess())
            return checked;
        const BITMAPINFOHEADER& info = header->bmiHeader;
        siz.components = kCodedComponents;
        // Each of the three components has sampling 1 on both axes; the origin is 0 and the size
        // is the DIB's.
        for (int c = 0; c < kCodedComponents; ++c) {
            siz.At(c).samplingY = 1;
            siz.At(c).samplingX = 1;
        }
        siz.height = info.biHeight;
        siz.width = info.biWidth;
        siz.originY = 0;
        siz.originX = 0;
        input->reader.reset(new (std::nothrow) DIBIn());
        if (!input->reader)
            return Failure(OutOfMemory);
        // A failed Initialize is reported as InvalidImageParameter.
        if (!input->reader->Initialize(siz, info, bits))
            return Failure(InvalidImageParameter);
        input->firstComponent = 0;
        // After CheckImage this is 3 or 4 bytes per pixel, while PushImage codes three components.
        input->components = info.biBitCount / 8;
        return SaveToDestination(info, stream, rates, *input, siz);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

} // namespace QVTJPEG2000
