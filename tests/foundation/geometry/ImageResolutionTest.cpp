/*
 * Checks ImageResolution's scale and level. It starts at scale 1.0 and level -1, SetScale accepts
 * only positive values and otherwise keeps the previous scale, SetLevel stores any value including
 * negatives, and CopyFrom takes both.
 */
#include "foundation/geometry/ImageResolution.h"

#include <gtest/gtest.h>

namespace {

using QVTImaging::ImageResolution;

TEST(ImageResolutionTest, DefaultsToFullScaleAndNoLevel) {
    const ImageResolution resolution;
    EXPECT_EQ(resolution.GetScale(), 1.0);
    EXPECT_EQ(resolution.GetLevel(), -1);
}

TEST(ImageResolutionTest, SetScaleKeepsOnlyPositiveValues) {
    ImageResolution resolution;
    resolution.SetScale(0.25);
    EXPECT_EQ(resolution.GetScale(), 0.25);
    // Zero, a small negative and a huge negative are each refused, so 0.25 must survive every
    // call.
    for (double refused : {0.0, -0.5, -1e300}) {
        resolution.SetScale(refused);
        EXPECT_EQ(resolution.GetScale(), 0.25) << refused;
    }
}

TEST(ImageResolutionTest, SetLevelStoresAnyValue) {
    ImageResolution resolution;
    resolution.SetLevel(3);
    EXPECT_EQ(resolution.GetLevel(), 3);
    resolution.SetLevel(-7);
    EXPECT_EQ(resolution.GetLevel(), -7);
}

TEST(ImageResolutionTest, CopyFromTakesScaleAndLevel) {
    ImageResolution source;
    source.SetScale(0.125);
    source.SetLevel(2);
    ImageResolution target;
    target.CopyFrom(source);
    EXPECT_EQ(target.GetScale(), 0.125);
    EXPECT_EQ(target.GetLevel(), 2);
}

} // namespace
