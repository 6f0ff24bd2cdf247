// One image found by a warehouse search: filled by the network and local searches, rated by the
// hit score and kept by the viewer in its hit list.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/measures/LengthMeasure.h"

#include <cstdint>
#include <string>

// The side from which a camera with the shot azimuth (radians, clockwise from north) looks at
// the place: 0 north for azimuths in [135, 225) degrees, 1 east [225, 315), 2 south [315, 45),
// 3 west [45, 135); an index into DirectionLetters. An azimuth that is not finite, or whose
// degrees are not, counts as 0.
std::int16_t DirectionIndexFromAzimuth(double radians);

class WarehouseHitData {
public:
    WarehouseHitData() = default;

    // Copies every field; Length through LengthMeasure::Set, so a target that has a unit keeps
    // it and converts the value.
    WarehouseHitData& Assign(const WarehouseHitData& other);

    LengthMeasure Length;            // filled by no search; kept and copied only
    XYPair<double> ImageSize;        // pixels; (0, 0) for network hits
    std::wstring Name;               // image name (local hits: the file name)
    std::wstring Folder;             // folder of the image (network hits: answer line 2)
    std::wstring Key;                // the warehouse's key of the image
    std::wstring Level;              // "Neighborhood" or a community level
    std::wstring Type;               // "Ortho", "Oblique" or the server's text
    std::wstring ShotDate;           // as text
    double Resolution = 0.0;         // ground size of one pixel, metres
    double ShotAzimuth = 0.0;        // radians
    std::int16_t DirectionIndex = 0; // DirectionIndexFromAzimuth of ShotAzimuth
    XYPair<double> Crosshair;        // CrosshairPctX, CrosshairPctY: the searched place as
                                     // fractions of the image width and height
    double HitScore = 0.0;           // set by the viewer after each warehouse's search
    bool Enabled = false;            // passes the viewer's direction and level filter
    bool IsNetwork = false;          // came from a network warehouse
    int WarehouseIndex = 0;          // the producing warehouse in the viewer's lists
};
