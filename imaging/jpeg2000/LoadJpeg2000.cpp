/*
 * Recognises JPEG 2000 files by their signature and reads image sizes, and implements
 * LoadJpeg2000. A LoadJpeg2000 holds a path set once by Initialize, which is serialised through an
 * auto-reset event, and an image record opened lazily under openLock. Load asks for the full image
 * size and hands it to LoadRegion. LoadRegion enlarges tiny regions at tiny scales, renders
 * through the rendering functions into a DIB, and hands the result out only on success. The public
 * entry points catch exceptions and answer InternalError, false, or a 0 by 0 size.
 */
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "foundation/io/QuorFile.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/jpeg2000/JP2Source.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000KitHandlers.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "platform/crt.h"
#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace QVTJPEG2000 {
namespace {

// The box length 12, the box type "jP  " and the first two bytes of the signature content.
constexpr BYTE kSignatureStart[10] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A};

// These are the _waccess mode values: 0 tests existence, 4 tests read permission.
constexpr int kAccessExists = 0;
constexpr int kAccessRead = 4;
// Below this scale a region smaller than kMinimumOutputSide pixels is enlarged.
constexpr double kSmallRegionScale = 0.01;
constexpr unsigned kMinimumOutputSide = 10;

} // namespace

bool IsFormatFile(const std::wstring& path) {
    try {
        QuorIO::QuorFile file;
        // The chain stops at the first setter or Open that fails, and the file then counts as not
        // JPEG 2000.
        if (!file.SetPath(path).IsSuccess() || !file.SetAccess(GENERIC_READ).IsSuccess() ||
            !file.SetShareMode(FILE_SHARE_READ).IsSuccess() ||
            !file.SetCreationDisposition(OPEN_EXISTING).IsSuccess() ||
            !file.SetFlagsAndAttributes(FILE_ATTRIBUTE_NORMAL).IsSuccess() ||
            !file.Open().IsSuccess())
            return false;
        BYTE start[sizeof kSignatureStart] = {};
        std::uint32_t count = sizeof start;
        // A short read counts as no match; for example, a 6-byte file gives a count of 6 and the
        // function returns false.
        const bool read = file.ReadValue(start, count).IsSuccess() && count == sizeof start;
        (void)file.Close(); // opened for reading: nothing to report on the way out
        return read && std::memcmp(start, kSignatureStart, sizeof start) == 0;
    } catch (...) {
        return false;
    }
}

bool GetImageInfo(QuorIO::QuorIOBase& stream, unsigned& width, unsigned& height) {
    try {
        QVTJPEG2000Internal::CompressedSource source;
        QVTJPEG2000Internal::JP2Source image;
        // Only an Open result of exactly 1 is accepted.
        if (!EnsureKitHandlers() || !source.AttachStream(&stream) || image.Open(source) != 1)
            return false;
        width = static_cast<unsigned>(image.Facts().Width());
        height = static_cast<unsigned>(image.Facts().Height());
        return true;
    } catch (...) {
        return false;
    }
}

bool EnsureKitHandlers() {
    // Installs the handlers only when they are not already installed.
    return KitHandlersInstalled() || InstallKitHandlers();
}

LoadJpeg2000::LoadJpeg2000() {
    // The event is auto-reset and starts signalled, so the first Initialize passes at once and
    // each later caller waits for the previous one to set it again. initEventFailed lets
    // Initialize run unserialised when creation failed, rather than answer AlreadyInitialized.
    initEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    initEventFailed = initEvent.load() == nullptr;
}

LoadJpeg2000::~LoadJpeg2000() {
    if (imageHandle != nullptr) {
        try {
            CloseImage(imageHandle);
        } catch (...) {
            // Nothing leaves a destructor.
        }
        imageHandle = nullptr;
    }
    // The exchange ensures that the destructor and a finishing Initialize cannot both close the
    // same handle.
    HANDLE event = initEvent.exchange(nullptr);
    if (event != nullptr)
        CloseHandle(event);
}

// ---------------------------------------------------------------------------------------------
// Request operations, at once on this thread

ReturnStatusPoolPtr LoadJpeg2000::RenderRegion(int x, int y, int width, int height, int layers,
                                               HBITMAP& bitmap) {
    // Uses the member scale, which EnlargeSmallRegion may have changed during an earlier
    // LoadRegion.
    return RenderRegionToBitmap(imageHandle, x, y, width, height, layers, scale, bitmap);
}

ReturnStatusPoolPtr LoadJpeg2000::RenderRegion(int x, int y, int width, int height, int layers,
                                               std::shared_ptr<BITMAPINFO>& header,
                                               QVTImaging::PixelBuffer& bits) {
    return RenderRegionToDib(imageHandle, x, y, width, height, layers, scale, header, bits);
}

ReturnStatusPoolPtr LoadJpeg2000::RefineRegion(int layers, HBITMAP& bitmap) {
    return RefineRegionToBitmap(imageHandle, layers, bitmap);
}

ReturnStatusPoolPtr LoadJpeg2000::RefineRegion(int layers, QVTImaging::PixelBuffer& bits) {
    return RefineRegionToDib(imageHandle, layers, bits);
}

ReturnStatusPoolPtr LoadJpeg2000::GetRegion(HBITMAP& bitmap) {
    return GetRegionBitmap(imageHandle, bitmap);
}

ReturnStatusPoolPtr LoadJpeg2000::GetRegion(QVTImaging::PixelBuffer& bits) {
    return CopyRegionToDib(imageHandle, bits);
}

// ---------------------------------------------------------------------------------------------
// Initialisation

ReturnStatusPoolPtr LoadJpeg2000::Initialize(const std::wstring& newPath) {
    HANDLE event = initEvent.load();
    // A null event without a creation failure means a successful Initialize already swapped it
    // out.
    if (event == nullptr && !initEventFailed)
        return Failure(AlreadyInitialized);
    // A successful wait takes the auto-reset event, so only one Initialize runs the check at a
    // time.
    if (event != nullptr && WaitForSingleObject(event, InitTimeout) != WAIT_OBJECT_0)
        return Failure(AlreadyInitialized); // timed out, or closed by a successful Initialize
    ReturnStatusPoolPtr status;
    try {
        status = InitializeHolding(newPath);
    } catch (...) {
        status = Failure(InternalError);
    }
    if (event == nullptr)
        return status;
    // Once a path is set, the call that swaps the event out closes it; otherwise, for example
    // after a failed check, the event is set so the next Initialize can try again.
    if (!path.empty() && initEvent.exchange(nullptr) == event) {
        // Every later call answers AlreadyInitialized; a waiter is released by the close.
        SetEvent(event);
        CloseHandle(event);
        return status;
    }
    SetEvent(event);
    return status;
}

ReturnStatusPoolPtr LoadJpeg2000::InitializeHolding(const std::wstring& newPath) {
    // The path is set at most once; a second successful-looking call still answers
    // AlreadyInitialized.
    if (!path.empty())
        return Failure(AlreadyInitialized);
    ReturnStatusPoolPtr status = CheckPath(newPath);
    if (!status.IsSuccess())
        return status;
    path = newPath;
    return SuccessStatus();
}

ReturnStatusPoolPtr LoadJpeg2000::CheckPath(const std::wstring& newPath) const {
    // The order fixes the code: missing or empty path gives InvalidFile, unreadable gives
    // ReadDenied, and a wrong signature gives NotJPEG2000File.
    if (newPath.empty() || _waccess(newPath.c_str(), kAccessExists) != 0)
        return Failure(InvalidFile);
    if (_waccess(newPath.c_str(), kAccessRead) != 0)
        return Failure(ReadDenied);
    if (!IsFormatFile(newPath))
        return Failure(NotJPEG2000File);
    return SuccessStatus();
}

// ---------------------------------------------------------------------------------------------
// Opening and loading

ReturnStatusPoolPtr LoadJpeg2000::OpenOnDemand() {
    // The lock is held across the whole open, so concurrent callers cannot both open a record.
    EventLock lock(openLock, INFINITE);
    // A handle that is still valid is reused; otherwise a new record is opened from the path.
    if (imageHandle != nullptr && ValidateImageHandle(imageHandle).IsSuccess())
        return SuccessStatus();
    ImageHandle opened = nullptr;
    ReturnStatusPoolPtr status = OpenImageRecord(path, opened);
    if (!status.IsSuccess())
        return status;
    imageHandle = opened;
    return SuccessStatus();
}

void LoadJpeg2000::GetImageSize(unsigned& width, unsigned& height) {
    width = 0;
    height = 0;
    try {
        // Any failure leaves the size at 0 by 0.
        if (path.empty() || !EnsureKitHandlers() || !OpenOnDemand().IsSuccess())
            return;
        unsigned w = 0;
        unsigned h = 0;
        if (!QVTJPEG2000::GetImageSize(imageHandle, w, h).IsSuccess())
            return;
        width = w;
        height = h;
    } catch (...) {
        width = 0;
        height = 0;
    }
}

ReturnStatusPoolPtr LoadJpeg2000::LoadRegion(int x, int y, unsigned width, unsigned height,
                                             int layers, std::shared_ptr<BITMAPINFO>& header,
                                             QVTImaging::PixelBuffer& bits) {
    try {
        return LoadRegionChecked(x, y, width, height, layers, header, bits);
    } catch (...) {
        return Failure(InternalError);
    }
}

ReturnStatusPoolPtr LoadJpeg2000::LoadRegionChecked(int x, int y, unsigned width, unsigned height,
                                                    int layers, std::shared_ptr<BITMAPINFO>& header,
                                                    QVTImaging::PixelBuffer& bits) {
    if (path.empty())
        return Failure(NotInitialized);
    width = width == 0 ? 1 : width;
    height = height == 0 ? 1 : height;
    if (!EnsureKitHandlers())
        return Failure(InterfaceInitFailed);
    ReturnStatusPoolPtr status = OpenOnDemand();
    // Any open failure is reported as OutOfMemory, with the open's status as its cause.
    if (!status.IsSuccess())
        return Failure(OutOfMemory, status);
    // The member scale is changed in place and stays for later calls. Example: scale 0.005 at 3 by
    // 20 becomes 0.01 at 6 by 40, then 0.02 at 12 by 80.
    EnlargeSmallRegion(scale, width, height);
    std::shared_ptr<BITMAPINFO> newHeader;
    QVTImaging::PixelBuffer newBits;
    // SaturatingCast keeps sides above INT_MAX from turning negative.
    status = RenderRegion(x, y, SaturatingCast<int>(width), SaturatingCast<int>(height), layers,
                          newHeader, newBits);
    if (!status.IsSuccess())
        return Failure(newHeader && newBits ? LoadFailed : OutOfMemory, status);
    header = std::move(newHeader);
    bits = std::move(newBits);
    // The layer limit is recorded only when the load succeeds.
    lastLayers = layers;
    return SuccessStatus();
}

void LoadJpeg2000::EnlargeSmallRegion(double& scale, unsigned& width, unsigned& height) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    const auto small = [&] { return width < kMinimumOutputSide || height < kMinimumOutputSide; };
    // Doubling saturates at UINT_MAX instead of wrapping, so a side never falls back below the
    // minimum. From 1, four passes reach 16.
    const auto doubled = [](unsigned side) { return side > UINT_MAX / 2 ? UINT_MAX : side * 2; };
    if (small() && scale < kSmallRegionScale) {
        // Each pass at least doubles the smaller side, so a few passes end it.
        while (small()) {
            scale *= 2.0;
            width = doubled(width);
            height = doubled(height);
        }
    }
    // The lower bound on scale applies whatever the region size.
    if (scale < MinimumScale)
        scale = MinimumScale;
}

ReturnStatusPoolPtr LoadJpeg2000::Load(int layers, std::shared_ptr<BITMAPINFO>& header,
                                       QVTImaging::PixelBuffer& bits) {
    try {
        return LoadChecked(layers, header, bits);
    } catch (...) {
        return Failure(InternalError);
    }
}

ReturnStatusPoolPtr LoadJpeg2000::LoadChecked(int layers, std::shared_ptr<BITMAPINFO>& header,
                                              QVTImaging::PixelBuffer& bits) {
    // Handler installation is checked before the path here, which is the reverse of
    // LoadRegionChecked's order.
    if (!EnsureKitHandlers())
        return Failure(InterfaceInitFailed);
    if (path.empty())
        return Failure(NotInitialized);
    ReturnStatusPoolPtr status = OpenOnDemand();
    if (!status.IsSuccess())
        return Failure(OutOfMemory, status);
    unsigned width = 0;
    unsigned height = 0;
    status = QVTJPEG2000::GetImageSize(imageHandle, width, height);
    if (!status.IsSuccess())
        return Failure(LibraryError, status);
    // LoadRegion adds its own exception guard and the small-region enlargement to the full-image
    // request.
    return LoadRegion(0, 0, width, height, layers, header, bits);
}

ReturnStatusPoolPtr LoadJpeg2000::LoadFromStream(int layers, QuorIO::QuorIOBase& stream,
                                                 std::shared_ptr<BITMAPINFO>& header,
                                                 QVTImaging::PixelBuffer& bits) {
    try {
        // Only the handler check is guarded here; the stream decode follows outside the try.
        if (!EnsureKitHandlers())
            return Failure(InterfaceInitFailed);
    } catch (...) {
        return Failure(InternalError);
    }
    return QVTJPEG2000::LoadFromStream(layers, stream, header, bits);
}

} // namespace QVTJPEG2000
