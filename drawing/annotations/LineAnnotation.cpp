/*
 * Gives line annotations the line flag at construction and copies only from other line
 * annotations: the base fields through Assign, then the points and both line options.
 */
#include "drawing/annotations/LineAnnotation.h"

namespace QuorvantelInternalUseOnlyAnnotation {

LineAnnotation::LineAnnotation(const GeoCoordSys& system) : Annotation(system) {
    flags |= LineFlag;
}

void LineAnnotation::CopyFrom(const Annotation& other) {
    const auto* line = dynamic_cast<const LineAnnotation*>(&other);
    if (!line || line == this)
        return;
    Assign(other);
    points = line->points;
    lineOptions[0] = line->lineOptions[0];
    lineOptions[1] = line->lineOptions[1];
}

} // namespace QuorvantelInternalUseOnlyAnnotation
