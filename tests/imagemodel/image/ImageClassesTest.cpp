/*
 * Checks the oblique and ortho image classes against files made with ImageFileBuilder, each
 * holding pixels, trailer blocks and a closing cap. Each test writes its file into the fixture's
 * temporary folder and opens it through InitializeFromFile or InitializeFromFileDefault. It then
 * compares the model the image built with the one that went in, often through pixel and ground
 * conversions. SetUpTestSuite registers the loaders and trailer kinds once before the first test,
 * while the metadata trailer is registered only inside the tests that write one. Later tests cover
 * the camera trailer's flag packing, Assign across classes, and saving into memory then reopening.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/OrthoImage.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"
#include "tests/support/ImageFileBuilder.h"
#include "platform/text.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

using namespace QVTImaging;
using camerafixtures::Degree;
using imagefiletest::ImageFileBuilder;
using QuorvantelInternalUseOnlyTypes::ElevationGrid;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
namespace tr = TrailerQuorvantelInternalOnly;

namespace {

// Pixel size shared by the pixels, the facts block and the camera, so all three agree.
constexpr std::uint32_t Width = 64;
constexpr std::uint32_t Height = 48;

// An ortho image north up over 0.01 degrees square at 45 N, 93 W.
const Location UpperLeft(-93.01 * Degree, 45.01 * Degree);
const Location UpperRight(-93.00 * Degree, 45.01 * Degree);
const Location LowerRight(-93.00 * Degree, 45.00 * Degree);
const Location LowerLeft(-93.01 * Degree, 45.00 * Degree);

// Ortho georeference with pixel sizes 12.3 and 17.5 and the four corners as vertices 0 to 3 (upper
// left, upper right, lower right, lower left); the status of each vertex is dropped.
std::shared_ptr<tr::OrthoTrailer> MakeGeoreference() {
    auto trailer = std::make_shared<tr::OrthoTrailer>();
    trailer->pixelWidth = 12.3;
    trailer->pixelHeight = 17.5;
    const Location corners[4] = {UpperLeft, UpperRight, LowerRight, LowerLeft};
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr ignored;
        trailer->boundingPolygon.SetVertex(ignored, i, corners[i]);
    }
    return trailer;
}

// The camera of an oblique sample: looking north, 45 degrees below the horizontal.
QuorvImageData Camera() {
    // UpdateFootprint comes after SetImageSize so the footprint is computed for the 64 x 48 size.
    QuorvImageData camera = camerafixtures::FullModel(0.0);
    camera.SetImageSize(XYPair<double>(Width, Height));
    camera.UpdateFootprint();
    return camera;
}

// Camera trailer built from a model; it is returned shared so a builder chain can add
// *CameraTrailer(...) in place.
std::shared_ptr<tr::QuorvTrailer> CameraTrailer(const QuorvImageData& camera) {
    auto trailer = std::make_shared<tr::QuorvTrailer>();
    QuorvImageDataToQuorvTrailer(camera, *trailer);
    return trailer;
}

void ExpectNear(const Location& actual, const Location& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class ImageClassesTest : public ::testing::Test {
protected:
    // Registers the JPEG and JPEG 2000 loaders and the trailer kinds these files carry, once
    // before any test of the suite.
    static void SetUpTestSuite() {
        RegisterJPEGImageLoader();
        RegisterJPEG2000ImageLoader();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
        tr::RegisterGroundPlaneTrailer();
        tr::RegisterElevationTrailer();
    }

    // Writes the builder's bytes to a native path in the folder and returns the same file's wide
    // path, which is the form the Initialize calls take.
    std::wstring Write(const ImageFileBuilder& builder, const std::string& name) {
        builder.WriteTo(folder.Native(name));
        return folder.Wide(name);
    }

    // Creates a one-byte file; only its presence beside an image matters.
    void Touch(const std::string& name) { std::ofstream(folder.Native(name)) << "x"; }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
    GeoCoordSys system{1};
    // Out-flag passed to every Initialize call; no test checks its value.
    bool indirect = false;
};

} // namespace

// The file carries facts with format 3, the camera trailer and a cap. The model read back must
// equal the camera in location, altitude, focal data, principal point, flags and size, and
// GetImageData must point at that same model.
TEST_F(ImageClassesTest, ObliqueFileFillsTheCameraModelAndConvertsThroughIt) {
    const QuorvImageData camera = Camera();
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*CameraTrailer(camera))
        .ShortCap(0, 191, 101);
    QuorvImage image(system);
    ASSERT_TRUE(image.InitializeFromFileDefault(Write(builder, "photo.kvq"), coordSysInterface,
                                                indirect)
                    .IsSuccess());
    EXPECT_EQ(image.GetKind(), ImageKindOblique);
    const QuorvImageData& model = image.GetQuorvImageData();
    EXPECT_EQ(image.GetImageData(), &model);
    EXPECT_EQ(model.GetCameraLocation(), camera.GetCameraLocation());
    EXPECT_DOUBLE_EQ(model.GetAltitude(), camera.GetAltitude());
    EXPECT_DOUBLE_EQ(model.GetFocalLength(), camera.GetFocalLength());
    EXPECT_EQ(model.GetFocalPlaneSize(), camera.GetFocalPlaneSize());
    EXPECT_EQ(model.GetPrincipalPoint(), camera.GetPrincipalPoint());
    EXPECT_EQ(model.GetFlags(), camera.GetFlags());
    EXPECT_EQ(model.GetImageSize(), XYPair<double>(Width, Height));
    // The created time comes from the facts block.
    EXPECT_EQ(image.GetCreatedTime(), 1167652800);

    for (const XYPair<double> pixel : {XYPair<double>(32, 24), XYPair<double>(5, 40),
                                       XYPair<double>(60, 10)}) {
        // Each pixel must reach the ground where the camera itself puts it, then come back to
        // within 1e-6 pixels through both the unchecked and the checked call.
        const Location ground = image.PixelToGround(pixel);
        ExpectNear(ground, camera.PixelToGround(pixel), 1e-12);
        const XYPair<double> back = image.GroundToPixel(ground);
        EXPECT_NEAR(back.x, pixel.x, 1e-6);
        EXPECT_NEAR(back.y, pixel.y, 1e-6);
        // Starts true, so the check passes only if the checked call clears it.
        bool notVisible = true;
        const XYPair<double> checked = image.GroundToPixelChecked(ground, notVisible);
        EXPECT_FALSE(notVisible);
        EXPECT_NEAR(checked.x, pixel.x, 1e-6);
        EXPECT_NEAR(checked.y, pixel.y, 1e-6);
    }
    // The camera looks north: a point 1 km south lies behind it.
    const Location behind(camera.GetCameraLocation().x, camera.GetCameraLocation().y - 0.01);
    // Starts false, so the check passes only if the call sets it; a point the camera cannot see
    // answers pixel (0, 0).
    bool notVisible = false;
    EXPECT_EQ(image.GroundToPixelChecked(behind, notVisible), XYPair<double>(0, 0));
    EXPECT_TRUE(notVisible);
}

// Each case pairs model flags with the orientation word the trailer must hold. 0x33 gives 0x13, so
// bit 0x20 is not kept. For the extended mount, 0x2 << 20 becomes 0x200 in the orientation, giving
// 0x213.
TEST_F(ImageClassesTest, CameraTrailerRoundTripsTheModel) {
    const struct {
        const char* name;
        std::uint32_t flags;
        std::uint32_t orientation;
    } cases[] = {
        {"single tilt", 0x11, 0x11},
        {"nadir", 0x02, 0x02},
        {"right mount", 0x13 | QuorvImageData::RightMount, 0x213},
        {"ground plane bit is not stored", 0x33, 0x13},
        // The extended mount code is stored in bits 8-11, not over the model kind.
        {"extended mount", 0x13 | QuorvImageData::ExtendedMountFlag | (0x2u << 20), 0x213},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuorvImageData camera = Camera();
        camera.SetFlags(c.flags);
        // Roll, tilt and bearing come back from the trailer as roll, declination and bearing.
        const AngleMeasure roll(0.01), tilt(-0.7), bearing(1.2);
        camera.SetAngles(&roll, &tilt, &bearing);
        camera.SetElevation(212.5);
        camera.SetDistortion(1e-9, 2e-17, 3e-22);
        tr::QuorvTrailer trailer;
        QuorvImageDataToQuorvTrailer(camera, trailer);
        EXPECT_EQ(trailer.orientation, c.orientation);
        // The original columns and rows are taken from the image size.
        EXPECT_EQ(trailer.originalColumns, static_cast<std::int32_t>(Width));
        EXPECT_EQ(trailer.originalRows, static_cast<std::int32_t>(Height));
        EXPECT_DOUBLE_EQ(trailer.declination.Get(AngleRadian, false), -0.7);
        EXPECT_DOUBLE_EQ(trailer.bearing.Get(AngleRadian, false), 1.2);
        EXPECT_DOUBLE_EQ(trailer.roll.Get(AngleRadian, false), 0.01);

        QuorvImageData model{GeoCoordSys(1)};
        QuorvTrailerToQuorvImageData(trailer, model);
        // 0x11 & ~0xFF is 0, so the flags read back are just the orientation's low 12 bits: 0x13
        // for the ground-plane case and 0x213 for both mount cases.
        EXPECT_EQ(model.GetFlags(), (0x11u & ~0xFFu) | (c.orientation & 0xFFF));
        EXPECT_EQ(model.GetCameraModelKind(), camera.GetCameraModelKind());
        // Only the bits under 0xF00 are compared, against the same bits of the orientation.
        EXPECT_EQ(model.GetCameraMount() & 0xF00, c.orientation & 0xF00);
        EXPECT_DOUBLE_EQ(model.GetElevation(), 212.5);
        // Of the three coefficients only k3 is compared.
        double k1 = 0, k2 = 0, k3 = 0;
        model.GetDistortion(k1, k2, k3);
        EXPECT_DOUBLE_EQ(k3, 3e-22);
        AngleMeasure r, t, b;
        model.GetAngles(&r, &t, &b);
        EXPECT_DOUBLE_EQ(t.Get(AngleRadian, false), -0.7);
        EXPECT_DOUBLE_EQ(b.Get(AngleRadian, false), 1.2);
        EXPECT_DOUBLE_EQ(r.Get(AngleRadian, false), 0.01);
    }
}

// A block of two 32-bit counts of 2, then eight zero bytes for the ratio and four zero depths.
// Loading fails with 22005 and carries 20028 as its inner status.
TEST_F(ImageClassesTest, GroundPlaneThatCannotBeAppliedFailsWith22005) {
    imagefiletest::Bytes plane = {2, 0, 0, 0, 2, 0, 0, 0};
    plane.resize(plane.size() + 8 + 4 * 8, 0); // ratio 0, four depths
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*CameraTrailer(Camera()))
        .RawBlock(8, plane)
        .ShortCap(0, 191, 101);
    QuorvImage image(system);
    ReturnStatusPoolPtr status =
        image.InitializeFromFileDefault(Write(builder, "plane.kvq"), coordSysInterface, indirect);
    EXPECT_EQ(status.Code(), 22005);
    EXPECT_EQ(status->inner.Code(), 20028);
}

// A file of only pixels and a cap, read with format 3 given explicitly. The size comes from the
// pixels, and the created time is 0 with no facts block. The image and camera trailers are made in
// memory, the camera one holding the pixel width.
TEST_F(ImageClassesTest, ObliqueFileWithOnlyACapTakesItsSizeFromThePixels) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height).ShortCap(0, 191, 101);
    QuorvImage image(system);
    ASSERT_TRUE(image.InitializeFromFile(Write(builder, "bare.kvq"), coordSysInterface, 3, indirect)
                    .IsSuccess());
    EXPECT_EQ(image.GetQuorvImageData().GetImageSize(), XYPair<double>(Width, Height));
    EXPECT_EQ(image.GetCreatedTime(), 0);
    // The trailers the file lacked are built in memory.
    EXPECT_NE(image.GetTrailers().FindFirst(QVTTrailer::Types::ImageTrailerIdentity), nullptr);
    auto camera = image.GetTrailers().FindFirstOf<tr::QuorvTrailer>(
        QVTTrailer::Types::QuorvTrailerIdentity);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->originalColumns, static_cast<std::int32_t>(Width));
}

// Pixel (0, 0) maps to the upper-left corner and (64, 48) to the lower-right one, so the pixel
// edges span the bounding box; the centre maps back to the middle pixel within 1e-3.
TEST_F(ImageClassesTest, OrthoFileConvertsPixelsThroughItsGeoreference) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*MakeGeoreference())
        .ShortCap(0, 191, 100);
    OrthoImage image(system);
    ASSERT_TRUE(image.InitializeFromFileDefault(Write(builder, "map.kvo"), coordSysInterface,
                                                indirect)
                    .IsSuccess());
    EXPECT_EQ(image.GetKind(), ImageKindOrtho);
    const Location centre((UpperLeft.x + LowerRight.x) / 2, (UpperLeft.y + LowerRight.y) / 2);
    ExpectNear(image.PixelToGround(XYPair<double>(Width / 2.0, Height / 2.0)), centre, 1e-9);
    ExpectNear(image.PixelToGround(XYPair<double>(0, 0)), UpperLeft, 1e-9);
    ExpectNear(image.PixelToGround(XYPair<double>(Width, Height)), LowerRight, 1e-9);
    const XYPair<double> pixel = image.GroundToPixel(centre);
    EXPECT_NEAR(pixel.x, Width / 2.0, 1e-3);
    EXPECT_NEAR(pixel.y, Height / 2.0, 1e-3);
    EXPECT_TRUE(image.GetCoordinateSystemName().empty());
}

// Pixels whose JPEG header cannot be read, as a marker's length runs past the end of the
// file: the file is read through once, and every later conversion answers from what the
// first look found.
TEST_F(ImageClassesTest, OrthoFileWithAnUnreadableJpegHeaderConvertsAroundItsCentre) {
    // Six header bytes and then 0x5A padding up to 175 bytes, while the facts still claim 64 x 48.
    imagefiletest::Bytes pixels = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF};
    pixels.resize(175, 0x5A); // a file of 475 bytes
    ImageFileBuilder builder;
    builder.PixelBytes(pixels)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*MakeGeoreference())
        .ShortCap(0, 191, 100);
    OrthoImage image(system);
    const ReturnStatusPoolPtr status = image.InitializeFromFileDefault(
        Write(builder, "unreadable.kvo"), coordSysInterface, indirect);
    EXPECT_EQ(status.Code(), ActionNotCompleted); // the pixels cannot be loaded
    const Location centre((UpperLeft.x + LowerRight.x) / 2, (UpperLeft.y + LowerRight.y) / 2);
    // All three pixels, a corner and the middle alike, give the footprint centre.
    for (const XYPair<double> pixel :
         {XYPair<double>(0, 0), XYPair<double>(32, 24), XYPair<double>(60, 10)})
        ExpectNear(image.PixelToGround(pixel), centre, 1e-9);
}

// The low byte of the facts flags is the world-file kind. HasWorldFile holds only when a sibling
// with the image's stem has the extension that kind and pixel type look for. That is jgw, in
// either case, for kind 1 JPEG and hdr for kind 2; no sibling counts for JPEG 2000 or for kind 3.
TEST_F(ImageClassesTest, OrthoWorldFileCountsOnlyWhenItExists) {
    const struct {
        const char* name;
        ImageTypes pixels;
        std::uint32_t format;
        std::uint32_t flags;
        const char* sibling; // created beside the image, or null
        bool expected;
    } cases[] = {
        {"kind 1 JPEG with jgw", ImageTypeJPEG, 3, 0x101, "w1.JGW", true},
        {"kind 1 JPEG without jgw", ImageTypeJPEG, 3, 0x101, "w2.tfw", false},
        {"kind 2 with hdr", ImageTypeJPEG, 3, 0x102, "w3.hdr", true},
        {"kind 2 without hdr", ImageTypeJPEG, 3, 0x102, "w4.jgw", false},
        {"kind 1 JPEG 2000 has no world file", ImageTypeJPEG2000, 8, 0x101, "w5.jgw", false},
        {"kind 3 has no world file", ImageTypeJPEG, 3, 0x103, "w6.jgw", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Incremented before use, so the files are w1.kvo to w6.kvo, each beside the sibling its
        // case names.
        ++index;
        auto facts = imagefiletest::MakeFacts(c.format, Width, Height);
        facts->flags = c.flags;
        ImageFileBuilder builder;
        builder.Pixels(c.pixels, Width, Height)
            .Add(*facts)
            .Add(*MakeGeoreference())
            .ShortCap(0, 191, 100);
        Touch(c.sibling);
        OrthoImage image(system);
        // Appended, not "w" + a temporary string, on which g++ 12 warns falsely of an overflow.
        const std::wstring path =
            Write(builder, std::string("w").append(std::to_string(index)) + ".kvo");
        ASSERT_TRUE(image.InitializeFromFileDefault(path, coordSysInterface, indirect).IsSuccess());
        EXPECT_EQ(image.HasWorldFile(), c.expected);
        // The kind is reported whether or not the sibling exists: 0x101 gives 1, 0x103 gives 3.
        EXPECT_EQ(image.GetWorldFileKind(), static_cast<int>(c.flags & 0xFF));
    }
}

// A 2 x 2 grid whose elevation at the footprint centre is the mean of the four heights, (100 + 110
// + 120 + 130) / 4 = 115.
TEST_F(ImageClassesTest, OrthoElevationTrailerFillsTheGrid) {
    ElevationGrid grid;
    const double heights[] = {100, 110, 120, 130};
    ASSERT_TRUE(grid.Set(2, 2, heights).IsSuccess());
    tr::ElevationTrailer elevations;
    elevations.SetGrid(grid);
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*MakeGeoreference())
        .Add(elevations)
        .ShortCap(0, 191, 100);
    OrthoImage image(system);
    ASSERT_TRUE(image.InitializeFromFileDefault(Write(builder, "dem.kvo"), coordSysInterface,
                                                indirect)
                    .IsSuccess());
    EXPECT_EQ(image.GetOrthoImageData().GetElevationGrid().GetRows(), 2u);
    double elevation = 0;
    const Location centre((UpperLeft.x + LowerRight.x) / 2, (UpperLeft.y + LowerRight.y) / 2);
    ASSERT_TRUE(image.GetOrthoImageData().GetElevationAt(centre, elevation).IsSuccess());
    EXPECT_NEAR(elevation, 115.0, 1e-3);
}

// No cap and no terminator. Loading fails with 22021, yet the size is still taken from the pixels
// and an ortho trailer is still made.
TEST_F(ImageClassesTest, OrthoFileWithoutGeoreferenceAnswers22021) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height).NoCap().WithoutTerminator();
    OrthoImage image(system);
    ReturnStatusPoolPtr status = image.InitializeFromFile(Write(builder, "plain.kvo"),
                                                          coordSysInterface, 3, indirect);
    EXPECT_EQ(status.Code(), 22021);
    EXPECT_EQ(image.GetOrthoImageData().GetImageSize(), XYPair<double>(Width, Height));
    EXPECT_NE(image.GetTrailers().FindFirst(QVTTrailer::Types::OrthoTrailerIdentity), nullptr);
}

// No file and no size: corners are set directly, the georeference update's status is discarded,
// and any pixel maps to the finite normalised centre.
TEST_F(ImageClassesTest, OrthoPixelToGroundWithoutASizeAnswersTheCentre) {
    OrthoImage image(system);
    OrthoImageData& model = image.GetOrthoImageData();
    model.SetBoundingCorners(UpperLeft, LowerRight);
    (void)model.UpdateGeoreference();
    const Location ground = image.PixelToGround(XYPair<double>(10, 10));
    EXPECT_TRUE(std::isfinite(ground.x));
    EXPECT_TRUE(std::isfinite(ground.y));
    EXPECT_EQ(ground, model.NormalizedToGround(XYPair<double>(0, 0)));
}

// Assign returns the source on success and null across classes, leaving the target's format as it
// was. After a copy, GetImageData still points at the target's own model, and self-assignment
// returns the image itself.
TEST_F(ImageClassesTest, AssignCopiesOnlyWithinAClass) {
    QuorvImage oblique(system);
    oblique.GetQuorvImageData() = Camera();
    oblique.SetFormat(3);
    QuorvImage otherOblique(system);
    EXPECT_EQ(otherOblique.Assign(oblique), &oblique);
    EXPECT_EQ(otherOblique.GetQuorvImageData().GetCameraLocation(),
              Camera().GetCameraLocation());
    EXPECT_EQ(otherOblique.GetFormat(), 3u);
    EXPECT_EQ(otherOblique.GetImageData(), &otherOblique.GetQuorvImageData());

    OrthoImage ortho(system);
    EXPECT_EQ(ortho.Assign(oblique), nullptr);
    EXPECT_EQ(ortho.GetFormat(), 0u);
    EXPECT_EQ(oblique.Assign(ortho), nullptr);
    EXPECT_EQ(oblique.GetFormat(), 3u);
    EXPECT_EQ(oblique.Assign(oblique), &oblique);
}

namespace {

// Two entries of types 7 and 2. The second holds the 255 bytes 1 to 255 as converted by the active
// code page into a 255-character wide string; the conversion's result is not checked.
std::shared_ptr<tr::MetaDataTrailer> MakeMetaData() {
    auto trailer = std::make_shared<tr::MetaDataTrailer>();
    // Every byte but 0, as the 8-bit code page gives it.
    char bytes[255];
    for (int i = 0; i < 255; ++i)
        bytes[i] = static_cast<char>(i + 1);
    std::wstring every(255, L' ');
    (void)MultiByteToWideChar(CP_ACP, 0, bytes, 255, every.data(), 255);
    trailer->entries.push_back({7, L"Camera", L"Serial 42"});
    trailer->entries.push_back({2, L"Bytes", every});
    return trailer;
}

// Saves the image into memory and opens the result as a new image of the same class.
template <class ImageClass>
std::unique_ptr<ImageClass> SaveAndReopen(ImageClass& image, GeoCoordSysInterface& coordSys,
                                          imagefiletest::Bytes& saved) {
    // Saves with both Save flags false and copies the bytes into the caller's buffer. A reader is
    // built over that buffer, and a new image on system 1 is read from it. Failures are EXPECTs,
    // not ASSERTs, so the reopened image is returned on every path.
    QuorIO::QuorMemory stream;
    ReturnStatusPoolPtr status = image.Save(stream, false, false);
    EXPECT_TRUE(status.IsSuccess()) << status.Code();
    saved = imagefiletest::StreamBytes(stream);
    auto reader = imagefiletest::ReadStreamOver(saved);
    auto reopened = std::make_unique<ImageClass>(GeoCoordSys(1));
    bool indirect = false;
    status = reopened->InitializeDefault(*reader, coordSys, indirect);
    EXPECT_TRUE(status.IsSuccess()) << status.Code();
    return reopened;
}

// Rebuilds the expected entries and compares count, type, name and value one by one; a failed
// ASSERT ends only this helper.
void ExpectSameMetaData(const TrailerQuorvantelInternalOnly::TrailerCollection& trailers) {
    auto metaData =
        trailers.FindFirstOf<tr::MetaDataTrailer>(QVTTrailer::Types::MetaDataTrailerIdentity);
    ASSERT_NE(metaData, nullptr);
    const auto expected = MakeMetaData();
    ASSERT_EQ(metaData->entries.size(), expected->entries.size());
    for (std::size_t i = 0; i < expected->entries.size(); ++i) {
        EXPECT_EQ(metaData->entries[i].type, expected->entries[i].type);
        EXPECT_EQ(metaData->entries[i].name, expected->entries[i].name);
        EXPECT_EQ(metaData->entries[i].value, expected->entries[i].value);
    }
}

} // namespace

TEST_F(ImageClassesTest, ObliqueImageSavedAndReopenedKeepsItsFactsCameraMeshAndMetaData) {
    tr::RegisterMetaDataTrailer();
    const QuorvImageData camera = Camera();
    // A 3 x 3 mesh, every depth on the ground 1000 m below the camera.
    imagefiletest::Bytes plane = {3, 0, 0, 0, 3, 0, 0, 0};
    const double values[10] = {1.0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    plane.insert(plane.end(), bytes, bytes + sizeof(values));
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*CameraTrailer(camera))
        .RawBlock(8, plane)
        .Add(*imagefiletest::MakeThumbnailTrailer(32, 24))
        .Add(*MakeMetaData())
        .ShortCap(0, 191, 101);
    QuorvImage image(system);
    ASSERT_TRUE(image.InitializeFromFileDefault(Write(builder, "keep.kvq"), coordSysInterface,
                                                indirect)
                    .IsSuccess());
    // The mesh must be in use before the save, so the reopened image is checked against a used
    // mesh.
    ASSERT_TRUE(image.GetQuorvImageData().IsGroundPlaneUsable());

    imagefiletest::Bytes saved;
    auto reopened = SaveAndReopen(image, coordSysInterface, saved);
    // Both times come from the facts block and must survive the save.
    EXPECT_EQ(reopened->GetCreatedTime(), 1167652800);
    EXPECT_EQ(reopened->GetModifiedTime(), 1167739200);
    EXPECT_EQ(reopened->GetFormat(), 3u);
    EXPECT_EQ(reopened->GetSize(), XYPair<unsigned>(Width, Height));
    const QuorvImageData& model = reopened->GetQuorvImageData();
    EXPECT_EQ(model.GetCameraLocation(), camera.GetCameraLocation());
    EXPECT_EQ(model.GetFlags(), image.GetQuorvImageData().GetFlags());
    EXPECT_TRUE(model.IsGroundPlaneUsable());
    EXPECT_EQ(model.GetGroundPlane().GetRows(), 3u);
    // Pixels must convert as before, within 1e-12, now through the reopened mesh.
    for (const XYPair<double> pixel : {XYPair<double>(32, 24), XYPair<double>(3, 45)})
        ExpectNear(reopened->PixelToGround(pixel), image.PixelToGround(pixel), 1e-12);
    // The 32 x 24 thumbnail written into the file is kept as it was.
    ASSERT_NE(reopened->GetThumbnail(), nullptr);
    EXPECT_EQ(reopened->GetThumbnail()->Width(), 32);
    EXPECT_EQ(reopened->GetThumbnail()->Height(), 24);
    ExpectSameMetaData(reopened->GetTrailers());
}

TEST_F(ImageClassesTest, OrthoImageSavedAndReopenedKeepsItsGeoreferenceAndGrid) {
    tr::RegisterMetaDataTrailer();
    ElevationGrid grid;
    // Two rows of three heights, so GetData()[5], the last value, is 150.
    const double heights[] = {100, 110, 120, 130, 140, 150};
    ASSERT_TRUE(grid.Set(2, 3, heights).IsSuccess());
    tr::ElevationTrailer elevations;
    elevations.SetGrid(grid);
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*MakeGeoreference())
        .Add(elevations)
        .Add(*MakeMetaData())
        .ShortCap(0, 191, 100);
    OrthoImage image(system);
    ASSERT_TRUE(image.InitializeFromFileDefault(Write(builder, "keep.kvo"), coordSysInterface,
                                                indirect)
                    .IsSuccess());

    imagefiletest::Bytes saved;
    auto reopened = SaveAndReopen(image, coordSysInterface, saved);
    EXPECT_EQ(reopened->GetKind(), ImageKindOrtho);
    const OrthoImageData& model = reopened->GetOrthoImageData();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.GetBoundingPolygon().GetVertexRef(i),
                  image.GetOrthoImageData().GetBoundingPolygon().GetVertexRef(i));
    // Conversion must be unchanged after the save, within 1e-12.
    ExpectNear(reopened->PixelToGround(XYPair<double>(10, 20)),
               image.PixelToGround(XYPair<double>(10, 20)), 1e-12);
    ASSERT_EQ(model.GetElevationGrid().GetCols(), 3u);
    EXPECT_EQ(model.GetElevationGrid().GetData()[5], 150.0);
    ExpectSameMetaData(reopened->GetTrailers());
    // A thumbnail is made for an image that had none.
    ASSERT_NE(reopened->GetThumbnail(), nullptr);
    EXPECT_LE(reopened->GetThumbnail()->Width(), 128);

    // An emptied grid loses its trailer.
    image.GetOrthoImageData().GetElevationGrid().Reset();
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    EXPECT_EQ(image.GetTrailers().FindFirst(QVTTrailer::Types::ElevationTrailerIdentity), nullptr);
}

// The oblique image keeps an elevation block it does not use: grids that answer no elevation
// (a single row, only no-data cells) must still be saved as they were read.
TEST_F(ImageClassesTest, ObliqueImageSavesAnElevationGridItCannotUseAsItWasRead) {
    const struct {
        const char* name;
        std::uint32_t rows;
        std::uint32_t columns;
        std::vector<double> values;
    } cases[] = {
        {"one row", 1, 3, {10.0, 20.0, 30.0}},
        {"no data", 2, 2, {-9999.0, -9999.0, -9999.0, -9999.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw elevation record: two 32-bit counts, then the values as doubles, 8 + 8n bytes in
        // all, 32 for the one-row case.
        imagefiletest::Bytes record(8 + 8 * c.values.size());
        tr::StoreUInt32(record.data(), c.rows);
        tr::StoreUInt32(record.data() + 4, c.columns);
        std::memcpy(record.data() + 8, c.values.data(), 8 * c.values.size());
        ImageFileBuilder builder;
        builder.Pixels(ImageTypeJPEG, Width, Height)
            .Add(*imagefiletest::MakeFacts(3, Width, Height))
            .Add(*CameraTrailer(Camera()))
            .RawBlock(QVTTrailer::Types::ElevationTrailerIdentity, record)
            .ShortCap(0, 191, 101);
        QuorvImage image(system);
        ASSERT_TRUE(
            image.InitializeFromFileDefault(Write(builder, "grid.kvq"), coordSysInterface, indirect)
                .IsSuccess());

        imagefiletest::Bytes saved;
        auto reopened = SaveAndReopen(image, coordSysInterface, saved);
        auto kept = reopened->GetTrailers().FindFirstOf<tr::ElevationTrailer>(
            QVTTrailer::Types::ElevationTrailerIdentity);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->Grid().GetRows(), c.rows);
        ASSERT_EQ(kept->Grid().GetCols(), c.columns);
        // Every value, no-data cells included, must come back exactly as written.
        EXPECT_TRUE(std::equal(c.values.begin(), c.values.end(), kept->Grid().GetData()));
    }
}

// A mesh marked in use but never given depths cannot be written so that it reads back: the
// save fails after the pixels were encoded, and the stream keeps what it held.
TEST_F(ImageClassesTest, SaveOfAMeshWithoutDepthsFailsAndLeavesTheStreamAsItWas) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(*CameraTrailer(Camera()))
        .ShortCap(0, 191, 101);
    QuorvImage image(system);
    ASSERT_TRUE(
        image.InitializeFromFileDefault(Write(builder, "mesh.kvq"), coordSysInterface, indirect)
            .IsSuccess());
    QuorvImageData& model = image.GetQuorvImageData();
    // Marks the mesh as in use on a model whose file brought no ground-plane block.
    model.SetFlags(model.GetFlags() | QuorvImageData::GroundPlaneFlag);

    // 3000 bytes of 0x5A are written and the stream is rewound to 0, so any bytes the save wrote
    // would replace them.
    const imagefiletest::Bytes before(3000, 0x5A);
    QuorIO::QuorMemory stream;
    std::uint32_t count = static_cast<std::uint32_t>(before.size());
    ASSERT_TRUE(stream.WriteValue(before.data(), count).IsSuccess());
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    const ReturnStatusPoolPtr status = image.Save(stream, false, false);
    // The save fails with 22006 and a failed inner status, and the stream still holds exactly the
    // bytes it held before.
    ASSERT_EQ(status.Code(), 22006);
    EXPECT_FALSE(status->inner.IsSuccess());
    EXPECT_EQ(imagefiletest::StreamBytes(stream), before);
}
