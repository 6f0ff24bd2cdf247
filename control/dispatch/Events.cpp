// The events of _DLumivane30Events.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/dispatch/DispatchTable.h"

namespace EventId = ViewerDispatch::EventId;

// Latitude goes first and longitude second, matching the table's lat and lon names. Each fire
// sends its values as the variant types its table entry declares, here two doubles.
void CQuorvantelViewerCtrl::FireLocation(double latitude, double longitude) {
    FireEvent(EventId::Location, {ScopedVariant::R8(latitude), ScopedVariant::R8(longitude)});
}

void CQuorvantelViewerCtrl::FireDistance(double distance) {
    FireEvent(EventId::Distance, {ScopedVariant::R8(distance)});
}

void CQuorvantelViewerCtrl::FireArea(double area) {
    FireEvent(EventId::Area, {ScopedVariant::R8(area)});
}

void CQuorvantelViewerCtrl::FireBearing(double bearing) {
    FireEvent(EventId::Bearing, {ScopedVariant::R8(bearing)});
}

void CQuorvantelViewerCtrl::FireHeight(double height) {
    FireEvent(EventId::Height, {ScopedVariant::R8(height)});
}

void CQuorvantelViewerCtrl::FireZoom(double zoom) {
    FireEvent(EventId::Zoom, {ScopedVariant::R8(zoom)});
}

void CQuorvantelViewerCtrl::FireElevation(double elevation) {
    FireEvent(EventId::Elevation, {ScopedVariant::R8(elevation)});
}

// WalkingMan carries a distance under its own id, as its table entry's argument name shows.
void CQuorvantelViewerCtrl::FireWalkingMan(double distance) {
    FireEvent(EventId::WalkingMan, {ScopedVariant::R8(distance)});
}

// There is one 16-bit argument per array element, in array order, so the ten values line up with
// the table's ten argument names.
void CQuorvantelViewerCtrl::FireImagesAvailable(const std::array<short, 10>& available) {
    std::vector<ScopedVariant> arguments;
    for (short value : available)
        arguments.push_back(ScopedVariant::I2(value));
    FireEvent(EventId::ImagesAvailable, std::move(arguments));
}

// The flag goes out unchanged as a 16-bit integer, the type the ImageLoaded entry declares.
void CQuorvantelViewerCtrl::FireImageLoaded(short flag) {
    FireEvent(EventId::ImageLoaded, {ScopedVariant::I2(flag)});
}

void CQuorvantelViewerCtrl::FireViewUpdated(short flag) {
    FireEvent(EventId::ViewUpdated, {ScopedVariant::I2(flag)});
}

// The length goes out as a 32-bit integer.
void CQuorvantelViewerCtrl::FireImageExtracted(std::uint32_t length) {
    FireEvent(EventId::ImageExtracted, {ScopedVariant::I4(static_cast<LONG>(length))});
}
