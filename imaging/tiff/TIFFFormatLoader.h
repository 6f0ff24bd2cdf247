// The TIFF module on the format-module frame: the image record with its libtiff handle and
// RGBA reading state, the bodies of the three decoding steps, the loaders, the load job and
// the module's image map and worker pool.
//
// The step-wise path takes files of three or more samples. A row step converts one strip
// (RowsPerStrip rows, clamped to the height) straight into the bitmap; a tiled file, or one
// without RowsPerStrip, is converted whole in a single row step. Three 8-bit samples give
// 24 bits per pixel, every other layout 32.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/frame/FormatModule.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTTIFF {

struct TiffReadState; // the libtiff state, private to the module

// One open TIFF image: the libtiff handle over the record's file, opened with the record and
// closed with it, and what the start step read and allocated.
class tiffImageData : public QVTImaging::FormatImageData {
public:
    // Makes the libtiff state; null when there is no memory for it.
    tiffImageData();
    // Ends a begun RGBA state and closes the handle, before the base closes the file.
    ~tiffImageData() override;

    // Ends the RGBA state when one is begun; runs once per begun state.
    void EndRgbaState();
    // Ends the RGBA state and closes the libtiff handle.
    void CloseTiff();

    std::uint64_t stride = 0;            // bytes per bitmap row
    std::uint32_t width = 0;             // ImageWidth
    std::uint32_t height = 0;            // ImageLength
    std::uint32_t rowsPerStrip = 0;      // clamped to the height; 0 converts the image whole
    std::uint32_t bitCount = 0;          // 24 or 32
    QVTImaging::PixelBuffer stripBuffer; // the RGBA raster of one strip
    std::unique_ptr<TiffReadState> libtiff;
};

// The module's traits for the frame.
struct TIFFFormat {
    static constexpr std::int32_t CodeBase = 24000;
    using ImageData = tiffImageData;

    static std::wstring GetMessageText(std::int32_t code);
    static bool IsFormatFile(const std::wstring& path);
    static ReturnStatusPoolPtr LoadFromFile(const std::wstring& path,
                                            std::shared_ptr<BITMAPINFO>& header,
                                            QVTImaging::PixelBuffer& bits);
    // Opens libtiff over the record's file (header and first directory): 24005 when it does not.
    static ReturnStatusPoolPtr OpenDecoder(ImageData& record);
    // Ends the RGBA state and closes the libtiff handle.
    static void CloseDecoder(ImageData& record);
    // Begins the RGBA state, reads the tags and allocates the bitmap and strip raster: 24010
    // without a handle or when libtiff cannot convert the image, 24020 below 3 samples, 24001
    // for no memory or sizes beyond the pixel buffer cap.
    static ReturnStatusPoolPtr StartWork(ImageData& record);
    // Converts the next strip, or the whole image: 24017 before the start step, 24010 (and
    // done) when libtiff cannot read it, 24022 (and done) when the record is halted.
    static ReturnStatusPoolPtr RowsWork(ImageData& record, bool& done);
    // Ends the RGBA state; a new header and the record's rows, shared. 24017 before the start
    // step; 24001 (bits emptied) without a header block.
    static ReturnStatusPoolPtr FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits);
};

using LoadTIFF = QVTImaging::FormatLoader<TIFFFormat>;
using LoadTIFFAsync = QVTImaging::FormatLoaderAsync<TIFFFormat>;
using tiffThreadInfo = QVTImaging::FormatLoadJob<TIFFFormat>;
using TIFFEventArgs = QVTImaging::FormatEventArgs<TIFFFormat>;
using TIFFHandlerArgs = QVTImaging::FormatHandlerArgs<TIFFFormat>;
using TIFFFrame = QVTImaging::FormatFrame<TIFFFormat>;
using ImageHandle = QVTImaging::FormatImageHandle;

ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle);
ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle);
void CloseImage(ImageHandle handle);
ReturnStatusPoolPtr StartDecode(ImageHandle handle);
ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done);
ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
DWORD WorkerThreadProc(LPVOID argument);
void OnJobFinished(LoadTIFF* owner);
ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result);

} // namespace QVTTIFF

// The module's image map, its 20-unit lock and its worker pool, built on first use.
QVTTIFF::TIFFFrame::ImageMap& tiffImageMap();
SemaphoreHandleManager& tiffImageMapLock();
QVTTIFF::TIFFFrame::Pool& tiffThreadPool();
