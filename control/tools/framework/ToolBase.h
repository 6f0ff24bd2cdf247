// ToolBase: the model of a mouse tool. It holds the ground points of one measurement (the
// start, and the end that moves with the pointer) in its coordinate system and what the tool
// measures; it knows nothing of windows. Subclasses add what their measurement needs.
#pragma once

#include "control/tools/framework/MeasureCode.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/status/ReturnStatus.h"

#include <array>
#include <optional>

namespace QuorvantelInternalUseOnlyTypes {

class ToolBase {
public:
    using Corners = std::array<Location, 4>;

    // Copies the process-wide coordinate system.
    explicit ToolBase(int measureCode);
    ToolBase(const GeoCoordSys& system, int measureCode);
    ToolBase(const ToolBase&) = default;
    ToolBase& operator=(const ToolBase&) = default;
    virtual ~ToolBase();

    virtual void StartAt(const Location& point);
    virtual void MoveTo(const Location& point);
    virtual void EndAt(const Location& point);
    // Both points back to (0, 0); the tool then has no end point.
    virtual void Reset();

    // The box spanned by a and b: axis-aligned without an angle (or with one whose sine or
    // cosine is zero to within 1e-12), else a rectangle turned by the angle with a and b as
    // opposite corners. Corners in drawing order.
    Corners BoxCorners(const Location& a, const Location& b,
                       const std::optional<AngleMeasure>& angle) const;
    // The parallelogram with the sides a-b and b-c: a, a moved by the side b-c, c, b.
    Corners ParallelogramCorners(const Location& a, const Location& b, const Location& c) const;

    // The two failures of making annotations: 21002 and 21034.
    static ReturnStatusPoolPtr NotEnoughMemory();
    static ReturnStatusPoolPtr ExceptionCaught();

    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    GeoCoordSys& GetCoordSys() { return coordSys; }
    const Location& GetStart() const { return start; }
    const Location& GetEnd() const { return end; }
    // Whether a press, move, release or restart has set the end point since construction or
    // the last Reset.
    bool HasEnd() const { return hasEnd; }
    int GetMeasureCode() const { return measureCode; }
    void SetMeasureCode(int code) { measureCode = code; }

protected:
    void SetEnd(const Location& point);

    GeoCoordSys coordSys;
    Location start;
    Location end;
    int measureCode = 0;
    bool hasEnd = false;
};

// The tools whose model adds nothing to the base.
class MosaicTool : public ToolBase {
public:
    MosaicTool() : ToolBase(MeasureMosaic) {}
};

class PanTool : public ToolBase {
public:
    PanTool() : ToolBase(MeasurePan) {}
};

class ZoomTool : public ToolBase {
public:
    ZoomTool() : ToolBase(MeasureZoom) {}
};

class ExtractTool : public ToolBase {
public:
    ExtractTool() : ToolBase(MeasureExtract) {}
};

} // namespace QuorvantelInternalUseOnlyTypes
