/*
 * Builds an ortho image's georeference in its OrthoImageData when a file is opened, and writes
 * that georeference back into trailers before a save. Initialize runs Image::Initialize first. It
 * then fills the model from the ortho and elevation trailers or, in a file with no trailers, from
 * a legacy header or the world-file state. That trailer-less path also looks up the four
 * coordinate-system names and builds the missing trailers in memory. PixelToGround and
 * GroundToPixel pass through a frame centred on the image, where each axis runs from -0.5 to 0.5.
 * OrthoImageDataToOrthoTrailer writes the stored names into revision-1 trailers.
 */
#include "imagemodel/image/OrthoImage.h"

#include "foundation/text/PathUtils.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/legacy/LegacyHeader.h"
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imaging/core/ImagingMessages.h"
#include "platform/crt.h"

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;
using TrailerQuorvantelInternalOnly::ElevationTrailer;
using TrailerQuorvantelInternalOnly::OrthoTrailer;
namespace Types = QVTTrailer::Types;

namespace {

// Values of worldFileKind: kind 1 is a file beside the image whose extension depends on the
// format, and kind 2 is a header file with extension hdr.
constexpr int WorldFileBesideImage = 1;
constexpr int WorldFileHeader = 2;

// The extension of the world file of this kind for the image format; empty when there is none.
std::wstring WorldFileExtension(int worldFileKind, std::uint32_t format) {
    if (worldFileKind == WorldFileHeader)
        return L"hdr";
    if (worldFileKind != WorldFileBesideImage)
        return L"";
    // Only the low byte of the format picks the loader type; for example, a TIFF format gives
    // "tfw". Any other loader type gives an empty extension, which makes CheckWorldFile clear
    // worldFile.
    switch (ImageFormatToLoaderType(format & 0xFF)) {
    case ImageTypeJPEG:
        return L"jgw";
    case ImageTypeTIFF:
        return L"tfw";
    case ImageTypeBMP:
        return L"bpw";
    default:
        return L"";
    }
}

} // namespace

void OrthoTrailerToOrthoImageData(const OrthoTrailer& trailer,
                                  GeoCoordSysInterface& coordSysInterface, OrthoImageData& model) {
    model.SetBearing(trailer.bearing);
    model.SetGroundPixelWidth(trailer.pixelWidth);
    model.SetGroundPixelHeight(trailer.pixelHeight);
    model.SetPixelSizesGiven(true);
    // The footprint fallback reads the model's current footprint, so that footprint must already
    // be in the model.
    if (trailer.polygonAbsent)
        model.SetBoundingPolygon(model.GetFootprint());
    else
        model.SetBoundingPolygon(trailer.boundingPolygon);

    // Revision 0 trailers carry their projection inside the bounding polygon, which
    // DecodeProjectionPolygon reads instead.
    if (trailer.revision > 0) {
        int code = 0;
        // Unknown names leave code 0, which selects nothing.
        (void)coordSysInterface.GetCoordSysCodeFromNames(
            trailer.coordinateSystem, trailer.coordinateSubSystem, trailer.coordinateDatum,
            trailer.coordinateUnits, code);
        GeoCoordSys projected;
        (void)projected.SelectCoordSystem(code); // failure leaves no functions; the measures say so
        model.SetProjectedSystem(projected);
        // The polygon is built after the bounding polygon is set, so it holds either the trailer's
        // polygon or the footprint.
        const GeometryObjects::ImagePolygonGeoObject polygon(model.GetBoundingPolygon());
        model.SetProjection(trailer.originX, trailer.originY, trailer.pixelX, trailer.pixelY,
                            polygon);
    } else {
        OrthoImageData::DecodeProjectionPolygon(trailer.boundingPolygon, model);
    }
}

// orthoImageData is a member and is constructed before the body runs, so AdoptModel gets a fully
// built model.
OrthoImage::OrthoImage(const GeoCoordSys& system) : orthoImageData(system) {
    AdoptModel(orthoImageData, ImageKindOrtho, system);
}

OrthoImage::~OrthoImage() = default;

ReturnStatusPoolPtr OrthoImage::Initialize(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect) {
    ReturnStatusPoolPtr result =
        Image::Initialize(stream, coordSysInterface, formatOverride, indirect);
    if (!result.IsSuccess())
        return result;
    // Any trailer at all selects the trailer path, even one with no ortho trailer. The base result
    // is then returned unchanged, because ModelFromTrailers reports no status.
    if (trailers.Count() > 0) {
        ModelFromTrailers(coordSysInterface);
        return result;
    }
    return ModelWithoutTrailers(coordSysInterface);
}

void OrthoImage::ModelFromTrailers(GeoCoordSysInterface& coordSysInterface) {
    // Only the first ortho trailer is used; without one, the model keeps what the constructor gave
    // it.
    if (auto georeference = trailers.FindFirstOf<OrthoTrailer>(Types::OrthoTrailerIdentity))
        OrthoTrailerToOrthoImageData(*georeference, coordSysInterface, orthoImageData);
    // The check runs only when worldFile is already set, so it can clear the flag but never set
    // it.
    if (worldFile)
        CheckWorldFile();
    // The grid is taken before UpdateGeoreference so the update runs with the trailer data and
    // elevations both in place.
    if (auto elevations = trailers.FindFirstOf<ElevationTrailer>(Types::ElevationTrailerIdentity))
        // A bad grid leaves the image without elevations.
        (void)elevations->GetGrid(orthoImageData.GetElevationGrid());
    (void)orthoImageData.UpdateGeoreference(); // failure keeps the georeference the trailer gave
    (void)orthoImageData.GetResolution(GetWidth()); // called for the resolution it stores
}

// The world file counts only when it exists beside the image.
void OrthoImage::CheckWorldFile() {
    // For example, kind 1 with a JPEG format and fileName "a.jpg" checks for "a.jgw".
    const std::wstring extension = WorldFileExtension(worldFileKind, format);
    if (extension.empty() || fileName.size() <= 3) {
        worldFile = false;
        return;
    }
    std::wstring candidate = fileName;
    PathReplaceExtension(candidate, extension);
    // _waccess with mode 0 tests only that the file exists.
    worldFile = _waccess(candidate.c_str(), 0) == 0;
}

// A legacy header, or else a world file, gives the georeference. Coordinate-system names that
// cannot be had stay empty: the file still opens with what it has.
ReturnStatusPoolPtr OrthoImage::ModelWithoutTrailers(GeoCoordSysInterface& coordSysInterface) {
    ReturnStatusPoolPtr result = SuccessStatus();
    // A header block with length 0 counts as no header.
    if (legacyHeaderBlock && legacyHeaderLength > 0) {
        result =
            ParseLegacyOrthoHeader(legacyHeaderBlock.get(), legacyHeaderLength, orthoImageData);
        // The block is released after one parse; its values now live in the model.
        legacyHeaderBlock.reset();
    } else {
        // Without a world file the result becomes ImageDataNotFound, but the method still fills
        // size, names and trailers before returning that failure.
        if (!worldFile)
            result = Failure(ImageDataNotFound);
        orthoImageData.SetBoundingPolygon(orthoImageData.GetFootprint());
        createdTime = 0;
        modifiedTime = 0;
    }
    // The size comes from the pixels in both branches and is set after the legacy parse, so these
    // are the values the model keeps.
    const XYPair<unsigned> size = GetSize();
    orthoImageData.SetWidth(size.x);
    orthoImageData.SetHeight(size.y);
    // The names are looked up from the code of the model's coordinate system.
    ReturnStatusPoolPtr names = coordSysInterface.GetCoordSysNames(
        orthoImageData.GetCoordSys().GetCode(), coordinateSystemName, subSystemName, datumName,
        unitsName);
    // The names are cleared together so that no partial set is left. A failed lookup does not
    // change the result.
    if (!names.IsSuccess()) {
        coordinateSystemName.clear();
        subSystemName.clear();
        datumName.clear();
        unitsName.clear();
    }
    // The trailers the file lacked, for a later save; that save checks them again.
    (void)PrepareTrailersForSave(false);
    return result;
}

ReturnStatusPoolPtr OrthoImage::Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    return SaveWithTrailers(stream, indirect, pixelsOnly);
}

Image* OrthoImage::Assign(const Image& other) {
    return AssignWithinClass(*this, other, &OrthoImage::orthoImageData);
}

// For example, with width 200 and height 100, pixel (150, 25) becomes (0.25, -0.25).
Location OrthoImage::PixelToGround(const XYPair<double>& pixel) {
    const double width = GetWidth();
    const double height = GetHeight();
    XYPair<double> normalized(0.0, 0.0);
    if (width > 0.0 && height > 0.0)
        normalized = XYPair<double>(pixel.x / width - 0.5, pixel.y / height - 0.5);
    return orthoImageData.NormalizedToGround(normalized);
}

// This is the inverse of PixelToGround: (0.25, -0.25) on a 200 by 100 image gives (150, 25). A
// zero size gives 0 on that axis.
XYPair<double> OrthoImage::GroundToPixel(const Location& point) {
    const XYPair<double> normalized = orthoImageData.GroundToNormalized(point);
    return XYPair<double>((normalized.x + 0.5) * GetWidth(), (normalized.y + 0.5) * GetHeight());
}

// A failure of the base step returns before any ortho trailer is touched.
ReturnStatusPoolPtr OrthoImage::PrepareTrailersForSave(bool forSave) {
    if (auto status = Image::PrepareTrailersForSave(forSave); !status.IsSuccess())
        return status;
    (void)orthoImageData.GetResolution(GetWidth()); // called for the resolution it stores
    (void)orthoImageData.UpdateGeoreference(); // failure keeps the georeference the trailer gave

    // The first existing ortho trailer is reused, so repeated calls add no duplicates.
    auto georeference = trailers.FindFirstOf<OrthoTrailer>(Types::OrthoTrailerIdentity);
    if (!georeference) {
        georeference = std::make_shared<OrthoTrailer>();
        trailers.Add(georeference);
    }
    OrthoImageDataToOrthoTrailer(*georeference);

    auto elevations = trailers.FindFirstOf<ElevationTrailer>(Types::ElevationTrailerIdentity);
    const ElevationGrid& grid = orthoImageData.GetElevationGrid();
    // The elevation trailer is kept only while the grid has data and at least one row and one
    // column.
    if (grid.GetData() != nullptr && grid.GetRows() > 0 && grid.GetCols() > 0) {
        if (!elevations) {
            elevations = std::make_shared<ElevationTrailer>();
            trailers.Add(elevations);
        }
        elevations->SetGrid(grid);
    } else if (elevations) {
        (void)trailers.Remove(elevations); // not held is as good as removed
    }
    return SuccessStatus();
}

void OrthoImage::OrthoImageDataToOrthoTrailer(OrthoTrailer& trailer) const {
    const OrthoImageData& model = orthoImageData;
    trailer.bearing = model.GetStoredBearing();
    trailer.pixelWidth = model.GetGroundPixelWidth();
    trailer.pixelHeight = model.GetGroundPixelHeight();
    trailer.heightOverGround = model.GetHeightOverGround();
    trailer.boundingPolygon.Assign(model.GetBoundingPolygon());
    // An unprojected model returns early, so a reused trailer keeps whatever names, origin and
    // pixel steps it held before.
    if (!model.IsProjected()) {
        trailer.revision = 0;
        return;
    }
    // The names are written as stored, which leaves them empty when the lookup failed.
    trailer.coordinateSystem = coordinateSystemName;
    trailer.coordinateSubSystem = subSystemName;
    trailer.coordinateDatum = datumName;
    trailer.coordinateUnits = unitsName;
    trailer.originX = model.GetOriginX();
    trailer.originY = model.GetOriginY();
    trailer.pixelX = model.GetProjectedPixelX();
    trailer.pixelY = model.GetProjectedPixelY();
    trailer.revision = 1;
}

} // namespace QVTImaging
