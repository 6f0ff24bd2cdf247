#include "imaging/loaders/ImageLoaderFactory.h"

namespace QVTImaging {
namespace {

const ImageLoaderFactoryEntry tiffEntry(ImageTypeTIFF, &CreateTIFFImageLoader);
const ImageLoaderFactoryEntry jpegEntry(ImageTypeJPEG, &CreateJPEGImageLoader);
const ImageLoaderFactoryEntry bmpEntry(ImageTypeBMP, &CreateBMPImageLoader);
const ImageLoaderFactoryEntry noTypeEntry(ImageTypeNone, nullptr);

// Registers the creator once more: the key's pair moves to the end of the registry.
void ForceRegistration(ImageTypes key, ImageLoaderCreator creator) {
    RenewSmartMapRegistration<ImageTypes, ImageLoaderCreator, ImageLoaderFactoryMap>(key, creator);
}

// The key's creator, found under the registry's lock; null when there is none.
ImageLoaderCreator FindCreator(ImageTypes key) {
    SmartRegistryLock<ImageLoaderFactoryMap> lock;
    ImageLoaderFactoryMap* map = lock.Map();
    return map != nullptr ? map->Find(key) : nullptr;
}

} // namespace

// The creator runs after the lock was given back, so it may use the registry itself.
std::shared_ptr<ImageLoader> CreateImageLoader(ImageTypes key) {
    try {
        const ImageLoaderCreator creator = FindCreator(key);
        if (creator == nullptr)
            return {};
        return creator();
    } catch (...) {
        return {};
    }
}

void RegisterTIFFImageLoader() {
    ForceRegistration(ImageTypeTIFF, &CreateTIFFImageLoader);
}

void RegisterJPEGImageLoader() {
    ForceRegistration(ImageTypeJPEG, &CreateJPEGImageLoader);
}

void RegisterBMPImageLoader() {
    ForceRegistration(ImageTypeBMP, &CreateBMPImageLoader);
}

} // namespace QVTImaging
