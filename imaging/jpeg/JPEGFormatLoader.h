// The JPEG module on the format-module frame: the image record with its libjpeg decompressor,
// the bodies of the three decoding steps (one scanline per row step), the loaders, the load
// job and the module's image map and worker pool.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/frame/FormatModule.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTJPEG {

class JpegDecompressor; // the libjpeg state, private to the module

// One open JPEG image: the decompressor over the record's file, started by the start step.
class jpegImageData : public QVTImaging::FormatImageData {
public:
    // Makes the decompressor; null when there is no memory for it.
    jpegImageData();
    ~jpegImageData() override;

    std::uint64_t stride = 0; // bytes per DIB row
    std::unique_ptr<JpegDecompressor> decompressor;
};

// The module's traits for the frame.
struct JPEGFormat {
    static constexpr std::int32_t CodeBase = 23000;
    using ImageData = jpegImageData;

    static std::wstring GetMessageText(std::int32_t code);
    static bool IsFormatFile(const std::wstring& path);
    static ReturnStatusPoolPtr LoadFromFile(const std::wstring& path,
                                            std::shared_ptr<BITMAPINFO>& header,
                                            QVTImaging::PixelBuffer& bits);
    // Reads the header and the output size: 23005 when the file holds no complete JPEG header
    // or an output a DIB cannot hold.
    static ReturnStatusPoolPtr OpenDecoder(ImageData& record);
    // Finishes a decompression that read every row, else destroys it.
    static void CloseDecoder(ImageData& record);
    // Starts the decompression and allocates the rows: 23010 when it does not start, 23001
    // for no memory or an image beyond the pixel buffer cap.
    static ReturnStatusPoolPtr StartWork(ImageData& record);
    // Reads one scanline: 23017 before the start step, 23010 when no row came, 23022 when the
    // record is halted.
    static ReturnStatusPoolPtr RowsWork(ImageData& record, bool& done);
    // A new header with the file's density and the record's rows, shared; grey images are
    // widened to 24 bits into a copy.
    static ReturnStatusPoolPtr FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits);
};

using LoadJPEG = QVTImaging::FormatLoader<JPEGFormat>;
using LoadJPEGAsync = QVTImaging::FormatLoaderAsync<JPEGFormat>;
using jpegThreadInfo = QVTImaging::FormatLoadJob<JPEGFormat>;
using JPEGEventArgs = QVTImaging::FormatEventArgs<JPEGFormat>;
using JPEGHandlerArgs = QVTImaging::FormatHandlerArgs<JPEGFormat>;
using JPEGFrame = QVTImaging::FormatFrame<JPEGFormat>;
using ImageHandle = QVTImaging::FormatImageHandle;

ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle);
ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle);
void CloseImage(ImageHandle handle);
ReturnStatusPoolPtr StartDecode(ImageHandle handle);
ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done);
ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
DWORD WorkerThreadProc(LPVOID argument);
void OnJobFinished(LoadJPEG* owner);
ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result);

} // namespace QVTJPEG

// The module's image map, its 20-unit lock and its worker pool, built on first use.
QVTJPEG::JPEGFrame::ImageMap& jpegImageMap();
SemaphoreHandleManager& jpegImageMapLock();
QVTJPEG::JPEGFrame::Pool& jpegThreadPool();
