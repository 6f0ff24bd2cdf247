// LineAnnotation: a line or polygon through measured points.
#pragma once

#include "drawing/annotations/Annotation.h"

namespace QuorvantelInternalUseOnlyAnnotation {

class LineAnnotation : public Annotation {
public:
    explicit LineAnnotation(const GeoCoordSys& system);
    // Only from another line annotation: the annotation part, the points and the two flags.
    void CopyFrom(const Annotation& other) override;

    std::vector<Location> points;
    bool lineOptions[2] = {false, false};
};

} // namespace QuorvantelInternalUseOnlyAnnotation
