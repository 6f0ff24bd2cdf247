#include "imaging/loaders/ImageLoaderFactory.h"

namespace QVTImaging {
namespace {

const ImageLoaderFactoryEntry tiffEntry(ImageTypeTIFF, &CreateTIFFImageLoader);
const ImageLoaderFactoryEntry jpegEntry(ImageTypeJPEG, &CreateJPEGImageLoader);
const ImageLoaderFactoryEntry bmpEntry(ImageTypeBMP, &CreateBMPImageLoader);
const ImageLoaderFactoryEntry noTypeEntry(ImageTypeNone, nullptr);

// Registers the creator once more: the temporary entry adds its pair, and takes out the first
// pair with its key when it goes.
void ForceRegistration(ImageTypes key, ImageLoaderCreator creator) {
    ImageLoaderFactoryEntry forced(key, creator);
}

} // namespace

std::shared_ptr<ImageLoader> CreateImageLoader(ImageTypes key) {
    SmartRegistryLock<ImageLoaderFactoryMap> lock;
    try {
        ImageLoaderFactoryMap* map = lock.Map();
        if (map == nullptr)
            return {};
        const ImageLoaderCreator creator = map->Find(key);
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
