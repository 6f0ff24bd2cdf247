/*
 * Tests the image loader factory registry. CreateImageLoader should give a fresh loader for each
 * format key and nothing for the none key or unknown keys. A creator that itself calls the
 * registry should still work. Running the start-up registration twice should leave exactly one
 * pair per key, in a fixed order. RegisteredKeys reads the keys under SmartRegistryLock so that
 * the check sees the map's own order.
 */
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QVTImaging;

namespace {

// The start-up sequence of forced registrations.
void RegisterAtStartUp() {
    RegisterBMPImageLoader();
    RegisterJPEGImageLoader();
    RegisterJPEG2000ImageLoader();
    RegisterTIFFImageLoader();
}

// Lists the keys in the registry's own index order. Gives an empty vector when no map has been
// created yet.
std::vector<ImageTypes> RegisteredKeys() {
    SmartRegistryLock<ImageLoaderFactoryMap> lock;
    std::vector<ImageTypes> keys;
    if (lock.Map() == nullptr)
        return keys;
    // The index runs up to Size(), so every stored pair is read once, including the none key.
    for (unsigned i = 0; i < lock.Map()->Size(); ++i)
        keys.push_back(lock.Map()->KeyAt(i));
    return keys;
}

TEST(ImageLoaderFactory, MakesANewLoaderForEachFormatKey) {
    for (ImageTypes key : {ImageTypeJPEG, ImageTypeJPEG2000, ImageTypeTIFF, ImageTypeBMP}) {
        std::shared_ptr<ImageLoader> first = CreateImageLoader(key);
        std::shared_ptr<ImageLoader> second = CreateImageLoader(key);
        ASSERT_TRUE(first) << key;
        ASSERT_TRUE(second) << key;
        // Two calls for one key must give two distinct objects, not one shared instance.
        EXPECT_NE(first, second);
        EXPECT_EQ(first->GetImageType(), key);
        EXPECT_FALSE(first->IsOnDemand());
    }
}

TEST(ImageLoaderFactory, MakesNothingForNoneOrUnknownKeys) {
    EXPECT_FALSE(CreateImageLoader(ImageTypeNone));
    // Values outside the named keys, including a negative one, must give an empty pointer rather
    // than a loader.
    EXPECT_FALSE(CreateImageLoader(static_cast<ImageTypes>(5)));
    EXPECT_FALSE(CreateImageLoader(static_cast<ImageTypes>(-1)));
}

// A creator that makes its loader through the registry again.
std::shared_ptr<ImageLoader> CreateThroughTheRegistry() {
    return CreateImageLoader(ImageTypeBMP);
}

TEST(ImageLoaderFactory, ACreatorMayUseTheRegistry) {
    const auto key = static_cast<ImageTypes>(7);
    // Key 7 is bound to a creator that calls CreateImageLoader again, so the lookup nests inside a
    // lookup. The test expects that inner BMP loader to come back unchanged.
    ImageLoaderFactoryEntry entry(key, &CreateThroughTheRegistry);
    std::shared_ptr<ImageLoader> loader = CreateImageLoader(key);
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->GetImageType(), ImageTypeBMP);
}

TEST(ImageLoaderFactory, StartUpRegistrationKeepsOnePairPerKey) {
    RegisterAtStartUp();
    RegisterAtStartUp(); // repeating the sequence changes nothing
    // The none key first, then the keys in the order start-up registered them again.
    const std::vector<ImageTypes> expected = {ImageTypeNone, ImageTypeBMP, ImageTypeJPEG,
                                              ImageTypeJPEG2000, ImageTypeTIFF};
    // The order is none, BMP, JPEG, JPEG2000, TIFF, even though registration ran twice.
    EXPECT_EQ(RegisteredKeys(), expected);
    for (ImageTypes key : expected)
        EXPECT_EQ(static_cast<bool>(CreateImageLoader(key)), key != ImageTypeNone) << key;
}

} // namespace
