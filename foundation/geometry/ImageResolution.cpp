/*
 * SetScale keeps the stored scale positive; CopyFrom copies both fields straight from another
 * resolution.
 */
#include "foundation/geometry/ImageResolution.h"

namespace QVTImaging {

void ImageResolution::SetScale(double value) {
    if (value > 0.0)
        scale = value;
}

void ImageResolution::CopyFrom(const ImageResolution& other) {
    scale = other.GetScale();
    level = other.GetLevel();
}

} // namespace QVTImaging
