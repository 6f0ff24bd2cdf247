// Sample image files for tests and benchmarks: a GroundScene seen through an oblique camera
// model or an ortho georeference, written with its trailer chain as the system reads it.
//
// A sample is written as one of three storages:
// - direct: the encoded pixels, then the trailer chain and the short file cap, in one file;
// - indirect: the image file holds the trailer chain only, its cap flagged indirect, and the
//   pixels lie in a sibling file of the same base name with the extension "jpg", "jp2",
//   "tif" or "bmp" of the pixel format;
// - tiled: the cap flagged indirect and tiled; the pixels lie in 256 x 256 tiles (cut at the
//   right and bottom edges) named as the tiled loader names them: the tile folder is the
//   tiled copy's folder (or the image's own) joined to the image's file name, the tiles at
//   level -1 sit beside the image as "<base>.<column><row>.<ext>" (so at most 10 columns and
//   10 rows), at a level L >= 0 in the folder "L" as "<column>-<row>.<ext>". A level other
//   than -1 is stored in a long-form cap written over the short one.
// The trailers: image facts (times, stored format, size, 3 bands, footprint), a thumbnail of
// at most 128 x 100 pixels, a camera-model trailer (".kvq") or an ortho trailer (".kvo"), and
// when asked an elevation trailer.
// Everything is in the geographic coordinate system, angles in radians, lengths in metres.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/loaders/ImageLoader.h"
#include "tools/samples/SampleScene.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sampleimages {

// An oblique camera. Angles in degrees as the camera model takes them: tilt is the depression
// of the axis below the horizontal for kind 1, the forward tilt from the vertical for kind 2,
// and the model's second rotation for kind 3 (-45 looks 45 degrees down along the bearing).
// A kind-3 image runs along its x axis: the ground ahead lies to the right, the ground to the
// right of the bearing lies below, and a vertical edge rises to the right.
// The camera is placed so that its image centre sees the view centre on the ground.
struct CameraSetup {
    QuorvantelInternalUseOnlyTypes::CameraModelKind kind =
        QuorvantelInternalUseOnlyTypes::SingleTiltCamera;
    double bearing = 0.0;
    double tilt = 45.0;
    double roll = 0.0;
    // Metres above the ground.
    double altitude = 500.0;
    // The elevation of the ground, metres: stored in the camera model, whose altitude is then
    // the ground elevation plus the altitude above.
    double groundElevation = 0.0;
    // Millimetres, as the focal plane.
    double focalLength = 150.0;
    XYPair<double> focalPlane{36.0, 27.0};
    // Lens distortion (flag 0x10) with K1 to K3 on r squared in pixels, about the principal
    // point (normalised units).
    bool distortion = false;
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    XYPair<double> principalPoint{0.0, 0.0};
    LocalPoint viewCentre{5.0, 5.0};

    bool operator==(const CameraSetup&) const = default;
};

// A north-up ortho image in the geographic system, its centre over the view centre.
struct OrthoSetup {
    // Ground size of one pixel, metres.
    double pixelSize = 0.35;
    LocalPoint viewCentre{5.0, 5.0};

    bool operator==(const OrthoSetup&) const = default;
};

// A planar terrain stored as an elevation grid over the image: the elevation in metres at the
// scene origin, rising by the slopes (metres per metre east and north). The grid's cells sit
// on rows x columns image points spread evenly from edge to edge; a cell whose ground point
// cannot be computed holds no data. Only the pixels' ground stays flat at elevation 0.
struct ElevationSetup {
    static constexpr std::uint32_t MaxCells = 1024;

    double atOrigin = 0.0;
    double slopeEast = 0.0;
    double slopeNorth = 0.0;
    // 2 to MaxCells each.
    std::uint32_t rows = 9;
    std::uint32_t columns = 9;

    // The terrain's elevation at a point of the scene's local frame.
    double ElevationAt(const LocalPoint& point) const {
        return atOrigin + slopeEast * point.east + slopeNorth * point.north;
    }
};

enum class Storage { Direct, Indirect, Tiled };
enum class PixelFormat { Jpeg, Jpeg2000, Tiff, Bmp };

// The scene origin of the standard samples: 45 N, 93 W.
Location StandardOrigin();

struct SampleRequest {
    // The file name without extension; ".kvq" or ".kvo" is added.
    std::wstring name;
    // The origin of the sample's ground scene (the default scene).
    Location origin = StandardOrigin();
    std::uint32_t width = 400;
    std::uint32_t height = 300;
    std::variant<CameraSetup, OrthoSetup> model;
    Storage storage = Storage::Direct;
    PixelFormat format = PixelFormat::Jpeg;
    // Tiled storage only.
    int tileLevel = -1;
    int quality = 90;
    // An elevation trailer of the terrain, when set.
    std::optional<ElevationSetup> elevation;
    std::uint32_t createdTime = 1167652800; // 2007-01-01 12:00 UTC
    std::uint32_t modifiedTime = 1167739200;
};

struct SampleResult {
    std::wstring imagePath;
    // The sibling pixel file (indirect), else empty.
    std::wstring pixelPath;
    // Tiled: every tile file, row by row.
    std::vector<std::wstring> tilePaths;
    // The model the pixels were rendered through: one of the two.
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::QuorvImageData> camera;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::OrthoImageData> ortho;
    // The scene, its line width set as the pixels were drawn, and the pixels before encoding.
    std::shared_ptr<GroundScene> scene;
    QVTImaging::ImageBitmap pixels;

    const QuorvantelInternalUseOnlyTypes::ImageData& Model() const;
};

// The loader type, the stored image-facts format and the sibling extension of a format.
QVTImaging::ImageTypes LoaderType(PixelFormat format);
std::uint32_t StoredFormat(PixelFormat format);
const wchar_t* SiblingExtension(PixelFormat format);

// The camera model of a camera description for an image of the size, around the scene's origin.
QuorvantelInternalUseOnlyTypes::QuorvImageData BuildCameraModel(const CameraSetup& setup,
                                                                std::uint32_t width,
                                                                std::uint32_t height,
                                                                const GroundScene& scene);
QuorvantelInternalUseOnlyTypes::OrthoImageData BuildOrthoModel(const OrthoSetup& setup,
                                                               std::uint32_t width,
                                                               std::uint32_t height,
                                                               const GroundScene& scene);

// Renders the default scene around the sample's origin through the sample's model, its grid lines
// at least 2 pixels wide, and writes the sample into the folder (which must exist; a level
// folder for tiles is made). 22003 for a sample that cannot be written (empty name, a size of 0
// or above 65536, more than 10 tile columns or rows at level -1, a quality outside 1..100,
// an elevation grid of fewer than 2 or more than ElevationSetup::MaxCells rows or columns),
// 22012 when a file cannot be created, 22006 around a failing encoder or trailer write, 22001
// when memory is short.
ReturnStatusPoolPtr WriteSample(const SampleRequest& request, const std::wstring& folder,
                                SampleResult& out);

// The set make_samples writes: each camera kind and the ortho, each storage, the pixel
// formats.
std::vector<SampleRequest> StandardSamples();

} // namespace sampleimages
