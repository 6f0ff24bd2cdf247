// Annotations: the marks the measuring tools leave on an image, in ground coordinates of the
// image's coordinate system. An annotation keeps an anchor location, bounds, a second location,
// a length and a value; its drawing attributes (the data info) are made on first request and
// shared by copies.
#pragma once

#include "drawing/annotations/Attributes.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/measures/LengthMeasure.h"

#include <memory>
#include <vector>

namespace QuorvantelInternalUseOnlyAnnotation {

using QuorvantelInternalUseOnlyTypes::Attributes;

class AnnotationDataInfo {
public:
    virtual ~AnnotationDataInfo() = default;
    int value = 0;
    Attributes attributes;
};

class Annotation {
public:
    static constexpr int LineFlag = 1;

    explicit Annotation(const GeoCoordSys& system);
    Annotation(const Annotation& other);
    Annotation& operator=(const Annotation& other) { return Assign(other); }
    virtual ~Annotation() = default;

    virtual void ExtendBounds(const Location& location);
    virtual void SetBounds(const BoundingBox& box);
    virtual const BoundingBox& GetBounds() const;
    // Copies the annotation part of another annotation of any class.
    virtual void CopyFrom(const Annotation& other);
    virtual bool IsValid() const { return true; }
    // Appends the anchor location.
    virtual bool AppendLocations(std::vector<Location>& locations) const;
    virtual bool HasDataInfo() const { return dataInfo != nullptr; }
    // Made on first request; empty when it cannot be made.
    virtual std::shared_ptr<AnnotationDataInfo> GetDataInfo();

    // Copies everything; the length is set through the other's unit and value, so a length
    // that has a unit keeps it. The data info is shared, not duplicated.
    Annotation& Assign(const Annotation& other);

    GeoCoordSys coordSys;
    Location location;
    BoundingBox bounds;
    int flags = 0;
    Location secondLocation;
    LengthMeasure length;
    int value = 0;
    std::shared_ptr<AnnotationDataInfo> dataInfo;
    bool options[3] = {false, false, true};
};

// A point: the anchor location.
class PointAnnotation : public Annotation {
public:
    using Annotation::Annotation;
    // Only from another point annotation.
    void CopyFrom(const Annotation& other) override;
};

} // namespace QuorvantelInternalUseOnlyAnnotation
