/*
 * Checks the geometry-object factory registry. After RegisterGeoObjectTypes, the locked map holds
 * exactly three type keys. A key found in the map yields a creator that builds an object of that
 * type. Both tests call registration, and the first asserts a size of exactly three afterwards.
 */
#include "foundation/shapes/GeoObjectFactory.h"

#include <gtest/gtest.h>

namespace {

using GeometryObjects::GeoObject;

// The registry lock is held for the whole lookup and creation. The result is null when the map is
// absent or no creator is found, so callers test the pointer rather than the type.
std::shared_ptr<GeoObject> CreateByType(GeoObject::GeoObjType type) {
    SmartRegistryLock<GeoObjectFactoryMap> lock;
    if (lock.Map() == nullptr)
        return nullptr;
    const GeoObjectCreator creator = lock.Map()->Find(type);
    return creator ? creator() : nullptr;
}

TEST(GeoObjectFactoryTest, RegistryHoldsTheThreeStartUpEntriesInOrder) {
    RegisterGeoObjectTypes();
    SmartRegistryLock<GeoObjectFactoryMap> lock;
    ASSERT_NE(lock.Map(), nullptr);
    ASSERT_EQ(lock.Map()->Size(), 3u);
    EXPECT_EQ(lock.Map()->KeyAt(0), GeoObject::TypeNone);
    EXPECT_EQ(lock.Map()->KeyAt(1), GeoObject::TypeImagePolygon);
    EXPECT_EQ(lock.Map()->KeyAt(2), GeoObject::TypePolygon);
}

TEST(GeoObjectFactoryTest, ObjectsAreMadeByType) {
    RegisterGeoObjectTypes();
    const std::shared_ptr<GeoObject> footprint = CreateByType(GeoObject::TypeImagePolygon);
    ASSERT_TRUE(footprint);
    EXPECT_EQ(footprint->GetType(), GeoObject::TypeImagePolygon);
    EXPECT_EQ(footprint->GetTypeName(), L"Image Polygon");
    EXPECT_EQ(footprint->GetVertexCount(), 4);

    const std::shared_ptr<GeoObject> polygon = CreateByType(GeoObject::TypePolygon);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(polygon->GetType(), GeoObject::TypePolygon);
    EXPECT_EQ(polygon->GetVertexCount(), 0);

    // TypeNone is a registered key, yet it creates nothing, so its creator is empty or answers
    // null. Types with no entry, such as the four-point polygon and point, answer null too.
    EXPECT_FALSE(CreateByType(GeoObject::TypeNone));
    EXPECT_FALSE(CreateByType(GeoObject::TypeFourPointPolygon));
    EXPECT_FALSE(CreateByType(GeoObject::TypePoint));
}

} // namespace
