// QuorvImageData: the camera model of an oblique photograph, mapping normalised image
// positions to ground Locations and back.
//
// Three models (CameraModelKind, flags bits 0-3):
// - 1, single tilt: a camera at height H above flat ground whose optical axis is depressed by
//   the tilt below the horizontal, rotated by the roll about the axis and pointing along the
//   bearing. Closed formulas; a ground point is reached by going "along" the bearing and then
//   "across" to its right on the coordinate system's ellipsoid.
// - 2, nadir: the same with the tilt measured forward from the vertical and the roll as an
//   across angle.
// - 3, full model: a rotation matrix R = Rz(bearing) Ry(-tilt) Rx(roll) from the camera frame
//   (image x right, image y down, focal length forward) to the world frame at the camera
//   (x north, y east, z down). A pixel's ray meets flat ground at depth H, or the ground-plane
//   mesh when one is in use; ground offsets are turned into Locations by the coordinate
//   system's offset moves.
// Every kind may apply radial lens distortion (K1 r^2 + K2 r^4 + K3 r^6, r in pixels) about a
// principal point (flag 0x10); a right-mounted full-model camera sees the image mirrored
// through its centre.
//
// Accuracy: the full model's two directions are exact inverses of each other up to the lens
// inversion (a fixed-point iteration to 1e-5 focal-plane units, about a thousandth of a pixel
// for a 100-pixel-per-millimetre focal plane) and the geodesy of the offset moves; a
// pixel-to-ground-to-pixel round trip closes within a thousandth of a pixel on flat ground
// and over a mesh. Kinds 1 and 2 move along the bearing and then across forward, but measure
// distance and azimuth backward, kind 1 from the foot of the axis, where the meridians have
// turned: a round trip is exact for a nadir camera's axis and for a single-tilt camera looking
// along its meridian, and otherwise off by up to about half a pixel (a pixel or more at the
// top corners of a camera looking 20 degrees down). That is the model.
//
// Limits: conversions never fail. Degenerate input gives a stated fallback: the camera
// location for a ray that never meets the ground in the closed formulas, (0, 0) normalised for
// a ground point that cannot be projected (zero focal plane, zero height, behind the camera).
// A ray that points above the horizon still meets the flat ground behind the camera; callers
// test IsAboveHorizon (a ray of any kind that does not go down in front of the camera, or meets
// the ground HorizonDistance or farther away) and IsBehindCamera (which holds for every kind:
// behind the image plane, or for a nadir camera beyond a right angle forward or across). Lengths
// are in the image data's length unit, angles in radians.
#pragma once

#include "foundation/geometry/SizedMatrix.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/LengthMeasure.h"
#include "imagemodel/georef/ImageData.h"
#include "imagemodel/terrain/GroundPlane.h"

#include <cstdint>

namespace QuorvantelInternalUseOnlyTypes {

enum CameraModelKind : std::uint32_t {
    SingleTiltCamera = 1,
    NadirCamera = 2,
    FullModelCamera = 3,
};

class QuorvImageData : public ImageData {
public:
    using Triplet = XYZTriplet<double>;
    using RotationMatrix = BaseTypes::SizedMatrix<double, 3, 3, double>;

    enum Flag : std::uint32_t {
        CameraKindMask = 0x0F,
        DistortionFlag = 0x10,
        GroundPlaneFlag = 0x20,
        // The altitude already is the height above ground.
        AltitudeAboveGroundFlag = 0x40,
        MountMask = 0xF00,
        AngleConventionFlag = 0x2000,
        // The mount code lives in bits 20-23 instead of 8-11.
        ExtendedMountFlag = 0x8000,
        ExtendedMountMask = 0xF00000,
    };
    static constexpr std::uint32_t RightMount = 0x200;
    static constexpr std::uint32_t DefaultFlags = 0x11; // kind 1, distortion on
    // A ray meeting the ground this far away or farther counts as above the horizon: half the
    // earth's equatorial radius, taken as a number in the length unit.
    static constexpr double HorizonDistance = 3189068.5;
    static constexpr int LegacyOptionCount = 7;

    // The ImageData constructor, then flags 0x11, every number 0, angles 0, an empty ground
    // plane and the identity rotation.
    explicit QuorvImageData(const GeoCoordSys& system);
    QuorvImageData(const QuorvImageData& other);
    QuorvImageData& operator=(const QuorvImageData& other) { return Assign(other); }
    ~QuorvImageData() override;

    // Copies the model (keeping this object's bit 0x2000); the ground plane only when the
    // other's mesh is in use, otherwise an empty one. Nothing on self-assignment.
    QuorvImageData& Assign(const QuorvImageData& other);

    AngleMeasure GetBearing() const override;
    Location GetShotLocation() const override { return cameraLocation; }
    void UpdateFootprint() override;
    double GetResolutionAt(double width, const Location& point) override;
    double GetResolutionAtRow(double width, double pixelRow) override;
    double GetResolution(double width) override;
    bool IsBoxPartlyBehindCamera(const Location& a, const Location& b) const override;
    bool IsBehindCamera(const Location& point) const override;
    bool IsAboveHorizon(const XYPair<double>& pixel) const override;
    ReturnStatusPoolPtr GetElevationAt(const Location& point, double& elevation) override;
    Location NormalizedToGround(const XYPair<double>& normalized) const override;
    XYPair<double> GroundToNormalized(const Location& point) const override;
    Location PixelToGroundAtElevation(const XYPair<double>& pixel, double elevation) const override;
    Location PixelToGroundOverTerrain(const XYPair<double>& pixel, const ElevationSource& source,
                                      bool iterate) const override;
    XYPair<double> GroundToPixelAtElevation(const Location& point, double elevation) const override;
    XYPair<double> GroundToPixelOverTerrain(const Location& point,
                                            const ElevationSource& source) const override;

    // The model's conversions at an elevation. With givenElevation false the stored elevation
    // applies (every kind) and, for the full model, the mesh when it is usable. notVisible,
    // when given, tells a point the camera cannot see (behind it), which then answers the
    // fallback.
    Location NormalizedToGroundFull(const XYPair<double>& normalized, double elevation,
                                    bool givenElevation) const;
    XYPair<double> GroundToNormalizedFull(const Location& point, double elevation,
                                          bool givenElevation, bool* notVisible) const;
    XYPair<double> GroundToNormalizedAtElevation(const Location& point, double elevation,
                                                 bool* notVisible = nullptr) const {
        return GroundToNormalizedFull(point, elevation, true, notVisible);
    }

    // The lens: normalised position to focal-plane position and back, mirrored through the
    // centre for a right-mounted camera.
    XYPair<double> NormalizedToImagePlane(const XYPair<double>& normalized) const;
    XYPair<double> ImagePlaneToNormalized(const XYPair<double>& imagePlane) const;
    XYPair<double> NormalizedToImagePlaneUnmirrored(const XYPair<double>& normalized) const;
    XYPair<double> ImagePlaneToNormalizedUnmirrored(const XYPair<double>& imagePlane) const;

    // R from roll, tilt and bearing.
    void UpdateRotationMatrix();
    Triplet CameraToWorld(const Triplet& vector) const;
    Triplet WorldToCamera(const Triplet& vector) const;

    // Where the ground segment from a visible to a hidden point comes within a focal length
    // (millimetres taken as metres) of the camera's image plane, for every kind (the canvas cuts
    // layer lines there); false when H is 0 or the segment does not come that close.
    bool IntersectHorizonLine(const Location& visible, const Location& hidden, Location& out) const;
    // The height of a vertical object from the ground points of its base and top pixels.
    double MeasureHeight(const Location& base, const Location& top, double baseElevation) const;
    // (D(y) + extra) / (2 width), D(y) the ground width of normalised row y; the stored
    // resolution becomes the same for the stored width when that is not 0.
    double RowResolution(double width, double normalizedRow, double extra);

    // Fills the mesh's ground offsets from its depths and puts it to use. 21003, changing
    // nothing, unless every depth was loaded into a mesh of at least 2 x 2 points with a
    // ratio above 0.
    ReturnStatusPoolPtr BuildGroundPlaneMesh();
    // The flag 0x20 is set and the mesh is complete.
    bool IsGroundPlaneUsable() const;
    // The ground point of a normalised position with the elevation looked up in the source and
    // refined up to 10 times until it changes by 0.01 or less. out is the flat-ground point
    // with 21003 (no grid) or 21006 (nothing under it).
    ReturnStatusPoolPtr IterateOverTerrain(const XYPair<double>& normalized, Location& out,
                                           const ElevationSource& source) const;

    void SetAngles(const AngleMeasure* roll, const AngleMeasure* tilt, const AngleMeasure* bearing);
    void GetAngles(AngleMeasure* roll, AngleMeasure* tilt, AngleMeasure* bearing) const;
    void SetCameraLocation(const Location& location) { cameraLocation = location; }
    const Location& GetCameraLocation() const { return cameraLocation; }
    // The altitude in the image data's length unit.
    void SetAltitude(const LengthMeasure& value);
    double GetAltitude() const { return altitude; }
    void SetElevation(double value) { elevation = value; }
    double GetElevation() const { return elevation; }
    void SetFocalLength(double value) { focalLength = value; }
    double GetFocalLength() const { return focalLength; }
    void SetFocalPlaneSize(const XYPair<double>& size) { focalPlaneSize = size; }
    const XYPair<double>& GetFocalPlaneSize() const { return focalPlaneSize; }
    void SetPrincipalPoint(const XYPair<double>& point) { principalPoint = point; }
    const XYPair<double>& GetPrincipalPoint() const { return principalPoint; }
    void SetDistortion(double k1Value, double k2Value, double k3Value);
    void GetDistortion(double& k1Value, double& k2Value, double& k3Value) const;
    std::uint32_t GetFlags() const { return flags; }
    void SetFlags(std::uint32_t value) { flags = value; }
    // 1, 2 or 3; a stored kind other than 2 and 3 reads as 1.
    CameraModelKind GetCameraModelKind() const;
    std::uint32_t GetCameraMount() const;
    void SetCameraMount(std::uint32_t code);
    // Kind 3, bit 15 clear and mount code 0x200.
    bool IsRightMounted() const;
    bool GetLegacyOption(int index) const;
    void SetLegacyOption(int index, bool value);
    const GroundPlane& GetGroundPlane() const { return groundPlane; }
    GroundPlane& GetGroundPlane() { return groundPlane; }
    const RotationMatrix& GetRotationMatrix() const { return rotation; }
    // H: the altitude, minus the stored elevation unless flag 0x40 is set.
    double HeightAboveGround() const { return HeightAboveGroundAt(elevation); }

private:
    double HeightAboveGroundAt(double groundElevation) const;
    // The depths at which the camera sees world offsets (north, east, down): 1 or 2 of them.
    int ViewDepths(const Triplet& offsets, double depths[2]) const;
    // Every depth above 0.
    bool IsInFront(const Triplet& offsets) const;
    bool IsFullModel() const { return GetCameraModelKind() == FullModelCamera; }
    // The direction of a focal-plane point's ray by the kind's formulas; down 0 or less for a
    // ray that does not meet the ground in front of the camera.
    Triplet ViewRay(const XYPair<double>& imagePlane) const;
    LengthMeasure Length(double value) const {
        return LengthMeasure(static_cast<int>(lengthUnit), value);
    }
    // (north, east, 0): the ground offsets of a point from the camera location.
    Triplet OffsetsFromCamera(const Location& point) const;
    Location MoveFromCamera(double north, double east) const;
    // Kinds 1 and 2 at height H above the ground.
    Location ClosedNormalizedToGround(const XYPair<double>& normalized, double height) const;
    XYPair<double> ClosedGroundToNormalized(const Location& point, double height) const;
    // The full model.
    Location FullNormalizedToGround(const XYPair<double>& normalized, double groundElevation,
                                    bool givenElevation) const;
    XYPair<double> FullGroundToNormalized(const Location& point, double groundElevation,
                                          bool givenElevation, bool* notVisible) const;
    // Projects world offsets into the image; fallback for what cannot be projected.
    XYPair<double> ProjectOffsets(const Triplet& offsets, const XYPair<double>& fallback,
                                  bool* notVisible) const;
    // The ground width of normalised row y.
    double GroundWidthAtRow(double normalizedRow) const;
    // The angle of a normalised point below the axis, for MeasureHeight.
    double AngleBelowAxis(const XYPair<double>& normalized) const;

    std::uint32_t flags = DefaultFlags;
    Location cameraLocation;
    double altitude = 0.0;
    double elevation = 0.0;
    AngleMeasure tilt;
    AngleMeasure bearing;
    AngleMeasure roll;
    double focalLength = 0.0;
    XYPair<double> focalPlaneSize{0.0, 0.0};
    GroundPlane groundPlane;
    XYPair<double> principalPoint{0.0, 0.0};
    double k1 = 0.0;
    double k2 = 0.0;
    double k3 = 0.0;
    bool legacyOptions[LegacyOptionCount] = {true, true, false, true, false, true, false};
    RotationMatrix rotation;
};

} // namespace QuorvantelInternalUseOnlyTypes
