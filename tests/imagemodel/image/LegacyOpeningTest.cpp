/*
 * Builds legacy oblique (.kvq) and ortho (.kvo) image files and opens them through QuorvImage or
 * OrthoImage, checking the model and trailers each open yields. Each file has a Width x Height
 * JPEG gradient body, a header from the legacy file builder and, optionally, a thumbnail record.
 * The fixture registers the JPEG loader and the four trailer kinds once for the suite, before any
 * test opens a file. Write builds each file in a temporary folder and returns the wide path the
 * open calls take. Supported headers must open with the values they were built from, plus trailers
 * made in memory. Refused versions, and a header of the other kind, must fail with 22020.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/OrthoImage.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/LegacyFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace QVTImaging;
using legacyfiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
namespace tr = TrailerQuorvantelInternalOnly;
namespace Types = QVTTrailer::Types;

namespace {

// Pixel size of every written body; opened sizes are compared against it.
constexpr std::uint32_t Width = 64;
constexpr std::uint32_t Height = 48;
// Format byte written into each legacy file; GetFormat and the built image trailer must give it
// back.
constexpr std::uint8_t JpegFormat = 3;

class LegacyOpeningTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every test shares the same loader and trailer
    // registrations.
    static void SetUpTestSuite() {
        RegisterJPEGImageLoader();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
    }

    // Encodes a 64 x 48 gradient as JPEG and joins it to the header and, if asked, a 20 x 10
    // thumbnail record. It writes the result under name and returns the same file's wide path.
    std::wstring Write(const Bytes& header, bool withThumbnail, const std::string& name) {
        const Bytes pixels = imagefiletest::EncodeBitmap(imagefiletest::GradientBitmap(Width, Height),
                                                         ImageTypeJPEG);
        // Stays nullopt when no thumbnail is wanted, so MakeLegacyFile gets no record.
        std::optional<Bytes> thumbnail;
        if (withThumbnail)
            thumbnail = legacyfiletest::MakeThumbnailRecord(20, 10);
        legacyfiletest::WriteFile(folder.Native(name),
                                  legacyfiletest::MakeLegacyFile(pixels, header, JpegFormat,
                                                                 thumbnail));
        return folder.Wide(name);
    }

    // The trailers a legacy file lacked are built in memory on opening, with a thumbnail
    // made from the pixels (the file's own record is not read).
    static void ExpectBuiltTrailers(Image& image) {
        auto facts = image.GetTrailers().FindFirstOf<tr::ImageTrailer>(Types::ImageTrailerIdentity);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->format, JpegFormat);
        ASSERT_NE(image.GetThumbnail(), nullptr);
        // The file's record is 20 wide, so any other width shows the thumbnail came from the
        // pixels; 128 bounds that width.
        EXPECT_NE(image.GetThumbnail()->Width(), 20);
        EXPECT_LE(image.GetThumbnail()->Width(), 128);
        // The thumbnail must also appear as a trailer, not only as the image's bitmap.
        EXPECT_NE(image.GetTrailers().FindFirst(Types::ThumbnailTrailerIdentity), nullptr);
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
    // Coordinate system handed to each image's constructor.
    GeoCoordSys system{1};
    bool indirect = false;
};

} // namespace

// Five supported oblique versions, each written with and without a thumbnail record, give ten
// files. Each must open with the header's camera values in both the model and a QuorvTrailer.
TEST_F(LegacyOpeningTest, ObliqueLegacyFilesOpenLikeCurrentOnes) {
    const legacyfiletest::ObliqueRecordValues values;
    for (const int version : {150, 164, 180, 188, 191}) {
        for (const bool withThumbnail : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " thumbnail "
                                            << withThumbnail);
            // Each combination gets its own file: version 180 with a thumbnail writes old180t.kvq.
            const std::wstring path =
                Write(legacyfiletest::MakeObliqueHeader(version, values), withThumbnail,
                      "old" + std::to_string(version) + (withThumbnail ? "t" : "") + ".kvq");
            QuorvImage image(system);
            ReturnStatusPoolPtr status =
                image.InitializeFromFileDefault(path, coordSysInterface, indirect);
            ASSERT_TRUE(status.IsSuccess()) << status.Code();
            EXPECT_EQ(image.GetFormat(), JpegFormat);
            // No legacy header block stays attached once the file has opened.
            EXPECT_EQ(image.GetLegacyHeaderBlock(), nullptr);
            const QuorvImageData& model = image.GetQuorvImageData();
            EXPECT_EQ(model.GetCameraLocation(), values.camera);
            EXPECT_DOUBLE_EQ(model.GetAltitude(), values.altitude);
            EXPECT_DOUBLE_EQ(model.GetFocalLength(), values.focalLength);
            EXPECT_EQ(model.GetImageSize(), values.imageSize);
            // The pixel size is checked against the encoded body, apart from the model's image
            // size taken from the header.
            EXPECT_EQ(image.GetSize(), XYPair<unsigned>(Width, Height));
            auto camera = image.GetTrailers().FindFirstOf<tr::QuorvTrailer>(
                Types::QuorvTrailerIdentity);
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->location, values.camera);
            ExpectBuiltTrailers(image);
        }
    }
}

// Version 170 lies in the oblique range 165 to 175, which the header parser refuses, so the open
// fails with 22020.
TEST_F(LegacyOpeningTest, ObliqueHeaderOfAnUnsupportedVersionFailsWith22020) {
    const std::wstring path = Write(
        legacyfiletest::MakeObliqueHeader(170, legacyfiletest::ObliqueRecordValues{}), false,
        "old170.kvq");
    QuorvImage image(system);
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22020);
}

// Ortho versions 176, 180 and 191 open with an empty coordinate system name. The centre pixel maps
// to (-1.295, 0.695), and the OrthoTrailer's first bounding vertex is (-1.3, 0.70); both come from
// the default OrthoRecordValues.
TEST_F(LegacyOpeningTest, OrthoLegacyFileOpensWithoutCoordinateSystemNames) {
    legacyfiletest::OrthoRecordValues values;
    for (const int version : {176, 180, 191}) {
        for (const bool withThumbnail : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " thumbnail "
                                            << withThumbnail);
            const std::wstring path =
                Write(legacyfiletest::MakeOrthoHeader(version, values), withThumbnail,
                      "old" + std::to_string(version) + (withThumbnail ? "t" : "") + ".kvo");
            OrthoImage image(system);
            ReturnStatusPoolPtr status =
                image.InitializeFromFileDefault(path, coordSysInterface, indirect);
            ASSERT_TRUE(status.IsSuccess()) << status.Code();
            EXPECT_TRUE(image.GetCoordinateSystemName().empty());
            EXPECT_EQ(image.GetOrthoImageData().GetImageSize(), XYPair<double>(Width, Height));
            // Width / 2.0 and Height / 2.0 give the centre pixel (32, 24).
            const Location centre = image.PixelToGround(XYPair<double>(Width / 2.0, Height / 2.0));
            EXPECT_NEAR(centre.x, -1.295, 1e-6);
            EXPECT_NEAR(centre.y, 0.695, 1e-6);
            auto georeference =
                image.GetTrailers().FindFirstOf<tr::OrthoTrailer>(Types::OrthoTrailerIdentity);
            ASSERT_NE(georeference, nullptr);
            EXPECT_EQ(georeference->boundingPolygon.GetVertexRef(0), Location(-1.3, 0.70));
            ExpectBuiltTrailers(image);
        }
    }
}

// Ortho versions below 176 fail with 22020, whichever header layout they use.
TEST_F(LegacyOpeningTest, OrthoHeadersBefore176FailWith22020) {
    for (const int version : {150, 163, 170, 175}) {
        SCOPED_TRACE(version);
        // Below 164 the header is built in the corner layout, from 164 in the record layout.
        const Bytes header = version < 164
                                 ? legacyfiletest::MakeOrthoHeader(version, legacyfiletest::OrthoCorners{})
                                 : legacyfiletest::MakeOrthoHeader(version,
                                                                   legacyfiletest::OrthoRecordValues{});
        OrthoImage image(system);
        const std::wstring path = Write(header, false, "ortho" + std::to_string(version) + ".kvo");
        EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22020);
    }
}

// An ortho header opened as a QuorvImage has the other kind's magic, which the oblique parser
// refuses with 22020.
TEST_F(LegacyOpeningTest, HeaderOfTheOtherKindFailsWith22020) {
    const std::wstring path = Write(
        legacyfiletest::MakeOrthoHeader(180, legacyfiletest::OrthoRecordValues{}), false,
        "swapped.kvq");
    QuorvImage image(system);
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22020);
}
