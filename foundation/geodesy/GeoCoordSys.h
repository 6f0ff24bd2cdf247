// A coordinate system: its code and the measuring functions for it.
//
// Selecting a code asks the process-wide provider for the code's system type: the geographic
// type (1000000) gets ellipsoidal functions on GRS80, any other type planar functions. A failed
// selection changes nothing: the system selected before keeps measuring. A copy builds
// functions of its own from the other's code; a failed copy leaves no functions, since the
// system must not go on measuring as the one it was to replace. Without functions every
// measurement answers "impossible" (a value that is not a number) and leaves out arguments
// untouched. A constructor or an assignment cannot return the result of the selection it
// makes: the object keeps it (SelectionStatus).
#pragma once

#include "foundation/geodesy/GeoFunctions.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <memory>
#include <string>

class GeoCoordSys {
public:
    // Codes of the coordinate-system module (base 12000).
    enum StringID : std::int32_t {
        CoordSystemBase = 12000,
        CoordSystemNotSupported = 12001,
        CoordSystemRequestFailed = 12002,
    };

    GeoCoordSys();
    explicit GeoCoordSys(int code);
    GeoCoordSys(const GeoCoordSys& other);
    GeoCoordSys& operator=(const GeoCoordSys& other);
    virtual ~GeoCoordSys();

    // Replaces the code and the functions with those for the code's system type. On failure
    // (12001, with the type query's result as cause) both stay as they were.
    ReturnStatusPoolPtr SelectCoordSystem(int code);
    // Drops the functions, then selects the other's code: on failure the code stays and the
    // system has no functions.
    ReturnStatusPoolPtr CopyCoordSystem(const GeoCoordSys& other);

    // The result of the selection made by the constructor or the last assignment; empty after
    // a success, and cleared by SelectCoordSystem, which returns its own result.
    const ReturnStatusPoolPtr& SelectionStatus() const { return selectionStatus; }

    // The selected code; 0 until a selection succeeds.
    int GetCode() const { return code; }
    // True when a selection gave the system its measuring functions.
    bool HasFunctions() const { return functions != nullptr; }

    int GetLengthUnit() const;
    LengthMeasure Distance(const Location& p, const Location& q) const;
    AngleMeasure Bearing(const Location& p, const Location& q) const;
    void DistanceAndBearing(const Location& p, const Location& q, LengthMeasure& distance,
                            AngleMeasure& bearing) const;
    Location MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                  const LengthMeasure& first, const LengthMeasure& second) const;
    Location MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                           const LengthMeasure& yOffset) const;
    Location MoveByDistanceAndBearing(const Location& origin, const LengthMeasure& distance,
                                      const AngleMeasure& bearing) const;
    void GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                    LengthMeasure& yOffset, bool absolute) const;
    Location Interpolate(const Location& p, const Location& q, double t) const;
    Location ClosestPointOnSegment(const Location& p, const Location& a, const Location& b,
                                   bool clamp) const;

    // The text of a code of this module; empty outside its table.
    static std::wstring GetMessageText(std::int32_t code);

private:
    void ReleaseFunctions();

    int code = 0;
    // Names of the system; kept empty.
    std::string systemName;
    std::string datumName;
    std::unique_ptr<GeoFunctions> functions;
    ReturnStatusPoolPtr selectionStatus;
};

// Selects the standard geographic system in the given system; the four describing arguments
// have no effect.
ReturnStatusPoolPtr InitLatLonCoordSys(int parameter1, int parameter2, int parameter3,
                                       const std::wstring& name, GeoCoordSys& system);

// The process-wide coordinate system of the control, default-constructed on first use; the
// module's start-up selects the standard geographic system in it.
GeoCoordSys& GlobalCoordSys();
