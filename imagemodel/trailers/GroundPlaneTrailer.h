// GroundPlaneTrailer (identity 8): the ground-plane mesh of an oblique image as a grid of cell
// depths with the ratio relating image positions to grid positions.
//
// Block data: u32 rows, u32 columns, f64 image-to-ground ratio, then rows x columns f64
// depths row by row (row r, column c at index r x columns + c). Counts that are 0, negative as
// signed integers, or whose depths would not fit the block are refused (20026) before
// anything is allocated.
#pragma once

#include "imagemodel/terrain/GroundPlane.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

class GroundPlaneTrailer : public Trailer {
public:
    GroundPlaneTrailer();

    // 20002 with the field's name around a failed read, 20026 for unusable counts, 20001 when
    // the depths cannot be allocated.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // The counts, the ratio and the depths; 20026, writing nothing, without depths or with a
    // grid Read would refuse; 20009 with the field's name around a failed write.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    // Initialises the ground plane with the trailer's grid (20028 around its failure) and sets
    // every depth (20027 with the row and column of the first refused cell); on success the
    // ground plane is marked as holding every depth.
    ReturnStatusPoolPtr
    ApplyToGroundPlane(QuorvantelInternalUseOnlyTypes::GroundPlane& groundPlane) const;
    // Takes the ground plane's grid, ratio and depths (20001 when they cannot be allocated,
    // leaving the trailer unchanged; 20027 with the row and column of the first unreadable cell).
    ReturnStatusPoolPtr
    SetFromGroundPlane(const QuorvantelInternalUseOnlyTypes::GroundPlane& groundPlane);

    std::int32_t numberOfRows = 0;
    std::int32_t numberOfColumns = 0;
    double imageToGroundRatio = 0.0;
    std::shared_ptr<double[]> groundPlaneData;

private:
    // The number of depths the counts give, or 0 when they are not both positive.
    std::uint64_t CellCount() const;
    // The most data bytes the block can hold after its 16-byte head: from the block size when
    // it is known (0 for a block too small for the head), else from what is left of the stream.
    std::uint64_t DepthBytesAvailable(QuorIO::QuorIOBase& stream) const;
};

std::shared_ptr<Trailer> MakeGroundPlaneTrailer(unsigned version);
void RegisterGroundPlaneTrailer();

} // namespace TrailerQuorvantelInternalOnly
