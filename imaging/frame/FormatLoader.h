// A format module's synchronous loader (LoadBMP, LoadJPEG, LoadTIFF): a path checked and
// stored once by Initialize, then decoded whole by each Load.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/frame/FormatCodes.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/crt.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTImaging {

template <class Module> class FormatLoader {
public:
    static constexpr std::uint32_t InitializeTimeout = 10000; // milliseconds

    FormatLoader() = default;
    FormatLoader(const FormatLoader&) = delete;
    FormatLoader& operator=(const FormatLoader&) = delete;
    virtual ~FormatLoader() = default;

    // Checks and stores the path: AlreadyInitialized (a path is stored, or the lock was not
    // had within 10 s), InvalidFile (no such file), ReadDenied, NotFormatFile.
    ReturnStatusPoolPtr Initialize(const std::wstring& newPath);
    // Decodes the stored file whole: NotInitialized without a path; LoadFailed over the
    // module's failure. header and bits change only on success.
    virtual ReturnStatusPoolPtr Load(std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits);

    // The stored path; empty before a successful Initialize.
    const std::wstring& GetPath() const { return path; }

protected:
    static ReturnStatusPoolPtr Failure(FormatCode code) { return FormatFailure<Module>(code); }
    static ReturnStatusPoolPtr Failure(FormatCode code, ReturnStatusPoolPtr& inner) {
        return FormatFailure<Module>(code, inner);
    }

    std::wstring path;

private:
    ReturnStatusPoolPtr StorePath(const std::wstring& newPath);

    EventHandleManager lock{true, false};
};

template <class Module>
ReturnStatusPoolPtr FormatLoader<Module>::Initialize(const std::wstring& newPath) {
    if (lock.IsValid() && lock.Wait(InitializeTimeout) != WaitSignalled)
        return Failure(FormatAlreadyInitialized);
    ReturnStatusPoolPtr status;
    try {
        status = StorePath(newPath);
    } catch (...) {
        status = Failure(FormatExceptionCaught);
    }
    lock.Set();
    return status;
}

template <class Module>
ReturnStatusPoolPtr FormatLoader<Module>::StorePath(const std::wstring& newPath) {
    if (!path.empty())
        return Failure(FormatAlreadyInitialized);
    if (_waccess(newPath.c_str(), 0) != 0)
        return Failure(FormatInvalidFile);
    if (_waccess(newPath.c_str(), 4) != 0)
        return Failure(FormatReadDenied);
    if (!Module::IsFormatFile(newPath))
        return Failure(FormatNotFormatFile);
    path = newPath;
    return SuccessStatus();
}

template <class Module>
ReturnStatusPoolPtr FormatLoader<Module>::Load(std::shared_ptr<BITMAPINFO>& header,
                                               PixelBuffer& bits) {
    try {
        if (path.empty())
            return Failure(FormatNotInitialized);
        ReturnStatusPoolPtr status = Module::LoadFromFile(path, header, bits);
        if (!status.IsSuccess())
            return Failure(FormatLoadFailed, status);
        return SuccessStatus();
    } catch (...) {
        return Failure(FormatExceptionCaught);
    }
}

} // namespace QVTImaging
