// BearingTool: the model of the bearing tool. It keeps the azimuth of the line from the start
// to the end point, clockwise from north; in angle mode the first line is frozen as a reference
// and the bearing becomes the unsigned angle between the reference and the current line.
#pragma once

#include "control/tools/framework/ToolBase.h"
#include "foundation/measures/AngleMeasure.h"

namespace QuorvantelInternalUseOnlyTypes {

class BearingTool : public ToolBase {
public:
    BearingTool();
    explicit BearingTool(const GeoCoordSys& system);

    // Starts a line at the point: bearing 0, angle mode off.
    void StartAt(const Location& point) override;
    // The end follows the point; while capturing, the current line becomes the reference.
    void MoveTo(const Location& point) override;
    void EndAt(const Location& point) override;

    const AngleMeasure& GetBearing() const { return bearing; }
    const Location& GetReferencePoint() const { return referencePoint; }
    const AngleMeasure& GetReferenceBearing() const { return referenceBearing; }
    bool IsRelative() const { return relative; }
    void SetRelative(bool on) { relative = on; }
    bool IsCapturingReference() const { return capturingReference; }
    void SetCapturingReference(bool on) { capturingReference = on; }

protected:
    // The bearing of start-end, or in angle mode its angle to the reference.
    void ComputeBearing();

    AngleMeasure bearing;
    Location referencePoint;
    AngleMeasure referenceBearing;
    bool relative = false;
    bool capturingReference = false;
};

} // namespace QuorvantelInternalUseOnlyTypes
