/*
 * Implements the elevation trailer on top of the elevation-grid record. Read and Write delegate to
 * the record functions and wrap their failures in trailer codes, while SetGrid and GetGrid copy
 * whole grids in and out. A file-scope factory entry ties the maker to the elevation identity, and
 * RegisterElevationTrailer repeats that registration explicitly.
 */
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/ElevationGridRecord.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerMessages.h"

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;
using QuorvantelInternalUseOnlyTypes::ElevationGrid;

namespace {

const TrailerFactoryEntry elevationEntry(QVTTrailer::Types::ElevationTrailerIdentity,
                                         &MakeElevationTrailer);

} // namespace

ElevationTrailer::ElevationTrailer() : Trailer(QVTTrailer::Types::ElevationTrailerIdentity) {}

ReturnStatusPoolPtr ElevationTrailer::Read(QuorIO::QuorIOBase& stream) {
    RecordReader reader(&stream);
    // A size below the header length gives no usable block bound, so the rest of the stream bounds
    // the record instead.
    ReturnStatusPoolPtr status =
        size >= TrailerHeaderLength
            ? QVTTypes::ReadElevationGridRecord(reader, grid, size - TrailerHeaderLength)
            : QVTTypes::ReadElevationGridRecord(reader, grid);
    if (!status.IsSuccess())
        return Failure(ElevationReadFailed, status);
    return status;
}

ReturnStatusPoolPtr ElevationTrailer::Write(QuorIO::QuorIOBase& stream) {
    ReturnStatusPoolPtr status = QVTTypes::WriteElevationGridRecord(stream, grid);
    if (!status.IsSuccess())
        return Failure(ElevationWriteFailed, status);
    return status;
}

void ElevationTrailer::SetGrid(const ElevationGrid& source) {
    grid.Assign(source);
}

ReturnStatusPoolPtr ElevationTrailer::GetGrid(ElevationGrid& target) const {
    if (!grid.HasData())
        return Failure(ElevationGridNotLoaded);
    target.Assign(grid);
    return SuccessStatus();
}

// The version is ignored; every version gets the same trailer.
std::shared_ptr<Trailer> MakeElevationTrailer(unsigned) {
    return std::make_shared<ElevationTrailer>();
}

void RegisterElevationTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::ElevationTrailerIdentity, &MakeElevationTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
