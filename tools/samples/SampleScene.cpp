/*
 * Builds the default scene and converts between ground Locations in radians and the local metre
 * frame. The constructor measures the metres per radian once through the coordinate system's
 * offsets. ToLocal and ToGround are linear in those two scales, and the grid and box helpers place
 * local points through ToGround. GroundColour decides the flat ground's colour from the arrow,
 * then the grid, then the plain ground.
 */
#include "tools/samples/SampleScene.h"

#include "foundation/measures/LengthMeasure.h"

#include <cmath>

namespace sampleimages {

namespace {

// The geographic system's code.
constexpr int GeographicCode = 1;
// The distance over which the frame's scale is measured.
constexpr double ScaleBase = 100.0;

// The arguments follow SceneBox's field order: the footprint as west, south, east, north in local
// metres, then the height and the top, north-south wall and east-west wall colours.
SceneBox MakeBox(double west, double south, double east, double north, double height, Bgr top,
                 Bgr northSouthWall, Bgr eastWestWall) {
    return SceneBox{west, south, east, north, height, top, northSouthWall, eastWestWall};
}

} // namespace

// ToLocal and ToGround divide and multiply by the two scales, and only this constructor sets them.
GroundScene::GroundScene(const Location& origin) : origin(origin), system(GeographicCode) {
    // Metres per radian from the geodesy's offsets of points 100 m east and north.
    const LengthMeasure zero(LengthMetre, 0.0);
    const LengthMeasure base(LengthMetre, ScaleBase);
    const Location east = system.MoveByOffsets(origin, base, zero);
    const Location north = system.MoveByOffsets(origin, zero, base);
    // For example, if the point 100 m east lies 1.5e-5 rad of longitude from the origin, there are
    // 100 / 1.5e-5, about 6.67e6, metres per radian east.
    metresPerRadianEast = ScaleBase / (east.x - origin.x);
    metresPerRadianNorth = ScaleBase / (north.y - origin.y);

    boxes = {
        MakeBox(30.0, 30.0, 50.0, 45.0, 15.0, {60, 60, 200}, {40, 40, 150}, {30, 30, 110}),
        MakeBox(-50.0, -45.0, -30.0, -30.0, 20.0, {200, 90, 50}, {150, 70, 40}, {110, 50, 30}),
        MakeBox(25.0, -45.0, 40.0, -30.0, 10.0, {70, 170, 70}, {50, 120, 50}, {35, 90, 35}),
    };
    // Only the centre and colour are set; the arrow's size comes from NorthArrow's defaults.
    arrow.centre = LocalPoint{-35.0, 35.0};
    arrow.colour = Bgr{30, 30, 170};
}

LocalPoint GroundScene::ToLocal(const Location& point) const {
    return LocalPoint{(point.x - origin.x) * metresPerRadianEast,
                      (point.y - origin.y) * metresPerRadianNorth};
}

Location GroundScene::ToGround(const LocalPoint& point) const {
    return Location(origin.x + point.east / metresPerRadianEast,
                    origin.y + point.north / metresPerRadianNorth);
}

Location GroundScene::NorthSouthLinePoint(int index, double north) const {
    // With the default spacing of 10 m, index 3 gives the line east = 30 m.
    return ToGround(LocalPoint{index * gridSpacing, north});
}

Location GroundScene::EastWestLinePoint(int index, double east) const {
    return ToGround(LocalPoint{east, index * gridSpacing});
}

Location GroundScene::GridCrossing(int column, int row) const {
    return ToGround(LocalPoint{column * gridSpacing, row * gridSpacing});
}

std::array<Location, 4> GroundScene::BoxCorners(std::size_t index) const {
    // at() throws std::out_of_range for an index past the boxes.
    const SceneBox& box = boxes.at(index);
    return {ToGround(LocalPoint{box.west, box.south}), ToGround(LocalPoint{box.east, box.south}),
            ToGround(LocalPoint{box.east, box.north}), ToGround(LocalPoint{box.west, box.north})};
}

double GroundScene::DistanceToGridLine(const LocalPoint& point) const {
    // The distance to the nearest multiple of the spacing on each axis.
    const double east = point.east - gridSpacing * std::round(point.east / gridSpacing);
    const double north = point.north - gridSpacing * std::round(point.north / gridSpacing);
    return std::min(std::fabs(east), std::fabs(north));
}

bool GroundScene::IsOnGridLine(const LocalPoint& point) const {
    // With the default width of 1 m, a point is on a line within 0.5 m of it.
    return DistanceToGridLine(point) <= lineWidth * 0.5;
}

bool GroundScene::IsOnArrow(const LocalPoint& point) const {
    const double east = point.east - arrow.centre.east;
    const double north = point.north - arrow.centre.north;
    const double tip = arrow.length * 0.5;
    const double headBase = tip - arrow.headLength;
    // With the default length of 16, the arrow spans north -8 to 8 about its centre, and its head
    // starts at 2.
    if (north > tip || north < -tip)
        return false;
    if (north >= headBase) {
        // The head narrows linearly from its base to the tip.
        const double halfWidth = arrow.headWidth * 0.5 * (tip - north) / arrow.headLength;
        return std::fabs(east) <= halfWidth;
    }
    return std::fabs(east) <= arrow.shaftWidth * 0.5;
}

Bgr GroundScene::GroundColour(const LocalPoint& point) const {
    // The arrow is tested first, so it covers any grid line beneath it.
    if (IsOnArrow(point))
        return arrow.colour;
    if (IsOnGridLine(point))
        return LineDark;
    return GroundLight;
}

} // namespace sampleimages
