/*
 * Static entries register the creators for the polygon and image polygon types with
 * GeoObjectFactoryMap, plus a null-creator entry for TypeNone. RegisterGeoObjectTypes renews the
 * two real creators.
 */
#include "foundation/shapes/GeoObjectFactory.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/shapes/PolygonGeoObject.h"

using GeometryObjects::GeoObject;

namespace {

// TypeNone maps to a null creator, so a caller that looks it up gets nothing to call.
const GeoObjectFactoryEntry noTypeEntry(GeoObject::TypeNone, nullptr);
const GeoObjectFactoryEntry imagePolygonEntry(GeoObject::TypeImagePolygon,
                                              &GeometryObjects::CreateImagePolygonGeoObject);
const GeoObjectFactoryEntry polygonEntry(GeoObject::TypePolygon,
                                         &GeometryObjects::CreatePolygonGeoObject);

} // namespace

void RegisterGeoObjectTypes() {
    using Type = GeoObject::GeoObjType;
    RenewSmartMapRegistration<Type, GeoObjectCreator, GeoObjectFactoryMap>(
        GeoObject::TypeImagePolygon, &GeometryObjects::CreateImagePolygonGeoObject);
    RenewSmartMapRegistration<Type, GeoObjectCreator, GeoObjectFactoryMap>(
        GeoObject::TypePolygon, &GeometryObjects::CreatePolygonGeoObject);
}
