/*
 * Converts between normalised image positions (centre 0, edges at ±0.5) and ground points for an
 * ortho image, and sets up the georeference those conversions read. NormalizedToGround and
 * GroundToNormalized first require every value of the active model to be finite, then shift to
 * 0..1 fractions and dispatch by the projected and pixelSizesGiven flags to the projected,
 * pixel-size or corner model. The set-up methods share the corners, ground pixel sizes, pixel
 * steps and bearing. ComputePixelSteps reads the ground pixel sizes, so UpdateGeoreference sets
 * those before calling it. SetProjection and the conversions read GetWidth and GetHeight, so the
 * image size must already be set.
 */
#include "imagemodel/ortho/OrthoImageData.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/measures/TypesMessages.h"
#include "imagemodel/terrain/TypesFailure.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace QuorvantelInternalUseOnlyTypes {

namespace {

// Used as cos(turn + HalfPi), which equals -sin(turn) and gives the rightward part of a rotated
// offset.
constexpr double HalfPi = std::numbers::pi / 2.0;
// Marks impossible results; every comparison with it is false, so callers must test with isnan or
// isfinite.
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// The description that names the standard geographic system.
constexpr int GeographicSystemType = 1000000;
constexpr int GeographicParameter2 = 100000;
constexpr int GeographicParameter3 = 10400;
constexpr int GeographicParameter4 = 816;

// Vertex 1 of a bounding polygon that carries a projection instead of corners.
constexpr double ProjectionMarkerX = 100.0;
// Compared exactly in DecodeProjectionPolygon, so a vertex 1 that only nearly equals (100, 0) is
// read as an ordinary corner.
constexpr double ProjectionMarkerY = 0.0;

// Looked up anew on each conversion call; its status is dropped, so a failed lookup leaves 0.
int GeographicCode() {
    int code = 0;
    // Unknown system: code 0, which selects nothing.
    (void)GetCoordSysCode(GeographicSystemType, GeographicParameter2, GeographicParameter3,
                          GeographicParameter4, code);
    return code;
}

// A coordinate as an angle: whole turns beyond +-2pi folded away.
double AsAngle(double radians) {
    AngleMeasure angle;
    angle.Set(AngleRadian, radians);
    return angle.Get(AngleRadian, false);
}

// False when either coordinate is a NaN or an infinity.
bool IsFinite(const Location& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Answered by GroundToNormalized and NormalizedToGround when the georeference or the input is not
// finite.
const XYPair<double> ImpossibleNormalized(NotANumber, NotANumber);
const Location ImpossibleLocation(NotANumber, NotANumber);

} // namespace

OrthoImageData::OrthoImageData(const GeoCoordSys& system) : ImageData(system) {}

// The base is built from the system alone; Assign then copies the base part and every field.
OrthoImageData::OrthoImageData(const OrthoImageData& other) : ImageData(other.GetCoordSys()) {
    Assign(other);
}

OrthoImageData::~OrthoImageData() = default;

OrthoImageData& OrthoImageData::Assign(const OrthoImageData& other) {
    if (this == &other)
        return *this;
    ImageData::Assign(other);
    northUp = other.northUp;
    pixelSizesGiven = other.pixelSizesGiven;
    projected = other.projected;
    bearing.Set(AngleRadian, other.bearing.Get(AngleRadian, false));
    groundPixelHeight = other.groundPixelHeight;
    groundPixelWidth = other.groundPixelWidth;
    heightOverGround = other.heightOverGround;
    boundingPolygon.Assign(other.boundingPolygon);
    pixelStepY = other.pixelStepY;
    pixelStepX = other.pixelStepX;
    originX = other.originX;
    originY = other.originY;
    projectedPixelX = other.projectedPixelX;
    projectedPixelY = other.projectedPixelY;
    legacyRecordOption = other.legacyRecordOption;
    elevationGrid.Assign(other.elevationGrid);
    return *this;
}

// The ground point goes through GroundToNormalized, so the grid is queried with centre-based
// positions; any grid failure becomes InvalidParameter and its own detail is dropped.
ReturnStatusPoolPtr OrthoImageData::GetElevationAt(const Location& point, double& elevation) {
    if (elevationGrid.GetData() == nullptr || elevationGrid.GetRows() == 0 ||
        elevationGrid.GetCols() == 0)
        return TypesFailure(QVTTypes::NotInitialized);
    ReturnStatusPoolPtr status =
        elevationGrid.GetElevation(GroundToNormalized(point), BilinearElevation, elevation);
    if (!status.IsSuccess())
        return TypesFailure(QVTTypes::InvalidParameter);
    return SuccessStatus();
}

void OrthoImageData::SetBoundingVertex(int index, const Location& point) {
    ReturnStatusPoolPtr ignored;
    boundingPolygon.SetVertex(ignored, index, point);
}

// The stored unit is unsigned and is cast back to the int the measure takes.
LengthMeasure OrthoImageData::Length(double value) const {
    return LengthMeasure(static_cast<int>(lengthUnit), value);
}

double OrthoImageData::LengthOf(const LengthMeasure& length) const {
    return length.Get(static_cast<int>(lengthUnit));
}

// --- Georeference set-up -------------------------------------------------------------------

ReturnStatusPoolPtr OrthoImageData::GetGeographicSystem(GeoCoordSys& system) {
    // A failed code lookup is returned unchanged; otherwise the result of selecting the system is
    // returned.
    int code = 0;
    ReturnStatusPoolPtr status = GetCoordSysCode(GeographicSystemType, GeographicParameter2,
                                                 GeographicParameter3, GeographicParameter4, code);
    if (!status.IsSuccess())
        return status;
    return system.SelectCoordSystem(code);
}

// The result holds longitude in x and latitude in y, matching how GeographicToProjected builds its
// input. The (0, 0) fallback cannot be told apart from a real point at (0, 0).
Location OrthoImageData::ProjectedToGeographic(double x, double y) const {
    Location geographic;
    if (!ConvertCoordSysLocation(coordSys.GetCode(), Location(x, y), GeographicCode(), geographic)
             .IsSuccess())
        return Location(0.0, 0.0);
    return geographic;
}

// Latitude comes first in the arguments but goes into y of the location that is converted.
Location OrthoImageData::GeographicToProjected(double latitude, double longitude) const {
    Location projectedPoint;
    if (!ConvertCoordSysLocation(GeographicCode(), Location(longitude, latitude),
                                 coordSys.GetCode(), projectedPoint)
             .IsSuccess())
        return Location(0.0, 0.0);
    return projectedPoint;
}

void OrthoImageData::SetProjectedSystem(const GeoCoordSys& system) {
    projected = true;
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(system);
    // The unit comes from the copied system, so it is 0-based on whatever a failed copy left.
    lengthUnit = static_cast<unsigned>(coordSys.GetLengthUnit());
}

void OrthoImageData::SetProjection(double x, double y, double pixelX, double pixelY,
                                   const GeometryObjects::GeoObject& footprintPolygon) {
    originX = x;
    originY = y;
    projectedPixelX = pixelX;
    projectedPixelY = pixelY;
    projected = true;
    northUp = true;
    // Example: x 500000, pixelX 0.5, width 2000 gives right 501000; y 4000000, pixelY -0.5, height
    // 1000 gives bottom 3999500.
    const double right = x + pixelX * GetWidth();
    const double bottom = y + pixelY * GetHeight();
    SetBoundingVertex(UpperLeftCorner, ProjectedToGeographic(x, y));
    SetBoundingVertex(UpperRightCorner, ProjectedToGeographic(right, y));
    SetBoundingVertex(LowerRightCorner, ProjectedToGeographic(right, bottom));
    SetBoundingVertex(LowerLeftCorner, ProjectedToGeographic(x, bottom));
    SetFootprint(footprintPolygon);
    (void)GetResolution(0.0); // called for the resolution it stores
}

// Static: it reads only the polygon and writes only the target.
void OrthoImageData::DecodeProjectionPolygon(const GeometryObjects::ImagePolygonGeoObject& polygon,
                                             OrthoImageData& target) {
    const Location& marker = polygon.GetVertexRef(UpperRightCorner);
    if (marker.x != ProjectionMarkerX || marker.y != ProjectionMarkerY)
        return;
    // Vertex 3 names a coordinate system, but the geographic one is taken whatever it says.
    (void)GetGeographicSystem(target.coordSys); // failure leaves no functions; the measures say so
    target.lengthUnit = static_cast<unsigned>(target.coordSys.GetLengthUnit());
    const Location& origin = polygon.GetVertexRef(UpperLeftCorner);
    const Location& pixel = polygon.GetVertexRef(LowerRightCorner);
    target.originX = origin.x;
    target.originY = origin.y;
    target.projectedPixelX = pixel.x;
    target.projectedPixelY = pixel.y;
    // The bounding polygon is copied from the target's footprint, so that footprint must already
    // be set.
    target.boundingPolygon.Assign(target.footprint);
    target.projected = true;
    target.northUp = true;
    target.pixelSizesGiven = true;
}

ReturnStatusPoolPtr OrthoImageData::UpdateGeoreference() {
    if (!projected) {
        const Location& c0 = Corner(0);
        const Location& c1 = Corner(1);
        const Location& c2 = Corner(2);
        const Location& c3 = Corner(3);
        // A zero coordinate on vertex 1 or 3 means those corners are rebuilt from 0 and 2.
        // Example: UL (10, 50), UR (11, 50), LR (11, 49), LL (10, 49) satisfies all four
        // equalities, so northUp becomes true.
        if (c1.y == 0.0 || c1.x == 0.0 || c3.y == 0.0 || c3.x == 0.0)
            MakeNorthUpBounds();
        else
            northUp = c1.y == c0.y && c1.x == c2.x && c3.y == c2.y && c3.x == c0.x;
    }
    // Bearing and distances are measured on the geographic system, not on the image's own system.
    GeoCoordSys geographic;
    ReturnStatusPoolPtr status = GetGeographicSystem(geographic);
    if (!status.IsSuccess())
        return MakeStatus(QVTTypes::RequestFailed,
                          QVTTypes::GetMessageText(QVTTypes::RequestFailed), status);
    // The up direction runs from the lower-left to the upper-left corner.
    bearing = geographic.Bearing(Corner(3), Corner(0));
    // A zero height or width keeps the previous ground pixel size instead of dividing by zero.
    if (GetHeight() != 0.0)
        groundPixelHeight = LengthOf(geographic.Distance(Corner(3), Corner(0))) / GetHeight();
    if (GetWidth() != 0.0)
        groundPixelWidth = LengthOf(geographic.Distance(Corner(3), Corner(2))) / GetWidth();
    // Run after the new pixel sizes are stored, because MakeNorthUpBounds above computed the steps
    // from the old ones.
    ComputePixelSteps();
    return SuccessStatus();
}

void OrthoImageData::SetBoundingCorners(const Location& upperLeft, const Location& lowerRight) {
    SetBoundingVertex(UpperLeftCorner, upperLeft);
    SetBoundingVertex(LowerRightCorner, lowerRight);
    MakeNorthUpBounds();
}

void OrthoImageData::MakeNorthUpBounds() {
    const Location upperLeft = Corner(0);
    const Location lowerRight = Corner(2);
    SetBoundingVertex(UpperRightCorner, Location(lowerRight.x, upperLeft.y));
    SetBoundingVertex(LowerLeftCorner, Location(upperLeft.x, lowerRight.y));
    northUp = true;
    ComputePixelSteps();
}

// Moves one ground pixel east, then one north, on the image's system and keeps the change in
// coordinates, which is degrees per pixel when that system is geographic.
void OrthoImageData::ComputePixelSteps() {
    const Location& lowerLeft = Corner(3);
    const Location east =
        coordSys.MoveByDistanceAndBearing(lowerLeft, Length(groundPixelWidth), EastAngle);
    const Location step =
        coordSys.MoveByDistanceAndBearing(east, Length(groundPixelHeight), NorthAngle);
    pixelStepY = step.y - lowerLeft.y;
    pixelStepX = step.x - lowerLeft.x;
    // A zero step makes both pixel-size conversions fall back to geodesic moves instead of linear
    // steps.
    if (std::isnan(pixelStepY))
        pixelStepY = 0.0;
    if (std::isnan(pixelStepX))
        pixelStepX = 0.0;
}

// --- Queries --------------------------------------------------------------------------------

AngleMeasure OrthoImageData::GetBearing() const {
    if (northUp)
        return AngleMeasure(0.0);
    // Measured on the image's own system, while UpdateGeoreference stores a bearing measured on
    // the geographic system.
    return coordSys.Bearing(Corner(3), Corner(0));
}

Location OrthoImageData::GetShotLocation() const {
    return NormalizedToGround(XYPair<double>(0.0, 0.0));
}

// The point is ignored, so the answer is the same everywhere in the image.
double OrthoImageData::GetResolutionAt(double width, const Location&) {
    return GetResolution(width);
}

// The row is ignored as well.
double OrthoImageData::GetResolutionAtRow(double width, double) {
    return GetResolution(width);
}

// Example for the corner model: 1000 units across, image width 2000 and width 500 stores 0.5 and
// returns 2. A width of 0 on an image of width 0 returns 0.
double OrthoImageData::GetResolution(double width) {
    const double imageWidth = GetWidth();
    const double effectiveWidth = width == 0.0 ? imageWidth : width;
    if (!projected && !pixelSizesGiven) {
        // Across the middle row, from the left edge to the right.
        const double across =
            LengthOf(coordSys.Distance(NormalizedToGround(XYPair<double>(-0.5, 0.0)),
                                       NormalizedToGround(XYPair<double>(0.5, 0.0))));
        if (imageWidth != 0.0)
            resolution = across / imageWidth;
        return effectiveWidth == 0.0 ? 0.0 : across / effectiveWidth;
    }
    // Example: projected pixel sizes 0.5 and -0.3 give r = 0.4. The result is scaled by imageWidth
    // / effectiveWidth, so a width of 500 on a 2000-pixel image gives 1.6.
    const double r = projected ? (std::fabs(projectedPixelX) + std::fabs(projectedPixelY)) / 2.0
                               : groundPixelWidth;
    resolution = r;
    return effectiveWidth == 0.0 ? 0.0 : r * (imageWidth / effectiveWidth);
}

// Checks only what the active model reads: the origin and pixel size when projected; otherwise the
// corners, plus the pixel sizes and steps when given, plus the bearing when rotated.
bool OrthoImageData::HasFiniteGeoreference() const {
    if (!std::isfinite(GetWidth()) || !std::isfinite(GetHeight()))
        return false;
    if (projected)
        return std::isfinite(originX) && std::isfinite(originY) && std::isfinite(projectedPixelX) &&
               std::isfinite(projectedPixelY);
    for (int i = 0; i < 4; ++i) {
        if (!IsFinite(Corner(i)))
            return false;
    }
    if (!pixelSizesGiven)
        return true;
    if (!std::isfinite(groundPixelWidth) || !std::isfinite(groundPixelHeight) ||
        !std::isfinite(pixelStepX) || !std::isfinite(pixelStepY))
        return false;
    return northUp || std::isfinite(bearing.Get(AngleRadian, false));
}

// --- Normalised to ground -------------------------------------------------------------------
// a runs 0 to 1 from the left edge to the right, c from the top edge to the bottom.

Location OrthoImageData::NormalizedToGround(const XYPair<double>& normalized) const {
    if (!HasFiniteGeoreference() || !std::isfinite(normalized.x) || !std::isfinite(normalized.y))
        return ImpossibleLocation;
    // Example: (-0.5, -0.5), the upper-left corner, becomes a = 0, c = 0.
    const double a = normalized.x + 0.5;
    const double c = normalized.y + 0.5;
    if (projected)
        return ProjectedToGround(a, c);
    if (pixelSizesGiven)
        return PixelSizesToGround(a, c);
    return CornersToGround(a, c);
}

Location OrthoImageData::ProjectedToGround(double a, double c) const {
    const Location g = ProjectedToGeographic(originX + a * projectedPixelX * GetWidth(),
                                             originY + c * projectedPixelY * GetHeight());
    // The conversion fallback passes through unfolded.
    if (g.x == 0.0 && g.y == 0.0)
        return Location(0.0, 0.0);
    return Location(AsAngle(g.x), AsAngle(g.y));
}

Location OrthoImageData::PixelSizesToGround(double a, double c) const {
    const Location& lowerLeft = Corner(3);
    // d is the fraction up from the bottom edge, because the pixel-size model starts from the
    // lower-left corner.
    const double d = 1.0 - c;
    // Example: a 0.5, ground pixel width 2, width 100 gives right 100; c 0.25, ground pixel height
    // 2, height 80 gives up 120.
    const double right = a * groundPixelWidth * GetWidth();
    const double up = groundPixelHeight * GetHeight() * d;
    if (northUp && pixelStepX != 0.0 && pixelStepY != 0.0)
        return Location(lowerLeft.x + GetWidth() * pixelStepX * a,
                        lowerLeft.y + GetHeight() * pixelStepY * d);
    if (northUp) {
        const Location east =
            coordSys.MoveByDistanceAndBearing(lowerLeft, Length(right), EastAngle);
        return coordSys.MoveByDistanceAndBearing(east, Length(up), NorthAngle);
    }
    // The offset from the lower-left corner, turned by the image's bearing.
    const double direction = std::atan2(right, up) + bearing.Get(AngleRadian, false);
    return coordSys.MoveByDistanceAndBearing(lowerLeft, Length(std::hypot(right, up)),
                                             AngleMeasure(direction));
}

Location OrthoImageData::CornersToGround(double a, double c) const {
    const Location& c0 = Corner(0);
    const Location& c1 = Corner(1);
    const Location& c2 = Corner(2);
    const Location& c3 = Corner(3);
    const double d = 1.0 - c;
    if (northUp)
        return Location(AsAngle((1.0 - a) * c0.x + a * c2.x), AsAngle(d * c0.y + c * c2.y));
    // Bilinear between the top edge (c0-c1) and the bottom edge (c3-c2).
    const double x = d * ((1.0 - a) * c0.x + a * c1.x) + c * ((1.0 - a) * c3.x + a * c2.x);
    const double y = d * ((1.0 - a) * c0.y + a * c1.y) + c * ((1.0 - a) * c3.y + a * c2.y);
    return Location(AsAngle(x), AsAngle(y));
}

// --- Ground to normalised -------------------------------------------------------------------
// Each model answers the fractions of width and height (0 at the left and top edges).

XYPair<double> OrthoImageData::GroundToNormalized(const Location& point) const {
    // Tested before the finite check, so a NaN point on a zero-size image answers (0, 0), not NaN.
    if (GetWidth() == 0.0 || GetHeight() == 0.0)
        return XYPair<double>(0.0, 0.0);
    if (!HasFiniteGeoreference() || !IsFinite(point))
        return ImpossibleNormalized;
    XYPair<double> fractions;
    if (projected)
        fractions = GroundToProjectedFractions(point);
    else if (pixelSizesGiven)
        fractions = GroundToPixelSizeFractions(point);
    else
        fractions = GroundToCornerFractions(point);
    return XYPair<double>(fractions.x - 0.5, fractions.y - 0.5);
}

XYPair<double> OrthoImageData::GroundToProjectedFractions(const Location& point) const {
    // A ground point holds longitude in x, so y is passed as latitude.
    const Location q = GeographicToProjected(point.y, point.x);
    const double spanX = projectedPixelX * GetWidth();
    const double spanY = projectedPixelY * GetHeight();
    // A zero span gives fraction 0, which becomes -0.5 after the shift.
    return XYPair<double>(spanX == 0.0 ? 0.0 : (q.x - originX) / spanX,
                          spanY == 0.0 ? 0.0 : (q.y - originY) / spanY);
}

XYPair<double> OrthoImageData::GroundToCornerFractions(const Location& point) const {
    const Location& c0 = Corner(0);
    if (northUp) {
        const Location& c2 = Corner(2);
        const double spanX = c2.x - c0.x;
        const double spanY = c0.y - c2.y;
        // Example: c0 (10, 50), c2 (12, 48), point (11, 49.5) gives (0.5, 0.25), that is
        // normalised (0, -0.25). A zero span gives 0.5, the centre.
        return XYPair<double>(spanX == 0.0 ? 0.5 : (point.x - c0.x) / spanX,
                              spanY == 0.0 ? 0.5 : (c0.y - point.y) / spanY);
    }
    // Project the point onto the top and left edges from the upper-left corner.
    LengthMeasure toLeft, toTop, toPoint;
    AngleMeasure leftBearing, topBearing, pointBearing;
    coordSys.DistanceAndBearing(c0, Corner(3), toLeft, leftBearing);
    coordSys.DistanceAndBearing(c0, Corner(1), toTop, topBearing);
    coordSys.DistanceAndBearing(c0, point, toPoint, pointBearing);
    const double l3 = LengthOf(toLeft);
    const double l1 = LengthOf(toTop);
    const double lg = LengthOf(toPoint);
    const double ag = pointBearing.Get(AngleRadian, false);
    // Each fraction is the point's distance projected onto an edge by the cosine of the bearing
    // difference, divided by that edge's length; a zero-length edge gives 0.
    const double yf =
        l3 == 0.0 ? 0.0 : lg * std::cos(leftBearing.Get(AngleRadian, false) - ag) / l3;
    const double xf = l1 == 0.0 ? 0.0 : lg * std::cos(topBearing.Get(AngleRadian, false) - ag) / l1;
    return XYPair<double>(xf, yf);
}

XYPair<double> OrthoImageData::GroundToPixelSizeFractions(const Location& point) const {
    const Location& lowerLeft = Corner(3);
    const double width = GetWidth();
    const double height = GetHeight();
    // The inverse of the linear branch of PixelSizesToGround; y is flipped because the steps run
    // north from the bottom edge.
    if (northUp && pixelStepX != 0.0 && pixelStepY != 0.0)
        return XYPair<double>((point.x - lowerLeft.x) / (width * pixelStepX),
                              1.0 - (point.y - lowerLeft.y) / (pixelStepY * height));
    // Fractions (0, 0) become normalised (-0.5, -0.5), the upper-left corner.
    if (groundPixelWidth == 0.0 || groundPixelHeight == 0.0)
        return XYPair<double>(0.0, 0.0);
    if (northUp) {
        // East along the bottom edge, then north.
        const Location below(point.x, lowerLeft.y);
        return XYPair<double>(
            LengthOf(coordSys.Distance(lowerLeft, below)) / groundPixelWidth / width,
            1.0 - LengthOf(coordSys.Distance(below, point)) / groundPixelHeight / height);
    }
    LengthMeasure distance;
    AngleMeasure direction;
    coordSys.DistanceAndBearing(lowerLeft, point, distance, direction);
    const double length = LengthOf(distance);
    // Example: bearing 0 and a point due east (direction π/2) gives turn -π/2, so up = 0 and right
    // = length.
    const double turn = bearing.Get(AngleRadian, false) - direction.Get(AngleRadian, false);
    const double up = length * std::cos(turn);
    const double right = length * std::cos(turn + HalfPi);
    return XYPair<double>(right / groundPixelWidth / width, 1.0 - up / groundPixelHeight / height);
}

} // namespace QuorvantelInternalUseOnlyTypes
