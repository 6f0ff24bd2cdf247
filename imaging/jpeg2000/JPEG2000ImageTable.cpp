/*
 * Keeps the process-wide map from handle to shared image record, guarded by a 20-unit semaphore:
 * readers take one unit, and writers take all units. Opening builds a record, lets a callable
 * attach the file or stream as its source, then RegisterImageRecord reads the header and inserts
 * the record under a fresh handle. An operation validates the handle, copies the record's shared
 * pointer under one unit, gives the unit back and only then waits on the record's own lock.
 * CloseImage takes that same lock, erases the entry and marks the record closed before releasing
 * the lock, so operations already waiting see the closed flag rather than a vanished record.
 */
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/frame/FormatImageData.h"
#include "platform/kernel.h"

#include <new>
#include <utility>

namespace QVTJPEG2000 {
namespace {

// The record under the handle, looked up under one map unit.
ReturnStatusPoolPtr FindRecord(ImageHandle handle, std::shared_ptr<jp2kImageData>& record) {
    // A read lock holds a single unit, so lookups can run side by side but never during an insert
    // or erase.
    SemaphoreReadLock unit(jp2kImageMapLock());
    if (!unit.Taken())
        return Failure(ImageMapAccessFailed);
    auto found = jp2kImageMap().find(handle);
    // An entry holding a null pointer counts as missing.
    if (found == jp2kImageMap().end() || !found->second)
        return Failure(ImageDataNotFound);
    // Copying the shared pointer keeps the record alive after the unit is released, even if
    // CloseImage erases the entry.
    record = found->second;
    return SuccessStatus();
}

template <class OpenSource>
ReturnStatusPoolPtr OpenImage(OpenSource openSource, ImageHandle& handle) {
    try {
        std::shared_ptr<jp2kImageData> record;
        // Nothrow new turns an allocation failure into 15001 instead of an exception; the shared
        // pointer takes ownership on the next line.
        jp2kImageData* made = new (std::nothrow) jp2kImageData();
        if (made == nullptr)
            return Failure(OutOfMemory);
        record.reset(made);
        // Not examined: a source that cannot be read fails the format check.
        openSource(record->source);
        // On failure the caller's handle is not written, and the record is freed when the local
        // pointer goes out of scope.
        ReturnStatusPoolPtr status = RegisterImageRecord(record);
        if (!status.IsSuccess())
            return status;
        handle = record->handle;
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

} // namespace

ImageMap& jp2kImageMap() {
    // Function-local statics are initialised on first call, and that initialisation is thread-safe
    // under C++11.
    static ImageMap map;
    return map;
}

SemaphoreHandleManager& jp2kImageMapLock() {
    static SemaphoreHandleManager lock(ImageMapUnits);
    return lock;
}

ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle) {
    return OpenImage(
        [&path](QVTJPEG2000Internal::CompressedSource& source) { source.OpenFile(path); }, handle);
}

ReturnStatusPoolPtr OpenImageStream(QuorIO::QuorIOBase& stream, ImageHandle& handle) {
    return OpenImage(
        [&stream](QVTJPEG2000Internal::CompressedSource& source) { source.AttachStream(&stream); },
        handle);
}

ReturnStatusPoolPtr RegisterImageRecord(const std::shared_ptr<jp2kImageData>& record) {
    if (!record)
        return Failure(InternalError);
    // Per-image state is reset: halt is cleared, availableLayers -1 means no layer count has been
    // noted yet, and an empty imageRect makes GetImageSize compute the size.
    record->halt = false;
    record->availableLayers = -1;
    record->imageRect = QVTJPEG2000Internal::KitRect();
    // Only a return of 1 from Open is taken as a readable JP2 header; any other value gives 15005
    // before a handle is made.
    if (record->jpxSource.Open(record->source) != 1)
        return Failure(NotJPEG2000File);
    // The handle is made before the write lock, so all units are held only for the insert.
    const ImageHandle made = QVTImaging::NewFormatImageHandle();
    try {
        SemaphoreWriteLock units(jp2kImageMapLock());
        jp2kImageMap().emplace(made, record);
    } catch (...) {
        return Failure(InternalError);
    }
    // The handle is stored in the record only after the insert has succeeded.
    record->handle = made;
    return SuccessStatus();
}

ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle) {
    try {
        SemaphoreReadLock unit(jp2kImageMapLock());
        if (!unit.Taken())
            return Failure(ImageMapAccessFailed);
        if (jp2kImageMap().find(handle) == jp2kImageMap().end())
            return Failure(InvalidHandle);
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

void CloseImage(ImageHandle handle) {
    try {
        // An unknown handle returns here without touching any lock.
        if (!ValidateImageHandle(handle).IsSuccess())
            return;
        std::shared_ptr<jp2kImageData> record;
        {
            SemaphoreReadLock unit(jp2kImageMapLock());
            if (!unit.Taken())
                return;
            auto found = jp2kImageMap().find(handle);
            if (found == jp2kImageMap().end() || !found->second)
                return;
            // The record's lock is waited for only after the pointer is copied, so the record
            // stays valid even if another closer erases the entry.
            record = found->second;
            // An operation in progress on the image ends first.
            if (record->lock.Wait(INFINITE) != WaitSignalled)
                return;
        }
        // The flag becomes true only when exactly one entry was removed.
        bool erased = false;
        try {
            // Holding the record's lock here keeps any new operation from starting on the record
            // between the wait and the erase.
            SemaphoreWriteLock units(jp2kImageMapLock());
            erased = jp2kImageMap().erase(handle) == 1;
        } catch (...) {
            // the image stays in the table
        }
        // If the erase did not happen, closed stays false and the image remains usable; otherwise
        // WithImageRecord answers 15017 to every later holder of the record.
        record->closed = erased;
        // This releases the lock taken by Wait above.
        record->lock.Set(); // operations still waiting find the image closed
    } catch (...) {
        // closing reports nothing
    }
}

ReturnStatusPoolPtr AcquireImageRecord(ImageHandle handle, std::shared_ptr<jp2kImageData>& record) {
    ReturnStatusPoolPtr status = ValidateImageHandle(handle);
    if (!status.IsSuccess())
        return status;
    try {
        status = FindRecord(handle, record);
        if (!status.IsSuccess())
            return status;
    } catch (...) {
        return Failure(ExceptionCaught);
    }
    // The wait has no timeout and happens after the map unit has been given back; on success the
    // caller now holds the record's lock.
    if (record->lock.Wait(INFINITE) != WaitSignalled)
        return Failure(ImageAccessFailed);
    return SuccessStatus();
}

} // namespace QVTJPEG2000
