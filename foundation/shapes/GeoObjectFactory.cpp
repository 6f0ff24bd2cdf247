#include "foundation/shapes/GeoObjectFactory.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/shapes/PolygonGeoObject.h"

using GeometryObjects::GeoObject;

namespace {

const GeoObjectFactoryEntry noTypeEntry(GeoObject::TypeNone, nullptr);
const GeoObjectFactoryEntry imagePolygonEntry(GeoObject::TypeImagePolygon,
                                              &GeometryObjects::CreateImagePolygonGeoObject);
const GeoObjectFactoryEntry polygonEntry(GeoObject::TypePolygon,
                                         &GeometryObjects::CreatePolygonGeoObject);

} // namespace

void RegisterGeoObjectTypes() {
    {
        GeoObjectFactoryEntry forced(GeoObject::TypeImagePolygon,
                                     &GeometryObjects::CreateImagePolygonGeoObject);
    }
    {
        GeoObjectFactoryEntry forced(GeoObject::TypePolygon,
                                     &GeometryObjects::CreatePolygonGeoObject);
    }
}
