// OrthoTrailer (identity 3): the georeference of an ortho image: bearing, ground pixel size,
// height over ground, bounding polygon and, in its later form, a projected coordinate system
// named by four texts with an origin and a signed pixel size.
//
// Block data, all little-endian: f64 Bearing (radians), f64 Pixel Width, f64 Pixel Height;
// with the revision flag (trailer-set version 185 on) f64 Height Over Ground and the four
// polygon vertices (f64 y, f64 x each); then, when the block (header included) is longer than
// 104 bytes, u32 Revision, four 8-bit string records (system, sub-system, datum, units) and
// f64 Origin X, Origin Y, Pixel X, Pixel Y. The writer always writes every element.
#pragma once

#include "foundation/measures/AngleMeasure.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TrailerQuorvantelInternalOnly {

// The block size, header included, up to which a block ends with the polygon.
inline constexpr std::uint32_t OrthoTrailerBaseBlockSize = 104;
// The first trailer-set version whose ortho blocks carry the height and the polygon.
inline constexpr unsigned OrthoTrailerRevisionVersion = 185;

class OrthoTrailer : public Trailer {
public:
    OrthoTrailer();

    // Stores each field as it is read. The first failing read, or a read that reaches past
    // the block's data (when the block size is known), gives 20002 with the field's name.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // Every element; 20009 with the field's name on the first failing write.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    AngleMeasure bearing;
    double pixelWidth = 0.0;
    double pixelHeight = 0.0;
    double heightOverGround = 0.0;
    GeometryObjects::ImagePolygonGeoObject boundingPolygon;
    // The block had no height over ground and no bounding polygon.
    bool polygonAbsent = false;
    // Above 0: the projected georeference below is valid.
    std::int32_t revision = 0;
    std::wstring coordinateSystem;
    std::wstring coordinateDatum;
    std::wstring coordinateSubSystem;
    std::wstring coordinateUnits;
    double originX = 0.0;
    double originY = 0.0;
    double pixelX = 0.0;
    double pixelY = 0.0;
    // The block carries the height over ground and the bounding polygon.
    bool revisionFlag = true;
};

// A new ortho trailer whose revision flag is set from version 185 on.
std::shared_ptr<Trailer> MakeOrthoTrailer(unsigned version);
void RegisterOrthoTrailer();

} // namespace TrailerQuorvantelInternalOnly
