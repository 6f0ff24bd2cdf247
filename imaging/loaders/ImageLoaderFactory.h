// The loader registry (ImageLoaderFactoryMap) and CreateImageLoader.
//
// Static entries register the creators when the library is loaded: 3 TIFF, 1 JPEG, 4 BMP,
// then 0 without a creator (2 JPEG 2000 has its entry in JPEG2000ImageLoaderFactory.cpp). A
// static library drops object files that nothing references, so start-up also calls the
// Register functions (BMP, JPEG, JPEG 2000, TIFF), each of which registers its creator once
// more, moving its pair to the end; the registry then holds the pairs 0, 4, 1, 2, 3.
#pragma once

#include "foundation/registry/SmartMap.h"
#include "imaging/loaders/ImageLoader.h"

#include <memory>

namespace QVTImaging {

class ImageLoaderFactoryMap : public SmartMap<ImageTypes, ImageLoaderCreator> {};

using ImageLoaderFactoryEntry =
    SmartMapEntry<ImageTypes, ImageLoaderCreator, ImageLoaderFactoryMap>;

// A new loader for the key; empty when no creator is registered for it or creation fails.
std::shared_ptr<ImageLoader> CreateImageLoader(ImageTypes key);

// The forced registrations, called by start-up.
void RegisterTIFFImageLoader();
void RegisterJPEGImageLoader();
void RegisterBMPImageLoader();

// The creators of the whole-image loaders (FixedImageLoader.cpp).
std::shared_ptr<ImageLoader> CreateTIFFImageLoader();
std::shared_ptr<ImageLoader> CreateJPEGImageLoader();
std::shared_ptr<ImageLoader> CreateBMPImageLoader();

} // namespace QVTImaging
