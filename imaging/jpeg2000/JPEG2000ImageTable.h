// The process-wide table of open JPEG 2000 images, each reached through its handle, and the
// access protocol every operation on an open image follows.
//
// Lock order: one unit of the map lock, given back before the record's lock is taken; the
// writers (registering and closing) take all 20 units with no record lock held, except
// CloseImage, which holds the record's lock while it takes them.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/pool/SemaphoreHandleManager.h"
#include "imaging/jpeg2000/JP2KImageData.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <map>
#include <memory>
#include <string>

namespace QVTJPEG2000 {

using ImageMap = std::map<ImageHandle, std::shared_ptr<jp2kImageData>>;
inline constexpr int ImageMapUnits = 20;

// The module's globals, built on first use: the map of open images and its 20-unit lock.
ImageMap& jp2kImageMap();
SemaphoreHandleManager& jp2kImageMapLock();

// Opens the file as an image: 15001 when the record cannot be made, 15005 when the file cannot
// be read as JP2 (a file that cannot be opened included), 15012 when the table cannot take it,
// 15002 for an exception.
ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle);
// Opens the image that starts at the stream's position; the stream must stay open while the
// image is. Codes as OpenImageRecord.
ReturnStatusPoolPtr OpenImageStream(QuorIO::QuorIOBase& stream, ImageHandle& handle);
// Reads the JP2 header through the record's source (15005 when it is not JP2) and enters the
// record in the table under a new handle (15012 when that fails).
ReturnStatusPoolPtr RegisterImageRecord(const std::shared_ptr<jp2kImageData>& record);
// Success when the handle names an open image; 15014 otherwise, 15015 when the map lock cannot
// be had, 15002 for an exception.
ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle);
// Removes the image from the table once no operation works on it; nothing for a handle that is
// not open.
void CloseImage(ImageHandle handle);

// Steps 1 to 4 of the access protocol: validates the handle (15014), looks it up under one map
// unit (15015 when the unit cannot be had, 15017 when the record is gone) and takes the
// record's lock (15016). On success the lock is held and the caller must Set it.
ReturnStatusPoolPtr AcquireImageRecord(ImageHandle handle, std::shared_ptr<jp2kImageData>& record);

// The access protocol: work runs on the record under its lock; an exception it throws (a
// library error included) becomes 15002, and the lock is given back in every case.
template <class Work> ReturnStatusPoolPtr WithImageRecord(ImageHandle handle, Work work) {
    std::shared_ptr<jp2kImageData> record;
    ReturnStatusPoolPtr status = AcquireImageRecord(handle, record);
    if (!status.IsSuccess())
        return status;
    try {
        status = record->closed ? Failure(ImageDataNotFound) : work(*record);
    } catch (...) {
        status = Failure(ExceptionCaught);
    }
    record->lock.Set();
    return status;
}

} // namespace QVTJPEG2000
