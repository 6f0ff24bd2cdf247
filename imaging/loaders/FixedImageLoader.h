// FixedImageLoader: the whole-image loader of JPEG, TIFF and BMP files. The first time pixels
// are needed the whole file is decoded into one bottom-up DIB (a header and a pixel buffer),
// which the loader keeps for its life; every region request is answered from it.
//
// The template runs one format module: Decoder is the module's asynchronous loader (used by
// the asynchronous operations, on the module's worker pool), HandlerRecord and CompletionArgs
// its handler record and completion arguments. The ordinary load decodes on the caller's
// thread through the module's whole-image stream decoder (FixedImageModule<Decoder>).
//
// The loader's lock is an auto-reset event taken for at most 1000 ms (22010 when it cannot be
// had). An asynchronous whole-image load with a callback keeps it until its completion, which
// may give it back from a worker thread.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPFormatLoader.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGFormatLoader.h"
#include "imaging/loaders/ImageLoader.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "imaging/tiff/TIFFFormatLoader.h"
#include "platform/gdi.h"

#include <concepts>
#include <memory>
#include <optional>
#include <string>

namespace QVTImaging {

// What the loader uses of a format module besides its decoder class: the stream decode, the
// header probe (size and bits per pixel of the file as the module reports them) and, where the
// module has one, the decode of only the rows and columns a shrink keeps.
template <class Decoder> struct FixedImageModule;

// A module with the shrunk decode: LoadShrunkFromFile(path, plan, header, bits).
template <class Module>
concept DecodesShrunk = requires(const std::wstring& path, const ShrinkPlan& plan,
                                 std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) {
    { Module::LoadShrunkFromFile(path, plan, header, bits) } -> std::same_as<ReturnStatusPoolPtr>;
};

template <> struct FixedImageModule<QVTTIFF::LoadTIFFAsync> {
    static ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream,
                                              std::shared_ptr<BITMAPINFO>& header,
                                              PixelBuffer& bits) {
        return QVTTIFF::LoadFromStream(stream, header, bits);
    }
    static bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bits) {
        return QVTTIFF::GetImageInfo(path, size, bits);
    }
};

template <> struct FixedImageModule<QVTJPEG::LoadJPEGAsync> {
    static ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream,
                                              std::shared_ptr<BITMAPINFO>& header,
                                              PixelBuffer& bits) {
        return QVTJPEG::LoadFromStream(stream, header, bits);
    }
    static bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bits) {
        return QVTJPEG::GetImageInfo(path, size, bits);
    }
    static ReturnStatusPoolPtr LoadShrunkFromFile(const std::wstring& path, const ShrinkPlan& plan,
                                                  std::shared_ptr<BITMAPINFO>& header,
                                                  PixelBuffer& bits) {
        return QVTJPEG::LoadShrunkFromFile(path, plan, header, bits);
    }
};

template <> struct FixedImageModule<QVTBMP::LoadBMPAsync> {
    static ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream,
                                              std::shared_ptr<BITMAPINFO>& header,
                                              PixelBuffer& bits) {
        return QVTBMP::LoadFromStream(stream, header, bits);
    }
    static bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bits) {
        return QVTBMP::GetImageInfo(path, size, bits);
    }
};

template <class Decoder, ImageTypes Key, class HandlerRecord, class CompletionArgs>
class FixedImageLoader : public ImageLoader {
public:
    using Module = FixedImageModule<Decoder>;

    FixedImageLoader();
    // Stops a job of the decoder still running (waiting for its completion) before anything
    // else goes.
    ~FixedImageLoader() override;

    ImageTypes GetImageType() override { return Key; }
    // Regions are cut from the whole image: the flag stays false.
    void SetOnDemand(bool) override { ImageLoader::SetOnDemand(false); }
    bool IsOnDemand() override { return ImageLoader::IsOnDemand(); }
    // Decodes the stream now; 22008 when a file name is set or pixels are already there.
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) override;
    // Stores the path (a later call before decoding replaces it); 22008 once decoded.
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override;
    bool SupportsResolutions() override { return false; }
    bool SupportsRegions() override { return false; }
    // The resolution is not used.
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                   const ImageResolution& resolution) override;
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& region,
                                        const ImageResolution& resolution,
                                        LoadCompletedCallback callback, void* userData) override;
    // Ignores the resolution.
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override;
    ReturnStatusPoolPtr LoadImage() override;
    // Ignores the resolution.
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution,
                                       LoadCompletedCallback callback, void* userData) override;
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override;
    // The whole decoded image, the last region (clamped) or (0, 0)-(width, height) after a
    // whole-image load, offset (0, 0), resolution (1.0, 0).
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution& resolution) override;
    // JPEG files, from the file, while the loader holds no pixels; the other formats answer
    // 22017.
    ReturnStatusPoolPtr DecodeShrunkToFit(const XYPair<double>& maximumSize,
                                          ImageBitmap& bitmap) override;
    // From the decoded header, else the file's header; (0, 0) when neither can be read.
    XYPair<unsigned int> GetImageSize() override;
    // The decoded image's depth once decoded, the file's own before; 0 when unknown.
    int GetBitsPerPixel() override;

    // Takes over the state of another loader of the same kind, with copies of its header and
    // pixels; 22008 when this loader is decoded, 22001 when a copy cannot be had.
    virtual ReturnStatusPoolPtr CopyFrom(FixedImageLoader& other);

    // The decoder's completion handler: forwards to OnLoadCompleted of the record's target.
    static void HandleLoadEvent(HandlerRecord& record, QVTDelegation::EventArgs& args);

private:
    ReturnStatusPoolPtr DecodeStream(QuorIO::QuorIOBase& stream);
    ReturnStatusPoolPtr LoadRegionImpl(const ImageRectangle& requested,
                                       LoadCompletedCallback callback, void* userData);
    ReturnStatusPoolPtr StartAsyncLoad(const std::wstring& path, LoadCompletedCallback callback,
                                       void* userData);
    void OnLoadCompleted(ReturnStatusPoolPtr status, std::shared_ptr<BITMAPINFO> newHeader,
                         PixelBuffer newPixels);

    ReturnStatusPoolPtr LoadImageLocked();
    ReturnStatusPoolPtr DecodeFile();
    ReturnStatusPoolPtr StoreFileName(const std::wstring& path);
    ReturnStatusPoolPtr InitializeLocked(QuorIO::QuorIOBase& stream);
    // How an asynchronous whole-image load left the lock and the callback.
    enum class AsyncStart {
        Finished,       // failed, or decoded on this thread without a callback
        AlreadyDecoded, // the callback is called at once
        Pending,        // the completion gives the lock back and calls the callback
    };
    ReturnStatusPoolPtr LoadImageAsyncLocked(LoadCompletedCallback callback, void* userData,
                                             AsyncStart& start);
    ReturnStatusPoolPtr AttachDecodedImage();
    ReturnStatusPoolPtr RefreshBitmap();
    ReturnStatusPoolPtr CopyFromLocked(FixedImageLoader& other);
    void ClampRegion(ImageRectangle& region) const;
    // Attaches the bitmap to header and pixels and sets the region to the whole image.
    void ShowWholeImage();
    // Sets both caches from the decoded header.
    void CacheDecodedInfo();
    // Fills both caches from the file's header; false when it cannot be read. A file is probed
    // once: a failure is not tried again until another file is named.
    bool ProbeFile();
    // The bitmap holds pixels that are not a placeholder of a pending region request.
    bool BitmapHoldsImage() const;
    HandlerRecord OwnHandler() { return HandlerRecord(&FixedImageLoader::HandleLoadEvent, this); }
    bool TakeLock() { return lock.Wait(LockTimeout) == WaitSignalled; }
    void GiveLock() { lock.Set(); }

    std::wstring fileName;
    ImageRectangle region;
    ImageResolution resolution;
    ImageBitmap bitmap;
    bool refresh = false;
    PixelBuffer pixels;
    LoadCompletedCallback callback = nullptr;
    void* userData = nullptr;
    bool loadHoldsLock = false;
    XYPair<unsigned int> sizeCache;
    int bitsCache = 0;
    bool fileProbed = false;
    EventHandleManager lock{true, false};
    std::shared_ptr<BITMAPINFO> header;
    // Constructed with the loader; destroyed first, in the destructor's body.
    std::optional<Decoder> decoder;
};

using FixedTIFFImageLoader = FixedImageLoader<QVTTIFF::LoadTIFFAsync, ImageTypeTIFF,
                                              QVTTIFF::TIFFHandlerArgs, QVTTIFF::TIFFEventArgs>;
using FixedJPEGImageLoader = FixedImageLoader<QVTJPEG::LoadJPEGAsync, ImageTypeJPEG,
                                              QVTJPEG::JPEGHandlerArgs, QVTJPEG::JPEGEventArgs>;
using FixedBMPImageLoader = FixedImageLoader<QVTBMP::LoadBMPAsync, ImageTypeBMP,
                                             QVTBMP::BMPHandlerArgs, QVTBMP::BMPEventArgs>;

extern template class FixedImageLoader<QVTTIFF::LoadTIFFAsync, ImageTypeTIFF,
                                       QVTTIFF::TIFFHandlerArgs, QVTTIFF::TIFFEventArgs>;
extern template class FixedImageLoader<QVTJPEG::LoadJPEGAsync, ImageTypeJPEG,
                                       QVTJPEG::JPEGHandlerArgs, QVTJPEG::JPEGEventArgs>;
extern template class FixedImageLoader<QVTBMP::LoadBMPAsync, ImageTypeBMP, QVTBMP::BMPHandlerArgs,
                                       QVTBMP::BMPEventArgs>;

} // namespace QVTImaging
