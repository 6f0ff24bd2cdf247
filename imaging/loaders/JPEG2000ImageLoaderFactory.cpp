/*
 * Creates JPEG 2000 loaders and hands their creator, under ImageTypeJPEG2000, to a namespace-scope
 * ImageLoaderFactoryEntry and, through RegisterJPEG2000ImageLoader, to RenewSmartMapRegistration.
 */
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoader.h"

#include <new>

namespace QVTImaging {
namespace {

const ImageLoaderFactoryEntry jpeg2000Entry(ImageTypeJPEG2000, &CreateJPEG2000ImageLoader);

} // namespace

std::shared_ptr<ImageLoader> CreateJPEG2000ImageLoader() {
    try {
        // Every failure gives an empty pointer: nothrow new yields null when memory is short, and
        // the catch covers the constructor and the shared_ptr's control block.
        JPEG2000ImageLoader* made = new (std::nothrow) JPEG2000ImageLoader();
        if (made == nullptr)
            return {};
        return std::shared_ptr<ImageLoader>(made);
    } catch (...) {
        return {};
    }
}

void RegisterJPEG2000ImageLoader() {
    RenewSmartMapRegistration<ImageTypes, ImageLoaderCreator, ImageLoaderFactoryMap>(
        ImageTypeJPEG2000, &CreateJPEG2000ImageLoader);
}

} // namespace QVTImaging
