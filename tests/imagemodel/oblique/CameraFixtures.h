// Cameras for the camera-model tests: a 3600 x 2400 image on a 36 x 24 focal plane behind a
// 100 mm lens, 1000 m above flat ground at 45 N, 93 W, on the geographic system.
#pragma once

#include "imagemodel/oblique/QuorvImageData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace camerafixtures {

using QuorvantelInternalUseOnlyTypes::QuorvImageData;

inline constexpr double Degree = std::numbers::pi / 180.0;
inline constexpr double Width = 3600.0;
inline constexpr double Height = 2400.0;
inline const Location CameraLocation(-93.0 * Degree, 45.0 * Degree);

inline AngleMeasure Degrees(double value) {
    return AngleMeasure(value * Degree);
}

// A camera of the given flags (kind in the low nibble) with angles in degrees.
inline QuorvImageData MakeCamera(std::uint32_t flags, double bearing, double tilt,
                                 double roll = 0.0) {
    QuorvImageData data{GeoCoordSys(1)};
    data.SetFlags(flags);
    data.SetImageSize(XYPair<double>(Width, Height));
    data.SetFocalLength(100.0);
    data.SetFocalPlaneSize(XYPair<double>(36.0, 24.0));
    data.SetCameraLocation(CameraLocation);
    data.SetAltitude(LengthMeasure(LengthMetre, 1000.0));
    data.SetElevation(0.0);
    const AngleMeasure r = Degrees(roll), t = Degrees(tilt), b = Degrees(bearing);
    data.SetAngles(&r, &t, &b);
    data.UpdateFootprint();
    return data;
}

// A full-model camera looking along the bearing, its axis 45 degrees below the horizontal,
// with lens distortion and a principal point off the centre.
inline QuorvImageData FullModel(double bearing, double depression = 45.0) {
    QuorvImageData data =
        MakeCamera(3 | QuorvImageData::DistortionFlag, bearing, -(90.0 - depression));
    data.SetDistortion(1e-9, 5e-17, 0.0);
    data.SetPrincipalPoint(XYPair<double>(0.01, -0.005));
    data.UpdateFootprint();
    return data;
}

// The pixels of a 5 x 5 lattice over the image, corners included.
inline std::vector<XYPair<double>> PixelLattice() {
    std::vector<XYPair<double>> pixels;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            pixels.emplace_back(Width * j / 4.0, Height * i / 4.0);
    return pixels;
}

inline double PixelDistance(const XYPair<double>& a, const XYPair<double>& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

inline double Metres(const QuorvImageData& data, const Location& a, const Location& b) {
    return data.GetCoordSys().Distance(a, b).Get(LengthMetre);
}

// The largest pixel-to-ground-to-pixel error over the lattice.
inline double WorstRoundTrip(const QuorvImageData& data) {
    double worst = 0.0;
    for (const XYPair<double>& pixel : PixelLattice()) {
        const XYPair<double> back = data.GroundToPixel(data.PixelToGround(pixel));
        worst = std::max(worst, PixelDistance(pixel, back));
    }
    return worst;
}

} // namespace camerafixtures
