// JPEG2000ImageLoader: the loader of JPEG 2000 files, the one loader that decodes parts of an
// image on request.
//
// It keeps a whole-image buffer, a 24-bit DIB of the image at full resolution. The first region
// request fills it with a quick rendering of the whole image at one quality layer; every later
// request decodes, at full resolution and with the quality layers it asks for, only the 64 by 64
// blocks of its region that the buffer does not yet hold at that quality (LoadedBlockMap), pastes
// them into the buffer and cuts the region out of the buffer into the current bitmap (a region
// the buffer already held is cut when the bitmap is first handed out). Regions are cut to the
// image first.
//
// In on-demand mode (SetOnDemand) the loader keeps no whole-image buffer: each region is
// decoded at the requested scale and the decoded area is handed out as it is.
//
// The loader's lock is an auto-reset event taken for at most 1000 ms (22010 when it cannot be
// had) by the opening operations, the whole-image loads, SetOnDemand, GetBitmap and CopyFrom
// (GetBufferedRegion takes it only when it is free).
// Synchronous region loads take no lock of their own: the owner serialises them. The
// asynchronous loads work under the lock, and one that is queued keeps it until its completion,
// which runs on a worker thread of the JPEG 2000 module. CopyFrom holds both loaders' locks.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/JPEG2000HandlerArgs.h"
#include "imaging/jpeg2000/LoadJpeg2000Async.h"
#include "imaging/loaders/ImageLoader.h"
#include "imaging/loaders/LoadedBlockMap.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

namespace QVTImaging {

class JPEG2000ImageLoader : public ImageLoader {
public:
    // The layer count of the quick whole-image rendering.
    static constexpr int QuickRenderingLayers = 1;

    JPEG2000ImageLoader();
    // The reader goes first: it waits for a job still running, whose completion may reach
    // this loader.
    ~JPEG2000ImageLoader() override;

    ImageTypes GetImageType() override { return ImageTypeJPEG2000; }
    // Nothing when the value is the flag's or the loader was opened from a stream; otherwise
    // the buffer and what the block map says of it are dropped.
    void SetOnDemand(bool value) override;
    // Decodes the whole image from the stream's position now. 22008 when already opened,
    // 22005 over the decoder's failure.
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) override;
    // 22008 when already opened; nothing is read.
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override;
    bool SupportsResolutions() override { return true; }
    bool SupportsRegions() override { return true; }
    // The level of a resolution is a number of quality layers (0 or less: all). 22003 for a
    // rectangle reversed or a single pixel, 22005 over a failed decode (the current bitmap is
    // then white), 22010 when the rectangle cannot be cut out of the buffer.
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& rectangle,
                                   const ImageResolution& resolution) override;
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& rectangle,
                                        const ImageResolution& resolution,
                                        LoadCompletedCallback callback, void* userData) override;
    // The whole image into the buffer, at full resolution.
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override;
    ReturnStatusPoolPtr LoadImage() override;
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution,
                                       LoadCompletedCallback callback, void* userData) override;
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override;
    // The current bitmap; the rectangle (0, 0)-(width, height) of it; the offset its first
    // pixel's image position; the resolution it was decoded at.
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution& resolution) override;
    // Cached once known; (0, 0) while it cannot be had.
    XYPair<unsigned int> GetImageSize() override;
    int GetBitsPerPixel() override { return 24; }

    // For drawing: while the current bitmap is a region of the buffer not yet cut out, the
    // whole buffer, the region's rectangle in it (right and bottom one past its last pixel) and
    // offset (0, 0); false otherwise, or while a load holds the lock (GetBitmap then answers).
    bool GetBufferedRegion(ImageBitmap& bitmap, ImageRectangle& rectangle, XYPair<int>& offset,
                           ImageResolution& resolution);

    // Takes over another JPEG 2000 loader's state with copies of its buffer. 22008 when this
    // loader is opened, 22001 when a copy cannot be had.
    virtual ReturnStatusPoolPtr CopyFrom(JPEG2000ImageLoader& other);

    // The reader's completion handler: forwards to OnLoadCompleted of the record's target.
    static void HandleLoadEvent(QVTJPEG2000::JPEG2000HandlerArgs& record,
                                QVTDelegation::EventArgs& args);

    // What the buffer holds, block by block (for inspection).
    const LoadedBlockMap& GetLoadedBlockMap() const { return blockMap; }

private:
    ReturnStatusPoolPtr LoadImageLocked(const ImageResolution& resolution);
    ReturnStatusPoolPtr LoadImageAsyncLocked(const ImageResolution& resolution,
                                             LoadCompletedCallback callback, void* userData,
                                             bool& pending);
    ReturnStatusPoolPtr InitializeLocked(QuorIO::QuorIOBase& stream);
    ReturnStatusPoolPtr CopyFromLocked(JPEG2000ImageLoader& other);
    ReturnStatusPoolPtr DecodeWholeImage(QuorIO::QuorIOBase& stream, int layers);
    ReturnStatusPoolPtr StartWholeImageLoad(const ImageResolution& resolution,
                                            LoadCompletedCallback callback, void* userData,
                                            bool& pending);
    ReturnStatusPoolPtr FillBufferIfNeeded();
    ReturnStatusPoolPtr LoadRegionImpl(const ImageRectangle& rectangle,
                                       const ImageResolution& resolution,
                                       LoadCompletedCallback callback, void* userData);
    // pending: a load was queued, whose completion gives the lock back.
    ReturnStatusPoolPtr LoadRegionChecked(const ImageRectangle& rectangle,
                                          const ImageResolution& resolution,
                                          LoadCompletedCallback callback, void* userData,
                                          bool& pending);
    // The rectangle in whole pixels cut to the image; 22003 when it is reversed or a single
    // pixel, 22005 when the image size cannot be had.
    ReturnStatusPoolPtr ClampToImage(const ImageRectangle& rectangle, PixelBox& box);
    // Serves the box from the buffer when it holds it; true when it did.
    bool ServeFromBuffer(const PixelBox& box, const ImageResolution& resolution,
                         ReturnStatusPoolPtr& status);
    // Cuts the current rectangle out of the buffer into the current bitmap when that was put
    // off; 22005 or 22010 when it cannot be made.
    ReturnStatusPoolPtr CutDeferred();
    ReturnStatusPoolPtr DecodeMissingBlocks(const PixelBox& box, int layers);
    ReturnStatusPoolPtr DecodeOnDemand(const PixelBox& box, const ImageResolution& resolution);
    ReturnStatusPoolPtr StartRegionLoad(const PixelBox& box, const ImageResolution& resolution,
                                        LoadCompletedCallback callback, void* userData,
                                        bool& pending);
    // The reader initialised with the file name (a reader initialised before counts).
    ReturnStatusPoolPtr InitializeReader();
    // The area of the image at the scale that the box covers, in output pixels.
    static PixelBox ScaledArea(const PixelBox& box, double scale);
    // Pastes the parts of a decoded area that lie in blocks missing at the layers into the
    // buffer; false when the decoded DIB does not cover the box or the box leaves the buffer.
    bool CopyIntoBuffer(const PixelBox& box, const std::shared_ptr<BITMAPINFO>& header,
                        const PixelBuffer& bits, int layers);
    // Copies the box's pixels out of the buffer into a new bitmap of the box's size.
    bool CropFromBuffer(const PixelBox& box, ImageBitmap& destination) const;
    // Makes the current bitmap a new cut of the box from the buffer; 22005 or 22010 when it
    // cannot be made.
    ReturnStatusPoolPtr CutIntoCurrentBitmap(const PixelBox& box);
    void OnLoadCompleted(ReturnStatusPoolPtr status, std::shared_ptr<BITMAPINFO> header,
                         PixelBuffer bits);
    ReturnStatusPoolPtr StoreCompletedResult(const std::shared_ptr<BITMAPINFO>& header,
                                             const PixelBuffer& bits);
    // The buffer becomes the current bitmap, with its rectangle and resolution.
    void ShowWholeBuffer();
    // A whole image decoded into the buffer at the layers: rectangle, map and bitmap follow.
    void AdoptWholeImage(const ImageResolution& resolution);
    bool BufferHoldsImage() const;
    bool CoversWholeImage(const PixelBox& box);
    bool CanReuseBuffer(double scale, int level) const;
    ImageRectangle WholeRectangle() const;
    QVTJPEG2000::JPEG2000HandlerArgs OwnHandler() {
        return QVTJPEG2000::JPEG2000HandlerArgs(&JPEG2000ImageLoader::HandleLoadEvent, this);
    }
    bool TakeLock() { return lock.Wait(LockTimeout) == WaitSignalled; }
    void GiveLock() { lock.Set(); }

    std::wstring fileName;
    ImageRectangle currentRectangle;
    ImageResolution currentResolution;
    ImageBitmap currentBitmap;
    // The current rectangle is a region of the buffer still to be cut into currentBitmap.
    bool cutPending = false;
    PixelBuffer bufferBits;
    LoadCompletedCallback callback = nullptr;
    void* userData = nullptr;
    bool openedFromStream = false;
    bool lockHeldAcrossLoad = false;
    bool bufferComplete = false;
    ImageRectangle bufferRectangle;
    ImageResolution bufferResolution;
    ImageRectangle pendingRectangle;
    PixelBox pendingDecoded; // the area an asynchronous region request decodes
    ImageResolution pendingResolution;
    bool pendingWholeImage = false;
    LoadedBlockMap blockMap;
    XYPair<unsigned int> imageSize;
    std::shared_ptr<BITMAPINFO> bufferHeader;
    EventHandleManager lock{true, false};
    QVTJPEG2000::LoadJpeg2000Async reader;
};

} // namespace QVTImaging
