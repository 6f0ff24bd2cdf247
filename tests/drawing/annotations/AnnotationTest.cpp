/*
 * Checks what a new annotation holds, how its bounds grow and how copy construction, assignment
 * and CopyFrom carry fields between classes. It also checks that data info is made on demand and
 * shared. MeasuredAnnotation fills every field with a non-default value, so each check can tell a
 * copied field from a default.
 */
#include "drawing/annotations/Annotation.h"
#include "drawing/annotations/LineAnnotation.h"
#include "drawing/annotations/TextAnnotation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QuorvantelInternalUseOnlyAnnotation;

namespace {

const GeoCoordSys Geographic(1);

// The bounds come only from the two ExtendBounds calls, giving min (0.1, -0.1) and max (0.3, 0.2).
Annotation MeasuredAnnotation() {
    Annotation annotation(Geographic);
    annotation.location = Location(0.1, 0.2);
    annotation.ExtendBounds(Location(0.1, 0.2));
    annotation.ExtendBounds(Location(0.3, -0.1));
    annotation.flags = 6;
    annotation.secondLocation = Location(0.4, 0.5);
    annotation.length = LengthMeasure(LengthMetre, 5.0);
    annotation.value = 7;
    annotation.options[0] = true;
    annotation.options[2] = false;
    return annotation;
}

} // namespace

// A new LineAnnotation already carries LineFlag, while a plain Annotation starts at 0. options[2]
// defaults to true, which is why MeasuredAnnotation sets it false.
TEST(AnnotationTest, StartsEmpty) {
    LineAnnotation line(Geographic);
    EXPECT_EQ(line.location, Location(0.0, 0.0));
    EXPECT_TRUE(line.GetBounds().IsEmpty());
    EXPECT_EQ(line.flags, Annotation::LineFlag);
    EXPECT_EQ(line.length.GetUnit(), LengthNone);
    EXPECT_FALSE(line.HasDataInfo());
    EXPECT_TRUE(line.IsValid());
    EXPECT_EQ(line.options[2], true);
    EXPECT_EQ(Annotation(Geographic).flags, 0);
}

TEST(AnnotationTest, BoundsGrowToIncludeLocations) {
    const Annotation annotation = MeasuredAnnotation();
    EXPECT_EQ(annotation.GetBounds().min, Location(0.1, -0.1));
    EXPECT_EQ(annotation.GetBounds().max, Location(0.3, 0.2));
}

// GetDataInfo is called before copying so there is a data info to share, and both targets must
// hold that same pointer.
TEST(AnnotationTest, CopyAndAssignmentTakeEveryField) {
    Annotation source = MeasuredAnnotation();
    const auto info = source.GetDataInfo();
    const Annotation copy(source);
    Annotation assigned(Geographic);
    assigned = source;
    for (const Annotation* target : {&copy, static_cast<const Annotation*>(&assigned)}) {
        EXPECT_EQ(target->location, source.location);
        EXPECT_EQ(target->GetBounds().min, source.GetBounds().min);
        EXPECT_EQ(target->flags, 6);
        EXPECT_EQ(target->secondLocation, source.secondLocation);
        EXPECT_EQ(target->length.Get(LengthMetre), 5.0);
        EXPECT_EQ(target->value, 7);
        EXPECT_EQ(target->dataInfo, info); // shared, not duplicated
        EXPECT_TRUE(target->options[0]);
        EXPECT_FALSE(target->options[2]);
    }
}

// CopyFrom keeps the target's unit and converts the value, so 5 metres become 5 / 0.3048, about
// 16.404 feet.
TEST(AnnotationTest, LengthIsCopiedIntoTheTargetsUnit) {
    Annotation target(Geographic);
    target.length = LengthMeasure(LengthFoot, 1.0);
    target.CopyFrom(MeasuredAnnotation());
    EXPECT_EQ(target.length.GetUnit(), LengthFoot);
    EXPECT_NEAR(target.length.Get(LengthFoot), 16.404, 1e-3);
}

// CopyFrom copies only when the source has the target's own class, so point and text targets
// ignore a line. A plain Annotation target takes the base fields from any class.
TEST(AnnotationTest, CopyFromTakesOnlyItsOwnClass) {
    GeoCoordSys system(1);
    LineAnnotation line(system);
    line.points = {Location(1, 2), Location(3, 4)};
    line.value = 3;
    line.lineOptions[1] = true;
    PointAnnotation point(system);
    point.CopyFrom(line);
    EXPECT_EQ(point.value, 0);
    EXPECT_EQ(point.flags, 0);

    LineAnnotation other(system);
    other.CopyFrom(line);
    EXPECT_EQ(other.points, line.points);
    EXPECT_EQ(other.value, 3);
    EXPECT_TRUE(other.lineOptions[1]);

    TextAnnotation text(system, L"label", Location(5, 6), 1);
    text.CopyFrom(line);
    EXPECT_EQ(text.value, 0);
    TextAnnotation otherText(system, L"", Location(), 2);
    otherText.CopyFrom(text);
    EXPECT_EQ(otherText.text, L"label");
    EXPECT_EQ(otherText.location, Location(5, 6));
    EXPECT_EQ(otherText.kind, 1);

    Annotation plain(system);
    plain.CopyFrom(line); // the annotation part of any class
    EXPECT_EQ(plain.value, 3);
}

// Only the anchor location is appended, not the line's points.
TEST(AnnotationTest, AppendLocationsGivesTheAnchor) {
    LineAnnotation line(Geographic);
    line.location = Location(1, 1);
    line.points = {Location(2, 2), Location(3, 3)};
    std::vector<Location> locations;
    EXPECT_TRUE(line.AppendLocations(locations));
    EXPECT_EQ(locations, std::vector<Location>{Location(1, 1)});
}

// The data info is created on the first GetDataInfo, and the same pointer is returned afterwards,
// filled with the default attributes.
TEST(AnnotationTest, DataInfoIsMadeOnceWithDefaultAttributes) {
    PointAnnotation point(Geographic);
    const auto info = point.GetDataInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(point.HasDataInfo());
    EXPECT_EQ(point.GetDataInfo(), info);
    EXPECT_EQ(info->value, 0);
    EXPECT_EQ(info->attributes.colours[0], 0x00FF00u);
    EXPECT_EQ(info->attributes.colours[2], 0x8064FFu);
    EXPECT_EQ(info->attributes.font.lfHeight, 16);
}

// Deleting a LineAnnotation through a unique_ptr to Annotation relies on the virtual destructor
// checked at the end.
TEST(AnnotationTest, DestroysThroughTheBaseClass) {
    std::unique_ptr<Annotation> owned = std::make_unique<LineAnnotation>(Geographic);
    static_cast<LineAnnotation&>(*owned).points.assign(100, Location(1, 1));
    owned.reset(); // the points go with it (checked by the leak sanitizer)
    EXPECT_TRUE(std::has_virtual_destructor_v<Annotation>);
}
