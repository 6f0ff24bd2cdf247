/*
 * Opens a JP2 source in two reads: first the code-stream's main header, through a decode codec
 * used only for that read, then the JP2 header boxes. The facts and the source pointer are stored
 * only when both reads succeed and the image fits signed 32-bit sizes. ReadFacts raises on a
 * library failure, and Open turns every exception into 0, so a failed Open leaves the earlier
 * source and facts as they were.
 */
#include "imaging/jpeg2000/JP2Source.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/internal/JP2HeaderBoxes.h"
#include "imaging/jpeg2000/internal/KitCodec.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace QVTJPEG2000Internal {
namespace {

struct CodestreamInfoDeleter {
    // opj_destroy_cstr_info takes the pointer by address, so the deleter passes the address of its
    // own copy.
    void operator()(opj_codestream_info_v2_t* info) const { opj_destroy_cstr_info(&info); }
};

// No image is wider or higher than this: a larger step widens decoded areas to the whole image.
constexpr std::int64_t kSampleStepLimit = std::int64_t{1} << 31;

// The least common multiple of the sub-sampling factors of the components on one axis.
std::int64_t CommonSampleStep(const opj_image_t& image, bool horizontal) {
    // Factors of 0 or 1 leave the step unchanged, and the loop stops once the cap is reached.
    // Example: dx values of 1, 2 and 3 give lcm(lcm(1, 2), 3) = 6.
    std::int64_t step = 1;
    for (OPJ_UINT32 c = 0; image.comps != nullptr && c < image.numcomps && step < kSampleStepLimit;
         ++c) {
        const std::int64_t factor = horizontal ? image.comps[c].dx : image.comps[c].dy;
        if (factor > 1)
            step = std::min(kSampleStepLimit, std::lcm(step, factor));
    }
    return step;
}

bool FitsSignedSizes(const CodestreamFacts& facts) {
    // Needs a non-empty area, far edges within INT32_MAX, a non-zero tile size and at least one
    // component.
    return facts.x0 < facts.x1 && facts.y0 < facts.y1 && facts.x1 <= INT32_MAX &&
           facts.y1 <= INT32_MAX && facts.tileWidth > 0 && facts.tileHeight > 0 &&
           facts.components > 0;
}

// The facts of the header; raises LibraryError when the header cannot be read.
CodestreamFacts ReadFacts(CompressedSource& source) {
    KitCodec codec(KitCodec::Direction::Decode);
    KitStream stream = MakeInputStream(source);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    codec.SetupDecoder(parameters);
    opj_image_t* header = nullptr;
    const OPJ_BOOL read = opj_read_header(stream.get(), codec.get(), &header);
    KitImage image(header);
    // A failed header read or a null image raises through Check before any fact is taken.
    codec.Check(read && image);
    std::unique_ptr<opj_codestream_info_v2_t, CodestreamInfoDeleter> info(
        opj_get_cstr_info(codec.get()));
    codec.Check(info != nullptr);

    CodestreamFacts facts;
    facts.x0 = image->x0;
    facts.y0 = image->y0;
    facts.x1 = image->x1;
    facts.y1 = image->y1;
    facts.components = static_cast<int>(image->numcomps);
    facts.sampleStepX = CommonSampleStep(*image, true);
    facts.sampleStepY = CommonSampleStep(*image, false);
    facts.tileX0 = info->tx0;
    facts.tileY0 = info->ty0;
    facts.tileWidth = info->tdx;
    facts.tileHeight = info->tdy;
    facts.qualityLayers = static_cast<int>(info->m_default_tile_info.numlayers);
    // Each component can drop numresolutions - 1 levels, and the smallest of these wins. Example:
    // components with 6 and 4 resolutions give 3. With no component information the result is 0,
    // and a negative result is raised to 0.
    int reduction = INT_MAX;
    const opj_tccp_info_t* tccp = info->m_default_tile_info.tccp_info;
    for (OPJ_UINT32 c = 0; tccp != nullptr && c < info->nbcomps; ++c)
        reduction = std::min(reduction, static_cast<int>(tccp[c].numresolutions) - 1);
    facts.maxReduction = reduction == INT_MAX ? 0 : std::max(reduction, 0);
    return facts;
}

} // namespace

int JP2Source::Open(CompressedSource& newSource) {
    try {
        CodestreamFacts read = ReadFacts(newSource);
        if (!FitsSignedSizes(read))
            return 0;
        const HeaderBoxes boxes = ReadHeaderBoxes(newSource);
        read.channelTransforms = !boxes.read || boxes.palette || boxes.channelDefinitions;
        read.colourSpace = boxes.colourSpace;
        // The source and facts are assigned only after every read has succeeded.
        facts = read;
        source = &newSource;
        return 1;
    } catch (...) {
        return 0; // incompatible or unreadable data
    }
}

} // namespace QVTJPEG2000Internal
