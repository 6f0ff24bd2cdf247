/*
 * Implements the tool model's point handling and shape corners: a press sets the start, and each
 * move or release sets the end and marks it present until Reset clears both. The box and
 * parallelogram corners are built with the coordinate system's distance, bearing and move calls,
 * so they follow its geometry rather than plain arithmetic. The two status helpers pair a message
 * code with that code's text.
 */
#include "control/tools/framework/ToolBase.h"

#include "foundation/measures/TypesMessages.h"

#include <algorithm>
#include <cmath>

namespace QuorvantelInternalUseOnlyTypes {

namespace {

// Below this a sine or cosine counts as zero: the turned box would divide by it.
constexpr double AxisTolerance = 1e-12;

// Order is (minX, minY), (minX, maxY), (maxX, maxY), (maxX, minY) whichever point is which;
// a=(5,1), b=(2,4) gives (2,1), (2,4), (5,4), (5,1).
ToolBase::Corners AxisAlignedCorners(const Location& a, const Location& b) {
    const double minX = std::min(a.x, b.x);
    const double maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y);
    const double maxY = std::max(a.y, b.y);
    return {Location(minX, minY), Location(minX, maxY), Location(maxX, maxY), Location(maxX, minY)};
}

} // namespace

ToolBase::ToolBase(int measureCode) : ToolBase(GlobalCoordSys(), measureCode) {}

ToolBase::ToolBase(const GeoCoordSys& system, int measureCode)
    : coordSys(system), measureCode(measureCode) {}

ToolBase::~ToolBase() = default;

void ToolBase::StartAt(const Location& point) {
    start = point;
}

void ToolBase::MoveTo(const Location& point) {
    // Moves and the release record the end the same way, so HasEnd becomes true at the first of
    // them.
    SetEnd(point);
}

void ToolBase::EndAt(const Location& point) {
    SetEnd(point);
}

void ToolBase::Reset() {
    start = Location();
    end = Location();
    hasEnd = false;
}

void ToolBase::SetEnd(const Location& point) {
    end = point;
    hasEnd = true;
}

ToolBase::Corners ToolBase::BoxCorners(const Location& a, const Location& b,
                                       const std::optional<AngleMeasure>& angle) const {
    if (!angle)
        return AxisAlignedCorners(a, b);
    const double radians = angle->Get(AngleRadian, false);
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    // An angle of 0 or 90 degrees lands here: the cosine of pi/2 in doubles is about 6e-17, below
    // the tolerance.
    if (std::fabs(s) < AxisTolerance || std::fabs(c) < AxisTolerance)
        return AxisAlignedCorners(a, b);
    // h shares b's x and a's y: u is the extent along y, t the extent along x over the cosine.
    const Location h(b.x, a.y);
    const double u = coordSys.Distance(b, h).Get(LengthMetre);
    const double t = coordSys.Distance(a, h).Get(LengthMetre) / c;
    // With s=0.6, c=0.8, u=3 and a-h distance 4: t=5 and d = 5 + 0.6*(3 - 3) = 5.
    const LengthMeasure d(LengthMetre, t + s * (u - t * s));
    return {a, coordSys.MoveByDistanceAndBearing(b, d, angle->Opposite()), b,
            coordSys.MoveByDistanceAndBearing(a, d, *angle)};
}

ToolBase::Corners ToolBase::ParallelogramCorners(const Location& a, const Location& b,
                                                 const Location& c) const {
    LengthMeasure side;
    AngleMeasure bearing;
    // The length and bearing of b to c; moving a by them gives the corner opposite b.
    coordSys.DistanceAndBearing(b, c, side, bearing);
    return {a, coordSys.MoveByDistanceAndBearing(a, side, bearing), c, b};
}

ReturnStatusPoolPtr ToolBase::NotEnoughMemory() {
    return MakeStatus(QVTTypes::OutOfMemory, QVTTypes::GetMessageText(QVTTypes::OutOfMemory));
}

ReturnStatusPoolPtr ToolBase::ExceptionCaught() {
    return MakeStatus(QVTTypes::ExceptionCaught,
                      QVTTypes::GetMessageText(QVTTypes::ExceptionCaught));
}

} // namespace QuorvantelInternalUseOnlyTypes
