/*
 * Writes sample image files. WriteSample checks the request, then takes a kept render or builds
 * the camera or ortho model and renders the scene through it. It then assembles the trailer chain
 * and writes the image file, plus a sibling pixel file or tiles as the storage asks. The helpers
 * run in WriteSample's order: CheckRequest, RenderSample, PrepareTrailers, CreateFileForWriting,
 * EncodePixels (direct only), WriteTrailers, then WritePixelFile or WriteTiles, each stopping at
 * the first failing status. SampleResult carries the model, scene and pixels from rendering to the
 * trailer and tile steps, and gathers the written paths.
 */
#include "tools/samples/SampleImages.h"

#include "foundation/io/QuorFileRW.h"
#include "foundation/text/PathUtils.h"
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/encode/SaveImageToStream.h"
#include "imaging/tiled/TileGrid.h"
#include "imaging/tiled/TiledImagesFolder.h"
#include "platform/file.h"
#include "tools/samples/RenderCache.h"
#include "tools/samples/SampleRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace sampleimages {

using namespace QuorvantelInternalUseOnlyTypes;
namespace tr = TrailerQuorvantelInternalOnly;
using QVTImaging::Failure;

namespace {

// Multiplying by this turns degrees into radians, e.g. 90 * Degree = pi / 2.
constexpr double Degree = std::numbers::pi / 180.0;
// The image kinds written into the cap.
constexpr std::uint32_t OrthoKind = 100;
constexpr std::uint32_t ObliqueKind = 101;
// The thumbnail's largest size.
constexpr std::uint32_t ThumbnailWidth = 128;
constexpr std::uint32_t ThumbnailHeight = 100;
// The smallest side of a sample, so that its thumbnail is at least 16 x 16.
constexpr std::uint32_t MinSide = 16;
// CheckRequest rejects a width or height above this.
constexpr std::uint32_t MaxSide = 65536;
// Tile names beside the image repeat from ten columns or rows on.
constexpr std::uint64_t MaxTilesBesideImage = 10;
// Lines are drawn this many times the coarsest pixel wide, at least.
constexpr double LineWidthInPixels = 2.2;
// Three bands for the 24-bit pixels the renderer makes; MakeFacts casts it to the trailer's
// integer field.
constexpr double BandsOf24Bits = 3;

// CameraSetup keeps its angles in degrees; this wraps one as the radian AngleMeasure the camera
// model takes.
AngleMeasure Degrees(double value) {
    return AngleMeasure(value * Degree);
}

// Adds a slash only when the folder is non-empty and ends in neither separator: "out" gives
// "out/a.kvq", "out\" gives "out\a.kvq", and "" gives just "a.kvq".
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || folder.back() == L'/' || folder.back() == L'\\')
        return folder + name;
    return folder + L"/" + name;
}

// Backslashes become slashes before the path is built, since TileNames joins its tile folder with
// a backslash.
std::filesystem::path NativePath(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return std::filesystem::path(path);
}

// Each setter runs only after the previous one succeeded, and CREATE_ALWAYS replaces an existing
// file of that path; any failure along the way is wrapped as one open-for-write failure.
ReturnStatusPoolPtr CreateFileForWriting(QuorIO::QuorFileRW& file, const std::wstring& path) {
    ReturnStatusPoolPtr status = file.SetPath(path);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ | GENERIC_WRITE);
    if (status.IsSuccess())
        status = file.SetCreationDisposition(CREATE_ALWAYS);
    if (status.IsSuccess())
        status = file.Open();
    if (!status.IsSuccess())
        return Failure(QVTImaging::OpenForWriteFailed, status);
    return SuccessStatus();
}

// The encoded pixels at the file's position, the file left standing at their end.
ReturnStatusPoolPtr EncodePixels(QuorIO::QuorIOBase& file, const QVTImaging::ImageBitmap& pixels,
                                 PixelFormat format, int quality) {
    ReturnStatusPoolPtr status =
        QVTImaging::SaveImageToStream(file, pixels, quality, LoaderType(format));
    // Seeking to the end after encoding puts the position where WriteTrailers must append the
    // chain, whatever position the encoder left behind.
    if (status.IsSuccess())
        status = file.Seek(QuorIO::SeekEnd, 0);
    if (!status.IsSuccess())
        return Failure(QVTImaging::ImageSaveFailed, status);
    return SuccessStatus();
}

// Used for the indirect sibling file and for every tile; the status of Close is the result, so a
// failing close is reported too.
ReturnStatusPoolPtr WritePixelFile(const std::wstring& path, const QVTImaging::ImageBitmap& pixels,
                                   PixelFormat format, int quality) {
    QuorIO::QuorFileRW file;
    ReturnStatusPoolPtr status = CreateFileForWriting(file, path);
    if (!status.IsSuccess())
        return status;
    status = EncodePixels(file, pixels, format, quality);
    if (!status.IsSuccess())
        return status;
    return file.Close();
}

// The image and canvas sizes are both the request's size, and the polygon is the model's ground
// footprint.
std::shared_ptr<tr::ImageTrailer> MakeFacts(const SampleRequest& request, const ImageData& model) {
    auto facts = std::make_shared<tr::ImageTrailer>();
    facts->format = StoredFormat(request.format);
    facts->numberOfColumns = request.width;
    facts->numberOfRows = request.height;
    facts->canvasColumns = request.width;
    facts->canvasRows = request.height;
    facts->bands = static_cast<std::uint32_t>(BandsOf24Bits);
    facts->createdTime = request.createdTime;
    facts->modifiedTime = request.modifiedTime;
    facts->polygon.Assign(model.GetFootprint());
    return facts;
}

// The camera model's parameters are copied field by field; the image size is narrowed to int32,
// which holds since CheckRequest limits each side to 65536.
std::shared_ptr<tr::QuorvTrailer> MakeCameraTrailer(const QuorvImageData& camera) {
    auto trailer = std::make_shared<tr::QuorvTrailer>();
    trailer->location = camera.GetCameraLocation();
    trailer->altitude = camera.GetAltitude();
    trailer->elevation = camera.GetElevation();
    camera.GetAngles(&trailer->roll, &trailer->declination, &trailer->bearing);
    trailer->focalLength = camera.GetFocalLength();
    trailer->focalPlane = camera.GetFocalPlaneSize();
    trailer->orientation = camera.GetFlags();
    trailer->originalColumns = static_cast<std::int32_t>(camera.GetWidth());
    trailer->originalRows = static_cast<std::int32_t>(camera.GetHeight());
    trailer->principalPointOffset = camera.GetPrincipalPoint();
    camera.GetDistortion(trailer->k1, trailer->k2, trailer->k3);
    return trailer;
}

std::shared_ptr<tr::OrthoTrailer> MakeOrthoTrailer(const OrthoImageData& ortho) {
    auto trailer = std::make_shared<tr::OrthoTrailer>();
    trailer->bearing = ortho.GetStoredBearing();
    trailer->pixelWidth = ortho.GetGroundPixelWidth();
    trailer->pixelHeight = ortho.GetGroundPixelHeight();
    trailer->heightOverGround = ortho.GetHeightOverGround();
    trailer->boundingPolygon.Assign(ortho.GetBoundingPolygon());
    trailer->revision = 0;
    return trailer;
}

// The setup's terrain sampled at the grid's image points through the sample's model.
ReturnStatusPoolPtr MakeElevationTrailer(const ElevationSetup& setup, const SampleResult& sample,
                                         std::shared_ptr<tr::ElevationTrailer>& trailer) {
    // Values are row-major, rows x columns, as ElevationGrid::Set takes them.
    std::vector<double> values(static_cast<std::size_t>(setup.rows) * setup.columns);
    for (std::uint32_t row = 0; row < setup.rows; ++row)
        for (std::uint32_t column = 0; column < setup.columns; ++column) {
            // Cells spread from -0.5 to 0.5 in normalised units, so the first and last cells sit
            // on the image edges: with 9 columns, column 0 gives -0.5, 4 gives 0 and 8 gives 0.5.
            // CheckRequest keeps rows and columns at 2 or more, so the divisors are never zero.
            const XYPair<double> normalized(column / (setup.columns - 1.0) - 0.5,
                                            row / (setup.rows - 1.0) - 0.5);
            const Location ground = sample.Model().NormalizedToGround(normalized);
            const double value = setup.ElevationAt(sample.scene->ToLocal(ground));
            // A ground point that could not be computed gives a non-finite elevation, stored as
            // NoElevation.
            values[static_cast<std::size_t>(row) * setup.columns + column] =
                std::isfinite(value) ? value : NoElevation;
        }
    ElevationGrid grid;
    ReturnStatusPoolPtr status = grid.Set(setup.rows, setup.columns, values.data());
    if (!status.IsSuccess())
        return Failure(QVTImaging::ImageSaveFailed, status);
    trailer = std::make_shared<tr::ElevationTrailer>();
    trailer->SetGrid(grid);
    return SuccessStatus();
}

// Image facts, thumbnail, model trailer and elevation trailer in file order, and the cap's kind
// and flags.
ReturnStatusPoolPtr PrepareTrailers(const SampleRequest& request, const SampleResult& sample,
                                    tr::TrailerCollection& trailers) {
    // The thumbnail fits 128 x 100 with its aspect kept and never grows: 400 x 300 scales by
    // min(1, 0.32, 0.333) = 0.32 to 128 x 96.
    QVTImaging::ImageBitmap small;
    ReturnStatusPoolPtr status =
        ShrinkBitmap(sample.pixels, ThumbnailWidth, ThumbnailHeight, small);
    auto thumbnail = std::make_shared<tr::ThumbnailTrailer>();
    if (status.IsSuccess())
        status = thumbnail->SetThumbnail(small);
    if (!status.IsSuccess())
        return Failure(QVTImaging::ImageSaveFailed, status);

    // Add puts each trailer first: the last in file order goes in first.
    if (request.elevation) {
        std::shared_ptr<tr::ElevationTrailer> elevations;
        status = MakeElevationTrailer(*request.elevation, sample, elevations);
        if (!status.IsSuccess())
            return status;
        trailers.Add(elevations);
    }
    // RenderSample or the cache sets exactly one of camera and ortho, so the else branch may
    // dereference ortho.
    if (sample.camera)
        trailers.Add(MakeCameraTrailer(*sample.camera));
    else
        trailers.Add(MakeOrthoTrailer(*sample.ortho));
    trailers.Add(thumbnail);
    // Added last, so the image facts come first in file order, ahead of the thumbnail.
    trailers.Add(MakeFacts(request, sample.Model()));
    trailers.SetImageType(StoredFormat(request.format));

    tr::FileCap& cap = trailers.GetFileCap();
    cap.imageKind = sample.camera ? ObliqueKind : OrthoKind;
    // Both indirect and tiled files are flagged indirect, since neither holds pixels; tiled adds
    // its own flag.
    trailers.SetIndirect(request.storage != Storage::Direct);
    if (request.storage == Storage::Tiled)
        cap.flags |= tr::FileCapTiled;
    return SuccessStatus();
}

// The chain after the file's position, then a long cap over the short one when the tile level
// must be kept.
ReturnStatusPoolPtr WriteTrailers(QuorIO::QuorIOBase& file, tr::TrailerCollection& trailers,
                                  int tileLevel) {
    ReturnStatusPoolPtr status = trailers.WriteAll(file);
    // WriteSample passes -1 for every storage but tiled, and a tiled sample at level -1 also keeps
    // the short cap.
    if (status.IsSuccess() && tileLevel != -1) {
        tr::FileCap cap = trailers.GetFileCap();
        cap.tileLevel = tileLevel;
        // Stepping back by the short cap's length makes the cap with the tile level start where
        // the short one started.
        status = file.Seek(QuorIO::SeekEnd, -static_cast<std::int32_t>(tr::ShortFileCapLength));
        if (status.IsSuccess())
            status = tr::WriteFileCap(file, cap, true);
    }
    if (!status.IsSuccess())
        return Failure(QVTImaging::ImageSaveFailed, status);
    return SuccessStatus();
}

// The tile names the tiled loader builds for the image, row by row.
std::vector<std::wstring> TileNames(const std::wstring& imagePath, const SampleRequest& request) {
    // The image's tile folder, named as the tiled loader finds it; the backslash is turned into a
    // slash only when WriteTiles makes the folder.
    const std::wstring tileFolder =
        QVTImaging::FindTiledImagesFolder(imagePath) + L"\\" + PathFileName(imagePath, false);
    const std::wstring stem = QVTImaging::TileNameStem(tileFolder, request.tileLevel);
    const std::wstring extension = QVTImaging::TileExtension(LoaderType(request.format));
    // Names are pushed row by row with columns varying fastest; WriteTiles relies on this order to
    // get the column and row back from the index.
    const auto columns = static_cast<unsigned>(QVTImaging::TilesFor(request.width));
    const auto rows = static_cast<unsigned>(QVTImaging::TilesFor(request.height));
    std::vector<std::wstring> names;
    for (unsigned row = 0; row < rows; ++row)
        for (unsigned column = 0; column < columns; ++column)
            names.push_back(QVTImaging::TileName(stem, request.tileLevel, column, row, extension));
    return names;
}

ReturnStatusPoolPtr WriteTiles(const SampleRequest& request, SampleResult& sample) {
    sample.tilePaths = TileNames(sample.imagePath, request);
    std::error_code error;
    // Makes the level folder and its parents, taken from the first tile's path.
    std::filesystem::create_directories(NativePath(PathDirectory(sample.tilePaths.front())), error);
    const auto columns = static_cast<std::uint32_t>(QVTImaging::TilesFor(request.width));
    for (std::size_t i = 0; i < sample.tilePaths.size(); ++i) {
        // With 256-pixel tiles a 600 x 520 image has 3 columns, so index 4 is column 1, row 1.
        const auto column = static_cast<std::uint32_t>(i % columns);
        const auto row = static_cast<std::uint32_t>(i / columns);
        QVTImaging::ImageBitmap tile;
        // CropBitmap trims tiles at the right and bottom edges: in a 600-wide image, column 2
        // starts at 512 and is min(256, 88) = 88 pixels wide.
        ReturnStatusPoolPtr status =
            CropBitmap(sample.pixels, column * QVTImaging::TileSize, row * QVTImaging::TileSize,
                       QVTImaging::TileSize, QVTImaging::TileSize, tile);
        if (status.IsSuccess())
            status = WritePixelFile(sample.tilePaths[i], tile, request.format, request.quality);
        if (!status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

// All conditions are evaluated and any failing one gives the same invalid-parameter failure.
ReturnStatusPoolPtr CheckRequest(const SampleRequest& request) {
    const bool sizeOk = request.width >= MinSide && request.height >= MinSide &&
                        request.width <= MaxSide && request.height <= MaxSide;
    const bool qualityOk = request.quality >= 1 && request.quality <= 100;
    // tileLevel matters only for tiled storage. A level of 0 or more is accepted; -1 only when
    // both tile counts are at most 10, since tile names beside the image repeat from ten on; any
    // other negative level is rejected. A 600 x 520 image at -1 has 3 x 3 tiles and passes.
    const bool levelOk =
        request.storage != Storage::Tiled || request.tileLevel >= 0 ||
        (request.tileLevel == -1 && QVTImaging::TilesFor(request.width) <= MaxTilesBesideImage &&
         QVTImaging::TilesFor(request.height) <= MaxTilesBesideImage);
    // The minimum of 2 rows and columns keeps the divisions in MakeElevationTrailer away from
    // zero.
    const bool elevationOk =
        !request.elevation ||
        (request.elevation->rows >= 2 && request.elevation->rows <= ElevationSetup::MaxCells &&
         request.elevation->columns >= 2 && request.elevation->columns <= ElevationSetup::MaxCells);
    if (request.name.empty() || !sizeOk || !qualityOk || !levelOk || !elevationOk)
        return Failure(QVTImaging::InvalidParameter);
    return SuccessStatus();
}

// Builds the model, sets the line width and renders.
ReturnStatusPoolPtr RenderSample(const SampleRequest& request, SampleResult& out) {
    // The caller must have made out.scene before this; WriteSample does so on a cache miss.
    GroundScene& scene = *out.scene;
    // The variant's alternative decides which pointer is set; the other stays null, which later
    // steps use to tell an oblique sample from an ortho one.
    if (const auto* camera = std::get_if<CameraSetup>(&request.model))
        out.camera = std::make_shared<QuorvImageData>(
            BuildCameraModel(*camera, request.width, request.height, scene));
    else
        out.ortho = std::make_shared<OrthoImageData>(BuildOrthoModel(
            std::get<OrthoSetup>(request.model), request.width, request.height, scene));
    // The width comes after the model is built because it is measured through it: a 0.35 m ortho
    // pixel gives about 2.2 x 0.35 = 0.77 m, unless the default width is larger.
    scene.SetLineWidth(std::max(GroundScene::DefaultLineWidth,
                                LineWidthInPixels * CoarsestPixelSize(out.Model(), scene)));
    if (out.camera)
        return RenderOblique(*out.camera, scene, out.pixels);
    return RenderOrtho(*out.ortho, scene, out.pixels);
}

} // namespace

// Returns the camera when set, else dereferences ortho; one of the two must be set.
const ImageData& SampleResult::Model() const {
    if (camera)
        return *camera;
    return *ortho;
}

// West longitude is negative; Location takes longitude then latitude, in radians.
Location StandardOrigin() {
    return Location(-93.0 * Degree, 45.0 * Degree);
}

// Jpeg falls through to the default branch, as it does in StoredFormat and SiblingExtension.
QVTImaging::ImageTypes LoaderType(PixelFormat format) {
    switch (format) {
    case PixelFormat::Jpeg2000:
        return QVTImaging::ImageTypeJPEG2000;
    case PixelFormat::Tiff:
        return QVTImaging::ImageTypeTIFF;
    case PixelFormat::Bmp:
        return QVTImaging::ImageTypeBMP;
    default:
        return QVTImaging::ImageTypeJPEG;
    }
}

std::uint32_t StoredFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::Jpeg2000:
        return QVTImaging::ImageFormatJPEG2000Stored;
    case PixelFormat::Tiff:
        return QVTImaging::ImageFormatTIFF;
    case PixelFormat::Bmp:
        return QVTImaging::ImageFormatBMP;
    default:
        return QVTImaging::ImageFormatJPEG;
    }
}

const wchar_t* SiblingExtension(PixelFormat format) {
    switch (format) {
    case PixelFormat::Jpeg2000:
        return L"jp2";
    case PixelFormat::Tiff:
        return L"tif";
    case PixelFormat::Bmp:
        return L"bmp";
    default:
        return L"jpg";
    }
}

// The flags are the camera kind's bits, with DistortionFlag added when distortion is asked for.
QuorvImageData BuildCameraModel(const CameraSetup& setup, std::uint32_t width, std::uint32_t height,
                                const GroundScene& scene) {
    QuorvImageData camera{scene.GetCoordSys()};
    camera.SetFlags(static_cast<std::uint32_t>(setup.kind) |
                    (setup.distortion ? QuorvImageData::DistortionFlag : 0u));
    camera.SetImageSize(XYPair<double>(width, height));
    camera.SetFocalLength(setup.focalLength);
    camera.SetFocalPlaneSize(setup.focalPlane);
    // The model stores an absolute altitude: ground 0 m plus 500 m above gives 500 m.
    camera.SetAltitude(LengthMeasure(LengthMetre, setup.groundElevation + setup.altitude));
    camera.SetElevation(setup.groundElevation);
    const AngleMeasure roll = Degrees(setup.roll);
    const AngleMeasure tilt = Degrees(setup.tilt);
    const AngleMeasure bearing = Degrees(setup.bearing);
    camera.SetAngles(&roll, &tilt, &bearing);
    camera.SetDistortion(setup.k1, setup.k2, setup.k3);
    camera.SetPrincipalPoint(setup.principalPoint);

    // Over the view centre first; then moved back by where its image centre landed.
    camera.SetCameraLocation(scene.ToGround(setup.viewCentre));
    // Where the image centre lands when the camera stands over the view centre.
    const LocalPoint seen = scene.ToLocal(camera.NormalizedToGround(XYPair<double>(0.0, 0.0)));
    // Moves the camera by the view centre minus that landing point: for view centre (5, 5) and a
    // landing point at (5, 505), the camera goes to (5, -495), and the centre then sees (5, 5).
    const LocalPoint place{2.0 * setup.viewCentre.east - seen.east,
                           2.0 * setup.viewCentre.north - seen.north};
    camera.SetCameraLocation(scene.ToGround(place));
    // The footprint is updated only after the final location is set, so it matches the moved
    // camera.
    camera.UpdateFootprint();
    camera.GetResolution(0.0);
    return camera;
}

OrthoImageData BuildOrthoModel(const OrthoSetup& setup, std::uint32_t width, std::uint32_t height,
                               const GroundScene& scene) {
    OrthoImageData ortho{scene.GetCoordSys()};
    ortho.SetImageSize(XYPair<double>(width, height));
    // Half extents in metres: 400 pixels of 0.35 m give 140 m, half of it 70 m.
    const double halfWidth = 0.5 * width * setup.pixelSize;
    const double halfHeight = 0.5 * height * setup.pixelSize;
    const LocalPoint& centre = setup.viewCentre;
    // The west and east edges take x from points level with the centre, and north and south take
    // y, giving a north-up rectangle in geographic coordinates.
    const double west = scene.ToGround({centre.east - halfWidth, centre.north}).x;
    const double east = scene.ToGround({centre.east + halfWidth, centre.north}).x;
    const double north = scene.ToGround({centre.east, centre.north + halfHeight}).y;
    const double south = scene.ToGround({centre.east, centre.north - halfHeight}).y;
    // Upper left, upper right, lower right, lower left: an axis-aligned rectangle, north up.
    ortho.SetBoundingVertex(0, Location(west, north));
    ortho.SetBoundingVertex(1, Location(east, north));
    ortho.SetBoundingVertex(2, Location(east, south));
    ortho.SetBoundingVertex(3, Location(west, south));
    ortho.SetPixelSizesGiven(true);
    (void)ortho.UpdateGeoreference();
    // The footprint is the bounding rectangle itself.
    ortho.SetFootprint(ortho.GetBoundingPolygon());
    ortho.GetResolution(0.0);
    return ortho;
}

ReturnStatusPoolPtr WriteSample(const SampleRequest& request, const std::wstring& folder,
                                SampleResult& out) {
    // Clears out so nothing from a previous call survives; pixelPath and tilePaths stay empty
    // unless their storage fills them.
    out = SampleResult();
    ReturnStatusPoolPtr status = CheckRequest(request);
    if (!status.IsSuccess())
        return status;
    try {
        // A kept render fills the models, scene and pixels. On a miss the sample is rendered, and
        // it is kept only after rendering succeeded.
        if (!FindCachedRender(request, out)) {
            out.scene = std::make_shared<GroundScene>(request.origin);
            status = RenderSample(request, out);
            if (!status.IsSuccess())
                return status;
            KeepRender(request, out);
        }

        const bool oblique = out.camera != nullptr;
        // The extension follows the model: ".kvq" for a camera, ".kvo" for an ortho.
        out.imagePath = JoinPath(folder, request.name + (oblique ? L".kvq" : L".kvo"));
        tr::TrailerCollection trailers;
        status = PrepareTrailers(request, out, trailers);
        if (!status.IsSuccess())
            return status;

        QuorIO::QuorFileRW file;
        status = CreateFileForWriting(file, out.imagePath);
        // Only direct storage puts pixels in the image file; the indirect and tiled image files
        // hold the trailer chain alone.
        if (status.IsSuccess() && request.storage == Storage::Direct)
            status = EncodePixels(file, out.pixels, request.format, request.quality);
        if (status.IsSuccess())
            status = WriteTrailers(file, trailers,
                                   request.storage == Storage::Tiled ? request.tileLevel : -1);
        if (status.IsSuccess())
            status = file.Close();
        if (!status.IsSuccess())
            return status;

        // Pixel files are written after the image file is closed, so a failure here returns with
        // the image file already on disk.
        if (request.storage == Storage::Indirect) {
            out.pixelPath =
                JoinPath(folder, request.name + L"." + SiblingExtension(request.format));
            return WritePixelFile(out.pixelPath, out.pixels, request.format, request.quality);
        }
        if (request.storage == Storage::Tiled)
            return WriteTiles(request, out);
        return SuccessStatus();
    } catch (const std::bad_alloc&) {
        return Failure(QVTImaging::OutOfMemory);
    }
}

// north keeps every CameraSetup default; south copies north facing 180 degrees, and west copies
// east, including its distortion and principal point, facing 270 degrees.
std::vector<SampleRequest> StandardSamples() {
    CameraSetup north;
    CameraSetup nadir;
    nadir.kind = NadirCamera;
    nadir.tilt = 3.0;
    CameraSetup east;
    east.kind = FullModelCamera;
    east.bearing = 90.0;
    east.tilt = -45.0;
    east.distortion = true;
    east.k1 = 2e-8;
    east.principalPoint = XYPair<double>(0.01, -0.005);
    CameraSetup south = north;
    south.bearing = 180.0;
    CameraSetup west = east;
    west.bearing = 270.0;
    OrthoSetup ortho;

    auto sample = [](const wchar_t* name, std::variant<CameraSetup, OrthoSetup> model,
                     Storage storage, PixelFormat format) {
        SampleRequest request;
        request.name = name;
        request.model = std::move(model);
        request.storage = storage;
        request.format = format;
        return request;
    };
    std::vector<SampleRequest> samples = {
        sample(L"oblique-north", north, Storage::Direct, PixelFormat::Jpeg),
        sample(L"nadir", nadir, Storage::Direct, PixelFormat::Jpeg),
        sample(L"full-east", east, Storage::Direct, PixelFormat::Jpeg),
        sample(L"ortho", ortho, Storage::Direct, PixelFormat::Jpeg),
        sample(L"full-west-j2k", west, Storage::Direct, PixelFormat::Jpeg2000),
        sample(L"oblique-south-indirect", south, Storage::Indirect, PixelFormat::Tiff),
        sample(L"ortho-indirect", ortho, Storage::Indirect, PixelFormat::Bmp),
        sample(L"nadir-indirect", nadir, Storage::Indirect, PixelFormat::Jpeg),
        sample(L"oblique-north-tiled", north, Storage::Tiled, PixelFormat::Jpeg),
        sample(L"ortho-tiled", ortho, Storage::Tiled, PixelFormat::Jpeg),
    };
    // back() is "ortho-tiled" here; 600 x 520 gives 3 x 3 tiles of 256, so there is more than one
    // tile each way.
    samples.back().width = 600;
    samples.back().height = 520;
    // Terrain under the ortho: flat at 250 m, and rising 1 m in 10 to the east.
    samples.push_back(sample(L"ortho-flat-terrain", ortho, Storage::Direct, PixelFormat::Jpeg));
    // The braces set atOrigin, slopeEast and slopeNorth in that order; rows and columns keep their
    // default of 9.
    samples.back().elevation = ElevationSetup{250.0, 0.0, 0.0};
    samples.push_back(sample(L"ortho-sloped-terrain", ortho, Storage::Direct, PixelFormat::Jpeg));
    samples.back().elevation = ElevationSetup{250.0, 0.1, 0.0};
    return samples;
}

} // namespace sampleimages
