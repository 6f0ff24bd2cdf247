/*
 * Loads JPEG 2000 images into a bottom-up 24-bit DIB buffer and hands out a current bitmap with
 * the image region it covers. Outside on-demand mode the buffer is the full-resolution whole
 * image, decoded in one go or block by block as regions ask for it, with the block map recording
 * which blocks hold which level; regions are cropped from it, and the crop can be deferred
 * (cutPending) until GetBitmap needs it. In on-demand mode each region is decoded by the reader at
 * the asked scale, and the last area decoded stays as the buffer until a whole image is adopted.
 * An asynchronous request registers the loader's handler with the reader and keeps the lock; the
 * completion, on a worker thread, stores the result through StoreCompletedResult, gives the lock
 * back and only then calls the callback. Every pending* field is set before the reader is asked,
 * because the completion may run before the request returns.
 */
#include "imaging/loaders/JPEG2000ImageLoader.h"
#include "foundation/io/QuorFile.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/jpeg2000/JPEG2000EventArgs.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "platform/file.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace QVTImaging {
namespace {

ImageResolution MakeResolution(double scale, int level) {
    ImageResolution resolution;
    resolution.SetScale(scale);
    resolution.SetLevel(level);
    return resolution;
}

ImageRectangle MakeRectangle(double minX, double minY, double maxX, double maxY) {
    return ImageRectangle(
        XYBox<XYPair<double>>(XYPair<double>(minX, minY), XYPair<double>(maxX, maxY)));
}

// Box corners become rectangle corners unchanged, so the max corner stays the inclusive last
// pixel: a box 0..99 becomes (0, 0)-(99, 99), unlike the whole-image rectangle, whose max is the
// width and height.
ImageRectangle MakeRectangle(const PixelBox& box) {
    return MakeRectangle(static_cast<double>(box.minX), static_cast<double>(box.minY),
                         static_cast<double>(box.maxX), static_cast<double>(box.maxY));
}

// Rounds each corner to the nearest whole pixel, so for a rectangle built from a box it gives that
// box back exactly.
PixelBox ToPixelBox(const ImageRectangle& rectangle) {
    PixelBox box;
    box.minX = std::llround(rectangle.min.x);
    box.minY = std::llround(rectangle.min.y);
    box.maxX = std::llround(rectangle.max.x);
    box.maxY = std::llround(rectangle.max.y);
    return box;
}

// A coordinate below 0 or not a number becomes 0, one beyond the image its last pixel; the rest
// is taken to its whole pixel.
std::int64_t ClampCoordinate(double value, unsigned extent) {
    // The negated test also catches NaN, since every comparison with NaN is false. With extent
    // 100: -3 gives 0, 150.5 gives 99, 42.7 gives 42.
    if (!(value >= 0.0))
        return 0;
    if (value >= static_cast<double>(extent))
        return static_cast<std::int64_t>(extent) - 1;
    return static_cast<std::int64_t>(std::floor(value));
}

// The geometry of a bottom-up 24-bit DIB whose bits cover its rows; false for anything else.
bool DescribeDib(const std::shared_ptr<BITMAPINFO>& header, const PixelBuffer& bits,
                 std::int64_t& width, std::int64_t& height, std::uint64_t& stride) {
    if (!header || !bits)
        return false;
    const BITMAPINFOHEADER& info = header->bmiHeader;
    // Only a positive height is accepted, so a top-down DIB is refused; every row calculation in
    // this file counts rows from the bottom.
    if (info.biBitCount != 24 || info.biWidth <= 0 || info.biHeight <= 0)
        return false;
    width = info.biWidth;
    height = info.biHeight;
    stride = RowStride(24, static_cast<std::uint64_t>(width));
    // The bits must cover stride × height bytes, which the row copies below rely on to stay inside
    // the buffer.
    return bits.Covers(stride * static_cast<std::uint64_t>(height));
}

// The reader answers AlreadyInitialized when it already has the file open; InitializeReader counts
// that as success.
bool IsAlreadyInitialized(const ReturnStatusPoolPtr& status) {
    return status.Code() == QVTJPEG2000::AlreadyInitialized;
}

} // namespace

JPEG2000ImageLoader::JPEG2000ImageLoader() = default;

JPEG2000ImageLoader::~JPEG2000ImageLoader() = default;

// ---------------------------------------------------------------------------------------------
// Opening

void JPEG2000ImageLoader::SetOnDemand(bool value) {
    // Asking for the current mode changes nothing. A loader opened from a stream keeps its mode
    // and its buffer, which is its only copy of the pixels, since the stream is not kept.
    if (value == IsOnDemand() || openedFromStream)
        return;
    // When the lock is not had within LockTimeout, the call returns silently and the mode stays as
    // it was.
    if (!TakeLock())
        return;
    // A region still to be cut from the buffer is cut before the buffer goes.
    if (!CutDeferred().IsSuccess()) {
        // When the deferred cut fails, the current region is dropped, so nothing later tries to
        // cut from the buffer that is about to go.
        cutPending = false;
        currentRectangle = ImageRectangle();
    }
    // The buffer goes, and with it what the block map says of it.
    bufferBits.reset();
    bufferHeader.reset();
    bufferComplete = false;
    bufferRectangle = ImageRectangle();
    // The map describes the buffer's blocks, so it goes with the buffer; the next region load in
    // either mode starts from nothing.
    blockMap.Clear();
    ImageLoader::SetOnDemand(value);
    GiveLock();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::SetFileName(const std::wstring& path) {
    if (!TakeLock())
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        // A name is accepted only once, and never after a stream was decoded; a second call
        // answers AlreadyInitialized and keeps the first name.
        if (!fileName.empty() || openedFromStream) {
            status = Failure(AlreadyInitialized);
        } else {
            fileName = path;
            // The size cache is reset so that GetImageSize reads the size from the newly named
            // file.
            imageSize = XYPair<unsigned int>();
        }
    } catch (...) {
        status = Failure(InternalError);
    }
    GiveLock();
    return status;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::Initialize(QuorIO::QuorIOBase& stream) {
    // RunLocked turns a lock timeout or an exception into InternalError.
    return RunLocked(lock, [&] { return InitializeLocked(stream); });
}

ReturnStatusPoolPtr JPEG2000ImageLoader::InitializeLocked(QuorIO::QuorIOBase& stream) {
    if (!fileName.empty() || openedFromStream)
        return Failure(AlreadyInitialized);
    std::wstring path;
    (void)stream.GetPath(path); // a memory stream has none
    // The stream's path, if it has one, becomes the file name, so the reader and GetImageSize can
    // open the same file later.
    fileName = path;
    // The stream decoder renders at full resolution with level -1, the unset level.
    ReturnStatusPoolPtr status = DecodeWholeImage(stream, -1);
    if (!status.IsSuccess())
        return status;
    // The flag is set only after a successful decode.
    openedFromStream = true;
    // The buffer is marked complete and the block map filled, but the current bitmap is not
    // attached: GetBitmap hands out nothing until a load is asked for.
    AdoptWholeImage(MakeResolution(1.0, -1));
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::InitializeReader() {
    ReturnStatusPoolPtr status = reader.Initialize(fileName);
    if (status.IsSuccess() || IsAlreadyInitialized(status))
        return SuccessStatus();
    return Failure(ImageLoadFailed, status);
}

XYPair<unsigned int> JPEG2000ImageLoader::GetImageSize() {
    // A size is cached only when both sides are non-zero, so an unknown size is looked up again on
    // every call.
    if (imageSize.x != 0 && imageSize.y != 0)
        return imageSize;
    try {
        // A complete buffer at scale 1.0 is the whole image at full size, so its header gives the
        // size without the file. For a loader opened from a memory stream, whose name is empty, it
        // is the only source.
        if (BufferHoldsImage() && bufferComplete && bufferResolution.GetScale() == 1.0) {
            imageSize =
                XYPair<unsigned int>(static_cast<unsigned>(bufferHeader->bmiHeader.biWidth),
                                     static_cast<unsigned>(bufferHeader->bmiHeader.biHeight));
            return imageSize;
        }
        // Without a name, or with a file the reader cannot open, the size stays (0, 0).
        if (fileName.empty() || !InitializeReader().IsSuccess())
            return imageSize;
        unsigned width = 0;
        unsigned height = 0;
        reader.GetImageSize(width, height);
        if (width != 0 && height != 0)
            imageSize = XYPair<unsigned int>(width, height);
    } catch (...) {
        // unknown for now; asked again next time
    }
    return imageSize;
}

// ---------------------------------------------------------------------------------------------
// Whole-image loads

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadImage() {
    return LoadImage(FullResolution());
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadImage(const ImageResolution& resolution) {
    return RunLocked(lock, [&] { return LoadImageLocked(resolution); });
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadImageLocked(const ImageResolution& resolution) {
    // The asked scale counts only in on-demand mode and only when it is at least 1.0. On demand,
    // 0.5 gives 1.0 and 2.0 stays 2.0; otherwise the scale is always 1.0.
    const double scale = IsOnDemand() && resolution.GetScale() >= 1.0 ? resolution.GetScale() : 1.0;
    const int level = resolution.GetLevel();
    // This load gives the lock back through RunLocked, not through a completion, so the flag is
    // cleared.
    lockHeldAcrossLoad = false;
    // A complete buffer good enough for the request is shown without reading the file.
    if (CanReuseBuffer(scale, level)) {
        ShowWholeBuffer();
        return SuccessStatus();
    }
    QuorIO::QuorFile file;
    // The file is opened read-only and shared for reading. Each step runs only if the previous one
    // succeeded, and the first failure is reported as ImageLoadFailed with its cause.
    ReturnStatusPoolPtr status = file.SetPath(fileName);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ);
    if (status.IsSuccess())
        status = file.SetShareMode(FILE_SHARE_READ);
    if (status.IsSuccess())
        status = file.Open();
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    status = InitializeReader();
    if (status.IsSuccess())
        status = DecodeWholeImage(file, level);
    if (status.IsSuccess()) {
        // The stream decode renders at full resolution.
        AdoptWholeImage(MakeResolution(1.0, level));
        ShowWholeBuffer();
    }
    // The file is closed whatever happened. A close failure is reported only when the decode
    // succeeded, so it never hides a decode failure.
    ReturnStatusPoolPtr closed = file.Close();
    if (status.IsSuccess() && !closed.IsSuccess())
        return Failure(FileCloseFailed, closed);
    return status;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::DecodeWholeImage(QuorIO::QuorIOBase& stream, int layers) {
    // This decode finishes on the calling thread, so the reader's scale is reset and any callback
    // left by an earlier asynchronous request is dropped.
    reader.SetScale(1.0);
    callback = nullptr;
    userData = nullptr;
    pendingWholeImage = false;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr status =
        QVTJPEG2000::LoadJpeg2000::LoadFromStream(layers, stream, header, bits);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t stride = 0;
    // Only a bottom-up 24-bit DIB that fills its rows is kept; anything else fails without
    // touching the buffer.
    if (!DescribeDib(header, bits, width, height, stride))
        return Failure(ImageLoadFailed);
    // The buffer is replaced only after the checks, so a failed decode leaves the previous buffer
    // in place.
    bufferHeader = std::move(header);
    bufferBits = std::move(bits);
    return SuccessStatus();
}

void JPEG2000ImageLoader::AdoptWholeImage(const ImageResolution& resolution) {
    bufferComplete = true;
    bufferResolution.CopyFrom(resolution);
    // The whole-image rectangle is (0, 0)-(width, height), not the inclusive-corner form that
    // regions use.
    bufferRectangle = WholeRectangle();
    // At any other scale the buffer is not the full-resolution pixel grid, so the map cannot
    // describe it.
    if (bufferResolution.GetScale() != 1.0) {
        blockMap.Clear(); // the map counts blocks of the full-resolution image
        return;
    }
    // bufferComplete was set first, so GetImageSize takes the size from this buffer.
    const XYPair<unsigned int> size = GetImageSize();
    // When the map can be made, every block is marked as holding the decoded level, so region
    // requests at that level are served from the buffer. When it cannot, the map stays empty.
    if (blockMap.Create(size.x, size.y))
        blockMap.SetAll(resolution.GetLevel());
}

bool JPEG2000ImageLoader::CoversWholeImage(const PixelBox& box) {
    // The box's inclusive corners must be (0, 0) and (width - 1, height - 1): for 640 × 480 that
    // is maxX 639 and maxY 479. With an unknown size the max would have to be -1, so no box
    // matches.
    const XYPair<unsigned int> size = GetImageSize();
    return box.minX == 0 && box.minY == 0 && box.maxX == std::int64_t{size.x} - 1 &&
           box.maxY == std::int64_t{size.y} - 1;
}

bool JPEG2000ImageLoader::BufferHoldsImage() const {
    return bufferHeader != nullptr && static_cast<bool>(bufferBits);
}

bool JPEG2000ImageLoader::CanReuseBuffer(double scale, int level) const {
    // Reuse needs a complete buffer, a requested scale not below the buffer's, and a buffer layers
    // key not below the request's. Levels are compared through LayersKey, so their ordering is the
    // block map's.
    return BufferHoldsImage() && bufferComplete && scale >= bufferResolution.GetScale() &&
           LoadedBlockMap::LayersKey(bufferResolution.GetLevel()) >=
               LoadedBlockMap::LayersKey(level);
}

ImageRectangle JPEG2000ImageLoader::WholeRectangle() const {
    if (!bufferHeader)
        return ImageRectangle();
    return MakeRectangle(0.0, 0.0, static_cast<double>(bufferHeader->bmiHeader.biWidth),
                         static_cast<double>(bufferHeader->bmiHeader.biHeight));
}

void JPEG2000ImageLoader::ShowWholeBuffer() {
    // Without a buffer, the current bitmap and region stay as they were.
    if (!BufferHoldsImage())
        return;
    // Any deferred cut is dropped, because the whole buffer is now what is handed out.
    cutPending = false;
    // The bitmap shares the buffer's pixels. A failed attach leaves an empty bitmap, while the
    // region is still set to the whole image.
    if (!currentBitmap.AttachWithHeader(bufferHeader->bmiHeader, bufferBits).IsSuccess())
        currentBitmap.Reset();
    currentResolution.CopyFrom(bufferResolution);
    currentRectangle = WholeRectangle();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadImageAsync(LoadCompletedCallback completion,
                                                        void* data) {
    return LoadImageAsync(FullResolution(), completion, data);
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadImageAsync(const ImageResolution& resolution,
                                                        LoadCompletedCallback completion,
                                                        void* data) {
    // When a load is queued, the lock taken here is given back only by OnLoadCompleted.
    if (!TakeLock())
        return Failure(InternalError);
    bool pending = false;
    bool served = false;
    ReturnStatusPoolPtr status;
    try {
        const double scale =
            IsOnDemand() && resolution.GetScale() >= 1.0 ? resolution.GetScale() : 1.0;
        lockHeldAcrossLoad = false;
        // A reusable buffer is shown at once, and its callback is called below on this thread.
        if (CanReuseBuffer(scale, resolution.GetLevel())) {
            ShowWholeBuffer();
            served = true;
        } else {
            // Without a callback the decode finishes inside this call; with one it is queued.
            status = InitializeReader();
            if (status.IsSuccess())
                status = StartWholeImageLoad(MakeResolution(scale, resolution.GetLevel()),
                                             completion, data, pending);
        }
    } catch (...) {
        status = Failure(InternalError);
    }
    // A queued load keeps the lock; its completion gives it back.
    if (!pending)
        GiveLock();
    // The callback runs after the lock is given back. The lock is an event, not a recursive lock,
    // so a callback that calls GetBitmap would otherwise wait for it.
    if (served && completion != nullptr)
        completion(true, this, data);
    return status;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::StartWholeImageLoad(const ImageResolution& resolution,
                                                             LoadCompletedCallback completion,
                                                             void* data, bool& pending) {
    // The callback is stored before the handler is added, because the completion reads it.
    callback = completion;
    userData = data;
    // A request without a callback registers no handler. A failed registration clears the stored
    // callback and answers HandlerAddFailed.
    if (completion != nullptr && !reader.AddHandler(OwnHandler())) {
        callback = nullptr;
        userData = nullptr;
        return Failure(HandlerAddFailed);
    }
    // The reader decodes at the requested scale; pendingResolution keeps the scale and level that
    // the completion records for the buffer.
    reader.SetScale(resolution.GetScale());
    pendingResolution.CopyFrom(resolution);
    // This flag tells StoreCompletedResult to adopt the result as the whole buffer.
    pendingWholeImage = completion != nullptr;
    // Set before the request: its completion may run before the request returns.
    lockHeldAcrossLoad = completion != nullptr;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // With a handler registered, the result arrives through the completion; without one, header
    // and bits are filled here.
    ReturnStatusPoolPtr status = reader.Load(resolution.GetLevel(), header, bits);
    if (!status.IsSuccess()) {
        // A refused request withdraws the handler and the callback and clears the held-lock flag,
        // so the caller gives the lock back.
        if (completion != nullptr) {
            reader.RemoveHandler(OwnHandler());
            lockHeldAcrossLoad = false;
            callback = nullptr;
            userData = nullptr;
        }
        return Failure(ImageLoadFailed, status);
    }
    if (completion != nullptr) {
        // The lock stays taken, and nothing more is touched, because the completion may already be
        // running.
        pending = true;
        return SuccessStatus();
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t stride = 0;
    if (!DescribeDib(header, bits, width, height, stride))
        return Failure(ImageLoadFailed);
    bufferHeader = std::move(header);
    bufferBits = std::move(bits);
    // The buffer is adopted but not shown, so the current bitmap stays as it was. At a scale other
    // than 1.0 the block map is cleared.
    AdoptWholeImage(resolution);
    return SuccessStatus();
}

// ---------------------------------------------------------------------------------------------
// Region loads

ReturnStatusPoolPtr JPEG2000ImageLoader::FillBufferIfNeeded() {
    // Outside on-demand mode a region needs the whole-image buffer. When there is none, it is
    // first decoded at full resolution with QuickRenderingLayers, and region loads then add the
    // missing blocks at their own level.
    if (IsOnDemand() || BufferHoldsImage())
        return SuccessStatus();
    return LoadImage(MakeResolution(1.0, QuickRenderingLayers));
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadRegion(const ImageRectangle& rectangle,
                                                    const ImageResolution& resolution) {
    ReturnStatusPoolPtr status = FillBufferIfNeeded();
    if (!status.IsSuccess())
        return status;
    return LoadRegionImpl(rectangle, resolution, nullptr, nullptr);
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadRegionAsync(const ImageRectangle& rectangle,
                                                         const ImageResolution& resolution,
                                                         LoadCompletedCallback completion,
                                                         void* data) {
    ReturnStatusPoolPtr status = FillBufferIfNeeded();
    if (!status.IsSuccess())
        return status;
    return LoadRegionImpl(rectangle, resolution, completion, data);
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadRegionImpl(const ImageRectangle& rectangle,
                                                        const ImageResolution& resolution,
                                                        LoadCompletedCallback completion,
                                                        void* data) {
    bool pending = false;
    // Without a callback the region is decoded on this thread, and an exception becomes
    // InternalError.
    if (completion == nullptr) {
        try {
            return LoadRegionChecked(rectangle, resolution, nullptr, nullptr, pending);
        } catch (...) {
            return Failure(InternalError);
        }
    }
    // The asynchronous form works under the lock, and a queued load keeps it until its
    // completion has stored the result on the worker thread.
    if (!TakeLock())
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        status = LoadRegionChecked(rectangle, resolution, completion, data, pending);
    } catch (...) {
        status = Failure(InternalError);
    }
    // A queued load keeps the lock, and its completion calls the callback; nothing here may touch
    // state once the load is queued.
    if (pending)
        return status;
    GiveLock();
    // Served from the buffer: the callback comes at once.
    if (status.IsSuccess())
        completion(true, this, data);
    return status;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::LoadRegionChecked(const ImageRectangle& rectangle,
                                                           const ImageResolution& resolution,
                                                           LoadCompletedCallback completion,
                                                           void* data, bool& pending) {
    PixelBox box;
    // The rectangle is clamped to whole pixels inside the image. A reversed rectangle or an
    // unknown size fails here.
    ReturnStatusPoolPtr status = ClampToImage(rectangle, box);
    if (!status.IsSuccess())
        return status;
    // When the pixels are already decoded, ServeFromBuffer answers and leaves its result in
    // status.
    if (ServeFromBuffer(box, resolution, status))
        return status;
    // The placeholder has the size the result will have.
    const PixelBox placeholderArea = IsOnDemand() ? ScaledArea(box, resolution.GetScale()) : box;
    ImageBitmap placeholder;
    status = placeholder.Create(SaturatingCast<unsigned>(placeholderArea.Width()),
                                SaturatingCast<unsigned>(placeholderArea.Height()), 1);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    // The current region and the placeholder are set before any decode, so a failed synchronous
    // decode leaves the placeholder rather than the previous region.
    currentRectangle = MakeRectangle(box);
    // The current bitmap now shares the placeholder's pixels, so the crop at the end writes
    // straight into it.
    currentBitmap.Assign(placeholder);
    cutPending = false;
    if (completion != nullptr)
        return StartRegionLoad(box, resolution, completion, data, pending);
    if (IsOnDemand())
        return DecodeOnDemand(box, resolution);
    // Outside on-demand mode, the blocks of the box not yet decoded at this level are first pasted
    // into the buffer.
    status = DecodeMissingBlocks(box, resolution.GetLevel());
    if (!status.IsSuccess())
        return status;
    // A box that is the whole image shows the whole buffer instead of a copy.
    if (CoversWholeImage(box)) {
        ShowWholeBuffer();
        return SuccessStatus();
    }
    // The placeholder shares its pixels with the current bitmap.
    if (!CropFromBuffer(box, placeholder))
        return Failure(InternalError);
    // The crop is at the buffer's resolution, so that resolution is reported, not the one asked
    // for.
    currentResolution.CopyFrom(bufferResolution);
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::ClampToImage(const ImageRectangle& rectangle,
                                                      PixelBox& box) {
    // A rectangle whose corners do not increase fails before any reading.
    if (rectangle.min >= rectangle.max)
        return Failure(InvalidParameter);
    const XYPair<unsigned int> size = GetImageSize();
    if (size.x == 0 || size.y == 0) {
        // The reader's failure to open the image tells why there is no size.
        ReturnStatusPoolPtr status = InitializeReader();
        if (!status.IsSuccess())
            return status;
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        reader.SetScale(1.0);
        // Even when this probe decode succeeds there is still no size to clamp to, so the answer
        // is ImageLoadFailed without a cause.
        status = reader.LoadRegion(0, 0, 1, 1, QuickRenderingLayers, header, bits);
        return status.IsSuccess() ? Failure(ImageLoadFailed) : Failure(ImageLoadFailed, status);
    }
    // With a 640 × 480 image, (-5, 10.6)-(700, 479.2) becomes the box (0, 10)-(639, 479).
    box.minX = ClampCoordinate(rectangle.min.x, size.x);
    box.minY = ClampCoordinate(rectangle.min.y, size.y);
    box.maxX = ClampCoordinate(rectangle.max.x, size.x);
    box.maxY = ClampCoordinate(rectangle.max.y, size.y);
    if (box.IsEmpty())
        return Failure(InvalidParameter); // reversed on one axis
    return SuccessStatus();
}

bool JPEG2000ImageLoader::ServeFromBuffer(const PixelBox& box, const ImageResolution& resolution,
                                          ReturnStatusPoolPtr& status) {
    // Returns true when it has answered the request, with status holding success or an attach
    // failure. Returns false when a decode is needed.
    if (!BufferHoldsImage())
        return false;
    const ImageRectangle rectangle = MakeRectangle(box);
    if (IsOnDemand()) {
        // The decoded area serves again only the same region, at no less detail.
        if (bufferRectangle != rectangle || bufferResolution.GetScale() < resolution.GetScale() ||
            LoadedBlockMap::LayersKey(bufferResolution.GetLevel()) <
                LoadedBlockMap::LayersKey(resolution.GetLevel()))
            return false;
        // Only a change of region re-attaches the bitmap to the buffer; the same region leaves the
        // current bitmap untouched.
        if (currentRectangle != rectangle) {
            cutPending = false;
            status = currentBitmap.AttachWithHeader(bufferHeader->bmiHeader, bufferBits);
            // An attach failure still counts as an answer: the request ends with that status.
            if (!status.IsSuccess())
                return true;
            currentRectangle = rectangle;
            currentResolution.CopyFrom(bufferResolution);
        }
        status = SuccessStatus();
        return true;
    }
    // Outside on-demand mode, the block map must report the box as loaded at the requested level.
    if (!blockMap.IsRegionLoaded(box, resolution.GetLevel()))
        return false;
    status = SuccessStatus();
    // A region that is already the current one needs nothing more.
    if (currentRectangle == rectangle)
        return true;
    if (CoversWholeImage(box)) {
        ShowWholeBuffer();
        return true;
    }
    // Cut from the buffer when first handed out; a view draws the box from the buffer itself.
    currentBitmap.Reset();
    // The bitmap is emptied and the cut left to CutDeferred, which GetBitmap and SetOnDemand call.
    // Until then GetBufferedRegion can hand out the buffer together with the box.
    cutPending = true;
    currentRectangle = rectangle;
    currentResolution.CopyFrom(bufferResolution);
    return true;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::CutDeferred() {
    if (!cutPending)
        return SuccessStatus();
    // currentRectangle holds whole-pixel inclusive corners here, so ToPixelBox gives the box back
    // exactly.
    ReturnStatusPoolPtr status = CutIntoCurrentBitmap(ToPixelBox(currentRectangle));
    if (!status.IsSuccess())
        return status;
    // On failure the flag stays set, so a later GetBitmap tries the cut again.
    cutPending = false;
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::CutIntoCurrentBitmap(const PixelBox& box) {
    // The rows go into a new bitmap of the box's size, so the current bitmap no longer shares the
    // buffer.
    ImageBitmap cut;
    ReturnStatusPoolPtr status = cut.Create(SaturatingCast<unsigned>(box.Width()),
                                            SaturatingCast<unsigned>(box.Height()), 1);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    if (!CropFromBuffer(box, cut))
        return Failure(InternalError);
    currentBitmap.Assign(cut);
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::DecodeMissingBlocks(const PixelBox& box, int layers) {
    ReturnStatusPoolPtr status = InitializeReader();
    if (!status.IsSuccess())
        return status;
    // Blocks are pasted into the full-resolution buffer, so they are decoded at full resolution.
    reader.SetScale(1.0);
    // Each pass asks the map for a region of the box still missing at this level, decodes it and
    // pastes it in. The loop ends when nothing is missing.
    for (;;) {
        const PixelBox missing = blockMap.FindMissingRegion(box, layers);
        if (missing.IsEmpty())
            return SuccessStatus();
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        status =
            reader.LoadRegion(SaturatingCast<int>(missing.minX), SaturatingCast<int>(missing.minY),
                              SaturatingCast<unsigned>(missing.Width()),
                              SaturatingCast<unsigned>(missing.Height()), layers, header, bits);
        if (!status.IsSuccess())
            return Failure(ImageLoadFailed, status);
        // Only the parts still missing are copied, so blocks already decoded keep their pixels.
        if (!CopyIntoBuffer(missing, header, bits, layers))
            return Failure(InternalError);
        // An empty map is made on the first paste, and the paste is then recorded in it.
        if (blockMap.IsEmpty()) {
            const XYPair<unsigned int> size = GetImageSize();
            if (!blockMap.Create(size.x, size.y))
                return SuccessStatus(); // no map: the whole box was pasted at once
        }
        // Marking the pasted region lets the next search move on; without it, the same region
        // would be decoded again forever.
        blockMap.MarkBlocksLoaded(missing, layers);
    }
}

// Maps an inclusive full-resolution box onto the grid at the given scale: the start is floored,
// the end (one past the last pixel) is rounded up, then made inclusive again. Box (3, 3)-(8, 8) at
// 0.5: start 1.5 gives 1, end 4.5 gives 5, so the area is (1, 1)-(4, 4).
PixelBox JPEG2000ImageLoader::ScaledArea(const PixelBox& box, double scale) {
    PixelBox area;
    const double minX = std::floor(static_cast<double>(box.minX) * scale);
    const double minY = std::floor(static_cast<double>(box.minY) * scale);
    const double endX = std::ceil(static_cast<double>(box.maxX + 1) * scale);
    const double endY = std::ceil(static_cast<double>(box.maxY + 1) * scale);
    // Values are capped at INT_MAX because the reader takes int offsets. The max never falls below
    // the min, so the area is at least one pixel.
    constexpr double kLimit = static_cast<double>(INT_MAX);
    area.minX = static_cast<std::int64_t>(std::fmin(minX, kLimit));
    area.minY = static_cast<std::int64_t>(std::fmin(minY, kLimit));
    area.maxX = std::max(area.minX, static_cast<std::int64_t>(std::fmin(endX, kLimit)) - 1);
    area.maxY = std::max(area.minY, static_cast<std::int64_t>(std::fmin(endY, kLimit)) - 1);
    return area;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::DecodeOnDemand(const PixelBox& box,
                                                        const ImageResolution& resolution) {
    ReturnStatusPoolPtr status = InitializeReader();
    if (!status.IsSuccess())
        return status;
    // The reader decodes at the asked scale, so the offsets and sizes it is given are in the
    // scaled grid.
    reader.SetScale(resolution.GetScale());
    const PixelBox area = ScaledArea(box, resolution.GetScale());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    status = reader.LoadRegion(SaturatingCast<int>(area.minX), SaturatingCast<int>(area.minY),
                               SaturatingCast<unsigned>(area.Width()),
                               SaturatingCast<unsigned>(area.Height()), resolution.GetLevel(),
                               header, bits);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t stride = 0;
    if (!DescribeDib(header, bits, width, height, stride))
        return Failure(ImageLoadFailed);
    // The reader may have raised the scale of a tiny region.
    const ImageResolution decoded = MakeResolution(reader.GetScale(), resolution.GetLevel());
    const ImageRectangle rectangle = MakeRectangle(box);
    // The decoded area becomes the buffer only while no whole image is complete, so a complete
    // buffer is never replaced by a smaller area.
    if (!bufferComplete) {
        bufferHeader = header;
        bufferBits = bits;
        bufferRectangle = rectangle;
        bufferResolution.CopyFrom(decoded);
    }
    // The current region is the full-resolution box, while the bitmap holds the scaled pixels;
    // currentResolution tells the two apart.
    currentRectangle = rectangle;
    currentResolution.CopyFrom(decoded);
    cutPending = false;
    status = currentBitmap.AttachWithHeader(header->bmiHeader, bits);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEG2000ImageLoader::StartRegionLoad(const PixelBox& box,
                                                         const ImageResolution& resolution,
                                                         LoadCompletedCallback completion,
                                                         void* data, bool& pending) {
    callback = completion;
    userData = data;
    // A region request always comes with a callback, so the handler is always registered here.
    if (!reader.AddHandler(OwnHandler())) {
        callback = nullptr;
        userData = nullptr;
        return Failure(HandlerAddFailed);
    }
    ReturnStatusPoolPtr status = InitializeReader();
    if (status.IsSuccess()) {
        const double scale = IsOnDemand() ? resolution.GetScale() : 1.0;
        reader.SetScale(scale);
        PixelBox decoded = box;
        if (!IsOnDemand()) {
            const XYPair<unsigned int> size = GetImageSize();
            // Outside on-demand mode whole blocks are decoded, so the map can mark them loaded.
            // The aligned box is trimmed to the image's last pixel.
            decoded = LoadedBlockMap::AlignToBlocks(box);
            decoded.maxX = std::min<std::int64_t>(decoded.maxX, std::int64_t{size.x} - 1);
            decoded.maxY = std::min<std::int64_t>(decoded.maxY, std::int64_t{size.y} - 1);
        }
        const PixelBox area = IsOnDemand() ? ScaledArea(box, scale) : decoded;
        // Set before the request: its completion may run before the request returns.
        pendingRectangle = MakeRectangle(box);
        // The completion pastes the result at pendingDecoded and then cuts pendingRectangle from
        // the buffer.
        pendingDecoded = decoded;
        pendingResolution.CopyFrom(resolution);
        pendingWholeImage = false;
        lockHeldAcrossLoad = true;
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        status = reader.LoadRegion(SaturatingCast<int>(area.minX), SaturatingCast<int>(area.minY),
                                   SaturatingCast<unsigned>(area.Width()),
                                   SaturatingCast<unsigned>(area.Height()), resolution.GetLevel(),
                                   header, bits);
        if (status.IsSuccess()) {
            pending = true;
            return status; // the completion may have run already: nothing is touched here
        }
        status = Failure(ImageLoadFailed, status);
    }
    // On any failure the handler, the callback and the held-lock flag are withdrawn, so
    // LoadRegionImpl gives the lock back itself.
    reader.RemoveHandler(OwnHandler());
    lockHeldAcrossLoad = false;
    callback = nullptr;
    userData = nullptr;
    return status;
}

// ---------------------------------------------------------------------------------------------
// Pixel copies

bool JPEG2000ImageLoader::CopyIntoBuffer(const PixelBox& box,
                                         const std::shared_ptr<BITMAPINFO>& header,
                                         const PixelBuffer& bits, int layers) {
    std::int64_t sourceWidth = 0;
    std::int64_t sourceHeight = 0;
    std::uint64_t sourceStride = 0;
    std::int64_t bufferWidth = 0;
    std::int64_t bufferHeight = 0;
    std::uint64_t bufferStride = 0;
    // Both the decoded piece and the buffer must be bottom-up 24-bit DIBs that cover their rows.
    if (box.IsEmpty() || !DescribeDib(header, bits, sourceWidth, sourceHeight, sourceStride) ||
        !DescribeDib(bufferHeader, bufferBits, bufferWidth, bufferHeight, bufferStride))
        return false;
    // The piece must be at least the box's size and the box must lie inside the buffer, so every
    // row copy below stays within both.
    if (box.Width() > sourceWidth || box.Height() > sourceHeight || box.minX < 0 || box.minY < 0 ||
        box.maxX >= bufferWidth || box.maxY >= bufferHeight)
        return false;
    const BYTE* source = bits.get();
    BYTE* buffer = bufferBits.get();
    // Only the parts of the box that the map still reports missing at this level are copied.
    blockMap.ForEachMissingPart(box, layers, [&](const PixelBox& part) {
        const std::size_t bytes = static_cast<std::size_t>(part.Width()) * 3;
        for (std::int64_t y = part.minY; y <= part.maxY; ++y) {
            // Rows count from the bottom in both DIBs. With a buffer height of 480, image row 10
            // is buffer row 469; for a box starting at row 8 with a piece height of 64, it is
            // piece row 61.
            const std::uint64_t sourceRow =
                static_cast<std::uint64_t>(sourceHeight - 1 - (y - box.minY));
            const std::uint64_t bufferRow = static_cast<std::uint64_t>(bufferHeight - 1 - y);
            // Each pixel is 3 bytes: a part starting at column 100 of a box that starts at column
            // 64 copies from byte 108 of the piece row into byte 300 of the buffer row.
            std::memcpy(buffer + bufferRow * bufferStride +
                            static_cast<std::uint64_t>(part.minX) * 3,
                        source + sourceRow * sourceStride +
                            static_cast<std::uint64_t>(part.minX - box.minX) * 3,
                        bytes);
        }
    });
    return true;
}

bool JPEG2000ImageLoader::CropFromBuffer(const PixelBox& box, ImageBitmap& destination) const {
    std::int64_t bufferWidth = 0;
    std::int64_t bufferHeight = 0;
    std::uint64_t bufferStride = 0;
    if (box.IsEmpty() ||
        !DescribeDib(bufferHeader, bufferBits, bufferWidth, bufferHeight, bufferStride))
        return false;
    // Only a 24-bit destination matches the buffer's 3 bytes per pixel.
    if (box.minX < 0 || box.minY < 0 || box.maxX >= bufferWidth || box.maxY >= bufferHeight ||
        destination.BitCount() != 24)
        return false;
    const std::uint32_t width = static_cast<std::uint32_t>(box.Width());
    const BYTE* buffer = bufferBits.get();
    for (std::int64_t i = 0; i < box.Height(); ++i) {
        BYTE* target = destination.PixelSpan(static_cast<std::uint32_t>(i), 0, width);
        // A null span ends the crop with false, leaving the rows already copied in place.
        if (target == nullptr)
            return false;
        // Image row minY + i is counted from the bottom of the buffer.
        const std::uint64_t bufferRow =
            static_cast<std::uint64_t>(bufferHeight - 1 - (box.minY + i));
        std::memcpy(target,
                    buffer + bufferRow * bufferStride + static_cast<std::uint64_t>(box.minX) * 3,
                    std::size_t{width} * 3);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Completion of the asynchronous forms, on a worker thread of the JPEG 2000 module

void JPEG2000ImageLoader::HandleLoadEvent(QVTJPEG2000::JPEG2000HandlerArgs& record,
                                          QVTDelegation::EventArgs& args) {
    // Events that are not a two-part completion, and records not aimed at a JPEG 2000 loader, are
    // ignored.
    auto* loader = dynamic_cast<JPEG2000ImageLoader*>(record.target);
    auto* completion = dynamic_cast<QVTJPEG2000::JPEG2000TwoPartEventArgs*>(&args);
    if (loader == nullptr || completion == nullptr)
        return;
    loader->OnLoadCompleted(completion->GetStatus(), completion->Header(), completion->Bits());
}

void JPEG2000ImageLoader::OnLoadCompleted(ReturnStatusPoolPtr status,
                                          std::shared_ptr<BITMAPINFO> header, PixelBuffer bits) {
    // Each completion withdraws the handler that its request added.
    reader.RemoveHandler(OwnHandler());
    bool success = status.IsSuccess();
    if (success) {
        try {
            // An exception while storing counts as failure.
            success = StoreCompletedResult(header, bits).IsSuccess();
        } catch (...) {
            success = false;
        }
    }
    if (!success) {
        // On failure the region, bitmap and resolution are cleared, so GetBitmap hands out nothing
        // rather than the placeholder.
        cutPending = false;
        currentBitmap.Reset();
        currentResolution = MakeResolution(1.0, -1);
        currentRectangle = ImageRectangle();
    }
    // Taken before the lock goes back: the next request may store its own at once.
    const LoadCompletedCallback completion = callback;
    void* const data = userData;
    // Only a request that kept the lock across the load gives it back here. The flag is cleared
    // before the lock goes, so the next request's flag is not touched.
    if (lockHeldAcrossLoad) {
        lockHeldAcrossLoad = false;
        GiveLock();
    }
    // The callback runs after the lock is back, so it can call GetBitmap.
    if (completion != nullptr)
        completion(success, this, data);
}

ReturnStatusPoolPtr
JPEG2000ImageLoader::StoreCompletedResult(const std::shared_ptr<BITMAPINFO>& header,
                                          const PixelBuffer& bits) {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t stride = 0;
    if (!DescribeDib(header, bits, width, height, stride))
        return Failure(InternalError);
    cutPending = false;
    // A whole-image request replaces the buffer and shows it.
    if (pendingWholeImage) {
        bufferHeader = header;
        bufferBits = bits;
        AdoptWholeImage(pendingResolution);
        ShowWholeBuffer();
        return SuccessStatus();
    }
    // On demand the result is stored as DecodeOnDemand stores it.
    if (IsOnDemand()) {
        if (!bufferComplete) {
            bufferHeader = header;
            bufferBits = bits;
            bufferRectangle = pendingRectangle;
            bufferResolution.CopyFrom(pendingResolution);
        }
        ReturnStatusPoolPtr status = currentBitmap.AttachWithHeader(header->bmiHeader, bits);
        if (!status.IsSuccess())
            return Failure(InternalError);
        currentRectangle = pendingRectangle;
        currentResolution.CopyFrom(pendingResolution);
        return SuccessStatus();
    }
    const int layers = pendingResolution.GetLevel();
    // The paste must come before the marking: CopyIntoBuffer copies only parts the map still
    // reports missing, so marking first would copy nothing.
    if (!CopyIntoBuffer(pendingDecoded, header, bits, layers))
        return Failure(InternalError);
    blockMap.MarkBlocksLoaded(pendingDecoded, layers);
    // The requested region is cut from the updated buffer into a new current bitmap.
    ReturnStatusPoolPtr status = CutIntoCurrentBitmap(ToPixelBox(pendingRectangle));
    if (!status.IsSuccess())
        return status;
    currentRectangle = pendingRectangle;
    currentResolution.CopyFrom(bufferResolution);
    return SuccessStatus();
}

// ---------------------------------------------------------------------------------------------
// Handing out and copying

ReturnStatusPoolPtr JPEG2000ImageLoader::GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                                   XYPair<int>& offset,
                                                   ImageResolution& resolution) {
    if (!TakeLock())
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        // A deferred cut is made now, so the caller receives the region's own pixels; if the cut
        // fails, the call ends with that failure.
        status = CutDeferred();
        if (!status.IsSuccess()) {
            GiveLock();
            return status;
        }
        bitmap.Assign(currentBitmap);
        // With no region or no pixels, the rectangle is empty and the offset is (0, 0).
        if (currentRectangle.IsEmpty() || currentBitmap.Bits() == nullptr) {
            rectangle = ImageRectangle();
            offset = XYPair<int>(0, 0);
        } else {
            // The rectangle is the bitmap's own extent, and the offset is the region's top-left in
            // image pixels: region (100, 50)-(199, 149) gives offset (100, 50).
            rectangle = MakeRectangle(0.0, 0.0, static_cast<double>(currentBitmap.Width()),
                                      static_cast<double>(currentBitmap.Height()));
            offset = XYPair<int>(SaturatingCast<int>(currentRectangle.min.x),
                                 SaturatingCast<int>(currentRectangle.min.y));
        }
        resolution.CopyFrom(currentResolution);
    } catch (...) {
        status = Failure(InternalError);
    }
    GiveLock();
    return status;
}

bool JPEG2000ImageLoader::GetBufferedRegion(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                            XYPair<int>& offset, ImageResolution& resolution) {
    // A lock held by a load in progress is not waited for: GetBitmap waits then.
    if (lock.Wait(0) != WaitSignalled)
        return false;
    bool handed = false;
    try {
        ImageBitmap whole;
        // This applies only while a cut is deferred: the whole buffer is handed out with the
        // region as the rectangle and offset (0, 0), so the caller draws the box from the buffer
        // without a copy.
        if (cutPending && BufferHoldsImage() &&
            whole.AttachWithHeader(bufferHeader->bmiHeader, bufferBits).IsSuccess()) {
            const PixelBox box = ToPixelBox(currentRectangle);
            bitmap.Assign(whole);
            // The max corner is the min plus the box's width and height, the same extent form that
            // GetBitmap's rectangle uses.
            rectangle = MakeRectangle(static_cast<double>(box.minX), static_cast<double>(box.minY),
                                      static_cast<double>(box.minX + box.Width()),
                                      static_cast<double>(box.minY + box.Height()));
            offset = XYPair<int>(0, 0);
            resolution.CopyFrom(currentResolution);
            handed = true;
        }
    } catch (...) {
        handed = false;
    }
    GiveLock();
    return handed;
}

ReturnStatusPoolPtr JPEG2000ImageLoader::CopyFrom(JPEG2000ImageLoader& other) {
    // Copying from itself would wait on its own lock twice and time out, so it is refused at once.
    if (&other == this)
        return Failure(AlreadyInitialized);
    // The other loader's lock too: its asynchronous loads write its state on a worker thread.
    return RunLocked(lock,
                     [&] { return RunLocked(other.lock, [&] { return CopyFromLocked(other); }); });
}

ReturnStatusPoolPtr JPEG2000ImageLoader::CopyFromLocked(JPEG2000ImageLoader& other) {
    // Only a loader that has not yet been opened can take over another's state.
    if (!fileName.empty() || openedFromStream)
        return Failure(AlreadyInitialized);
    std::shared_ptr<BITMAPINFO> header;
    // The header, pixels and block map are copied into this loader's own storage before any other
    // field changes; an allocation failure answers OutOfMemory.
    if (other.bufferHeader) {
        BITMAPINFO* made = new (std::nothrow) BITMAPINFO(*other.bufferHeader);
        if (made == nullptr)
            return Failure(OutOfMemory);
        header.reset(made);
    }
    PixelBuffer bits;
    if (other.bufferBits) {
        bits = PixelBuffer::Allocate(other.bufferBits.size());
        if (!bits && other.bufferBits.size() != 0)
            return Failure(OutOfMemory);
        if (other.bufferBits.size() != 0)
            std::memcpy(bits.get(), other.bufferBits.get(), other.bufferBits.size());
    }
    if (!blockMap.CopyFrom(other.blockMap))
        return Failure(OutOfMemory);
    // Whether the other loader's bitmap shares its buffer decides below between re-attaching to
    // this loader's copy and assigning the other's bitmap.
    const bool showsWholeBuffer =
        other.BufferHoldsImage() && other.currentBitmap.Buffer().SharesWith(other.bufferBits);
    fileName = other.fileName;
    openedFromStream = other.openedFromStream;
    bufferHeader = std::move(header);
    bufferBits = std::move(bits);
    bufferComplete = other.bufferComplete;
    bufferRectangle = other.bufferRectangle;
    bufferResolution.CopyFrom(other.bufferResolution);
    imageSize = other.imageSize;
    currentRectangle = other.currentRectangle;
    currentResolution.CopyFrom(other.currentResolution);
    cutPending = other.cutPending; // cut from this loader's copy of the buffer
    // A bitmap that showed the whole buffer is attached to this loader's own copy of the buffer.
    if (showsWholeBuffer && BufferHoldsImage())
        return currentBitmap.AttachWithHeader(bufferHeader->bmiHeader, bufferBits);
    // Otherwise the other loader's current bitmap (a cut region or a placeholder) is assigned as
    // it is.
    currentBitmap.Assign(other.currentBitmap);
    return SuccessStatus();
}

} // namespace QVTImaging
