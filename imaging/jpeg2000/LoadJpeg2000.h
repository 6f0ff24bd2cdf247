// The JPEG 2000 reader: a path validated once by Initialize, the image opened on first use and
// kept open for the object's life, regions decoded at the reader's scale (output pixels per
// image pixel) with a limit on quality layers. The six virtual request operations give the
// finer steps (render a region, refine it with more quality layers, fetch the current
// rendering), as a 24-bit DIB or as a bitmap handle; on this class they run at once, and they
// do not open the image (15014 until LoadRegion, Load or GetImageSize has opened it).
//
// No operation of the codec library runs before its message handlers are installed: the
// operations that open the image check that first (15013).
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/JP2KImageData.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

#include <atomic>
#include <memory>
#include <string>

namespace QVTJPEG2000 {

// True when the file starts with the first 10 bytes of a JP2 signature box.
bool IsFormatFile(const std::wstring& path);
// Width and height of the JP2 image that starts at the stream's position, from its main header
// alone; false, outputs unchanged, when it cannot be read.
bool GetImageInfo(QuorIO::QuorIOBase& stream, unsigned& width, unsigned& height);

class LoadJpeg2000 {
public:
    // How long Initialize waits for another Initialize of the same object.
    static constexpr DWORD InitTimeout = 10000; // milliseconds
    // The smallest scale a region is rendered at.
    static constexpr double MinimumScale = 0.0039;

    LoadJpeg2000();
    LoadJpeg2000(const LoadJpeg2000&) = delete;
    LoadJpeg2000& operator=(const LoadJpeg2000&) = delete;
    // Closes the image.
    virtual ~LoadJpeg2000();

    // x, y, width, height in output pixels at the scale; layers 0 or less: all.
    virtual ReturnStatusPoolPtr RenderRegion(int x, int y, int width, int height, int layers,
                                             HBITMAP& bitmap);
    virtual ReturnStatusPoolPtr RenderRegion(int x, int y, int width, int height, int layers,
                                             std::shared_ptr<BITMAPINFO>& header,
                                             QVTImaging::PixelBuffer& bits);
    // The region of the last rendering again, with another layer limit.
    virtual ReturnStatusPoolPtr RefineRegion(int layers, HBITMAP& bitmap);
    virtual ReturnStatusPoolPtr RefineRegion(int layers, QVTImaging::PixelBuffer& bits);
    // The current rendering.
    virtual ReturnStatusPoolPtr GetRegion(HBITMAP& bitmap);
    virtual ReturnStatusPoolPtr GetRegion(QVTImaging::PixelBuffer& bits);

    // Stores the path of a readable JP2 file once. 15006 once a path is stored (or when an
    // Initialize of another thread holds the object for 10 s), 15004 for an empty or missing
    // path, 15009 for a file that cannot be read, 15005 for a file that is not JP2, 15012 for
    // an exception.
    ReturnStatusPoolPtr Initialize(const std::wstring& path);
    // The image size at full resolution; 0 by 0 when it cannot be had.
    void GetImageSize(unsigned& width, unsigned& height);
    // Renders the region (output pixels at the scale) into a new DIB that header and bits
    // receive. A width or height of 0 counts as 1; below scale 0.01 a region smaller than 10
    // pixels is doubled with the scale until it is not, and the scale is at least 0.0039
    // (the raised scale stays). 15007 before Initialize, 15013 without the library's
    // handlers, 15001 over a failed open or render, 15010 over a failed render that still
    // produced holders, 15012 for an exception. The caller's holders change only on success.
    ReturnStatusPoolPtr LoadRegion(int x, int y, unsigned width, unsigned height, int layers,
                                   std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits);
    // The whole image at the scale. 15003 over a failure to learn the size, else as LoadRegion.
    ReturnStatusPoolPtr Load(int layers, std::shared_ptr<BITMAPINFO>& header,
                             QVTImaging::PixelBuffer& bits);
    // Decodes the whole image that starts at the stream's position, at scale 1.0. 15013
    // without the library's handlers, 15012 for an exception, else the decoder's codes.
    static ReturnStatusPoolPtr LoadFromStream(int layers, QuorIO::QuorIOBase& stream,
                                              std::shared_ptr<BITMAPINFO>& header,
                                              QVTImaging::PixelBuffer& bits);

    // Below scale 0.01 doubles a region smaller than 10 pixels with the scale until it is not
    // (a side of 0 counts as 1; a side doubled past the largest unsigned stays there), then
    // raises the scale to at least MinimumScale.
    static void EnlargeSmallRegion(double& scale, unsigned& width, unsigned& height);

    double GetScale() const { return scale; }
    // Set by the owner before each region load.
    void SetScale(double value) { scale = value; }
    // The layer limit of the last successful LoadRegion; 0 before.
    int GetLastLayers() const { return lastLayers; }
    const std::wstring& GetPath() const { return path; }
    // The open image's handle; null before the image is opened.
    ImageHandle GetImageHandle() const { return imageHandle; }

protected:
    // Validates the held handle, opening the image when there is none or it was closed.
    ReturnStatusPoolPtr OpenOnDemand();

    double scale = 1.0;
    ImageHandle imageHandle = nullptr;

private:
    ReturnStatusPoolPtr InitializeHolding(const std::wstring& path);
    ReturnStatusPoolPtr CheckPath(const std::wstring& path) const;
    ReturnStatusPoolPtr LoadRegionChecked(int x, int y, unsigned width, unsigned height, int layers,
                                          std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits);
    ReturnStatusPoolPtr LoadChecked(int layers, std::shared_ptr<BITMAPINFO>& header,
                                    QVTImaging::PixelBuffer& bits);

    int lastLayers = 0;
    std::wstring path;
    std::atomic<HANDLE> initEvent{nullptr};
    bool initEventFailed = false;
    EventHandleManager openLock{true, false}; // one opening at a time
};

// True when the library's message handlers are installed, installing them when they are not.
bool EnsureKitHandlers();

} // namespace QVTJPEG2000
