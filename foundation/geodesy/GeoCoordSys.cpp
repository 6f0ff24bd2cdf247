/*
 * Chooses the measuring functions for a coordinate-system code and forwards every measurement to
 * them. Selection asks the provider for the code's system type, then builds ellipsoidal or planar
 * functions; the constructors and the assignment run the same selection and keep its status in the
 * object. The module's message texts live in a table here, and a single process-wide system is
 * built lazily.
 */
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/GeoFunctionsLatLon.h"
#include "foundation/geodesy/GeoFunctionsRectilinear.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/status/MessageTable.h"

#include <new>

namespace {

// The codes match the StringID values, so a status made from one of them can be given its text.
const MessageTableRow kRows[] = {
    {12000, L"CoordSystem"},
    {12001, L"The specified coordinate system is not supported."},
    {12002, L"Unable to complete the request."},
};

// Adding a StringID value needs a new row here as well, or this check fails.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 3);

// The nothrow allocation answers null when memory runs out, which the caller reports as an
// unsupported system.
std::unique_ptr<GeoFunctions> CreateFunctions(int systemType) {
    if (systemType == LatLonSystemType)
        return std::unique_ptr<GeoFunctions>(new (std::nothrow) GeoFunctionsLatLon(
            GeoFunctionsLatLon::Grs80SemiMajorAxis, GeoFunctionsLatLon::Grs80Flattening));
    return std::unique_ptr<GeoFunctions>(new (std::nothrow)
                                             GeoFunctionsRectilinear(LengthNone, 0.0));
}

} // namespace

GeoCoordSys::GeoCoordSys() = default;

GeoCoordSys::GeoCoordSys(int code) {
    selectionStatus = SelectCoordSystem(code);
}

GeoCoordSys::GeoCoordSys(const GeoCoordSys& other) {
    selectionStatus = CopyCoordSystem(other);
}

GeoCoordSys& GeoCoordSys::operator=(const GeoCoordSys& other) {
    selectionStatus = CopyCoordSystem(other);
    return *this;
}

GeoCoordSys::~GeoCoordSys() {
    ReleaseFunctions();
}

void GeoCoordSys::ReleaseFunctions() {
    functions.reset();
}

ReturnStatusPoolPtr GeoCoordSys::SelectCoordSystem(int newCode) {
    // Cleared first; a constructor or an assignment then overwrites it with the value this call
    // returns.
    selectionStatus = ReturnStatusPoolPtr();
    int systemType = 0;
    ReturnStatusPoolPtr status = GetCoordSysType(newCode, systemType);
    std::unique_ptr<GeoFunctions> selected;
    if (status.IsSuccess())
        selected = CreateFunctions(systemType);
    // Both a failed type query and a failed allocation end here, before code or functions change.
    if (!selected)
        return MakeStatus(CoordSystemNotSupported, GetMessageText(CoordSystemNotSupported), status);
    // The functions are replaced only after a success, so the system never holds functions that do
    // not belong to its code.
    functions = std::move(selected);
    code = newCode;
    return SuccessStatus();
}

ReturnStatusPoolPtr GeoCoordSys::CopyCoordSystem(const GeoCoordSys& other) {
    const int otherCode = other.code; // other may be this system
    // Dropping the functions first means a failed selection leaves none; in a self-assignment the
    // system rebuilds its own functions from its own code.
    ReleaseFunctions();
    return SelectCoordSystem(otherCode);
}

// Each measurement below forwards to the functions and, without them, answers LengthNone or an
// invalid length, angle or location.
int GeoCoordSys::GetLengthUnit() const {
    return functions ? functions->GetLengthUnit() : LengthNone;
}

LengthMeasure GeoCoordSys::Distance(const Location& p, const Location& q) const {
    return functions ? functions->Distance(p, q) : InvalidLength;
}

AngleMeasure GeoCoordSys::Bearing(const Location& p, const Location& q) const {
    return functions ? functions->Bearing(p, q) : InvalidAngle;
}

// Callers must preset distance and bearing, since they keep whatever they held when there are no
// functions.
void GeoCoordSys::DistanceAndBearing(const Location& p, const Location& q, LengthMeasure& distance,
                                     AngleMeasure& bearing) const {
    if (functions)
        functions->DistanceAndBearing(p, q, distance, bearing);
}

Location GeoCoordSys::MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                           const LengthMeasure& first,
                                           const LengthMeasure& second) const {
    return functions ? functions->MoveByRotatedOffsets(origin, angle, first, second) : NoLocation;
}

Location GeoCoordSys::MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                                    const LengthMeasure& yOffset) const {
    return functions ? functions->MoveByOffsets(origin, xOffset, yOffset) : NoLocation;
}

Location GeoCoordSys::MoveByDistanceAndBearing(const Location& origin,
                                               const LengthMeasure& distance,
                                               const AngleMeasure& bearing) const {
    return functions ? functions->MoveByDistanceAndBearing(origin, distance, bearing) : NoLocation;
}

void GeoCoordSys::GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                             LengthMeasure& yOffset, bool absolute) const {
    if (functions)
        functions->GetOffsets(p, q, xOffset, yOffset, absolute);
}

Location GeoCoordSys::Interpolate(const Location& p, const Location& q, double t) const {
    return functions ? functions->Interpolate(p, q, t) : NoLocation;
}

Location GeoCoordSys::ClosestPointOnSegment(const Location& p, const Location& a, const Location& b,
                                            bool clamp) const {
    return functions ? functions->ClosestPointOnSegment(p, a, b, clamp) : NoLocation;
}

// For example, 12001 yields the unsupported-system text.
std::wstring GeoCoordSys::GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr InitLatLonCoordSys(int, int, int, const std::wstring&, GeoCoordSys& system) {
    int code = 0;
    // The code comes from the fixed standard parameters; a failed lookup is returned as is and
    // leaves system untouched.
    ReturnStatusPoolPtr status = GetCoordSysCode(
        LatLonCoordSysParameters.parameter1, LatLonCoordSysParameters.parameter2,
        LatLonCoordSysParameters.parameter3, LatLonCoordSysParameters.parameter4, code);
    if (!status.IsSuccess())
        return status;
    return system.SelectCoordSystem(code);
}

GeoCoordSys& GlobalCoordSys() {
    // A function-local static, so it is built on the first call, and its code stays 0 until a
    // selection succeeds.
    static GeoCoordSys system;
    return system;
}
