// The extracted image: a cut of the image at full resolution drawn onto a surface of its own,
// with the layers, annotations, compass, watermark and copyright line the options ask for,
// encoded into memory. The control's own overlays are not touched: the extract draws copies of
// them, so their hidden flags and the pixels they keep for erasing stay as they were.
#include "control/extract/Extraction.h"
#include "foundation/numeric/SaturatingCast.h"

#include "drawing/overlays/ExportWatermarkDrawingObject.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/encode/SaveImageToStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace ViewerExtract {

namespace {

// The export watermark's blend level per step of the watermark option.
constexpr int WatermarkBlendStep = 25;

// Ends drawing on the surface when the scope closes.
class DrawingScope {
public:
    explicit DrawingScope(QVTDrawing::DrawingSurface& surface)
        : surface(surface), dc(surface.BeginDraw()) {}
    ~DrawingScope() {
        if (dc != nullptr)
            surface.EndDraw();
    }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

    QVTDrawing::DrawingSurface& surface;
    HDC dc;
};

std::shared_ptr<QVTDrawing::WatermarkDrawingObject>
CompassCopy(const QVTDrawing::WatermarkDrawingObject& compass) {
    auto copy = std::make_shared<QVTDrawing::WatermarkDrawingObject>();
    copy->blendLevel = compass.blendLevel;
    copy->explicitPosition = compass.explicitPosition;
    copy->position = compass.position;
    copy->overlay = compass.overlay;
    return copy;
}

std::shared_ptr<QVTDrawing::CopyrightDrawingObject>
CopyrightCopy(const QVTDrawing::CopyrightDrawingObject& copyright) {
    auto copy = std::make_shared<QVTDrawing::CopyrightDrawingObject>();
    copy->SetText(copyright.GetText());
    copy->iconFlag = copyright.iconFlag;
    copy->blendLevel = copyright.blendLevel;
    copy->pointSize = copyright.pointSize;
    copy->position = copyright.position;
    return copy;
}

// About this many bytes of 32-bit pixels a band.
constexpr std::int64_t BandBytes = 1 << 20;

int BandRowsFor(int width, int requested) {
    if (requested > 0)
        return requested;
    return static_cast<int>(std::max<std::int64_t>(1, BandBytes / (std::int64_t{width} * 4)));
}

// The 24-bit bitmap that receives the drawn pixels: the cut's own bytes when the cut holds them
// alone and has the extract's size (each band is read from the cut before its pixels are
// written back, and nothing needs the cut after the drawing), else a new bitmap.
ReturnStatusPoolPtr PrepareDrawn(const QVTImaging::ImageBitmap& cut, int width, int height,
                                 QVTImaging::ImageBitmap& drawn) {
    const bool reusable = cut.BitCount() == 24 && cut.Width() == width && cut.Height() == height &&
                          cut.Buffer().use_count() == 1 && !cut.IsRawBuffer();
    if (reusable &&
        drawn.Attach(static_cast<std::uint32_t>(width), height, 1, cut.Buffer()).IsSuccess())
        return SuccessStatus();
    return drawn.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1);
}

// Reads the band's rows that lie on the picture into the same rows of the drawn bitmap.
ReturnStatusPoolPtr ReadBackBand(HDC dc, const QVTDrawing::BandSurface& surface,
                                 const QVTImaging::ImageBitmap& drawn) {
    const int rows = surface.GetRowsOnPicture();
    // The rows form a bottom-up bitmap of their own, starting at the band's last row.
    BYTE* block = drawn.PixelSpan(static_cast<std::uint32_t>(surface.GetBandTop() + rows - 1), 0,
                                  static_cast<std::uint32_t>(drawn.Width()));
    if (block == nullptr)
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    BITMAPINFO info = drawn.Info();
    info.bmiHeader.biHeight = rows;
    info.bmiHeader.biSizeImage = drawn.Stride() * static_cast<DWORD>(rows);
    // Scan 0 of a bottom-up read is the bitmap's last row: the band's rows on the picture are
    // the last scans.
    const int bandRows = surface.GetBandRows();
    if (GetDIBits(dc, surface.GetBitmap(), static_cast<UINT>(bandRows - rows),
                  static_cast<UINT>(rows), block, &info, DIB_RGB_COLORS) == 0)
        return QVTImaging::Failure(QVTImaging::ActionNotCompleted, GetLastError());
    return SuccessStatus();
}

} // namespace

bool Extraction::AddExtractOverlays(ExtractHost& host, const ExtractSources& sources,
                                    QVTDrawing::Canvas& extractCanvas) const {
    int id = 0;
    if (options.includeOverlays) {
        ReturnStatusPoolPtr added = extractCanvas.AddDrawingObject(sources.layers, &id);
        if (added.IsSuccess())
            added = extractCanvas.AddDrawingObject(sources.annotations, &id);
        if (!added.IsSuccess()) {
            host.ReportFailure(L"Unable to prepare annotation drawing for extract image.", added);
            return false;
        }
    }
    // The window's compass is rendered at the Load only when the window shows it; the extract
    // renders its own otherwise. Without a rose there is no compass to show.
    std::shared_ptr<QVTDrawing::WatermarkDrawingObject> compass;
    if (sources.compass != nullptr && options.includeCompass) {
        compass = CompassCopy(*sources.compass);
        if (!compass->overlay.Bits() && !host.RenderCompassPicture(compass->overlay))
            compass.reset();
    }
    if (compass) {
        ReturnStatusPoolPtr added = extractCanvas.AddDrawingObject(compass, &id);
        if (!added.IsSuccess()) {
            host.ReportFailure(L"Unable to prepare compass drawing for extract image.", added);
            return false;
        }
    }
    if (options.watermarkLevel > 0) {
        std::shared_ptr<QVTDrawing::ExportWatermarkDrawingObject> watermark(
            new (std::nothrow) QVTDrawing::ExportWatermarkDrawingObject);
        if (!watermark) {
            host.ReportFailure(L"Unable to setup watermark drawing for extract image.");
            return false;
        }
        watermark->blendLevel = WatermarkBlendStep * options.watermarkLevel;
        watermark->tile = true;
        ReturnStatusPoolPtr added = extractCanvas.AddDrawingObject(watermark, &id);
        if (!added.IsSuccess()) {
            host.ReportFailure(L"Unable to prepare watermark drawing for extract image.", added);
            return false;
        }
    }
    if (sources.copyright != nullptr && options.includeCopyright) {
        ReturnStatusPoolPtr added =
            extractCanvas.AddDrawingObject(CopyrightCopy(*sources.copyright), &id);
        if (!added.IsSuccess()) {
            host.ReportFailure(L"Unable to prepare copyright drawing for extract image.", added);
            return false;
        }
    }
    return true;
}

bool Extraction::SetExtractView(ExtractHost& host, const ExtractSources& sources,
                                QVTDrawing::Canvas& extractCanvas, const XYPair<double>& origin,
                                int width, int height) {
    if (sources.view == nullptr) {
        host.ReportFailure(L"Source image view does not exist for extract image.");
        return false;
    }
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageViewInfo> view(
        new (std::nothrow) QuorvantelInternalUseOnlyTypes::ImageViewInfo(*sources.view));
    if (!view) {
        host.ReportFailure(L"Unable to prepare image data for extract image.");
        return false;
    }
    // Full resolution, no scrolling, the origin's image point on the surface's (0, 0).
    XYPair<int> totalSize;
    // The scroll positions these answer are reset next.
    (void)view->SetZoom(1.0, totalSize);
    (void)view->SetViewSize(width, height, totalSize);
    view->ResetScrollPosition();
    view->SetClientOrigin(0, 0);
    view->SetOffset(0, 0);
    const XYPair<int> at = view->ImageToView(origin);
    view->SetOffset(-at.x, -at.y);
    extractCanvas.SetViewInfo(view);
    if (!sources.imageData) {
        host.ReportFailure(L"Source image data does not exist for extract image.");
        return false;
    }
    extractCanvas.SetImageData(sources.imageData);
    return true;
}

bool Extraction::DrawExtract(ExtractHost& host, QVTDrawing::Canvas& extractCanvas,
                             QVTDrawing::BandSurface& surface, const QVTImaging::ImageBitmap& cut,
                             QVTImaging::ImageBitmap& drawn) {
    int width = 0;
    int height = 0;
    surface.GetSizeXY(&width, &height);
    ReturnStatusPoolPtr status = PrepareDrawn(cut, width, height, drawn);
    if (!status.IsSuccess()) {
        host.ReportFailure(L"Unable to prepare extract image for return.", status);
        return false;
    }
    DrawingScope drawing(surface);
    if (drawing.dc == nullptr) {
        host.ReportFailure(L"Unable to draw extract image.");
        return false;
    }
    // Band by band: the cut's rows, every overlay clipped to the band, the rows read back.
    for (int top = 0; top < height; top += surface.GetBandRows()) {
        (void)surface.SetBand(top); // a multiple of the band's rows inside the picture
        if (StretchDIBits(drawing.dc, 0, 0, width, height, 0, 0, cut.Width(), cut.Height(),
                          cut.Bits(), &cut.Info(), DIB_RGB_COLORS, SRCCOPY) == 0) {
            host.ReportFailure(L"Unable to draw extract image.");
            return false;
        }
        status = extractCanvas.Draw(0, 0, width, height, false);
        if (!status.IsSuccess()) {
            host.ReportFailure(L"Unable to draw extract image.", status);
            return false;
        }
        status = ReadBackBand(drawing.dc, surface, drawn);
        if (!status.IsSuccess()) {
            host.ReportFailure(L"Unable to prepare extract image for return.", status);
            return false;
        }
    }
    return true;
}

bool Extraction::EncodeExtract(ExtractHost& host, const QVTImaging::ImageBitmap& drawn) {
    QuorIO::QuorMemory stream;
    ReturnStatusPoolPtr status =
        QVTImaging::SaveImageToStream(stream, drawn, options.imageQuality,
                                      static_cast<QVTImaging::ImageTypes>(options.imageType));
    if (!status.IsSuccess()) {
        host.ReportFailure(L"Unable to store extract image for return.", status);
        return false;
    }
    std::uint32_t length = 0;
    status = stream.GetSize(length);
    if (!status.IsSuccess()) {
        host.ReportFailure(L"Failed storing extract image for return.", status);
        return false;
    }
    if (length == 0) {
        host.ReportFailure(L"Extract image was not stored for return.");
        extractedImage = ExtractedImage();
    } else if (!KeepExtractedImage(stream, length)) {
        host.ReportFailure(L"Not enough memory for returning extract image.");
    }
    return true;
}

bool Extraction::BuildExtractImage(ExtractHost& host, const ExtractSources& sources,
                                   const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                                   const XYPair<double>& origin, const XYPair<double>& size) {
    if (!(size.x > 0.0) || !(size.y > 0.0)) {
        host.ReportFailure(L"Invalid image extraction size.");
        return false;
    }
    if (!cut || cut->Bits() == nullptr || cut->Width() <= 0 || cut->Height() <= 0)
        return false;
    const int width = SaturatingCast<int>(size.x);
    const int height = SaturatingCast<int>(size.y);
    auto surface =
        std::make_shared<QVTDrawing::BandSurface>(width, height, BandRowsFor(width, bandRows));
    if (surface->GetBitmap() == nullptr) {
        host.ReportFailure(L"Unable to allocate memory for extract image.");
        return false;
    }
    QVTDrawing::Canvas extractCanvas;
    ReturnStatusPoolPtr status = extractCanvas.SetSurface(surface);
    if (!status.IsSuccess()) {
        host.ReportFailure(L"Unable to prepare extract image.", status);
        return false;
    }
    if (!AddExtractOverlays(host, sources, extractCanvas) ||
        !SetExtractView(host, sources, extractCanvas, origin, width, height))
        return false;
    QVTImaging::ImageBitmap drawn;
    return DrawExtract(host, extractCanvas, *surface, *cut, drawn) && EncodeExtract(host, drawn);
}

} // namespace ViewerExtract
