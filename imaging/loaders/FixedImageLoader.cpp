/*
 * Implements an image loader template over a decoder and a module, instantiated for TIFF, JPEG and
 * BMP. Pixels arrive in one of two ways. Synchronously, Module::LoadFromStream reads a given
 * stream or the opened file. Asynchronously, the decoder's completion event reaches
 * OnLoadCompleted through HandleLoadEvent. Public entry points take lock, and an asynchronous
 * image load keeps it held (loadHoldsLock) until the completion gives it back. A region requested
 * before pixels exist gets a placeholder and sets refresh, so GetBitmap attaches the decoded
 * pixels later. Size and depth are cached from the header or the bitmap, or probed once from the
 * file.
 */
#include "imaging/loaders/FixedImageLoader.h"
#include "foundation/io/QuorFile.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "platform/file.h"

#include <cstring>
#include <new>

namespace QVTImaging {
namespace {

// The largest side of a placeholder: a region beyond it has no bitmap (and no conversion to
// a pixel count).
constexpr double kMaxPlaceholderSide = 2147483647.0;

// Zero and negative sizes both report 0.
unsigned int NonNegative(LONG value) {
    return value > 0 ? static_cast<unsigned int>(value) : 0;
}

// A coordinate below 0 or not a number becomes 0; one at or beyond the extent its last pixel.
double ClampCoordinate(double value, LONG extent) {
    // Written as a negation so NaN, which fails every comparison, takes this branch.
    if (!(value >= 0.0))
        return 0.0;
    // e.g. extent 640 turns 700 into 639.
    if (value >= static_cast<double>(extent))
        return static_cast<double>(extent) - 1.0;
    return value;
}

// A white 24-bit bitmap of the region's size.
ReturnStatusPoolPtr MakePlaceholder(const ImageRectangle& region, ImageBitmap& placeholder) {
    // Region bounds are inclusive, so 0..99 gives 100 pixels.
    const double width = region.max.x - region.min.x + 1.0;
    const double height = region.max.y - region.min.y + 1.0;
    // Negated so NaN sizes fail too; the bound keeps the conversion to uint32 within range.
    if (!(width <= kMaxPlaceholderSide && height <= kMaxPlaceholderSide))
        return Failure(OutOfMemory);
    return placeholder.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              1);
}

template <class Loader> std::shared_ptr<ImageLoader> CreateLoader() {
    try {
        // nothrow new gives null when allocation fails, and the catch covers a throwing
        // constructor, so the creators below return an empty pointer instead of throwing.
        Loader* made = new (std::nothrow) Loader();
        if (made == nullptr)
            return {};
        return std::shared_ptr<ImageLoader>(made);
    } catch (...) {
        return {};
    }
}

} // namespace

#define FIXED_LOADER_TEMPLATE                                                                      \
    template <class Decoder, ImageTypes Key, class HandlerRecord, class CompletionArgs>
#define FIXED_LOADER FixedImageLoader<Decoder, Key, HandlerRecord, CompletionArgs>

// Full scale at level 0, and the decoder exists from construction, which the decoder-> calls
// further down rely on.
FIXED_LOADER_TEMPLATE FIXED_LOADER::FixedImageLoader() {
    resolution.SetScale(1.0);
    resolution.SetLevel(0);
    decoder.emplace();
}

FIXED_LOADER_TEMPLATE FIXED_LOADER::~FixedImageLoader() {
    // A completion still running reaches this loader while every field is alive.
    decoder.reset();
}

// ---------------------------------------------------------------------------------------------
// Opening

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::SetFileName(const std::wstring& path) {
    return RunLocked(lock, [&] { return StoreFileName(path); });
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::StoreFileName(const std::wstring& path) {
    // A loader that already holds pixels cannot be pointed at another file.
    if (pixels)
        return Failure(AlreadyInitialized);
    if (path != fileName) {
        // What was learned of the previous file does not hold for this one.
        sizeCache = XYPair<unsigned int>();
        bitsCache = 0;
        fileProbed = false;
    }
    fileName = path;
    return SuccessStatus();
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::Initialize(QuorIO::QuorIOBase& stream) {
    return RunLocked(lock, [&] { return InitializeLocked(stream); });
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr
FIXED_LOADER::InitializeLocked(QuorIO::QuorIOBase& stream) {
    // Stream initialisation needs a loader with neither a file name nor pixels.
    if (!fileName.empty() || pixels)
        return Failure(AlreadyInitialized);
    std::wstring path;
    (void)stream.GetPath(path); // a memory stream has none
    fileName = path;
    return DecodeStream(stream);
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::DecodeStream(QuorIO::QuorIOBase& stream) {
    // A synchronous decode leaves no completion pending, so any stored callback is dropped.
    callback = nullptr;
    userData = nullptr;
    // The module fills header and pixels; its failure status is kept inside ImageLoadFailed.
    ReturnStatusPoolPtr status = Module::LoadFromStream(stream, header, pixels);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    CacheDecodedInfo();
    return SuccessStatus();
}

// ---------------------------------------------------------------------------------------------
// Synchronous loads

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadImage(const ImageResolution&) {
    // A fixed image has one resolution, so the requested one is ignored.
    return LoadImage();
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadImage() {
    return RunLocked(lock, [&] {
        // RunLocked gives the lock back after a synchronous load, so no completion may release it
        // as well.
        loadHoldsLock = false;
        return LoadImageLocked();
    });
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadImageLocked() {
    // Already decoded: only shown again; pixels without a header cannot be attached.
    if (pixels) {
        if (!header)
            return Failure(ImageNotLoaded);
        ShowWholeImage();
        return SuccessStatus();
    }
    return DecodeFile();
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::DecodeFile() {
    QuorIO::QuorFile file;
    // Each step runs only after the previous one succeeded; the file opens for reading, shared
    // with other readers.
    ReturnStatusPoolPtr status = file.SetPath(fileName);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ);
    if (status.IsSuccess())
        status = file.SetShareMode(FILE_SHARE_READ);
    if (status.IsSuccess())
        status = file.Open();
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    status = DecodeStream(file);
    if (status.IsSuccess())
        ShowWholeImage();
    // The file is closed on every path once open; a close failure is reported only when decoding
    // succeeded, otherwise the decode error is returned.
    ReturnStatusPoolPtr closed = file.Close();
    if (!closed.IsSuccess() && status.IsSuccess())
        return Failure(FileCloseFailed, closed);
    return status;
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadRegion(const ImageRectangle& requested,
                                                                   const ImageResolution&) {
    return LoadRegionImpl(requested, nullptr, nullptr);
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr
FIXED_LOADER::LoadRegionAsync(const ImageRectangle& requested, const ImageResolution&,
                              LoadCompletedCallback done, void* data) {
    return LoadRegionImpl(requested, done, data);
}

// Region bookkeeping runs without the lock; the caller does not use the loader meanwhile.
FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadRegionImpl(
    const ImageRectangle& requested, LoadCompletedCallback done, void* data) {
    try {
        // A synchronous request decodes first so the region can show real pixels; an asynchronous
        // one continues to the placeholder path.
        if (!pixels && done == nullptr) {
            ReturnStatusPoolPtr status = LoadImage();
            if (!status.IsSuccess())
                return status;
        }
        ImageRectangle wanted(requested);
        if (wanted.min >= wanted.max)
            return Failure(InvalidParameter);
        // Clamping needs the image size, so it happens only once a header exists.
        if (header)
            ClampRegion(wanted);
        // Reversed on one axis (or not a number, unclamped): no placeholder can be made.
        if (!(wanted.min.x <= wanted.max.x && wanted.min.y <= wanted.max.y))
            return Failure(InvalidParameter);
        // Decoded pixels are handed over as they are; only a pending decode needs a
        // placeholder.
        if (pixels && header && bitmap.AttachWithHeader(header->bmiHeader, pixels).IsSuccess()) {
            // region keeps the clamped request while the bitmap holds the whole image.
            region = wanted;
            refresh = false;
            if (done != nullptr)
                done(true, this, data);
            return SuccessStatus();
        }
        ImageBitmap placeholder;
        ReturnStatusPoolPtr status = MakePlaceholder(wanted, placeholder);
        if (!status.IsSuccess())
            return Failure(ImageLoadFailed, status);
        region = wanted;
        bitmap.Assign(placeholder);
        // refresh makes GetBitmap replace the placeholder with the decoded pixels.
        refresh = true;
        // Pixels exist but could not be attached: the placeholder is handed out and the callback
        // runs at once.
        if (pixels) {
            if (done != nullptr)
                done(true, this, data);
            return SuccessStatus();
        }
        // An asynchronous request on a loader not yet decoded: the completion follows.
        return StartAsyncLoad(fileName, done, data);
    } catch (...) {
        return Failure(InternalError);
    }
}

// Each coordinate is clamped on its own axis, so a request lying wholly beyond the image collapses
// onto its last row or column.
FIXED_LOADER_TEMPLATE void FIXED_LOADER::ClampRegion(ImageRectangle& wanted) const {
    const LONG width = header->bmiHeader.biWidth;
    const LONG height = header->bmiHeader.biHeight;
    wanted.min.x = ClampCoordinate(wanted.min.x, width);
    wanted.max.x = ClampCoordinate(wanted.max.x, width);
    wanted.min.y = ClampCoordinate(wanted.min.y, height);
    wanted.max.y = ClampCoordinate(wanted.max.y, height);
}

FIXED_LOADER_TEMPLATE void FIXED_LOADER::ShowWholeImage() {
    (void)bitmap.AttachWithHeader(header->bmiHeader, pixels); // a bad header leaves the bitmap
    // region spans from 0,0 to the header's width and height.
    region = ImageRectangle(XYBox<XYPair<double>>(
        XYPair<double>(0.0, 0.0), XYPair<double>(static_cast<double>(header->bmiHeader.biWidth),
                                                 static_cast<double>(header->bmiHeader.biHeight))));
}

// ---------------------------------------------------------------------------------------------
// Asynchronous loads

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadImageAsync(const ImageResolution&,
                                                                       LoadCompletedCallback done,
                                                                       void* data) {
    return LoadImageAsync(done, data);
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::LoadImageAsync(LoadCompletedCallback done,
                                                                       void* data) {
    // The lock is taken by hand because an asynchronous start leaves it held after this call
    // returns.
    if (!TakeLock())
        return Failure(InternalError);
    loadHoldsLock = false;
    AsyncStart start = AsyncStart::Finished;
    ReturnStatusPoolPtr status;
    try {
        status = LoadImageAsyncLocked(done, data, start);
    } catch (...) {
        status = Failure(InternalError);
    }
    if (start == AsyncStart::Pending)
        return status; // the completion gives the lock back; this loader may be gone already
    loadHoldsLock = false;
    GiveLock();
    // The callback runs only after the lock is given back, so it can call into the loader again.
    if (start == AsyncStart::AlreadyDecoded && done != nullptr)
        done(true, this, data);
    return status;
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr
FIXED_LOADER::LoadImageAsyncLocked(LoadCompletedCallback done, void* data, AsyncStart& start) {
    if (pixels) {
        if (header)
            ShowWholeImage();
        start = AsyncStart::AlreadyDecoded; // the callback follows once the lock is given back
        return SuccessStatus();
    }
    // Set before starting, because a completion may run and give the lock back before
    // StartAsyncLoad returns.
    loadHoldsLock = true;
    ReturnStatusPoolPtr status = StartAsyncLoad(fileName, done, data);
    if (!status.IsSuccess())
        return status;
    if (done != nullptr) {
        start = AsyncStart::Pending;
        return status;
    }
    // Without handlers the decoder decoded on this thread; the bitmap is attached later.
    CacheDecodedInfo();
    return status;
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::StartAsyncLoad(const std::wstring& path,
                                                                       LoadCompletedCallback done,
                                                                       void* data) {
    // Stored before the handler is added, so a completion arriving at once finds them.
    callback = done;
    userData = data;
    // Without a callback no handler is registered and the decoder's Load fills header and pixels.
    if (done != nullptr && !decoder->AddHandler(OwnHandler())) {
        callback = nullptr;
        userData = nullptr;
        return Failure(HandlerAddFailed);
    }
    ReturnStatusPoolPtr status = decoder->Initialize(path);
    if (status.IsSuccess())
        status = decoder->Load(header, pixels);
    if (status.IsSuccess())
        return status; // with a callback, the completion may already have run
    // No completion follows a failed start.
    if (done != nullptr)
        decoder->RemoveHandler(OwnHandler());
    callback = nullptr;
    userData = nullptr;
    return Failure(ImageLoadFailed, status);
}

FIXED_LOADER_TEMPLATE void FIXED_LOADER::HandleLoadEvent(HandlerRecord& record,
                                                         QVTDelegation::EventArgs& args) {
    // Events of another type, and records without a target, are ignored.
    auto* completion = dynamic_cast<CompletionArgs*>(&args);
    if (record.target == nullptr || completion == nullptr)
        return;
    auto* loader = dynamic_cast<FixedImageLoader*>(record.target);
    if (loader == nullptr)
        return;
    loader->OnLoadCompleted(completion->GetStatus(), completion->Header(), completion->Bits());
}

// Runs on the decoder's worker thread.
FIXED_LOADER_TEMPLATE void FIXED_LOADER::OnLoadCompleted(ReturnStatusPoolPtr status,
                                                         std::shared_ptr<BITMAPINFO> newHeader,
                                                         PixelBuffer newPixels) {
    // Unregisters first, undoing the AddHandler in StartAsyncLoad.
    decoder->RemoveHandler(OwnHandler());
    // Success needs a good status and both a header and pixels; otherwise both are cleared so no
    // partial image remains.
    const bool success = status.IsSuccess() && newHeader && newPixels;
    if (success) {
        header = std::move(newHeader);
        pixels = std::move(newPixels);
        CacheDecodedInfo();
        if (!refresh)
            ShowWholeImage(); // else a region request is pending: GetBitmap attaches
    } else {
        header.reset();
        pixels.reset();
    }
    // Copied to locals and cleared before the lock is given back, so a load started from another
    // thread afterwards can store its own without this one being lost.
    const LoadCompletedCallback done = callback;
    void* const data = userData;
    callback = nullptr;
    userData = nullptr;
    // Only an asynchronous image load reaches here holding the lock; a region load starts the
    // decode without taking it.
    if (loadHoldsLock) {
        loadHoldsLock = false;
        GiveLock();
    }
    if (done != nullptr)
        done(success, this, data); // the last use of this loader: the callback may destroy it
}

// ---------------------------------------------------------------------------------------------
// Handing out

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::GetBitmap(ImageBitmap& out,
                                                                  ImageRectangle& rectangle,
                                                                  XYPair<int>& offset,
                                                                  ImageResolution& outResolution) {
    try {
        // The lock is taken only for the attach; a failure leaves refresh set, so a later call
        // tries again.
        if (refresh) {
            if (!TakeLock())
                return Failure(InternalError);
            ReturnStatusPoolPtr status;
            try {
                status = RefreshBitmap();
            } catch (...) {
                status = Failure(InternalError);
            }
            GiveLock();
            if (!status.IsSuccess())
                return status;
        }
        out.Assign(bitmap);
        rectangle = region;
        // The bitmap always starts at the region's origin.
        offset = XYPair<int>(0, 0);
        outResolution.CopyFrom(resolution);
        return SuccessStatus();
    } catch (...) {
        return Failure(InternalError);
    }
}

// Replaces a region request's placeholder by the decoded image.
FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::RefreshBitmap() {
    // No bitmap has been made by any load or region request.
    if (bitmap.Bits() == nullptr)
        return Failure(ImageNotLoaded);
    if (!header || !bitmap.AttachWithHeader(header->bmiHeader, pixels).IsSuccess())
        return Failure(InternalError); // the asynchronous decode has not finished, or failed
    refresh = false;
    return SuccessStatus();
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr
FIXED_LOADER::DecodeShrunkToFit(const XYPair<double>& maximumSize, ImageBitmap& out) {
    // Chosen at compile time: a module without DecodesShrunk never reaches LoadShrunkFromFile.
    if constexpr (!DecodesShrunk<Module>) {
        return Failure(ImageTypeNotSupported);
    } else {
        return RunLocked(lock, [&]() -> ReturnStatusPoolPtr {
            ShrinkPlan plan;
            // Shrinking applies only before a full decode and needs a file name; without a plan
            // the caller falls back to the full decode.
            if (pixels || fileName.empty() || !PlanShrinkToFit(maximumSize, GetImageSize(), plan))
                return Failure(ImageTypeNotSupported); // the whole decode serves
            std::shared_ptr<BITMAPINFO> shrunkHeader;
            PixelBuffer shrunkBits;
            ReturnStatusPoolPtr status =
                Module::LoadShrunkFromFile(fileName, plan, shrunkHeader, shrunkBits);
            if (!status.IsSuccess())
                return Failure(ImageLoadFailed, status);
            // The shrunk image goes only to out; the loader's own state is unchanged.
            return out.AttachWithHeader(shrunkHeader->bmiHeader, shrunkBits);
        });
    }
}

FIXED_LOADER_TEMPLATE XYPair<unsigned int> FIXED_LOADER::GetImageSize() {
    try {
        // A zero on either axis counts as not cached, so later calls look again; ProbeFile still
        // runs at most once per file name.
        if (sizeCache.x != 0 && sizeCache.y != 0)
            return sizeCache;
        // Sources in order: the decoded header, the bitmap unless it is a placeholder, then the
        // file.
        if (header)
            sizeCache = XYPair<unsigned int>(NonNegative(header->bmiHeader.biWidth),
                                             NonNegative(header->bmiHeader.biHeight));
        else if (BitmapHoldsImage())
            sizeCache =
                XYPair<unsigned int>(NonNegative(bitmap.Width()), NonNegative(bitmap.Height()));
        else
            ProbeFile();
    } catch (...) {
        // answers what is cached
    }
    return sizeCache;
}

FIXED_LOADER_TEMPLATE int FIXED_LOADER::GetBitsPerPixel() {
    try {
        if (bitsCache != 0)
            return bitsCache;
        if (header)
            bitsCache = header->bmiHeader.biBitCount;
        else if (BitmapHoldsImage())
            bitsCache = bitmap.BitCount() == 24 ? 24 : 32;
        else
            ProbeFile();
    } catch (...) {
        // answers what is cached
    }
    return bitsCache;
}

FIXED_LOADER_TEMPLATE bool FIXED_LOADER::ProbeFile() {
    // fileProbed stops repeated probes even after a failed one; StoreFileName resets it for a new
    // path.
    if (fileName.empty() || fileProbed)
        return false;
    fileProbed = true;
    XYPair<unsigned int> size;
    int bits = 0;
    // A failed probe leaves both caches as they were.
    if (!Module::GetImageInfo(fileName, size, bits))
        return false;
    sizeCache = size;
    bitsCache = bits;
    return true;
}

FIXED_LOADER_TEMPLATE void FIXED_LOADER::CacheDecodedInfo() {
    if (!header)
        return;
    sizeCache = XYPair<unsigned int>(NonNegative(header->bmiHeader.biWidth),
                                     NonNegative(header->bmiHeader.biHeight));
    bitsCache = header->bmiHeader.biBitCount;
}

FIXED_LOADER_TEMPLATE bool FIXED_LOADER::BitmapHoldsImage() const {
    // A placeholder waiting for refresh does not count as the image.
    return bitmap.Bits() != nullptr && !refresh;
}

// ---------------------------------------------------------------------------------------------
// Copying

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::CopyFrom(FixedImageLoader& other) {
    return RunLocked(lock, [&] { return CopyFromLocked(other); });
}

FIXED_LOADER_TEMPLATE ReturnStatusPoolPtr FIXED_LOADER::CopyFromLocked(FixedImageLoader& other) {
    // Copying into a loader that already holds pixels is refused.
    if (pixels)
        return Failure(AlreadyInitialized);
    std::shared_ptr<BITMAPINFO> newHeader;
    if (other.header) {
        // This loader's header object is reused when it has one; the other's header is written
        // into it.
        newHeader = header;
        if (!newHeader) {
            BITMAPINFO* made = new (std::nothrow) BITMAPINFO;
            if (made == nullptr)
                return Failure(OutOfMemory);
            newHeader.reset(made);
        }
        *newHeader = *other.header;
    }
    PixelBuffer newPixels;
    if (other.pixels) {
        // The module's buffer holds exactly the image's bytes.
        const std::uint32_t size = other.pixels.size();
        newPixels = PixelBuffer::Allocate(size);
        // A buffer that cannot hold size bytes counts as out of memory.
        if (!newPixels.Covers(size))
            return Failure(OutOfMemory);
        if (size > 0)
            std::memcpy(newPixels.get(), other.pixels.get(), size);
    }
    // State is assigned only after both copies succeeded, so a failed allocation leaves this
    // loader unchanged.
    fileName = other.fileName;
    region = other.region;
    resolution.CopyFrom(other.resolution);
    refresh = other.refresh;
    bitmap.Assign(other.bitmap);
    header = std::move(newHeader);
    pixels = std::move(newPixels);
    // Caches are rebuilt from the new header rather than copied from the other loader.
    sizeCache = XYPair<unsigned int>();
    bitsCache = 0;
    fileProbed = false;
    CacheDecodedInfo();
    return SuccessStatus();
}

#undef FIXED_LOADER
#undef FIXED_LOADER_TEMPLATE

// Explicit instantiations, since the member definitions live only in this file.
template class FixedImageLoader<QVTTIFF::LoadTIFFAsync, ImageTypeTIFF, QVTTIFF::TIFFHandlerArgs,
                                QVTTIFF::TIFFEventArgs>;
template class FixedImageLoader<QVTJPEG::LoadJPEGAsync, ImageTypeJPEG, QVTJPEG::JPEGHandlerArgs,
                                QVTJPEG::JPEGEventArgs>;
template class FixedImageLoader<QVTBMP::LoadBMPAsync, ImageTypeBMP, QVTBMP::BMPHandlerArgs,
                                QVTBMP::BMPEventArgs>;

// ---------------------------------------------------------------------------------------------
// Creators

std::shared_ptr<ImageLoader> CreateTIFFImageLoader() {
    // An empty pointer means the loader could not be made.
    return CreateLoader<FixedTIFFImageLoader>();
}

std::shared_ptr<ImageLoader> CreateJPEGImageLoader() {
    return CreateLoader<FixedJPEGImageLoader>();
}

std::shared_ptr<ImageLoader> CreateBMPImageLoader() {
    return CreateLoader<FixedBMPImageLoader>();
}

} // namespace QVTImaging
