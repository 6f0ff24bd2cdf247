// NavigateTool: the model of the navigate tool, a distance path walked leg by leg. Every press
// continues the walk from its end; a release adds the leg and keeps the heading from the walk's
// origin. A step index moves back and forth along the walked points without changing them;
// the next press cuts the walk back to the step index and goes on from there.
#pragma once

#include "control/tools/distance/DistanceTool.h"

namespace QuorvantelInternalUseOnlyTypes {

class NavigateTool : public DistanceTool {
public:
    NavigateTool();
    explicit NavigateTool(const GeoCoordSys& system);

    void StartAt(const Location& point) override;
    void MoveTo(const Location& point) override;
    void EndAt(const Location& point) override;
    // Restarts the walk at its end point.
    void Reset() override;

    // The walk becomes the one point; WalkingMan reports 0.
    void RestartAt(const Location& point);
    // The walk is emptied and has no end: the next press starts at the pressed point.
    // WalkingMan reports 0.
    void ClearWalk();

    // Each answers whether the step index moved; the position follows it.
    bool StepBack();
    bool StepForward();
    bool StepToLast();
    bool StepToFirst();

    const Location& GetWalkOrigin() const { return walkOrigin; }
    const Location& GetPosition() const { return position; }
    const AngleMeasure& GetHeading() const { return heading; }
    bool GetHeadingMode() const { return headingMode; }
    unsigned GetStepIndex() const { return stepIndex; }

protected:
    // The walk's length from its first point to the point at the index.
    double LengthUpTo(unsigned index) const;

    Location walkOrigin;
    Location position;
    AngleMeasure heading;
    bool headingMode = false;
    unsigned stepIndex = 0;
};

} // namespace QuorvantelInternalUseOnlyTypes
