// ImageLoader: the interface of every image loader. A loader knows one image file (by name or
// from an open stream), decodes it, and hands out the decoded pixels as an ImageBitmap with
// the rectangle they cover.
//
// A loader is opened once (SetFileName, or Initialize with a stream that stays the caller's),
// then loaded (synchronously, or asynchronously with a completion callback) and read with
// GetBitmap any number of times. Regions are in whole-image pixels, both corners inclusive.
// A resolution asks for a scale (1.0 full) and a level (-1 not set); loaders that do not
// support resolutions ignore it. When an asynchronous form answers success, its callback (if
// any) is called exactly once, after the result is stored, on the calling thread or on a
// worker thread of the format module.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "foundation/geometry/ImageResolution.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/ImagingMessages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTImaging {

// The image format of a loader: the registry key, a tiled loader's tile format and the
// format of an encoding.
enum ImageTypes : std::int32_t {
    ImageTypeNone = 0,
    ImageTypeJPEG = 1,
    ImageTypeJPEG2000 = 2,
    ImageTypeTIFF = 3,
    ImageTypeBMP = 4,
};

class ImageLoader;

// Called once per accepted asynchronous request: (success, the loader that finished, the
// user data given to the request).
using LoadCompletedCallback = void (*)(bool success, ImageLoader* loader, void* userData);

// Makes a new loader; empty when it cannot.
using ImageLoaderCreator = std::shared_ptr<ImageLoader> (*)();

class ImageLoader {
public:
    // How long a loader waits for its own lock before it fails with 22010.
    static constexpr std::uint32_t LockTimeout = 1000; // milliseconds

    ImageLoader() = default;
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;
    virtual ~ImageLoader() {}

    virtual ImageTypes GetImageType() = 0;
    virtual void SetOnDemand(bool value) { onDemand = value; }
    virtual bool IsOnDemand() { return onDemand; }
    // Reads the image from an open stream now; the loader keeps no reference to it.
    virtual ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) = 0;
    // Remembers the image file; it is read when pixels are first needed.
    virtual ReturnStatusPoolPtr SetFileName(const std::wstring& path) = 0;
    virtual bool SupportsResolutions() { return false; }
    virtual bool SupportsRegions() { return false; }
    virtual ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                           const ImageResolution& resolution) = 0;
    virtual ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& region,
                                                const ImageResolution& resolution,
                                                LoadCompletedCallback callback, void* userData) = 0;
    virtual ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) = 0;
    // Full resolution: scale 1.0, level -1.
    virtual ReturnStatusPoolPtr LoadImage() = 0;
    virtual ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution,
                                               LoadCompletedCallback callback, void* userData) = 0;
    // Full resolution: scale 1.0, level -1.
    virtual ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) = 0;
    // The bitmap shares the loader's pixels; rectangle is the requested region in the
    // bitmap's own pixels, offset the image position of the bitmap's pixel (0, 0), resolution
    // the one the pixels were decoded at.
    virtual ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                          XYPair<int>& offset, ImageResolution& resolution) = 0;
    // The whole image at full resolution shrunk to fit as ShrinkBitmapToFit shrinks it,
    // decoding only the rows and columns kept, into a bitmap that only the caller holds (the
    // loader keeps nothing of it). 22017 from a loader without such a decode, or one that
    // already holds the whole image.
    virtual ReturnStatusPoolPtr DecodeShrunkToFit(const XYPair<double>& /*maximumSize*/,
                                                  ImageBitmap& /*bitmap*/) {
        return Failure(ImageTypeNotSupported);
    }
    // Width and height of the whole image; (0, 0) when unknown.
    virtual XYPair<unsigned int> GetImageSize() = 0;
    // 0 when unknown.
    virtual int GetBitsPerPixel() = 0;

protected:
    // The resolution of the full-resolution forms.
    static ImageResolution FullResolution() {
        ImageResolution resolution;
        resolution.SetScale(1.0);
        resolution.SetLevel(-1);
        return resolution;
    }

    // Runs an operation under a loader's lock, giving the lock back afterwards: the internal
    // error when the lock is not had within LockTimeout or the operation throws.
    template <class Operation>
    static ReturnStatusPoolPtr RunLocked(EventHandleManager& lock, Operation operation) {
        if (lock.Wait(LockTimeout) != WaitSignalled)
            return Failure(InternalError);
        ReturnStatusPoolPtr status;
        try {
            status = operation();
        } catch (...) {
            status = Failure(InternalError);
        }
        lock.Set();
        return status;
    }

private:
    bool onDemand = false;
};

} // namespace QVTImaging
