// The registry of geometry creators by type (GeoObjectFactoryMap): 0 without a creator,
// 22 CreateImagePolygonGeoObject and 10 CreatePolygonGeoObject, registered in that order by
// static entries when the library is loaded.
//
// A static library drops object files that nothing references, so start-up calls
// RegisterGeoObjectTypes, which keeps the entries linked in and registers each creator once
// more, moving its pair to the end (the registry ends with the same pairs).
#pragma once

#include "foundation/shapes/GeoObject.h"
#include "foundation/registry/SmartMap.h"

#include <memory>

using GeoObjectCreator = std::shared_ptr<GeometryObjects::GeoObject> (*)();

class GeoObjectFactoryMap
    : public SmartMap<GeometryObjects::GeoObject::GeoObjType, GeoObjectCreator> {};

using GeoObjectFactoryEntry =
    SmartMapEntry<GeometryObjects::GeoObject::GeoObjType, GeoObjectCreator, GeoObjectFactoryMap>;

// The forced registrations of the geometry creators.
void RegisterGeoObjectTypes();
