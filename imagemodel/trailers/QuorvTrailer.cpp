/*
 * Reads and writes the camera-model block in the layout that MakeQuorvTrailer chose from the
 * trailer-set version. Read runs the shared head fields through RunSteps, then ReadOrientation for
 * the layout's orientation, then the four integers, and only an extended trailer goes on to the
 * principal point and K1 to K3. Write always runs every field in extended order, so a block read
 * in layout 0 or 1 is written back in layout 2. Fields are stored as they are read, so a failed
 * read leaves the earlier ones set.
 */
#include "imagemodel/trailers/QuorvTrailer.h"
#include "foundation/records/RecordSerialization.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <cmath>
#include <functional>
#include <initializer_list>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

// Built from the same identity and maker that RegisterQuorvTrailer passes to
// ForceTrailerRegistration.
const TrailerFactoryEntry quorvEntry(QVTTrailer::Types::QuorvTrailerIdentity, &MakeQuorvTrailer);

// Versions up to this one store layout 0, up to NadirByteLastVersion layout 1.
constexpr unsigned DeclinationOnlyLastVersion = 188;
constexpr unsigned NadirByteLastVersion = 190;

// One field of the block: its name, as failures report it, and how it moves.
struct FieldStep {
    const wchar_t* name;
    // Reads or writes one field and answers the stream's status, which RunSteps wraps on failure.
    std::function<ReturnStatusPoolPtr(QuorIO::QuorIOBase&)> move;
};

// Runs the steps in order; the first failure gives code with the step's name around it.
ReturnStatusPoolPtr RunSteps(QuorIO::QuorIOBase& stream, StringID code,
                             std::initializer_list<FieldStep> steps) {
    // Steps run in list order, which is the block's order; after the first failure no later step
    // runs. An empty list succeeds.
    for (const FieldStep& step : steps) {
        ReturnStatusPoolPtr status = step.move(stream);
        if (!status.IsSuccess())
            return Failure(code, step.name, status);
    }
    return SuccessStatus();
}

// Reads into a local, so the field keeps its old value when the read fails.
ReturnStatusPoolPtr ReadDoubleField(QuorIO::QuorIOBase& stream, double& field) {
    double value = 0.0;
    ReturnStatusPoolPtr status = ReadDoubles(stream, &value, 1);
    if (status.IsSuccess())
        field = value;
    return status;
}

// The stored bits are taken as signed, e.g. 0xFFFFFFFF becomes -1; Write casts back the same way.
ReturnStatusPoolPtr ReadInt32Field(QuorIO::QuorIOBase& stream, std::int32_t& field) {
    std::uint32_t value = 0;
    ReturnStatusPoolPtr status = ReadUInt32(stream, value);
    if (status.IsSuccess())
        field = static_cast<std::int32_t>(value);
    return status;
}

ReturnStatusPoolPtr ReadByte(QuorIO::QuorIOBase& stream, std::uint8_t& value) {
    std::uint32_t count = 1;
    return stream.ReadValue(&value, count);
}

} // namespace

QuorvTrailer::QuorvTrailer() : Trailer(QVTTrailer::Types::QuorvTrailerIdentity) {}

// Layout 2 reads the u32 as stored, layout 1 maps its byte, and layout 0 reads nothing and derives
// the kind from the declination.
ReturnStatusPoolPtr QuorvTrailer::ReadOrientation(QuorIO::QuorIOBase& stream) {
    if (layout == ExtendedLayout) {
        ReturnStatusPoolPtr status = ReadUInt32(stream, orientation);
        if (!status.IsSuccess())
            return Failure(ReadFailed, L"Orientation", status);
        return status;
    }
    if (layout == NadirByteLayout) {
        std::uint8_t nadir = 0;
        ReturnStatusPoolPtr status = ReadByte(stream, nadir);
        if (!status.IsSuccess())
            return Failure(ReadFailed, L"Nadir Orientation", status);
        // Any non-zero byte means nadir (2); zero means single tilt (1).
        orientation = nadir != 0 ? NadirOrientation : SingleTiltOrientation;
        return status;
    }
    // Needs the declination the head steps have already read. E.g. -0.2 rad gives 0.2 < 0.35, so
    // nadir; 0.4 rad gives single tilt.
    const double tilt = declination.Get(AngleRadian, false);
    orientation =
        std::fabs(tilt) < NadirDeclinationLimit ? NadirOrientation : SingleTiltOrientation;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorvTrailer::Read(QuorIO::QuorIOBase& stream) {
    ReturnStatusPoolPtr status =
        RunSteps(stream, ReadFailed,
                 {{L"Location", [this](auto& s) { return ReadLocation(s, location); }},
                  {L"Altitude", [this](auto& s) { return ReadDoubleField(s, altitude); }},
                  {L"Elevation", [this](auto& s) { return ReadDoubleField(s, elevation); }},
                  {L"Declination", [this](auto& s) { return ReadAngle(s, declination); }},
                  {L"Bearing", [this](auto& s) { return ReadAngle(s, bearing); }},
                  {L"Roll", [this](auto& s) { return ReadAngle(s, roll); }},
                  {L"Focal Length", [this](auto& s) { return ReadDoubleField(s, focalLength); }},
                  {L"Focal Plane", [this](auto& s) { return ReadXYPair(s, focalPlane); }}});
    if (!status.IsSuccess())
        return status;
    // Must follow the head steps, since layout 0 derives the orientation from the declination.
    status = ReadOrientation(stream);
    if (!status.IsSuccess())
        return status;
    status = RunSteps(
        stream, ReadFailed,
        {{L"Original Columns", [this](auto& s) { return ReadInt32Field(s, originalColumns); }},
         {L"Original Rows", [this](auto& s) { return ReadInt32Field(s, originalRows); }},
         {L"Column Offset", [this](auto& s) { return ReadInt32Field(s, columnOffset); }},
         {L"Row Offset", [this](auto& s) { return ReadInt32Field(s, rowOffset); }}});
    // Layouts 0 and 1 end after Row Offset; the principal point and K1 to K3 keep their defaults.
    if (!status.IsSuccess() || !extended)
        return status;
    return RunSteps(stream, ReadFailed,
                    {{L"Principal Point Offset",
                      [this](auto& s) { return ReadXYPair(s, principalPointOffset); }},
                     {L"K1", [this](auto& s) { return ReadDoubleField(s, k1); }},
                     {L"K2", [this](auto& s) { return ReadDoubleField(s, k2); }},
                     {L"K3", [this](auto& s) { return ReadDoubleField(s, k3); }}});
}

ReturnStatusPoolPtr QuorvTrailer::Write(QuorIO::QuorIOBase& stream) {
    // The mirror of ReadInt32Field: a negative offset is written as its two's-complement bits.
    auto writeInt32 = [](QuorIO::QuorIOBase& s, std::int32_t value) {
        return WriteUInt32(s, static_cast<std::uint32_t>(value));
    };
    // All 17 steps run whatever the layout, so a layout-0 trailer writes its derived orientation
    // as a u32 and a non-extended one writes the default distortion values. The [&] lambdas hold
    // writeInt32 by reference, which is valid because RunSteps runs them within this call.
    return RunSteps(
        stream, WriteFailed,
        {{L"Location", [this](auto& s) { return WriteLocation(s, location); }},
         {L"Altitude", [this](auto& s) { return WriteDoubles(s, &altitude, 1); }},
         {L"Elevation", [this](auto& s) { return WriteDoubles(s, &elevation, 1); }},
         {L"Declination", [this](auto& s) { return WriteAngle(s, declination); }},
         {L"Bearing", [this](auto& s) { return WriteAngle(s, bearing); }},
         {L"Roll", [this](auto& s) { return WriteAngle(s, roll); }},
         {L"Focal Length", [this](auto& s) { return WriteDoubles(s, &focalLength, 1); }},
         {L"Focal Plane", [this](auto& s) { return WriteXYPair(s, focalPlane); }},
         {L"Orientation", [this](auto& s) { return WriteUInt32(s, orientation); }},
         {L"Original Columns", [&](auto& s) { return writeInt32(s, originalColumns); }},
         {L"Original Rows", [&](auto& s) { return writeInt32(s, originalRows); }},
         {L"Column Offset", [&](auto& s) { return writeInt32(s, columnOffset); }},
         {L"Row Offset", [&](auto& s) { return writeInt32(s, rowOffset); }},
         {L"Principal Point Offset",
          [this](auto& s) { return WriteXYPair(s, principalPointOffset); }},
         {L"K1", [this](auto& s) { return WriteDoubles(s, &k1, 1); }},
         {L"K2", [this](auto& s) { return WriteDoubles(s, &k2, 1); }},
         {L"K3", [this](auto& s) { return WriteDoubles(s, &k3, 1); }}});
}

// E.g. version 188 gives layout 0, 189 or 190 gives layout 1, and both of these clear extended.
// Version 191 or later keeps the constructor's layout 2 with extended set.
std::shared_ptr<Trailer> MakeQuorvTrailer(unsigned version) {
    auto trailer = std::make_shared<QuorvTrailer>();
    if (version <= NadirByteLastVersion) {
        trailer->layout = version <= DeclinationOnlyLastVersion
                              ? QuorvTrailer::DeclinationOnlyLayout
                              : QuorvTrailer::NadirByteLayout;
        trailer->extended = false;
    }
    return trailer;
}

void RegisterQuorvTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::QuorvTrailerIdentity, &MakeQuorvTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
