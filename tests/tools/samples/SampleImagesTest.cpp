/*
 * Checks that the sample writer produces files the imaging stack reads back as it wrote them. Each
 * test builds a SampleRequest, writes it with WriteSample into the fixture's temporary folder, and
 * then inspects the result in up to three ways. The trailers are reloaded and compared field by
 * field with the request and the returned model. The file is decoded through the registered
 * loaders as the system opens it. The decoded pixels are measured against the ground scene through
 * the image's model. The fixture registers loaders and trailers once per suite, and each test gets
 * its own folder and coordinate system interface. Later tests cover refused requests, elevation
 * trailers and the reuse of an earlier render.
 */
#include "tools/samples/SampleImages.h"

#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/io/QuorFile.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/open/ImageOpening.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace sampleimages;
using QuorvantelInternalUseOnlyTypes::FullModelCamera;
using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::NadirCamera;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
using QuorvantelInternalUseOnlyTypes::SingleTiltCamera;
namespace tr = TrailerQuorvantelInternalOnly;

namespace {

// Luminance below this is a grid line, above the light one the open ground (the encoders
// blur a little).
constexpr double DarkLimit = 110.0;
constexpr double LightLimit = 170.0;

// Fills only the kind, bearing and tilt; every other camera field keeps the default that
// CameraSetup gives it.
CameraSetup Camera(QuorvantelInternalUseOnlyTypes::CameraModelKind kind, double bearing,
                   double tilt) {
    CameraSetup camera;
    camera.kind = kind;
    camera.bearing = bearing;
    camera.tilt = tilt;
    return camera;
}

// Builds a full-model camera with radial distortion and an off-centre principal point, so the
// distortion flag, k1, k2 and the offset are written and checked with non-zero values; k3 is left
// at its default.
CameraSetup DistortedFullModel(double bearing) {
    CameraSetup camera = Camera(FullModelCamera, bearing, -45.0);
    camera.distortion = true;
    camera.k1 = 2e-7;
    camera.k2 = 1e-13;
    camera.principalPoint = XYPair<double>(0.01, -0.005);
    return camera;
}

// Storage and format default to a direct JPEG, which is what most cases use; the model variant
// decides between a camera and an ortho sample.
SampleRequest Request(const wchar_t* name, std::variant<CameraSetup, OrthoSetup> model,
                      Storage storage = Storage::Direct, PixelFormat format = PixelFormat::Jpeg) {
    SampleRequest request;
    request.name = name;
    request.model = std::move(model);
    request.storage = storage;
    request.format = format;
    return request;
}

// Each wide character is cut to a single char, so only names in plain ASCII come out as written;
// the tests use it only for file names and failure messages.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Averages the first three bytes of the pixel with equal weights, so a pixel of 30, 60 and 90
// gives 60. An address outside the bitmap answers -1.
double Luminance(const QVTImaging::ImageBitmap& bitmap, int column, int row) {
    const BYTE* pixel = bitmap.PixelAddress(static_cast<std::uint32_t>(row), column);
    if (pixel == nullptr)
        return -1.0;
    return (pixel[0] + pixel[1] + pixel[2]) / 3.0;
}

// The centres of the dark runs along a row or a column, in pixel coordinates; runs touching
// the image's edge are left out.
std::vector<double> DarkRunCentres(const QVTImaging::ImageBitmap& bitmap, bool alongRow,
                                   int index) {
    // Height may be negative for a bottom-up bitmap, so its absolute value is the number of rows.
    const int length = alongRow ? bitmap.Width() : std::abs(bitmap.Height());
    std::vector<double> centres;
    int start = -1;
    // The loop runs one step past the end so that a run still open at the last pixel is closed.
    // Because of the i < length check, such a run is dropped rather than measured.
    for (int i = 0; i <= length; ++i) {
        const bool dark = i < length && (alongRow ? Luminance(bitmap, i, index)
                                                  : Luminance(bitmap, index, i)) < DarkLimit;
        if (dark && start < 0)
            start = i;
        if (!dark && start >= 0) {
            // A run is kept only if it starts after pixel 0 and ends before the edge. A run over
            // pixels 3 to 5 closes at i = 6 and gives (3 + 6) / 2 = 4.5, the middle of the span
            // [3, 6) in pixel coordinates.
            if (start > 0 && i < length)
                centres.push_back((start + i) / 2.0);
            start = -1;
        }
    }
    return centres;
}

// The fixture gives every test a fresh temporary folder and a coordinate system interface, and
// wraps writing, trailer loading and decoding. The wrappers use gtest assertions, so a failure
// stops only the current helper.
class SampleImagesTest : public ::testing::Test {
protected:
    // Runs once before the suite, registering the image loaders and the four trailer kinds the
    // tests read back, so opening and trailer loading in every test find them.
    static void SetUpTestSuite() {
        QVTImaging::RegisterJPEGImageLoader();
        QVTImaging::RegisterJPEG2000ImageLoader();
        QVTImaging::RegisterTIFFImageLoader();
        QVTImaging::RegisterBMPImageLoader();
        tr::RegisterImageTrailer();
        tr::RegisterThumbnailTrailer();
        tr::RegisterQuorvTrailer();
        tr::RegisterOrthoTrailer();
    }

    // Without a usable folder every write would fail, so the test stops at once.
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    // Uses EXPECT rather than ASSERT so that a failed write still returns its result and prints
    // the status code.
    SampleResult Write(const SampleRequest& request) {
        SampleResult result;
        const ReturnStatusPoolPtr status = WriteSample(request, folder.Wide(""), result);
        EXPECT_TRUE(status.IsSuccess()) << status.Code();
        return result;
    }

    // Static and returning void because gtest's ASSERT macros can only be used in functions
    // without a return value. The file is opened before LoadAll reads the trailer chain from it.
    static void LoadTrailers(const std::wstring& path, tr::TrailerCollection& trailers) {
        QuorIO::QuorFile file;
        ASSERT_TRUE(file.SetPath(path).IsSuccess());
        ASSERT_TRUE(file.Open().IsSuccess());
        ASSERT_TRUE(trailers.LoadAll(file).IsSuccess());
    }

    // Opens the image as the system does and decodes its pixels; for an indirect image the
    // pixels come from pixelPath.
    void Decode(const std::wstring& path, bool expectIndirect, const std::wstring& pixelPath,
                QVTImaging::Image& image, QVTImaging::ImageBitmap& bitmap) {
        // InitializeFromFile reports through this flag whether the file keeps its pixels
        // elsewhere. The test first checks that this matches what the case expects.
        bool indirect = false;
        const ReturnStatusPoolPtr status =
            image.InitializeFromFile(path, coordSysInterface, 0, indirect);
        ASSERT_EQ(indirect, expectIndirect);
        // An indirect image has no loader yet to load the whole image with (22009), and
        // opening goes on with its pixel file.
        ASSERT_EQ(status.Code(), indirect ? 22009 : 0);
        // For an indirect or tiled file, the pixel stream has to be opened and the whole image
        // loaded before a bitmap exists to fetch.
        if (indirect) {
            ASSERT_TRUE(image.OpenPixelStream(pixelPath).IsSuccess());
            ASSERT_TRUE(image.LoadWhole().IsSuccess());
        }
        QVTImaging::ImageRectangle rectangle;
        XYPair<int> offset;
        QVTImaging::ImageResolution resolution;
        ASSERT_TRUE(image.GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
        // A zero offset shows that the loaded bitmap starts at the image origin, so pixel
        // coordinates in the bitmap and in the model agree.
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, 0);
    }

    TempFolder folder;
    // Passed to InitializeFromFile for the image's geodesy.
    LatLonGeoCoordSysInterface coordSysInterface;
};

// --- Trailers ------------------------------------------------------------------------------

void ExpectSamePolygon(const GeometryObjects::ImagePolygonGeoObject& a,
                       const GeometryObjects::ImagePolygonGeoObject& b) {
    // Compares the four vertices exactly. Both polygons come from the same values, so no tolerance
    // is needed.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.GetVertexRef(i).x, b.GetVertexRef(i).x) << i;
        EXPECT_EQ(a.GetVertexRef(i).y, b.GetVertexRef(i).y) << i;
    }
}

void ExpectCameraTrailer(const tr::QuorvTrailer& trailer, const QuorvImageData& camera,
                         const CameraSetup& setup) {
    EXPECT_EQ(trailer.location.x, camera.GetCameraLocation().x);
    EXPECT_EQ(trailer.location.y, camera.GetCameraLocation().y);
    EXPECT_EQ(trailer.altitude, setup.altitude);
    EXPECT_EQ(trailer.elevation, 0.0);
    // The setup holds angles in degrees and the trailer in radians. A tilt of 45 must read back as
    // about 0.7853981634 radians, within 1e-12.
    const double degree = std::numbers::pi / 180.0;
    EXPECT_NEAR(trailer.declination.Get(AngleRadian, false), setup.tilt * degree, 1e-12);
    EXPECT_NEAR(trailer.bearing.Get(AngleRadian, false), setup.bearing * degree, 1e-12);
    EXPECT_NEAR(trailer.roll.Get(AngleRadian, false), setup.roll * degree, 1e-12);
    EXPECT_EQ(trailer.focalLength, setup.focalLength);
    EXPECT_EQ(trailer.focalPlane.x, setup.focalPlane.x);
    EXPECT_EQ(trailer.focalPlane.y, setup.focalPlane.y);
    // The low bits of orientation hold the camera kind; the whole word must also equal the camera
    // model's flags, and the distortion bit must mirror the setup.
    EXPECT_EQ(trailer.orientation & QuorvImageData::CameraKindMask,
              static_cast<std::uint32_t>(setup.kind));
    EXPECT_EQ(trailer.orientation, camera.GetFlags());
    EXPECT_EQ((trailer.orientation & QuorvImageData::DistortionFlag) != 0, setup.distortion);
    EXPECT_EQ(trailer.originalColumns, static_cast<std::int32_t>(camera.GetWidth()));
    EXPECT_EQ(trailer.originalRows, static_cast<std::int32_t>(camera.GetHeight()));
    EXPECT_EQ(trailer.columnOffset, 0);
    EXPECT_EQ(trailer.rowOffset, 0);
    EXPECT_EQ(trailer.principalPointOffset.x, setup.principalPoint.x);
    EXPECT_EQ(trailer.principalPointOffset.y, setup.principalPoint.y);
    EXPECT_EQ(trailer.k1, setup.k1);
    EXPECT_EQ(trailer.k2, setup.k2);
    EXPECT_EQ(trailer.k3, setup.k3);
    // Camera trailers are expected in the extended layout, which is the one carrying the
    // distortion terms checked above.
    EXPECT_EQ(trailer.layout, tr::QuorvTrailer::ExtendedLayout);
}

void ExpectOrthoTrailer(const tr::OrthoTrailer& trailer,
                        const QuorvantelInternalUseOnlyTypes::OrthoImageData& ortho,
                        const OrthoSetup& setup) {
    // The stored bearing must survive unchanged, and an ortho sample is always written north up,
    // so it is also within 1e-9 of zero.
    EXPECT_EQ(trailer.bearing.Get(AngleRadian, false),
              ortho.GetStoredBearing().Get(AngleRadian, false));
    EXPECT_NEAR(trailer.bearing.Get(AngleRadian, false), 0.0, 1e-9);
    EXPECT_EQ(trailer.pixelWidth, ortho.GetGroundPixelWidth());
    EXPECT_EQ(trailer.pixelHeight, ortho.GetGroundPixelHeight());
    // The ground pixel size is compared loosely because the model derives it, while the setup
    // gives the nominal value.
    EXPECT_NEAR(trailer.pixelWidth, setup.pixelSize, 1e-4);
    EXPECT_NEAR(trailer.pixelHeight, setup.pixelSize, 1e-4);
    EXPECT_FALSE(trailer.polygonAbsent);
    EXPECT_EQ(trailer.revision, 0);
    ExpectSamePolygon(trailer.boundingPolygon, ortho.GetBoundingPolygon());
    // North up: the corners share their latitudes and longitudes pairwise.
    const auto& polygon = trailer.boundingPolygon;
    EXPECT_EQ(polygon.GetVertexRef(0).y, polygon.GetVertexRef(1).y);
    EXPECT_EQ(polygon.GetVertexRef(1).x, polygon.GetVertexRef(2).x);
    EXPECT_EQ(polygon.GetVertexRef(2).y, polygon.GetVertexRef(3).y);
    EXPECT_EQ(polygon.GetVertexRef(3).x, polygon.GetVertexRef(0).x);
}

// Every trailer in file order with the values written, and the cap.
void ExpectTrailers(tr::TrailerCollection& trailers, const SampleRequest& request,
                    const SampleResult& sample) {
    // A sample carries exactly three trailers in a fixed order: the image facts, the thumbnail and
    // one model trailer. The iterator walks them in that order.
    ASSERT_EQ(trailers.Count(), 3u);
    auto it = trailers.GetTrailers().begin();
    // The dynamic casts fail to null if the order or kind is wrong, which the ASSERTs below turn
    // into a stop.
    auto facts = std::dynamic_pointer_cast<tr::ImageTrailer>(*it++);
    auto thumbnail = std::dynamic_pointer_cast<tr::ThumbnailTrailer>(*it++);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(thumbnail);

    // Columns and rows and the canvas size must all equal the request, and the footprint polygon
    // must be the model's own.
    EXPECT_EQ(facts->format, StoredFormat(request.format));
    EXPECT_EQ(facts->numberOfColumns, request.width);
    EXPECT_EQ(facts->numberOfRows, request.height);
    EXPECT_EQ(facts->canvasColumns, request.width);
    EXPECT_EQ(facts->canvasRows, request.height);
    EXPECT_EQ(facts->bands, 3u);
    EXPECT_EQ(facts->flags, 0u);
    EXPECT_EQ(facts->createdTime, request.createdTime);
    EXPECT_EQ(facts->modifiedTime, request.modifiedTime);
    ExpectSamePolygon(facts->polygon, sample.Model().GetFootprint());

    // The thumbnail must lie between 16 and 128 pixels wide and between 16 and 100 pixels high. It
    // must keep the image's aspect ratio within 0.05; a 400 by 300 request would want a ratio near
    // 1.333.
    ASSERT_TRUE(thumbnail->GetThumbnail());
    const QVTTypes::Thumbnail& small = *thumbnail->GetThumbnail();
    EXPECT_GE(small.Width(), 16);
    EXPECT_GE(small.Height(), 16);
    EXPECT_LE(small.Width(), 128);
    EXPECT_LE(small.Height(), 100);
    EXPECT_NEAR(static_cast<double>(small.Width()) / small.Height(),
                static_cast<double>(request.width) / request.height, 0.05);

    // Which model trailer follows depends on the request's variant. The result must then hold the
    // matching camera or ortho model.
    if (const auto* camera = std::get_if<CameraSetup>(&request.model)) {
        auto model = std::dynamic_pointer_cast<tr::QuorvTrailer>(*it);
        ASSERT_TRUE(model);
        ASSERT_TRUE(sample.camera);
        ExpectCameraTrailer(*model, *sample.camera, *camera);
    } else {
        auto model = std::dynamic_pointer_cast<tr::OrthoTrailer>(*it);
        ASSERT_TRUE(model);
        ASSERT_TRUE(sample.ortho);
        ExpectOrthoTrailer(*model, *sample.ortho, std::get<OrthoSetup>(request.model));
    }

    // The file cap closes the chain. It records the trailer set version, the kind of image and how
    // the pixels are stored.
    const tr::FileCap& cap = trailers.GetFileCap();
    EXPECT_EQ(cap.version, tr::CurrentTrailerSetVersion);
    // The image kind differs between camera and ortho samples; which value goes with which is
    // taken from the sample's result.
    EXPECT_EQ(cap.imageKind, sample.camera ? 101u : 100u);
    // Tiled storage also counts as indirect, so only a direct request leaves IsIndirect false.
    EXPECT_EQ(trailers.IsIndirect(), request.storage != Storage::Direct);
    EXPECT_EQ(trailers.IsTiled(), request.storage == Storage::Tiled);
    // Only a tiled file carries a tile level. Every other storage must record -1.
    EXPECT_EQ(cap.tileLevel, request.storage == Storage::Tiled ? request.tileLevel : -1);
}

// --- Measuring on the pixels ----------------------------------------------------------------

// Grid crossings are dark and cell centres light in the decoded pixels.
void ExpectLinesDarkAndCellsLight(const QVTImaging::ImageBitmap& bitmap, const ImageData& model,
                                  const GroundScene& scene) {
    // Crossings are given in grid-line indices east and north of the scene's origin, including
    // negative ones, so all four quadrants are tested.
    const int crossings[][2] = {{0, 0}, {1, 1}, {-1, 2}, {2, -1}, {-2, -2}};
    for (const auto& c : crossings) {
        const XYPair<double> pixel = model.GroundToPixel(scene.GridCrossing(c[0], c[1]));
        // Casting to int truncates the model's pixel coordinate to the pixel that contains it, for
        // points inside the image.
        EXPECT_LT(Luminance(bitmap, static_cast<int>(pixel.x), static_cast<int>(pixel.y)),
                  DarkLimit)
            << "crossing " << c[0] << ", " << c[1];
    }
    // Cells are given in local metres, east and north, and should fall in open ground between the
    // lines.
    const LocalPoint cells[] = {{5.0, 5.0}, {-5.0, 5.0}, {5.0, -5.0}, {15.0, 15.0}, {-5.0, -5.0}};
    for (const LocalPoint& cell : cells) {
        const XYPair<double> pixel = model.GroundToPixel(scene.ToGround(cell));
        EXPECT_GT(Luminance(bitmap, static_cast<int>(pixel.x), static_cast<int>(pixel.y)),
                  LightLimit)
            << "cell " << cell.east << ", " << cell.north;
    }
}

// Scans the centre row and column: each dark run's centre, converted back to ground by the
// model, lies on a grid line, and the geodesic distance between the ground points of two runs
// is the lines' true distance, within the ground size of a pixel at each end. Answers the
// number of scans that crossed the grid square on.
int MeasureGridLines(const QVTImaging::ImageBitmap& bitmap, const ImageData& model,
                     const GroundScene& scene) {
    // The bitmap height can be negative, so the row count is taken as an absolute value, the same
    // way DarkRunCentres takes it.
    const int width = bitmap.Width();
    const int height = std::abs(bitmap.Height());
    int measured = 0;
    for (const bool alongRow : {true, false}) {
        // The first pass scans the middle row and the second pass the middle column.
        const int index = alongRow ? height / 2 : width / 2;
        // Adds 0.5 to sample the centre of the fixed pixel row or column; the position along the
        // scan is passed as it is.
        auto pixelAt = [&](double along) {
            return alongRow ? XYPair<double>(along, index + 0.5)
                            : XYPair<double>(index + 0.5, along);
        };
        const int length = alongRow ? width : height;
        // The ground under the first and last pixel centres gives the scan's overall direction on
        // the ground.
        const LocalPoint first = scene.ToLocal(model.PixelToGround(pixelAt(0.5)));
        const LocalPoint last = scene.ToLocal(model.PixelToGround(pixelAt(length - 0.5)));
        const double dEast = std::fabs(last.east - first.east);
        const double dNorth = std::fabs(last.north - first.north);
        // A scan running east-west crosses the north-south lines, and the other way round.
        bool acrossEast;
        // A scan counts as square on only if its drift is below 5 percent of its run. With dEast
        // 100 and dNorth 3 it runs east and crosses the north-south lines. With 100 and 20 the
        // scan is skipped and not counted.
        if (dNorth < 0.05 * dEast)
            acrossEast = true;
        else if (dEast < 0.05 * dNorth)
            acrossEast = false;
        else
            continue;

        // Each dark run keeps its ground point, its grid-line index and the ground size of one
        // pixel there. That size serves as the tolerance when distances are compared.
        struct Line {
            Location ground;
            int index;
            double tolerance;
        };
        std::vector<Line> lines;
        for (const double centre : DarkRunCentres(bitmap, alongRow, index)) {
            const Location ground = model.PixelToGround(pixelAt(centre));
            const LocalPoint local = scene.ToLocal(ground);
            const double coordinate = acrossEast ? local.east : local.north;
            const double spacing = scene.GetGridSpacing();
            // Snaps the run to the nearest grid line. A coordinate of 19.7 with a spacing of 10
            // gives lround(1.97) = 2, so it is expected within one pixel's ground size of 20.
            const int lineIndex = static_cast<int>(std::lround(coordinate / spacing));
            // The ground size of one pixel step along the scan here.
            const LocalPoint next = scene.ToLocal(model.PixelToGround(pixelAt(centre + 1.0)));
            // Uses the planar step in local metres as the tolerance. On an oblique image this
            // grows with distance from the camera.
            const double pixelSize = std::hypot(next.east - local.east, next.north - local.north);
            EXPECT_NEAR(coordinate, lineIndex * spacing, pixelSize)
                << (alongRow ? "row" : "column") << " run at " << centre;
            lines.push_back({ground, lineIndex, pixelSize});
        }
        // At least six lines must be found on each square-on scan. Any pair is enough for the
        // distance checks, so fewer than two only skips those.
        EXPECT_GE(lines.size(), 6u) << (alongRow ? "row" : "column");
        if (lines.size() < 2)
            continue;
        // The geodesic distance between two runs must equal their index difference times the
        // spacing. The allowed error is the sum of both ends' pixel sizes.
        auto expectDistance = [&](const Line& a, const Line& b) {
            const double metres = scene.GetCoordSys().Distance(a.ground, b.ground).Get(LengthMetre);
            const double expected = std::abs(a.index - b.index) * scene.GetGridSpacing();
            EXPECT_NEAR(metres, expected, a.tolerance + b.tolerance)
                << "lines " << a.index << " and " << b.index;
        };
        // Neighbouring runs must lie on neighbouring lines. A jump of two shows that a line was
        // lost, for example by merging into a neighbour or falling below the dark limit.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(std::abs(lines[i].index - lines[i - 1].index), 1) << "a line missed";
            expectDistance(lines[i - 1], lines[i]);
        }
        // The first-to-last pair spans the whole scan, so any scale error that builds up across
        // the image shows here.
        expectDistance(lines.front(), lines.back());
        ++measured;
    }
    // Callers expect 2, which means both the row and the column were square on and measured.
    return measured;
}

// --- Direct samples -------------------------------------------------------------------------

struct DirectCase {
    const char* label;
    SampleRequest request;
};

// Six direct cases cover both single-tilt directions, nadir, the distorted full model looking east
// in JPEG and looking west in JPEG 2000, and an ortho sample.
std::vector<DirectCase> DirectCases() {
    return {
        {"single tilt looking north", Request(L"tilt-north", Camera(SingleTiltCamera, 0.0, 45.0))},
        {"single tilt looking south",
         Request(L"tilt-south", Camera(SingleTiltCamera, 180.0, 45.0))},
        {"nadir", Request(L"nadir", Camera(NadirCamera, 0.0, 3.0))},
        {"full model looking east", Request(L"full-east", DistortedFullModel(90.0))},
        {"full model looking west, JPEG 2000",
         Request(L"full-west", DistortedFullModel(270.0), Storage::Direct, PixelFormat::Jpeg2000)},
        {"ortho", Request(L"ortho", OrthoSetup())},
    };
}

// For each direct case this checks the file name, the trailers, the size of the pixel data, the
// decoded format and size, and the grid measured through the model.
TEST_F(SampleImagesTest, DirectSamplesReadBackWithTheirTrailersAndPixels) {
    for (const DirectCase& c : DirectCases()) {
        SCOPED_TRACE(c.label);
        const SampleResult sample = Write(c.request);
        // A direct sample keeps its pixels inside the image file, so it reports neither a sibling
        // file nor tiles.
        EXPECT_TRUE(sample.pixelPath.empty());
        EXPECT_TRUE(sample.tilePaths.empty());
        // The extension follows the model kind, camera or ortho, and the name is the request's
        // name in the test folder.
        const std::wstring extension = sample.camera ? L".kvq" : L".kvo";
        EXPECT_EQ(sample.imagePath, folder.Wide(Narrow(c.request.name) + Narrow(extension)));

        tr::TrailerCollection trailers;
        LoadTrailers(sample.imagePath, trailers);
        ExpectTrailers(trailers, c.request, sample);
        // The pixels fill the file up to the chain.
        EXPECT_GT(trailers.GetFileCap().chainStart, 1000u);

        QVTImaging::Image image;
        QVTImaging::ImageBitmap bitmap;
        // A direct file must not open as indirect, and its pixels come from the file itself, so no
        // pixel path is given.
        Decode(sample.imagePath, false, L"", image, bitmap);
        EXPECT_EQ(image.GetFormat(), StoredFormat(c.request.format));
        ASSERT_EQ(bitmap.Width(), static_cast<LONG>(c.request.width));
        ASSERT_EQ(std::abs(bitmap.Height()), static_cast<LONG>(c.request.height));

        ExpectLinesDarkAndCellsLight(bitmap, sample.Model(), *sample.scene);
        // The grid must measure true on both scans, including through the full model's distortion
        // and after lossy encoding.
        EXPECT_EQ(MeasureGridLines(bitmap, sample.Model(), *sample.scene), 2);
    }
}

// Checks that each scene draws its lines at least two pixels wide at the sampled pixels, so the
// dark-run scans do not lose a line to encoder blur.
TEST_F(SampleImagesTest, LinesAreAtLeastTwoPixelsWide) {
    for (const DirectCase& c : DirectCases()) {
        SCOPED_TRACE(c.label);
        SampleResult sample;
        // Writes directly instead of through the fixture's Write, so a failure stops this case at
        // once.
        ASSERT_TRUE(WriteSample(c.request, folder.Wide(""), sample).IsSuccess());
        // At the far corners of an oblique image a pixel covers the most ground.
        const ImageData& model = sample.Model();
        // Samples two points on the top row and one near the middle. The larger of the right and
        // down steps is the widest ground size of a pixel there.
        for (const XYPair<double> pixel :
             {XYPair<double>(1.0, 1.0), XYPair<double>(398.0, 1.0), XYPair<double>(200.0, 150.0)}) {
            const LocalPoint at = sample.scene->ToLocal(model.PixelToGround(pixel));
            const LocalPoint right =
                sample.scene->ToLocal(model.PixelToGround(XYPair<double>(pixel.x + 1.0, pixel.y)));
            const LocalPoint down =
                sample.scene->ToLocal(model.PixelToGround(XYPair<double>(pixel.x, pixel.y + 1.0)));
            // Takes the larger of the two steps, because a line must stay two pixels wide in
            // whichever direction the image crosses it.
            const double step = std::max(std::hypot(right.east - at.east, right.north - at.north),
                                         std::hypot(down.east - at.east, down.north - at.north));
            EXPECT_GE(sample.scene->GetLineWidth(), 2.0 * step);
        }
    }
}

// Uses a single-tilt camera looking north, so the south walls face the camera.
TEST_F(SampleImagesTest, BoxesShowTheirColoursWhereTheModelSeesThem) {
    const SampleRequest request = Request(L"boxes", Camera(SingleTiltCamera, 0.0, 45.0));
    const SampleResult sample = Write(request);
    const GroundScene& scene = *sample.scene;
    const QuorvImageData& camera = *sample.camera;
    for (std::size_t i = 0; i < scene.GetBoxes().size(); ++i) {
        const SceneBox& box = scene.GetBoxes()[i];
        SCOPED_TRACE(i);
        // The centre of the top, seen at the box's height.
        const LocalPoint centre{(box.west + box.east) / 2.0, (box.south + box.north) / 2.0};
        // Projects at the box's height, not the ground, because the top of a raised box appears
        // displaced in an oblique view.
        const XYPair<double> top =
            camera.GroundToPixelAtElevation(scene.ToGround(centre), box.height);
        const BYTE* pixel = sample.pixels.PixelAddress(static_cast<std::uint32_t>(top.y),
                                                       static_cast<std::int32_t>(top.x));
        ASSERT_NE(pixel, nullptr);
        // The rendered pixels are checked exactly, before any encoding. Byte 0 holds blue and byte
        // 2 holds red, as the comparisons require.
        EXPECT_EQ(pixel[0], box.top.blue);
        EXPECT_EQ(pixel[2], box.top.red);
        // The middle of the south wall, which a camera looking north sees.
        const XYPair<double> wall = camera.GroundToPixelAtElevation(
            scene.ToGround({centre.east, box.south}), box.height / 2.0);
        pixel = sample.pixels.PixelAddress(static_cast<std::uint32_t>(wall.y),
                                           static_cast<std::int32_t>(wall.x));
        ASSERT_NE(pixel, nullptr);
        // Only the wall's red byte is compared, at half the box's height.
        EXPECT_EQ(pixel[2], box.northSouthWall.red);
    }
}

// --- Indirect and tiled samples ---------------------------------------------------------------

TEST_F(SampleImagesTest, IndirectSamplesKeepTheirPixelsInTheSibling) {
    // For each case the sibling file name is given, and whether its format keeps pixels exact.
    struct Case {
        const char* label;
        SampleRequest request;
        const char* sibling;
        bool lossless;
    };
    // TIFF and BMP are treated as lossless and compared byte for byte. JPEG and JPEG 2000 are only
    // measured.
    const Case cases[] = {
        {"oblique, TIFF",
         Request(L"tilt", Camera(SingleTiltCamera, 90.0, 45.0), Storage::Indirect,
                 PixelFormat::Tiff),
         "tilt.tif", true},
        {"ortho, BMP", Request(L"ortho", OrthoSetup(), Storage::Indirect, PixelFormat::Bmp),
         "ortho.bmp", true},
        {"nadir, JPEG",
         Request(L"nadir", Camera(NadirCamera, 0.0, 0.0), Storage::Indirect, PixelFormat::Jpeg),
         "nadir.jpg", false},
        {"full model, JPEG 2000",
         Request(L"full", DistortedFullModel(180.0), Storage::Indirect, PixelFormat::Jpeg2000),
         "full.jp2", false},
    };
    // Each indirect case must name its sibling pixel file in the folder and carry the same
    // trailers as a direct file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SampleResult sample = Write(c.request);
        EXPECT_EQ(sample.pixelPath, folder.Wide(c.sibling));

        tr::TrailerCollection trailers;
        LoadTrailers(sample.imagePath, trailers);
        ExpectTrailers(trailers, c.request, sample);
        // Nothing but the chain: its terminator starts the file.
        EXPECT_EQ(trailers.GetFileCap().chainStart, 0u);

        QVTImaging::Image image;
        QVTImaging::ImageBitmap bitmap;
        // The file must open as indirect, and decoding then reads the pixels from the sibling
        // file.
        Decode(sample.imagePath, true, sample.pixelPath, image, bitmap);
        ASSERT_EQ(bitmap.Width(), static_cast<LONG>(c.request.width));
        ASSERT_EQ(std::abs(bitmap.Height()), static_cast<LONG>(c.request.height));
        // For lossless formats, three rows at column 123 must decode to the rendered bytes
        // exactly.
        if (c.lossless) {
            for (const int row : {0, 77, 299}) {
                const BYTE* decoded = bitmap.PixelAddress(row, 123);
                const BYTE* rendered = sample.pixels.PixelAddress(row, 123);
                ASSERT_NE(decoded, nullptr);
                EXPECT_EQ(decoded[0], rendered[0]);
                EXPECT_EQ(decoded[1], rendered[1]);
                EXPECT_EQ(decoded[2], rendered[2]);
            }
        }
        EXPECT_EQ(MeasureGridLines(bitmap, sample.Model(), *sample.scene), 2);
    }
}

// Two tiled layouts are checked: tiles named beside the image, and tiles in a folder named after
// the level.
TEST_F(SampleImagesTest, TiledSamplesLoadThroughTheTiledLoader) {
    struct Case {
        const char* label;
        SampleRequest request;
        std::vector<std::string> tiles;
    };
    // A 600 by 520 ortho is written with tiles beside the image. The test expects a 3 by 3 grid of
    // tiles for it.
    SampleRequest besideImage = Request(L"ortho", OrthoSetup(), Storage::Tiled);
    besideImage.width = 600;
    besideImage.height = 520;
    SampleRequest levelFolder =
        Request(L"tilt", Camera(SingleTiltCamera, 270.0, 45.0), Storage::Tiled);
    // Level 0 selects the layout in which tiles go into a folder named after the level.
    levelFolder.tileLevel = 0;
    // Tile names are listed in the order the test expects. Only their number and existence are
    // checked, not the order of tilePaths.
    const Case cases[] = {
        {"tiles beside the image, 3 x 3",
         besideImage,
         {"ortho.00.jpg", "ortho.10.jpg", "ortho.20.jpg", "ortho.01.jpg", "ortho.11.jpg",
          "ortho.21.jpg", "ortho.02.jpg", "ortho.12.jpg", "ortho.22.jpg"}},
        {"tiles in the level folder, 2 x 2",
         levelFolder,
         {"0/0-0.jpg", "0/1-0.jpg", "0/0-1.jpg", "0/1-1.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SampleResult sample = Write(c.request);
        ASSERT_EQ(sample.tilePaths.size(), c.tiles.size());
        for (const std::string& tile : c.tiles)
            EXPECT_TRUE(std::filesystem::exists(folder.Native(tile))) << tile;

        tr::TrailerCollection trailers;
        LoadTrailers(sample.imagePath, trailers);
        ExpectTrailers(trailers, c.request, sample);

        QVTImaging::Image image;
        QVTImaging::ImageBitmap bitmap;
        // For a tiled file the image's own path is given as the pixel path, since the tiles are
        // found from the image file and not from one sibling.
        Decode(sample.imagePath, true, sample.imagePath, image, bitmap);
        // The loader must be the tiled one, and it must have chosen the level the request asked
        // for.
        auto* tiled = dynamic_cast<QVTImaging::TiledImageLoader*>(image.GetLoader().get());
        ASSERT_NE(tiled, nullptr);
        EXPECT_EQ(tiled->GetLevel(), c.request.tileLevel);
        ASSERT_EQ(bitmap.Width(), static_cast<LONG>(c.request.width));
        ASSERT_EQ(std::abs(bitmap.Height()), static_cast<LONG>(c.request.height));
        // Pixels on both sides of the tile seams come from the right tiles.
        for (const auto& at : {XYPair<int>(255, 100), XYPair<int>(256, 100), XYPair<int>(100, 256),
                               XYPair<int>(c.request.width - 1, 260)}) {
            const BYTE* decoded = bitmap.PixelAddress(at.y, at.x);
            const BYTE* rendered = sample.pixels.PixelAddress(at.y, at.x);
            ASSERT_NE(decoded, nullptr);
            // Only red is compared, within 40, because each JPEG tile is lossy. A wrong tile at a
            // seam would still differ by more than that.
            EXPECT_NEAR(decoded[2], rendered[2], 40) << at.x << ", " << at.y;
        }
        EXPECT_EQ(MeasureGridLines(bitmap, sample.Model(), *sample.scene), 2);
    }
}

// --- Refused samples -------------------------------------------------------------------------

TEST_F(SampleImagesTest, RefusesWhatItCannotWriteAndWritesNothing) {
    // Four requests are each invalid in a single way: an empty name, a height of 15, a quality of
    // 0, and a tiled width of 2561.
    SampleRequest unnamed = Request(L"", OrthoSetup());
    SampleRequest tiny = Request(L"tiny", OrthoSetup());
    tiny.height = 15;
    SampleRequest quality = Request(L"quality", OrthoSetup());
    quality.quality = 0;
    SampleRequest tooManyTiles = Request(L"tiles", OrthoSetup(), Storage::Tiled);
    tooManyTiles.width = 2561;
    const SampleRequest refused[] = {unnamed, tiny, quality, tooManyTiles};
    for (const SampleRequest& request : refused) {
        SampleResult result;
        // Each refusal must give 22003 and leave the result's image path empty.
        EXPECT_EQ(WriteSample(request, folder.Wide(""), result).Code(), 22003);
        EXPECT_TRUE(result.imagePath.empty());
    }
    // Nothing may be left behind, so the folder is still empty after all four refusals.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Native("")));

    SampleResult result;
    // Writing into a subfolder that does not exist must fail with its own code, 22012.
    EXPECT_EQ(WriteSample(Request(L"lost", OrthoSetup()), folder.Wide("missing"), result).Code(),
              22012);
}

// Every standard sample must write successfully into one folder. Each failure is reported with the
// sample's name.
TEST_F(SampleImagesTest, StandardSamplesAllWrite) {
    const std::vector<SampleRequest> samples = StandardSamples();
    // At least eight standard samples are expected.
    EXPECT_GE(samples.size(), 8u);
    for (const SampleRequest& request : samples) {
        SampleResult result;
        EXPECT_TRUE(WriteSample(request, folder.Wide(""), result).IsSuccess())
            << Narrow(request.name);
    }
}

} // namespace

namespace {

// Checks that the terrain written with a sample reads back at chosen ground points within 0.01.
TEST_F(SampleImagesTest, ElevationTrailerCarriesTheTerrainUnderTheImage) {
    SampleRequest request = Request(L"sloped", OrthoSetup());
    // The five values are passed as they stand. ElevationAt on the same setup gives the expected
    // heights.
    request.elevation = ElevationSetup{250.0, 0.1, -0.05, 5, 7};
    const SampleResult sample = Write(request);

    // This local interface shadows the fixture's own and is used only for OpenImageFile.
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<QVTImaging::Image> image;
    ASSERT_TRUE(
        QVTImaging::OpenImageFile(sample.imagePath, coordSysInterface, false, image, nullptr)
            .IsSuccess());
    ImageData* data = image->GetImageData();
    ASSERT_NE(data, nullptr);
    const LocalPoint points[] = {{5.0, 5.0}, {-20.0, 30.0}, {40.0, -15.0}};
    for (const LocalPoint& point : points) {
        double elevation = 0.0;
        ASSERT_TRUE(data->GetElevationAt(sample.scene->ToGround(point), elevation).IsSuccess());
        // The elevation the image reports must match the setup's own formula within 0.01 at each
        // of the three local points.
        EXPECT_NEAR(elevation, request.elevation->ElevationAt(point), 0.01);
    }

    // This elevation setup must be refused with 22003.
    SampleRequest thin = Request(L"thin", OrthoSetup());
    thin.elevation = ElevationSetup{0.0, 0.0, 0.0, 1, 9};
    SampleResult refused;
    EXPECT_EQ(WriteSample(thin, folder.Wide(""), refused).Code(), 22003);
}

} // namespace

// A sample written again comes from the kept render: the same bytes, and what the first caller
// changed in its result (pixels, scene, model) does not reach the second.
TEST_F(SampleImagesTest, ASampleWrittenAgainHasTheSameBytesWhateverTheFirstCallerChanged) {
    // Runs once with a default camera and once with a default ortho, since each has its own kept
    // render.
    for (const std::variant<CameraSetup, OrthoSetup>& model :
         {std::variant<CameraSetup, OrthoSetup>(CameraSetup{}),
          std::variant<CameraSetup, OrthoSetup>(OrthoSetup{})}) {
        const bool oblique = std::holds_alternative<CameraSetup>(model);
        SampleResult first;
        ASSERT_TRUE(WriteSample(Request(L"again-1", model), folder.Wide(""), first).IsSuccess());
        // Read right after writing, before the result is tampered with.
        const std::string firstBytes = folder.ReadFile(oblique ? "again-1.kvq" : "again-1.kvo");
        // Zeroes the first Stride bytes of the returned pixels, which is the first row. Together
        // with the scene and camera changes, this spoils everything the first caller holds.
        std::memset(first.pixels.Bits(), 0, first.pixels.Stride());
        first.scene->SetLineWidth(99.0);
        if (oblique)
            first.camera->SetFocalLength(1.0);

        SampleResult second;
        // The request differs only in its name, so the kept render is used again. The bytes must
        // match despite the new name.
        ASSERT_TRUE(WriteSample(Request(L"again-2", model), folder.Wide(""), second).IsSuccess());
        EXPECT_EQ(folder.ReadFile(oblique ? "again-2.kvq" : "again-2.kvo"), firstBytes);
        // Different buffer addresses show that the second result has its own pixels rather than
        // the first caller's.
        EXPECT_NE(second.pixels.Bits(), first.pixels.Bits());
        EXPECT_NE(second.scene->GetLineWidth(), 99.0);
        if (oblique) {
            EXPECT_NE(second.camera->GetFocalLength(), 1.0);
        }
        // A changed model is rendered anew.
        auto moved = model;
        if (oblique)
            std::get<CameraSetup>(moved).bearing = 90.0;
        else
            std::get<OrthoSetup>(moved).pixelSize = 0.5;
        SampleResult third;
        ASSERT_TRUE(WriteSample(Request(L"again-3", moved), folder.Wide(""), third).IsSuccess());
        // The changed model must give a different file, so the kept render is not reused for it.
        EXPECT_NE(folder.ReadFile(oblique ? "again-3.kvq" : "again-3.kvo"), firstBytes);
    }
}
