// GroundScene: a synthetic ground of known geometry around an origin, for sample images.
//
// The scene lives in a local frame of metres east and north of the origin (a Location in
// radians on the geographic system). The frame is the tangent plane at the origin: the
// geodesy's offsets of two points 100 m east and north of the origin fix the metres per
// radian of longitude and latitude, and every conversion is linear in them. Within 500 m of
// the origin the frame agrees with the geodesic offsets to about a centimetre.
//
// What stands on it:
// - a grid of dark lines every 10 m, east-west and north-south, through the origin, on a
//   light ground, without end;
// - boxes with an axis-aligned footprint and a height, each with a top colour and two wall
//   colours (walls facing north or south, walls facing east or west);
// - a north arrow lying flat on the ground.
// The default scene keeps its boxes and arrow at least 20 m (and their height) away from the
// lines east = 5 m and north = 5 m, where the samples look, so that scans through the
// middle of an image meet grid lines only.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sampleimages {

// A colour as the bitmaps store it: blue, green, red.
struct Bgr {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

// A point of the local frame, metres east and north of the origin.
struct LocalPoint {
    double east = 0.0;
    double north = 0.0;

    bool operator==(const LocalPoint&) const = default;
};

struct SceneBox {
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;
    double height = 0.0;
    Bgr top;
    Bgr northSouthWall;
    Bgr eastWestWall;
};

// A flat arrow pointing north: a shaft and a triangular head, centred on a point.
struct NorthArrow {
    LocalPoint centre;
    double length = 16.0;
    double headLength = 6.0;
    double headWidth = 8.0;
    double shaftWidth = 2.0;
    Bgr colour;
};

class GroundScene {
public:
    static constexpr double DefaultGridSpacing = 10.0;
    static constexpr double DefaultLineWidth = 1.0;

    // The default scene (three boxes and the arrow) around the origin.
    explicit GroundScene(const Location& origin);

    const Location& GetOrigin() const { return origin; }
    const GeoCoordSys& GetCoordSys() const { return system; }
    double GetGridSpacing() const { return gridSpacing; }
    double GetLineWidth() const { return lineWidth; }
    // Widens or narrows the grid lines (metres); the renderer sets it from the sample's
    // resolution so that a line is at least 2 pixels wide.
    void SetLineWidth(double metres) { lineWidth = metres; }
    const std::vector<SceneBox>& GetBoxes() const { return boxes; }
    void SetBoxes(std::vector<SceneBox> value) { boxes = std::move(value); }
    const NorthArrow& GetArrow() const { return arrow; }

    // The local frame.
    LocalPoint ToLocal(const Location& point) const;
    Location ToGround(const LocalPoint& point) const;

    // The north-south grid line east = index x spacing, as its point at the given north.
    Location NorthSouthLinePoint(int index, double north) const;
    // The east-west grid line north = index x spacing, as its point at the given east.
    Location EastWestLinePoint(int index, double east) const;
    // Where grid lines east = column x spacing and north = row x spacing cross.
    Location GridCrossing(int column, int row) const;
    // A box's footprint corners in ground Locations: south-west, south-east, north-east,
    // north-west.
    std::array<Location, 4> BoxCorners(std::size_t box) const;

    // The distance from a local point to the nearest grid line, and whether it lies on one.
    double DistanceToGridLine(const LocalPoint& point) const;
    bool IsOnGridLine(const LocalPoint& point) const;
    bool IsOnArrow(const LocalPoint& point) const;
    // The colour of the flat ground at a local point: arrow, grid line or ground.
    Bgr GroundColour(const LocalPoint& point) const;

    static constexpr Bgr GroundLight{222, 228, 232};
    static constexpr Bgr LineDark{40, 40, 40};

private:
    Location origin;
    GeoCoordSys system;
    double metresPerRadianEast = 0.0;
    double metresPerRadianNorth = 0.0;
    double gridSpacing = DefaultGridSpacing;
    double lineWidth = DefaultLineWidth;
    std::vector<SceneBox> boxes;
    NorthArrow arrow;
};

} // namespace sampleimages
