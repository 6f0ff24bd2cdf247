// ElevationTrailer (identity 9): an elevation grid over an ortho image, stored as one
// elevation-grid record (ElevationGridRecord.h).
#pragma once

#include "imagemodel/terrain/ElevationGrid.h"
#include "imagemodel/trailers/Trailer.h"

#include <memory>

namespace TrailerQuorvantelInternalOnly {

class ElevationTrailer : public Trailer {
public:
    // An empty grid.
    ElevationTrailer();

    // Reads the record into the grid, bounded by the block's data when its size is known;
    // 20006 with the record's failure inside.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // 20013 with the record's failure inside (21029 for a grid without values).
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    // The trailer's grid becomes a copy of the given one.
    void SetGrid(const QuorvantelInternalUseOnlyTypes::ElevationGrid& source);
    // Copies the trailer's grid into the given one when it holds data; 20024, leaving the
    // given grid unchanged, otherwise.
    ReturnStatusPoolPtr GetGrid(QuorvantelInternalUseOnlyTypes::ElevationGrid& target) const;

    const QuorvantelInternalUseOnlyTypes::ElevationGrid& Grid() const { return grid; }

private:
    QuorvantelInternalUseOnlyTypes::ElevationGrid grid;
};

std::shared_ptr<Trailer> MakeElevationTrailer(unsigned version);
void RegisterElevationTrailer();

} // namespace TrailerQuorvantelInternalOnly
