// OrthoImage: an ortho photograph. It owns its georeference and converts pixels to ground and
// back through it. Initialize fills the georeference from the trailers (image facts, ortho
// georeference, elevation grid) or, in a legacy file, from the legacy header; it also tells
// whether the image's world file exists beside it.
#pragma once

#include "imagemodel/image/Image.h"
#include "imagemodel/ortho/OrthoImageData.h"
#include "imagemodel/trailers/OrthoTrailer.h"

#include <string>

namespace QVTImaging {

// Ortho trailer into the model: bearing, ground pixel sizes, the bounding polygon (the model's
// footprint when the trailer has none) and, from revision 1, the projected system named by the
// trailer's four texts with its origin and pixel size; before it, a projection encoded in the
// polygon. Height over ground is not taken.
void OrthoTrailerToOrthoImageData(const TrailerQuorvantelInternalOnly::OrthoTrailer& trailer,
                                  GeoCoordSysInterface& coordSysInterface,
                                  QuorvantelInternalUseOnlyTypes::OrthoImageData& model);

class OrthoImage : public Image {
public:
    // The georeference on the system; kind 100; the image's coordinate system is a copy of it.
    explicit OrthoImage(const GeoCoordSys& system);
    ~OrthoImage() override;

    // Image::Initialize, then the georeference from the trailers or the legacy header. A file
    // with neither and no world file gives 22021; 22019 around a failure to name the
    // coordinate system of a file without trailers; a legacy header's parser code.
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream,
                                   GeoCoordSysInterface& coordSysInterface,
                                   std::uint32_t formatOverride, bool& indirect) override;
    ReturnStatusPoolPtr Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) override;
    // The georeference and the image part of another ortho image (not the four names); null
    // (nothing copied) for an image of another class.
    Image* Assign(const Image& other) override;
    // Normalised by the image's width and height; the image centre when either is 0.
    Location PixelToGround(const XYPair<double>& pixel) override;
    XYPair<double> GroundToPixel(const Location& point) override;
    // The image's trailers, then the ortho trailer and the elevation trailer (kept only while
    // the grid holds data) from the georeference.
    ReturnStatusPoolPtr PrepareTrailersForSave(bool forSave) override;

    QuorvantelInternalUseOnlyTypes::OrthoImageData& GetOrthoImageData() { return orthoImageData; }
    const QuorvantelInternalUseOnlyTypes::OrthoImageData& GetOrthoImageData() const {
        return orthoImageData;
    }
    const std::wstring& GetCoordinateSystemName() const { return coordinateSystemName; }
    const std::wstring& GetDatumName() const { return datumName; }
    const std::wstring& GetSubSystemName() const { return subSystemName; }
    const std::wstring& GetUnitsName() const { return unitsName; }

private:
    void ModelFromTrailers(GeoCoordSysInterface& coordSysInterface);
    void CheckWorldFile();
    ReturnStatusPoolPtr ModelWithoutTrailers(GeoCoordSysInterface& coordSysInterface);
    // The georeference and the four names into the ortho trailer, as saving writes it.
    void OrthoImageDataToOrthoTrailer(TrailerQuorvantelInternalOnly::OrthoTrailer& trailer) const;

    std::wstring coordinateSystemName;
    std::wstring datumName;
    std::wstring subSystemName;
    std::wstring unitsName;
    QuorvantelInternalUseOnlyTypes::OrthoImageData orthoImageData;
};

} // namespace QVTImaging
