/*
 * Generates sample files with WriteSample for several camera models, an ortho setup, direct,
 * indirect and tiled storage, and four pixel formats. Each file is opened through OpenImageFile,
 * and one is also downloaded through LoadImageFromUrl. The tests check size, class and stored
 * format, then compare the opened image's geometry with the model the sample was rendered through.
 * The suite registers the loaders and all four trailer types once, before any file is read.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/image/OrthoImage.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/open/ImageOpening.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "tests/imagemodel/open/OpeningFixtures.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace QVTImaging;
using namespace sampleimages;
namespace tr = TrailerQuorvantelInternalOnly;

namespace {

// Every pixel used in the geometry check lies inside this 240 by 180 frame.
constexpr std::uint32_t Width = 240;
constexpr std::uint32_t Height = 180;

// The model variant decides the expected class: an OrthoSetup gives an ortho image, and any camera
// gives an oblique one.
struct SampleCase {
    const char* name;
    std::variant<CameraSetup, OrthoSetup> model;
    Storage storage;
    PixelFormat format;
};

CameraSetup Camera(QuorvantelInternalUseOnlyTypes::CameraModelKind kind, double tilt) {
    CameraSetup setup;
    setup.kind = kind;
    setup.tilt = tilt;
    return setup;
}

std::vector<SampleCase> Cases() {
    using namespace QuorvantelInternalUseOnlyTypes;
    // The HTTP test takes the first case. It must stay a direct file, because an indirect,
    // non-tiled file downloaded from a URL has no sibling to find.
    return {
        {"single tilt, direct JPEG", Camera(SingleTiltCamera, 45.0), Storage::Direct,
         PixelFormat::Jpeg},
        {"nadir, direct JPEG 2000", Camera(NadirCamera, 3.0), Storage::Direct,
         PixelFormat::Jpeg2000},
        {"full model, indirect TIFF", Camera(FullModelCamera, -45.0), Storage::Indirect,
         PixelFormat::Tiff},
        {"single tilt, indirect BMP", Camera(SingleTiltCamera, 40.0), Storage::Indirect,
         PixelFormat::Bmp},
        {"nadir, indirect JPEG 2000", Camera(NadirCamera, 3.0), Storage::Indirect,
         PixelFormat::Jpeg2000},
        {"full model, tiled JPEG", Camera(FullModelCamera, -45.0), Storage::Tiled,
         PixelFormat::Jpeg},
        {"ortho, direct JPEG", OrthoSetup{}, Storage::Direct, PixelFormat::Jpeg},
        {"ortho, indirect JPEG", OrthoSetup{}, Storage::Indirect, PixelFormat::Jpeg},
    };
}

class OpenSamplesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openingtest::RegisterLoaders();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
    }

    // EXPECT rather than ASSERT lets the helper return the result; a failure prints its status
    // code.
    SampleResult Write(const SampleCase& c, const std::wstring& name) {
        SampleRequest request;
        request.name = name;
        request.width = Width;
        request.height = Height;
        request.model = c.model;
        request.storage = c.storage;
        request.format = c.format;
        SampleResult result;
        ReturnStatusPoolPtr status = WriteSample(request, folder.Wide(""), result);
        EXPECT_TRUE(status.IsSuccess()) << status.Code();
        return result;
    }

    // The image converts as the model the pixels were rendered through, and the ground
    // distance between grid crossings seen in the image is the scene's.
    static void ExpectSceneGeometry(Image& image, const SampleResult& sample) {
        // The centre (120, 90) and two off-centre pixels must give the model's ground positions
        // within 1e-10.
        const auto& model = sample.Model();
        for (const XYPair<double> pixel : {XYPair<double>(Width / 2.0, Height / 2.0),
                                           XYPair<double>(30, 150), XYPair<double>(210, 40)}) {
            const Location ground = image.PixelToGround(pixel);
            const Location expected = model.PixelToGround(pixel);
            EXPECT_NEAR(ground.x, expected.x, 1e-10);
            EXPECT_NEAR(ground.y, expected.y, 1e-10);
        }
        const GroundScene& scene = *sample.scene;
        const Location a = scene.GridCrossing(0, 0);
        const Location b = scene.GridCrossing(1, 1);
        // The two crossings go ground to pixel and back to ground through the image, so the
        // distance measures what the image itself recovers. It must equal the scene's diagonal,
        // sqrt(200) ≈ 14.142 m, within 1 cm.
        const XYPair<double> pixelA = image.GroundToPixel(a);
        const XYPair<double> pixelB = image.GroundToPixel(b);
        const Location groundA = image.PixelToGround(pixelA);
        const Location groundB = image.PixelToGround(pixelB);
        const double metres = scene.GetCoordSys().Distance(groundA, groundB).Get(LengthMetre);
        EXPECT_NEAR(metres, std::sqrt(200.0), 0.01);
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
};

} // namespace

TEST_F(OpenSamplesTest, GeneratedFilesOpenByExtensionAndMeasureTheScene) {
    int index = 0;
    for (const SampleCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Names s0, s1 and so on keep the cases from overwriting each other in the shared folder.
        const SampleResult sample = Write(c, L"s" + std::to_wstring(index++));
        std::shared_ptr<Image> image;
        ReturnStatusPoolPtr status =
            OpenImageFile(sample.imagePath, coordSysInterface, false, image, nullptr);
        ASSERT_TRUE(status.IsSuccess()) << status.Code();
        ASSERT_NE(image->GetLoader(), nullptr);
        EXPECT_EQ(image->GetSize(), XYPair<unsigned>(Width, Height));
        const bool ortho = std::holds_alternative<OrthoSetup>(c.model);
        EXPECT_EQ(image->GetKind(), ortho ? ImageKindOrtho : ImageKindOblique);
        // The image's format number and the requested PixelFormat are compared through their
        // stored-format values.
        EXPECT_EQ(ImageFormatToStoredFormat(image->GetFormat()), StoredFormat(c.format));
        ExpectSceneGeometry(*image, sample);
    }
}

TEST_F(OpenSamplesTest, GeneratedFileDownloadedOverHttpMeasuresTheScene) {
    const SampleCase c = Cases().front();
    const SampleResult sample = Write(c, L"served");
    // WriteSample stored the image as served.kvq; its bytes are served unchanged.
    std::ifstream in(folder.Native("served.kvq"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The route captures the bytes by reference, which is sound because the server is declared
    // after them and is destroyed first.
    LoopbackHttpServer server([&bytes](httplib::Server& routes) {
        routes.Get("/served.kvq", [&bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "application/octet-stream");
        });
    });
    std::shared_ptr<Image> image;
    // The status is default-made, and a success is checked only through the returned bool and the
    // image.
    ReturnStatusPoolPtr status;
    ASSERT_TRUE(
        LoadImageFromUrl(server.Url("/served.kvq"), coordSysInterface, false, image, status));
    ASSERT_NE(image->GetLoader(), nullptr);
    EXPECT_EQ(image->GetKind(), ImageKindOblique);
    ExpectSceneGeometry(*image, sample);
}
