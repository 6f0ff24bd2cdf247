/*
 * Camera model for oblique images: it holds the camera location, altitude, roll, tilt and bearing,
 * focal length, focal-plane size, lens distortion and a flags word. It maps between normalized
 * image coordinates and ground locations. The flag bits choose the camera kind: nadir and
 * single-tilt cameras use closed formulas built from tilt and roll, and the full model uses a
 * rotation matrix plus an optional ground-plane mesh. The constructors, Assign and SetAngles
 * rebuild the matrix from the stored angles, and callers that change angles another way must call
 * UpdateRotationMatrix. The footprint, bearing and resolutions come from projecting image corners
 * and rows through NormalizedToGround, where normalized coordinates run from -0.5 to 0.5 with
 * negative y at the top.
 */
#include "imagemodel/oblique/QuorvImageData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace QuorvantelInternalUseOnlyTypes {

namespace {

// The lens inversion stops when the focal-plane error is this small on both axes...
constexpr double LensTolerance = 1e-5;
// ... or after this many updates.
constexpr int LensUpdateBudget = 20;
// Focal lengths are in millimetres where the horizon line compares them with ground lengths.
constexpr double MillimetresToMetres = 0.001;

// The angle's value in radians.
double Radians(const AngleMeasure& angle) {
    return angle.Get(AngleRadian, false);
}

// Re-expresses an angle in radians, so the stored roll, tilt and bearing hold radians whatever
// unit the caller used.
AngleMeasure StoredAngle(const AngleMeasure& angle) {
    AngleMeasure stored;
    stored.Set(AngleRadian, Radians(angle));
    return stored;
}

} // namespace

// Builds the rotation matrix from the default angles, so it is valid before any angles are set.
QuorvImageData::QuorvImageData(const GeoCoordSys& system) : ImageData(system), groundPlane(system) {
    UpdateRotationMatrix();
}

// The base and the ground plane are first built in the other model's coordinate system, then
// Assign copies every field over them.
QuorvImageData::QuorvImageData(const QuorvImageData& other)
    : ImageData(other.coordSys), groundPlane(other.coordSys) {
    Assign(other);
}

QuorvImageData::~QuorvImageData() = default;

QuorvImageData& QuorvImageData::Assign(const QuorvImageData& other) {
    if (this == &other)
        return *this;
    ImageData::Assign(other);
    // The angle convention bit is kept from this object, and every other flag bit comes from
    // other.
    flags = (other.flags & ~AngleConventionFlag) | (flags & AngleConventionFlag);
    elevation = other.elevation;
    focalLength = other.focalLength;
    focalPlaneSize = other.focalPlaneSize;
    coordSys = other.coordSys;
    lengthUnit = other.lengthUnit;
    cameraLocation = other.cameraLocation;
    altitude = other.altitude;
    // Angles go through StoredAngle, so the copy holds radians even if other's angles were stored
    // another way.
    roll = StoredAngle(other.roll);
    tilt = StoredAngle(other.tilt);
    bearing = StoredAngle(other.bearing);
    principalPoint = other.principalPoint;
    k1 = other.k1;
    k2 = other.k2;
    k3 = other.k3;
    for (int i = 0; i < LegacyOptionCount; ++i)
        legacyOptions[i] = other.legacyOptions[i];
    // The matrix is rebuilt from the copied angles rather than copied.
    UpdateRotationMatrix();
    // The mesh is copied only when other uses a ground plane. Otherwise it is reset to an empty
    // plane in the new coordinate system, so a plane from earlier data never stays behind.
    if ((other.flags & GroundPlaneFlag) != 0)
        groundPlane.Assign(other.groundPlane);
    else
        groundPlane = GroundPlane(coordSys);
    return *this;
}

// --- Model fields ---------------------------------------------------------------------------

void QuorvImageData::SetAngles(const AngleMeasure* rollValue, const AngleMeasure* tiltValue,
                               const AngleMeasure* bearingValue) {
    // A null pointer leaves that angle unchanged, and the matrix is rebuilt in any case.
    if (rollValue != nullptr)
        roll = StoredAngle(*rollValue);
    if (tiltValue != nullptr)
        tilt = StoredAngle(*tiltValue);
    if (bearingValue != nullptr)
        bearing = StoredAngle(*bearingValue);
    UpdateRotationMatrix();
}

void QuorvImageData::GetAngles(AngleMeasure* rollValue, AngleMeasure* tiltValue,
                               AngleMeasure* bearingValue) const {
    if (rollValue != nullptr)
        *rollValue = roll;
    if (tiltValue != nullptr)
        *tiltValue = tilt;
    if (bearingValue != nullptr)
        *bearingValue = bearing;
}

void QuorvImageData::SetAltitude(const LengthMeasure& value) {
    // The measure is converted into the model's length unit, the unit every stored length uses.
    altitude = value.Get(static_cast<int>(lengthUnit));
}

void QuorvImageData::SetDistortion(double k1Value, double k2Value, double k3Value) {
    k1 = k1Value;
    k2 = k2Value;
    k3 = k3Value;
}

void QuorvImageData::GetDistortion(double& k1Value, double& k2Value, double& k3Value) const {
    k1Value = k1;
    k2Value = k2;
    k3Value = k3;
}

CameraModelKind QuorvImageData::GetCameraModelKind() const {
    // Any kind code other than nadir or full model, including codes not defined, counts as
    // single-tilt.
    const std::uint32_t kind = flags & CameraKindMask;
    if (kind == NadirCamera || kind == FullModelCamera)
        return static_cast<CameraModelKind>(kind);
    return SingleTiltCamera;
}

std::uint32_t QuorvImageData::GetCameraMount() const {
    // With ExtendedMountFlag the mount code lives in bits 20 to 23, so flags holding that flag and
    // 0x00300000 give mount 3. Otherwise the code lives in the MountMask bits.
    if ((flags & ExtendedMountFlag) != 0)
        return (flags >> 20) & 0xF;
    return flags & MountMask;
}

void QuorvImageData::SetCameraMount(std::uint32_t code) {
    if ((flags & ExtendedMountFlag) != 0) {
        // The setter writes the same place the getter reads and keeps every other bit. The code is
        // truncated to 4 bits here, and to the MountMask bits in the short layout.
        flags = (flags & ~ExtendedMountMask) | ((code & 0xF) << 20);
        return;
    }
    flags = (flags & ~MountMask) | (code & MountMask);
}

bool QuorvImageData::IsRightMounted() const {
    // Mirroring applies only to a full model in the short mount layout whose mount code is
    // RightMount.
    return IsFullModel() && (flags & ExtendedMountFlag) == 0 && (flags & MountMask) == RightMount;
}

bool QuorvImageData::GetLegacyOption(int index) const {
    // Indices outside 0 to LegacyOptionCount-1 read as false, and setting them is ignored.
    return index >= 0 && index < LegacyOptionCount && legacyOptions[index];
}

void QuorvImageData::SetLegacyOption(int index, bool value) {
    if (index >= 0 && index < LegacyOptionCount)
        legacyOptions[index] = value;
}

double QuorvImageData::HeightAboveGroundAt(double groundElevation) const {
    // With AltitudeAboveGroundFlag the altitude already is a height above ground. Otherwise the
    // ground elevation is subtracted, so altitude 1500 over ground at 300 gives 1200.
    if ((flags & AltitudeAboveGroundFlag) != 0)
        return altitude;
    return altitude - groundElevation;
}

// --- Rotation -------------------------------------------------------------------------------

// R = Rz(psi) Ry(theta) Rx(phi) with psi the bearing, theta = -tilt and phi the roll.
void QuorvImageData::UpdateRotationMatrix() {
    const double psi = Radians(bearing);
    // Tilt enters with its sign flipped, so a positive tilt rotates the optical axis the other way
    // about the y axis.
    const double theta = -Radians(tilt);
    const double phi = Radians(roll);
    const double sPsi = std::sin(psi), cPsi = std::cos(psi);
    const double sTheta = std::sin(theta), cTheta = std::cos(theta);
    const double sPhi = std::sin(phi), cPhi = std::cos(phi);
    const double cells[9] = {
        cTheta * cPsi,
        sPhi * sTheta * cPsi - cPhi * sPsi,
        cPsi * sTheta * cPhi + sPhi * sPsi,
        cTheta * sPsi,
        sPhi * sTheta * sPsi + cPsi * cPhi,
        sPsi * sTheta * cPhi - sPhi * cPsi,
        -sTheta,
        sPhi * cTheta,
        cTheta * cPhi,
    };
    // Fills the matrix row-major: i/3 is the row and i%3 the column, so cells[5] goes to row 1,
    // column 2.
    for (unsigned i = 0; i < 9; ++i)
        rotation.SetElement(i / 3, i % 3, cells[i]);
}

QuorvImageData::Triplet QuorvImageData::CameraToWorld(const Triplet& vector) const {
    BaseTypes::SizedMatrix<double, 3, 1, double> world;
    // A failed multiply yields the default Triplet, which callers receive as the direction.
    if (!rotation.Multiply(vector.AsColumnMatrix(), world))
        return Triplet();
    const double* cells = world.Data();
    return Triplet(cells[0], cells[1], cells[2]);
}

// The row vector v times R, which is R transposed times the column v.
QuorvImageData::Triplet QuorvImageData::WorldToCamera(const Triplet& vector) const {
    BaseTypes::SizedMatrix<double, 1, 3, double> row;
    vector.FillColumnMatrix(row);
    BaseTypes::SizedMatrix<double, 1, 3, double> camera;
    // As in CameraToWorld, a failed multiply yields the default Triplet.
    if (!row.Multiply(rotation, camera))
        return Triplet();
    const double* cells = camera.Data();
    return Triplet(cells[0], cells[1], cells[2]);
}

// --- Lens -----------------------------------------------------------------------------------

XYPair<double>
QuorvImageData::NormalizedToImagePlaneUnmirrored(const XYPair<double>& normalized) const {
    // Distortion applies only with DistortionFlag set and both coordinates within plus or minus 1;
    // otherwise the point is only scaled by the focal-plane size.
    const bool distorts = (flags & DistortionFlag) != 0 && !(std::fabs(normalized.x) > 1.0) &&
                          !(std::fabs(normalized.y) > 1.0);
    if (!distorts)
        return XYPair<double>(focalPlaneSize.x * normalized.x, focalPlaneSize.y * normalized.y);
    // Radial distortion about the principal point, r measured in pixels.
    const double cx = normalized.x - principalPoint.x;
    const double cy = normalized.y - principalPoint.y;
    // Scaling by the image size makes r2 the squared radius in pixels. For example, an offset of
    // (0.1, 0) in a 1000-pixel-wide image gives px 100 and r2 10000, so s = 1 - (k1*1e4 + k2*1e8 +
    // k3*1e12).
    const double px = cx * imageSize.x;
    const double py = cy * imageSize.y;
    const double r2 = px * px + py * py;
    const double s = 1.0 - (k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2);
    return XYPair<double>(s * focalPlaneSize.x * cx, s * focalPlaneSize.y * cy);
}

XYPair<double>
QuorvImageData::ImagePlaneToNormalizedUnmirrored(const XYPair<double>& imagePlane) const {
    // Outside plus or minus 1, or without DistortionFlag, the inverse is plain division, with no
    // principal point added.
    XYPair<double> d(imagePlane.x / focalPlaneSize.x, imagePlane.y / focalPlaneSize.y);
    if ((flags & DistortionFlag) == 0 || std::fabs(d.x) > 1.0 || std::fabs(d.y) > 1.0)
        return d;
    // Fixed-point inversion of p = s(u) u, starting from u = p.
    XYPair<double> u = imagePlane;
    XYPair<double> previousError(0.0, 0.0);
    // Each pass recomputes the scale from the current estimate d. The loop stops on an error
    // within LensTolerance, on an error growing on either axis from the second pass on, or after
    // LensUpdateBudget corrections.
    for (int iteration = 1, updates = 0;; ++iteration) {
        const double px = d.x * imageSize.x;
        const double py = d.y * imageSize.y;
        const double r2 = px * px + py * py;
        const double s = 1.0 - (k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2);
        const XYPair<double> error(imagePlane.x - s * u.x, imagePlane.y - s * u.y);
        if (std::fabs(error.x) <= LensTolerance && std::fabs(error.y) <= LensTolerance)
            break;
        // A growing error means the iteration diverges: keep the current estimate.
        if (iteration >= 2 && (std::fabs(error.x) > std::fabs(previousError.x) ||
                               std::fabs(error.y) > std::fabs(previousError.y)))
            break;
        previousError = error;
        // The residual is added to the estimate and d is refreshed, so the next pass evaluates the
        // scale at the corrected point.
        u = XYPair<double>(u.x + error.x, u.y + error.y);
        d = XYPair<double>(u.x / focalPlaneSize.x, u.y / focalPlaneSize.y);
        if (++updates >= LensUpdateBudget)
            break;
    }
    // The principal point is added back because the forward mapping subtracts it before
    // distorting.
    return XYPair<double>(d.x + principalPoint.x, d.y + principalPoint.y);
}

XYPair<double> QuorvImageData::NormalizedToImagePlane(const XYPair<double>& normalized) const {
    // A right-mounted camera negates both axes before the lens mapping, and ImagePlaneToNormalized
    // negates them after, so the two stay inverse.
    if (IsRightMounted())
        return NormalizedToImagePlaneUnmirrored(XYPair<double>(-normalized.x, -normalized.y));
    return NormalizedToImagePlaneUnmirrored(normalized);
}

XYPair<double> QuorvImageData::ImagePlaneToNormalized(const XYPair<double>& imagePlane) const {
    const XYPair<double> normalized = ImagePlaneToNormalizedUnmirrored(imagePlane);
    if (IsRightMounted())
        return XYPair<double>(-normalized.x, -normalized.y);
    return normalized;
}

// --- Offsets from the camera ----------------------------------------------------------------

QuorvImageData::Triplet QuorvImageData::OffsetsFromCamera(const Location& point) const {
    // Returns (north, east, 0) in the model's length unit; callers put the depth below the camera
    // into z.
    LengthMeasure east;
    LengthMeasure north;
    coordSys.GetOffsets(cameraLocation, point, east, north, false);
    const int unit = static_cast<int>(lengthUnit);
    return Triplet(north.Get(unit), east.Get(unit), 0.0);
}

Location QuorvImageData::MoveFromCamera(double north, double east) const {
    // MoveByOffsets takes east before north, the reverse of the Triplet order.
    return coordSys.MoveByOffsets(cameraLocation, Length(east), Length(north));
}

// --- Kinds 1 and 2 --------------------------------------------------------------------------

Location QuorvImageData::ClosedNormalizedToGround(const XYPair<double>& normalized,
                                                  double height) const {
    const XYPair<double> p = NormalizedToImagePlane(normalized);
    const double f = focalLength;
    const double tiltAngle = Radians(tilt);
    const double rollAngle = Radians(roll);
    double along = 0.0;
    double across = 0.0;
    if (GetCameraModelKind() == NadirCamera) {
        if (f == 0.0)
            return cameraLocation;
        // Forward and across angles of the ray from the vertical, added to tilt and roll.
        const double h = -p.y / f;
        const double t = std::tan(tiltAngle);
        // A zero denominator means the summed angle reaches a right angle, so the ray never meets
        // the ground and the camera location is returned.
        if (1.0 - h * t == 0.0)
            return cameraLocation;
        const double e = p.x / f;
        const double rt = std::tan(rollAngle);
        if (1.0 + e * rt == 0.0)
            return cameraLocation;
        along = height * (t + h) / (1.0 - h * t);
        across = height * (e - rt) / (1.0 + e * rt);
    } else {
        // The ray rotated by the roll, then tilted down with the axis.
        const double h = p.y * std::cos(rollAngle) + p.x * std::sin(rollAngle);
        // l is the downward component of the rotated ray, and the ground offsets are height times
        // the horizontal components over l. With roll 0 and p = (0, 0), along = height /
        // tan(tilt), the foot of the optical axis.
        const double l = f * std::sin(tiltAngle) + h * std::cos(tiltAngle);
        if (l == 0.0)
            return cameraLocation;
        along = height * (f * std::cos(tiltAngle) - h * std::sin(tiltAngle)) / l;
        across = height * (p.x * std::cos(rollAngle) - p.y * std::sin(rollAngle)) / l;
    }
    // The along and across offsets are turned by the bearing before being applied to the camera
    // location.
    return coordSys.MoveByRotatedOffsets(cameraLocation, bearing, Length(along), Length(across));
}

XYPair<double> QuorvImageData::ClosedGroundToNormalized(const Location& point,
                                                        double height) const {
    const XYPair<double> origin(0.0, 0.0);
    // A zero height or focal-plane size gives the image centre.
    if (height == 0.0 || focalPlaneSize.x == 0.0 || focalPlaneSize.y == 0.0)
        return origin;
    const bool nadir = GetCameraModelKind() == NadirCamera;
    const double f = focalLength;
    const double tiltAngle = Radians(tilt);
    const double t = std::tan(tiltAngle);
    // Reference: the camera location (nadir) or the foot of the optical axis.
    Location reference = cameraLocation;
    double axisDistance = 0.0;
    if (!nadir) {
        if (t == 0.0)
            return origin;
        // The foot of the optical axis on the ground; for example, height 1000 and tilt 45 degrees
        // put it 1000 ahead.
        axisDistance = height / t;
        reference =
            coordSys.MoveByDistanceAndBearing(cameraLocation, Length(axisDistance), bearing);
    }
    LengthMeasure distance;
    AngleMeasure azimuth;
    coordSys.DistanceAndBearing(reference, point, distance, azimuth);
    const double dist = distance.Get(static_cast<int>(lengthUnit));
    // The point's azimuth relative to the bearing splits its distance into along and across
    // components.
    const double a = Radians(azimuth) - Radians(bearing);
    const double along = dist * std::cos(a);
    const double across = dist * std::sin(a);
    XYPair<double> p;
    if (nadir) {
        // The nadir inverse applies the tangent addition formula again, with the ground tangents l
        // and g in place of the image tangents.
        const double l = -along / height;
        const double g = -across / height;
        const double rt = std::tan(Radians(roll));
        p.y = f * (t + l) / (1.0 - l * t);
        p.x = -f * (g - rt) / (1.0 + g * rt);
    } else {
        // Depression of the point, its angle from the axis, then the roll undone.
        const double depression = std::atan2(height, along + axisDistance);
        const double b = depression - tiltAngle;
        const double c = height * std::cos(b);
        if (c == 0.0)
            return origin;
        const double u = f * std::sin(depression) * across / c;
        // The point in polar form on the focal plane, with the angle rotated back by the roll.
        const double v = f * std::tan(b);
        const double m = std::sqrt(u * u + v * v);
        const double psi = std::atan2(v, u) - Radians(roll);
        p = XYPair<double>(m * std::cos(psi), m * std::sin(psi));
    }
    // The unmirrored inverse is enough here, since IsRightMounted is false for kinds 1 and 2.
    return ImagePlaneToNormalizedUnmirrored(p);
}

// --- Full model -----------------------------------------------------------------------------

Location QuorvImageData::FullNormalizedToGround(const XYPair<double>& normalized,
                                                double groundElevation, bool givenElevation) const {
    const XYPair<double> p = NormalizedToImagePlane(normalized);
    // The camera ray (x, y, f) turned into world (north, east, down) components.
    const Triplet d = CameraToWorld(Triplet(p.x, p.y, focalLength));
    // The mesh is used only without a given elevation; when the ray misses it, the flat-ground
    // path below applies.
    if (!givenElevation && IsGroundPlaneUsable()) {
        Triplet hit;
        if (groundPlane.IntersectViewRay(normalized, d, hit).IsSuccess())
            return MoveFromCamera(hit.x, hit.y);
    }
    const double height = HeightAboveGroundAt(givenElevation ? groundElevation : elevation);
    // A horizontal ray never meets the ground, so the camera location is returned.
    if (d.z == 0.0)
        return cameraLocation;
    // The ray is scaled so that its down component equals the height. For example, height 1000 and
    // d = (0.5, 0.2, 1) give 500 north and 200 east.
    return MoveFromCamera(height * d.x / d.z, height * d.y / d.z);
}

XYPair<double> QuorvImageData::ProjectOffsets(const Triplet& offsets,
                                              const XYPair<double>& fallback,
                                              bool* notVisible) const {
    // A zero depth, meaning zero height, gives the fallback.
    if (offsets.z == 0.0)
        return fallback;
    const Triplet c = WorldToCamera(offsets);
    // The behind-camera test runs only when the caller asks. Without notVisible, a point with c.z
    // below 0 is still projected, and only c.z equal to 0 falls back.
    if (notVisible != nullptr) {
        *notVisible = c.z <= 0.0;
        if (*notVisible)
            return fallback;
    }
    if (c.z == 0.0)
        return fallback;
    return ImagePlaneToNormalized(XYPair<double>(focalLength * c.x / c.z, focalLength * c.y / c.z));
}

XYPair<double> QuorvImageData::FullGroundToNormalized(const Location& point, double groundElevation,
                                                      bool givenElevation, bool* notVisible) const {
    const Triplet offsets = OffsetsFromCamera(point);
    const XYPair<double> origin(0.0, 0.0);
    // With a given elevation or no usable mesh, a single projection at that flat depth is the
    // answer.
    if (givenElevation || !IsGroundPlaneUsable()) {
        const double depth = HeightAboveGroundAt(givenElevation ? groundElevation : elevation);
        return ProjectOffsets(Triplet(offsets.x, offsets.y, depth), origin, notVisible);
    }
    // First estimate on flat ground at the stored elevation, then the mesh depth below the
    // point.
    const XYPair<double> estimate = ProjectOffsets(
        Triplet(offsets.x, offsets.y, HeightAboveGroundAt(elevation)), origin, notVisible);
    if (notVisible != nullptr && *notVisible)
        return estimate;
    Triplet onMesh = offsets;
    // DepthAtOffset fills onMesh from the estimate; when it fails, the flat-ground estimate
    // stands.
    if (!groundPlane.DepthAtOffset(estimate, onMesh).IsSuccess())
        return estimate;
    return ProjectOffsets(onMesh, estimate, notVisible);
}

// Without a given elevation every kind stands on the stored elevation, so that these forms agree
// with NormalizedToGround and GroundToNormalized.
Location QuorvImageData::NormalizedToGroundFull(const XYPair<double>& normalized,
                                                double groundElevation, bool givenElevation) const {
    // Closed kinds turn a given elevation into a height with HeightAboveGroundAt; otherwise they
    // use HeightAboveGround.
    if (!IsFullModel())
        return ClosedNormalizedToGround(normalized, givenElevation
                                                        ? HeightAboveGroundAt(groundElevation)
                                                        : HeightAboveGround());
    return FullNormalizedToGround(normalized, groundElevation, givenElevation);
}

XYPair<double> QuorvImageData::GroundToNormalizedFull(const Location& point, double groundElevation,
                                                      bool givenElevation, bool* notVisible) const {
    // Cleared first, so every early return below reports the point as visible unless a test sets
    // it.
    if (notVisible != nullptr)
        *notVisible = false;
    const XYPair<double> origin(0.0, 0.0);
    if (focalPlaneSize.x == 0.0 || focalPlaneSize.y == 0.0)
        return origin;
    if (IsFullModel())
        return FullGroundToNormalized(point, groundElevation, givenElevation, notVisible);
    const double height =
        givenElevation ? HeightAboveGroundAt(groundElevation) : HeightAboveGround();
    // A zero height skips the visibility test.
    if (notVisible != nullptr && height != 0.0) {
        Triplet offsets = OffsetsFromCamera(point);
        offsets.z = height;
        *notVisible = !IsInFront(offsets);
        if (*notVisible)
            return origin;
    }
    return ClosedGroundToNormalized(point, height);
}

Location QuorvImageData::NormalizedToGround(const XYPair<double>& normalized) const {
    if (IsFullModel())
        return FullNormalizedToGround(normalized, 0.0, false);
    return ClosedNormalizedToGround(normalized, HeightAboveGround());
}

XYPair<double> QuorvImageData::GroundToNormalized(const Location& point) const {
    if (IsFullModel())
        return GroundToNormalizedFull(point, 0.0, false, nullptr);
    return ClosedGroundToNormalized(point, HeightAboveGround());
}

Location QuorvImageData::PixelToGroundAtElevation(const XYPair<double>& pixel,
                                                  double groundElevation) const {
    // Passes the elevation as given, so the full model skips the mesh.
    return NormalizedToGroundFull(PixelToNormalized(pixel), groundElevation, true);
}

XYPair<double> QuorvImageData::GroundToPixelAtElevation(const Location& point,
                                                        double groundElevation) const {
    return NormalizedToPixel(GroundToNormalizedFull(point, groundElevation, true, nullptr));
}

// --- Visibility -----------------------------------------------------------------------------

// The depths of world offsets (north, east, down) along the directions in which the camera sees
// them: the optical axis of the full model and of a single-tilt camera; for a nadir camera, whose
// closed formulas take the forward and the across angle apart, one depth for each.
int QuorvImageData::ViewDepths(const Triplet& offsets, double depths[2]) const {
    const double b = Radians(bearing);
    const double t = Radians(tilt);
    switch (GetCameraModelKind()) {
    case FullModelCamera:
        // The full model's depth is the camera-frame z of the offsets.
        depths[0] = WorldToCamera(offsets).z;
        return 1;
    case NadirCamera: {
        const double r = Radians(roll);
        // The offsets are split along and across the bearing. The nadir kind measures tilt from
        // the vertical, so its forward depth is along*sin(t) + down*cos(t), and its across depth
        // tilts the vertical by the roll.
        const double along = offsets.x * std::cos(b) + offsets.y * std::sin(b);
        const double across = -offsets.x * std::sin(b) + offsets.y * std::cos(b);
        depths[0] = along * std::sin(t) + offsets.z * std::cos(t);
        depths[1] = offsets.z * std::cos(r) - across * std::sin(r);
        return 2;
    }
    default: {
        // The single-tilt kind measures tilt from the horizontal, so a tilt of 90 degrees makes
        // the depth equal to the down component.
        const double along = offsets.x * std::cos(b) + offsets.y * std::sin(b);
        depths[0] = along * std::cos(t) + offsets.z * std::sin(t);
        return 1;
    }
    }
}

bool QuorvImageData::IsInFront(const Triplet& offsets) const {
    double depths[2] = {0.0, 0.0};
    const int count = ViewDepths(offsets, depths);
    // Every depth must be positive, and the negated comparison makes a NaN depth count as not in
    // front.
    for (int i = 0; i < count; ++i)
        if (!(depths[i] > 0.0))
            return false;
    return true;
}

bool QuorvImageData::IsBehindCamera(const Location& point) const {
    // Without a focal plane, or below at zero height, the test cannot decide and reports not
    // behind.
    if (focalPlaneSize.x == 0.0 && focalPlaneSize.y == 0.0)
        return false;
    const double height = HeightAboveGround();
    if (height == 0.0)
        return false;
    Triplet offsets = OffsetsFromCamera(point);
    offsets.z = height;
    return !IsInFront(offsets);
}

bool QuorvImageData::IsBoxPartlyBehindCamera(const Location& a, const Location& b) const {
    // a and b are opposite corners; the two mixed corners complete the box.
    return IsBehindCamera(a) || IsBehindCamera(b) || IsBehindCamera(Location(a.x, b.y)) ||
           IsBehindCamera(Location(b.x, a.y));
}

// The ray of a focal-plane point as world offsets per unit of depth below the camera, for the
// kind's own formulas: (north, east, down) for the full model, (along, across, down) for kinds 1
// and 2. The down component is 0 or less when the ray does not go down in front of the camera.
QuorvImageData::Triplet QuorvImageData::ViewRay(const XYPair<double>& p) const {
    const double f = focalLength;
    if (IsFullModel())
        return CameraToWorld(Triplet(p.x, p.y, f));
    const double tiltAngle = Radians(tilt);
    const double rollAngle = Radians(roll);
    if (GetCameraModelKind() == NadirCamera) {
        // The forward and the across angle from the vertical each stay within a right angle.
        if (f == 0.0)
            return Triplet(0.0, 0.0, 1.0);
        const double forward = tiltAngle + std::atan(-p.y / f);
        const double side = std::atan(p.x / f) - rollAngle;
        // A forward or across angle reaching a right angle returns a zero ray, which
        // IsAboveHorizon reads as above the horizon.
        if (!(std::cos(forward) > 0.0) || !(std::cos(side) > 0.0))
            return Triplet(0.0, 0.0, 0.0);
        return Triplet(std::tan(forward), std::tan(side), 1.0);
    }
    const double h = p.y * std::cos(rollAngle) + p.x * std::sin(rollAngle);
    return Triplet(f * std::cos(tiltAngle) - h * std::sin(tiltAngle),
                   p.x * std::cos(rollAngle) - p.y * std::sin(rollAngle),
                   f * std::sin(tiltAngle) + h * std::cos(tiltAngle));
}

bool QuorvImageData::IsAboveHorizon(const XYPair<double>& pixel) const {
    const Triplet d = ViewRay(NormalizedToImagePlane(PixelToNormalized(pixel)));
    // A ray that does not go down never meets the ground, so it lies above the horizon.
    if (!(d.z > 0.0))
        return true;
    const double height = std::abs(HeightAboveGround());
    // The ground distance where the ray meets flat ground at |height|. For example, height 1000
    // and a horizontal-to-down ratio of 20 give 20000, compared with HorizonDistance.
    return height * std::hypot(d.x, d.y) / d.z >= HorizonDistance;
}

// The segment is taken in ground offsets from the camera (the image data's length unit), where
// the depths are linear; it is cut where the first depth falls to the focal length.
bool QuorvImageData::IntersectHorizonLine(const Location& visible, const Location& hidden,
                                          Location& out) const {
    const double height = HeightAboveGround();
    if (height == 0.0)
        return false;
    Triplet from = OffsetsFromCamera(visible);
    Triplet to = OffsetsFromCamera(hidden);
    from.z = height;
    to.z = height;
    double fromDepths[2] = {0.0, 0.0};
    double toDepths[2] = {0.0, 0.0};
    const int count = ViewDepths(from, fromDepths);
    (void)ViewDepths(to, toDepths); // the first point's count decides
    // The focal length in metres serves as the near depth that the segment is cut at.
    const double nearDepth = focalLength * MillimetresToMetres;
    bool crosses = false;
    double cut = 1.0;
    for (int i = 0; i < count; ++i) {
        // A depth counts only when the hidden end lies below the near depth and nearer than the
        // visible end.
        if (!(toDepths[i] < nearDepth) || !(toDepths[i] < fromDepths[i]))
            continue;
        crosses = true;
        // The fraction where the depth falls linearly to the near depth: from 10 to -2 with near
        // depth 0.05 gives 9.95/12, about 0.83. The smallest fraction over the depths wins.
        cut = std::min(cut, (fromDepths[i] - nearDepth) / (fromDepths[i] - toDepths[i]));
    }
    if (!crosses)
        return false;
    // Clamping keeps the cut on the segment when the visible end is already below the near depth.
    cut = std::clamp(cut, 0.0, 1.0);
    out = MoveFromCamera(from.x + cut * (to.x - from.x), from.y + cut * (to.y - from.y));
    return true;
}

// --- Bearing, footprint, resolution ---------------------------------------------------------

AngleMeasure QuorvImageData::GetBearing() const {
    // The bearing from the image centre's ground point to the ground point halfway up towards the
    // top edge.
    return coordSys.Bearing(NormalizedToGround(XYPair<double>(0.0, 0.0)),
                            NormalizedToGround(XYPair<double>(0.0, -0.5)));
}

void QuorvImageData::UpdateFootprint() {
    SetUpperLeftCorner(NormalizedToGround(XYPair<double>(-0.5, -0.5)));
    SetUpperRightCorner(NormalizedToGround(XYPair<double>(0.5, -0.5)));
    SetLowerRightCorner(NormalizedToGround(XYPair<double>(0.5, 0.5)));
    SetLowerLeftCorner(NormalizedToGround(XYPair<double>(-0.5, 0.5)));
    // Runs after all four corners are set, since it works from the corners as they stand.
    footprint.FindExtremeVertices();
}

double QuorvImageData::GroundWidthAtRow(double normalizedRow) const {
    const Location left = NormalizedToGround(XYPair<double>(-0.5, normalizedRow));
    const Location right = NormalizedToGround(XYPair<double>(0.5, normalizedRow));
    return coordSys.Distance(left, right).Get(static_cast<int>(lengthUnit));
}

// rowWidths sums two row widths, hence the factor 2. GetResolution adds the centre row and the
// bottom row, so widths 900 and 1100 over 1000 pixels give 1.0. The member resolution is always
// per image pixel, while the result uses width when it is nonzero.
double QuorvImageData::RowResolution(double width, double normalizedRow, double extra) {
    const double rowWidths = GroundWidthAtRow(normalizedRow) + extra;
    if (imageSize.x != 0.0)
        resolution = rowWidths / (2.0 * imageSize.x);
    const double pixels = width != 0.0 ? width : imageSize.x;
    if (pixels == 0.0)
        return 0.0;
    return rowWidths / (2.0 * pixels);
}

double QuorvImageData::GetResolution(double width) {
    return RowResolution(width, 0.0, GroundWidthAtRow(0.5));
}

double QuorvImageData::GetResolutionAtRow(double width, double pixelRow) {
    const double y = PixelToNormalized(XYPair<double>(0.0, pixelRow)).y;
    // The same row is passed twice, so the result is that row's width over the pixel count.
    return RowResolution(width, y, GroundWidthAtRow(y));
}

double QuorvImageData::GetResolutionAt(double width, const Location& point) {
    bool notVisible = false;
    double y = GroundToNormalizedFull(point, 0.0, false, &notVisible).y;
    // A point behind the camera is measured at y = 1.0, past the bottom edge.
    if (notVisible)
        y = 1.0;
    return RowResolution(width, y, GroundWidthAtRow(y));
}

// --- Heights --------------------------------------------------------------------------------

double QuorvImageData::AngleBelowAxis(const XYPair<double>& normalized) const {
    const double px = normalized.x * focalPlaneSize.x;
    const double py = normalized.y * focalPlaneSize.y;
    const double radius = std::sqrt(px * px + py * py);
    // The focal-plane point is turned by the roll; the angle below the axis is then atan2(v,
    // sqrt(u^2 + f^2)).
    const double angle = std::atan2(py, px) + Radians(roll);
    const double u = radius * std::cos(angle);
    const double v = radius * std::sin(angle);
    return std::atan2(v, std::sqrt(u * u + focalLength * focalLength));
}

// Kind 3: the top's ray meets the ground at distance dB, the base at dA, so by similar
// triangles height = (dB - dA) H / dB. Kinds 1 and 2: the depressions of the base and top rays
// are the axis depression T plus their angles below the axis, and both lie over the base, so
// height = dA (tan(T + aA) - tan(T + aB)).
double QuorvImageData::MeasureHeight(const Location& base, const Location& top,
                                     double baseElevation) const {
    const int unit = static_cast<int>(lengthUnit);
    const double baseDistance = coordSys.Distance(cameraLocation, base).Get(unit);
    if (IsFullModel()) {
        const double topDistance = coordSys.Distance(cameraLocation, top).Get(unit);
        if (topDistance == 0.0)
            return 0.0;
        // For example, altitude 1000, base elevation 0, base at 800 and top at 1000 give 200 *
        // 1000 / 1000 = 200.
        return (topDistance - baseDistance) * (altitude - baseElevation) / topDistance;
    }
    const double baseAngle = AngleBelowAxis(GroundToNormalized(base));
    const double topAngle = AngleBelowAxis(GroundToNormalized(top));
    // The single-tilt kind's tilt already is the axis depression; the nadir kind's tilt is
    // measured from the vertical, so its depression is 90 degrees minus the tilt.
    const double axisDepression = GetCameraModelKind() == SingleTiltCamera
                                      ? Radians(tilt)
                                      : std::numbers::pi / 2.0 - Radians(tilt);
    return baseDistance *
           (std::tan(axisDepression + baseAngle) - std::tan(axisDepression + topAngle));
}

} // namespace QuorvantelInternalUseOnlyTypes
