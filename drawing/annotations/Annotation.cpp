/*
 * Implements the base annotation's bounds, anchor listing, copying and its data info, which is
 * made on first request. The copy constructor, operator= and CopyFrom all go through Assign, which
 * copies every field and shares the other's data info pointer, so copies see one set of drawing
 * attributes. PointAnnotation narrows CopyFrom to other point annotations.
 */
#include "drawing/annotations/Annotation.h"

#include <new>

namespace QuorvantelInternalUseOnlyAnnotation {

Annotation::Annotation(const GeoCoordSys& system) : coordSys(system) {}

Annotation::Annotation(const Annotation& other) : coordSys(other.coordSys) {
    Assign(other);
}

void Annotation::ExtendBounds(const Location& point) {
    bounds.IncludePoint(point);
}

void Annotation::SetBounds(const BoundingBox& box) {
    bounds = box;
}

const BoundingBox& Annotation::GetBounds() const {
    return bounds;
}

void Annotation::CopyFrom(const Annotation& other) {
    Assign(other);
}

bool Annotation::AppendLocations(std::vector<Location>& locations) const {
    locations.push_back(location);
    return true;
}

std::shared_ptr<AnnotationDataInfo> Annotation::GetDataInfo() {
    if (dataInfo)
        return dataInfo;
    // An allocation failure is caught and leaves the pointer empty, so callers get an empty
    // pointer instead of an exception, and the next call tries again.
    try {
        dataInfo = std::make_shared<AnnotationDataInfo>();
        dataInfo->value = 0;
    } catch (const std::bad_alloc&) {
        dataInfo.reset();
    }
    return dataInfo;
}

Annotation& Annotation::Assign(const Annotation& other) {
    if (this == &other)
        return *this;
    coordSys = other.coordSys;
    bounds = other.bounds;
    location = other.location;
    flags = other.flags;
    secondLocation = other.secondLocation;
    length.Set(other.length.GetUnit(), other.length.Get(other.length.GetUnit()));
    value = other.value;
    dataInfo = other.dataInfo;
    for (int k = 0; k < 3; ++k)
        options[k] = other.options[k];
    return *this;
}

void PointAnnotation::CopyFrom(const Annotation& other) {
    // An annotation of another class, or this one itself, is ignored and leaves this annotation
    // unchanged.
    if (&other != this && dynamic_cast<const PointAnnotation*>(&other))
        Assign(other);
}

} // namespace QuorvantelInternalUseOnlyAnnotation
