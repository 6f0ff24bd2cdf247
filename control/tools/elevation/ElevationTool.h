// ElevationTool: the model of the elevation tool. It reads the terrain elevation under a point;
// with a base point (taken at the first point with data while the flag is on) it reports the
// rise from the base, or the slope between them, as the mode says.
#pragma once

#include "control/tools/framework/ToolBase.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/LengthMeasure.h"

namespace QuorvantelInternalUseOnlyTypes {

enum ElevationMode : int {
    ElevationRise = 0,
    ElevationPercentSlope = 1,
    ElevationRunOverRise = 2,
    ElevationRiseOverRun = 3,
    ElevationSlopeAngle = 4,
};

enum ElevationResultKind : int {
    ElevationLengthResult = 0,
    ElevationAngleResult = 1,
    ElevationPercentResult = 2,
};

class ElevationTool : public ToolBase {
public:
    // The result of a point without elevation data, in metres.
    static constexpr double NoElevation = -9999.0;

    explicit ElevationTool(int mode = ElevationRise);
    explicit ElevationTool(const GeoCoordSys& system, int mode = ElevationRise);

    // Each computes at the point: the press (which first drops the previous base) and moves
    // with the Ctrl flag, the release with the base-set flag (so the base stays as it is).
    void StartAt(const Location& point) override;
    void MoveTo(const Location& point) override;
    void EndAt(const Location& point) override;
    // The terrain elevation at a point; false when there is none.
    virtual bool GetElevationAt(const Location& point, LengthMeasure& elevation) = 0;

    // Takes or drops the base by the flag, then sets the result for the point.
    void ComputeElevationMeasure(const Location& point, bool flag, int mode);

    bool IsBaseSet() const { return baseSet; }
    const Location& GetBasePoint() const { return basePoint; }
    const LengthMeasure& GetBaseElevation() const { return baseElevation; }
    bool GetCtrlFlag() const { return ctrlFlag; }
    void SetCtrlFlag(bool on) { ctrlFlag = on; }
    int GetMode() const { return mode; }
    const LengthMeasure& GetResult() const { return result; }
    double GetPercent() const { return percent; }
    const AngleMeasure& GetAngle() const { return angle; }
    int GetResultKind() const { return resultKind; }

protected:
    // The rise or slope from the base to the point, by the mode.
    void ComputeSlope(const Location& point, const LengthMeasure& elevation, int mode);

    bool baseSet = false;
    bool ctrlFlag = false;
    LengthMeasure baseElevation;
    Location basePoint;
    int mode = ElevationRise;
    double percent = 0.0;
    AngleMeasure angle;
    LengthMeasure result;
    int resultKind = ElevationLengthResult;
};

} // namespace QuorvantelInternalUseOnlyTypes
