// QuorvTrailer (identity 4): the camera model of an oblique image, as the oblique image copies
// it into its QuorvImageData.
//
// Three block layouts, chosen by the trailer-set version of the file cap. All share a head of
// ten little-endian doubles: Location y and x, Altitude, Elevation, Declination, Bearing and
// Roll (radians), Focal Length, Focal Plane x and y. Then:
// - layout 0 (versions up to 188): four i32 (Original Columns, Original Rows, Column Offset,
//   Row Offset); 96 bytes. The orientation is derived from the declination.
// - layout 1 (189 and 190): a "Nadir Orientation" byte, then the four i32; 97 bytes.
// - layout 2 (191 on): Orientation (u32), the four i32, Principal Point Offset x and y, K1,
//   K2 and K3 (f64); 140 bytes.
// A block is always written in layout 2.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/measures/AngleMeasure.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

class QuorvTrailer : public Trailer {
public:
    static constexpr std::uint32_t DeclinationOnlyLayout = 0;
    static constexpr std::uint32_t NadirByteLayout = 1;
    static constexpr std::uint32_t ExtendedLayout = 2;
    // Camera-model kinds that the two older layouts give.
    static constexpr std::uint32_t SingleTiltOrientation = 1;
    static constexpr std::uint32_t NadirOrientation = 2;
    // Layout 0: a camera tilted less than this (radians) is a nadir camera.
    static constexpr double NadirDeclinationLimit = 0.35;

    // Every field 0 but the distortion defaults, layout 2 with the extended fields.
    QuorvTrailer();

    // Reads the fields of the trailer's layout, each stored as soon as it is read; the first
    // failing read gives 20002 with the field's name and the stream's failure inside.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // Layout 2 whatever the trailer's layout; 20009 with the field's name around a failed
    // write.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    Location location;
    double altitude = 0.0;
    double elevation = 0.0;
    AngleMeasure declination;
    AngleMeasure bearing;
    AngleMeasure roll;
    double focalLength = 0.0;
    XYPair<double> focalPlane{0.0, 0.0};
    // The camera-model flags; bits 0-3 the camera-model kind.
    std::uint32_t orientation = 0;
    std::int32_t originalColumns = 0;
    std::int32_t originalRows = 0;
    std::int32_t columnOffset = 0;
    std::int32_t rowOffset = 0;
    XYPair<double> principalPointOffset{0.0, 0.0};
    double k1 = -4.965553e-09;
    double k2 = -1.6260093e-17;
    double k3 = 1.3068815e-22;
    std::uint32_t layout = ExtendedLayout;
    // The principal point and K1 to K3 are stored.
    bool extended = true;

private:
    ReturnStatusPoolPtr ReadOrientation(QuorIO::QuorIOBase& stream);
};

// Layout 0 for versions up to 188, layout 1 for 189 and 190, layout 2 with the extended
// fields above 190.
std::shared_ptr<Trailer> MakeQuorvTrailer(unsigned version);
void RegisterQuorvTrailer();

} // namespace TrailerQuorvantelInternalOnly
