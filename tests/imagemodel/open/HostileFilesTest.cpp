/*
 * Feeds corrupted image files to the opener and passes as long as opening and using them does not
 * crash. Sample files come from the sample-image writer or the legacy file builder. Sweep then
 * overwrites random bytes in the file's tail and writes each mutation to a temporary folder. It
 * opens the mutation and, when an image comes back, converts points and saves the image to memory.
 * Every result is discarded; only surviving the calls counts.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/open/ImageOpening.h"
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "tests/imagemodel/open/OpeningFixtures.h"
#include "tests/support/LegacyFileBuilder.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace QVTImaging;
namespace tr = TrailerQuorvantelInternalOnly;

namespace {

class HostileFilesTest : public ::testing::Test {
protected:
    // Registers the loaders and each trailer type once for the suite, before any file is opened.
    static void SetUpTestSuite() {
        openingtest::RegisterLoaders();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
        tr::RegisterGroundPlaneTrailer();
        tr::RegisterElevationTrailer();
        tr::RegisterMetaDataTrailer();
    }

    std::vector<std::uint8_t> Read(const std::string& name) {
        std::ifstream in(folder.Native(name), std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    }

    // Opens every mutation of the file's last bytes through the opener and uses the image.
    void Sweep(const std::vector<std::uint8_t>& original, std::size_t tail, const char* ext,
               unsigned seed, int rounds) {
        // A fixed seed makes each sweep repeat the same mutations, so a crash can be reproduced.
        std::mt19937 random(seed);
        // Mutations land in the last tail bytes, or anywhere when the file is shorter than that.
        // The file must be non-empty, since the upper bound is size - 1.
        const std::size_t from = original.size() > tail ? original.size() - tail : 0;
        std::uniform_int_distribution<std::size_t> at(from, original.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::uint8_t> bytes = original;
            // One to four changes, cycling with the round: rounds 0 to 3 change 1 to 4 bytes, and
            // round 4 changes one again.
            const int changes = 1 + round % 4;
            for (int i = 0; i < changes; ++i)
                bytes[at(random)] = static_cast<std::uint8_t>(byte(random));
            // The same name is overwritten every round.
            const std::string name = std::string("m.") + ext;
            legacyfiletest::WriteFile(folder.Native(name), bytes);
            std::shared_ptr<Image> image;
            (void)OpenImageFile(folder.Wide(name), coordSysInterface, false, image, nullptr);
            // Files the opener rejects produce no image and are skipped.
            if (!image)
                continue;
            const Location ground = image->PixelToGround(XYPair<double>(10, 10));
            (void)image->GroundToPixel(ground);
            bool notVisible = false;
            (void)image->GroundToPixelChecked(ground, notVisible);
            QuorIO::QuorMemory saved;
            (void)image->Save(saved, false, false);
        }
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
};

} // namespace

TEST_F(HostileFilesTest, MutatedTrailersNeverCrash) {
    using namespace sampleimages;
    for (const bool ortho : {false, true}) {
        SampleRequest request;
        request.name = ortho ? L"o" : L"q";
        request.width = 64;
        request.height = 48;
        if (ortho)
            request.model = OrthoSetup{};
        SampleResult result;
        ASSERT_TRUE(WriteSample(request, folder.Wide(""), result).IsSuccess());
        // Reads the written sample back as bytes to mutate.
        const auto bytes = Read(ortho ? "o.kvo" : "q.kvq");
        Sweep(bytes, 400, ortho ? "kvo" : "kvq", 7, 400);
    }
}

TEST_F(HostileFilesTest, MutatedLegacyHeadersNeverCrash) {
    const auto pixels =
        imagefiletest::EncodeBitmap(imagefiletest::GradientBitmap(64, 48), ImageTypeJPEG);
    const auto oblique = legacyfiletest::MakeLegacyFile(
        pixels, legacyfiletest::MakeObliqueHeader(191, legacyfiletest::ObliqueRecordValues{}), 3,
        legacyfiletest::MakeThumbnailRecord(20, 10));
    // The oblique legacy file is mutated over a longer tail (1400 bytes) than the ortho file
    // (200).
    Sweep(oblique, 200 + 1200, "kvq", 11, 400);
    const auto ortho = legacyfiletest::MakeLegacyFile(
        pixels, legacyfiletest::MakeOrthoHeader(180, legacyfiletest::OrthoRecordValues{}), 3);
    Sweep(ortho, 200, "kvo", 13, 400);
}
