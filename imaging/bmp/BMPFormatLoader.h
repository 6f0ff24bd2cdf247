// The BMP module on the format-module frame: the image record, the bodies of the three
// decoding steps, the loaders, the load job and the module's image map and worker pool.
//
// The step-wise path takes 24- and 32-bit files only; each row step reads up to 3 rows in
// file order (bottom row first), which land where a bottom-up DIB keeps them.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/frame/FormatModule.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTBMP {

// One open BMP image: the headers read at open, and how many bytes a row takes.
class bmpImageData : public QVTImaging::FormatImageData {
public:
    std::uint32_t rowSize = 0; // set by the start step: biSizeImage / biHeight
    BITMAPINFO info{};         // with biSizeImage recomputed
};

// The module's traits for the frame.
struct BMPFormat {
    static constexpr std::int32_t CodeBase = 25000;
    static constexpr std::uint32_t RowsPerStep = 3;
    using ImageData = bmpImageData;

    static std::wstring GetMessageText(std::int32_t code);
    static bool IsFormatFile(const std::wstring& path);
    static ReturnStatusPoolPtr LoadFromFile(const std::wstring& path,
                                            std::shared_ptr<BITMAPINFO>& header,
                                            QVTImaging::PixelBuffer& bits);
    // Reads the headers: 25005 when they are not taken, 25020 below 24 bits per pixel.
    static ReturnStatusPoolPtr OpenDecoder(ImageData& record);
    static void CloseDecoder(ImageData& record);
    // Allocates the pixel rows: 25010 for an unusable header or a file too short for its rows
    // (over a short-read status), 25001 for no memory.
    static ReturnStatusPoolPtr StartWork(ImageData& record);
    // Reads up to 3 rows: 25017 before the start step, 25010 over the stream's failure, 25022
    // when the record is halted.
    static ReturnStatusPoolPtr RowsWork(ImageData& record, bool& done);
    // The header (filled in place when the caller gave one) and the record's rows, shared.
    static ReturnStatusPoolPtr FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits);
};

using LoadBMP = QVTImaging::FormatLoader<BMPFormat>;
using LoadBMPAsync = QVTImaging::FormatLoaderAsync<BMPFormat>;
using bmpThreadInfo = QVTImaging::FormatLoadJob<BMPFormat>;
using BMPEventArgs = QVTImaging::FormatEventArgs<BMPFormat>;
using BMPHandlerArgs = QVTImaging::FormatHandlerArgs<BMPFormat>;
using BMPFrame = QVTImaging::FormatFrame<BMPFormat>;
using ImageHandle = QVTImaging::FormatImageHandle;

ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle);
ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle);
void CloseImage(ImageHandle handle);
ReturnStatusPoolPtr StartDecode(ImageHandle handle);
ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done);
ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
DWORD WorkerThreadProc(LPVOID argument);
void OnJobFinished(LoadBMP* owner);
ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result);

} // namespace QVTBMP

// The module's image map, its 20-unit lock and its worker pool, built on first use.
QVTBMP::BMPFrame::ImageMap& bmpImageMap();
SemaphoreHandleManager& bmpImageMapLock();
QVTBMP::BMPFrame::Pool& bmpThreadPool();
