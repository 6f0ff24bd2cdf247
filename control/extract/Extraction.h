// Extraction: the extraction options, the bytes of the last extracted image, and the drawing
// and encoding of an extract: a cut of the image at full resolution drawn onto a surface of
// its own with the layers, annotations, compass, watermark and copyright line the options ask
// for, then encoded into memory. What it draws with comes from the control as ExtractSources,
// what it asks of the control through an ExtractHost; the control fires ImageExtracted.
#pragma once

#include "drawing/canvas/Canvas.h"
#include "drawing/overlays/CopyrightDrawingObject.h"
#include "drawing/overlays/WatermarkDrawingObject.h"
#include "drawing/surfaces/BandSurface.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/com.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace QuorIO {
class QuorMemory;
} // namespace QuorIO

namespace ViewerExtract {

struct ExtractionOptions {
    short watermarkLevel = 4; // 0 .. 4
    short imageQuality = 93;  // 1 .. 100
    bool includeOverlays = true;
    bool includeCopyright = true;
    bool includeCompass = true;
    int imageType = 1; // an image-type code: 1 JPEG, 2 JPEG 2000, 3 TIFF, 4 BMP
};

// The control's objects an extract draws with. The extract shares the layers and annotations
// and draws copies of the overlays, so their hidden flags and the pixels they keep for erasing
// stay as they were; it changes none of them.
struct ExtractSources {
    std::shared_ptr<QVTDrawing::DrawingObject> layers;
    std::shared_ptr<QVTDrawing::DrawingObject> annotations;
    const QVTDrawing::WatermarkDrawingObject* compass = nullptr;   // null: none
    const QVTDrawing::CopyrightDrawingObject* copyright = nullptr; // null: none
    const QuorvantelInternalUseOnlyTypes::ImageViewInfo* view = nullptr;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> imageData;
};

// What an extract asks of the control while it is drawn.
class ExtractHost {
public:
    // The compass rose of the loaded image, turned by its bearing; false when none is made.
    virtual bool RenderCompassPicture(QVTImaging::ImageBitmap& rose) = 0;
    // Appends the text as a line of the last-error text.
    virtual void ReportFailure(const std::wstring& text) = 0;
    // Appends the text, then the messages of the status chain.
    virtual void ReportFailure(const std::wstring& text, ReturnStatusPoolPtr& status) = 0;

protected:
    ~ExtractHost() = default;
};

class Extraction {
public:
    const ExtractionOptions& Options() const { return options; }
    // The rows of the bands the extract is drawn in (0: about a megabyte of pixels a band).
    void SetBandRows(int rows) { bandRows = rows; }
    // Draws the cut (the image's pixels from origin on, size pixels) with the overlays the
    // options ask for, encodes it and keeps the bytes; failures go to the host. True when
    // ImageExtracted is due: the encoding ran (its bytes kept, or none when it wrote none or
    // they could not be kept). A cut that alone holds its pixels gets the drawn pixels.
    bool BuildExtractImage(ExtractHost& host, const ExtractSources& sources,
                           const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                           const XYPair<double>& origin, const XYPair<double>& size);

    // Levels limited to 0 .. 4, a quality outside 1 .. 100 kept, the image type mapped; 0.
    int SetExtractToolOptions(short watermarkLevel, short imageQuality, short includeOverlays,
                              short disableCopyright, short disableCompass, short imageType);
    // 0 without an extracted image.
    std::uint32_t GetExtractedImageLength() const;
    // Copies min(buffer size, length) bytes: 0, or E_FAIL without an extracted image or buffer.
    int GetExtractedJPEG(std::span<std::uint8_t> buffer) const;
    // The target receives a new VT_UI1 array of min(bufferLength, length) bytes.
    int GetExtractedJPEG(VARIANT* target, LONG bufferLength) const;
    // Keeps a copy of the bytes (empty: none); false, keeping none, when they cannot be copied.
    bool StoreExtractedImage(std::span<const std::uint8_t> bytes);

private:
    struct ExtractedImage {
        std::shared_ptr<std::uint8_t[]> bytes;
        int length = 0;
    };

    // The steps of BuildExtractImage; each reports its failure and answers false.
    bool AddExtractOverlays(ExtractHost& host, const ExtractSources& sources,
                            QVTDrawing::Canvas& extractCanvas) const;
    static bool SetExtractView(ExtractHost& host, const ExtractSources& sources,
                               QVTDrawing::Canvas& extractCanvas, const XYPair<double>& origin,
                               int width, int height);
    static bool DrawExtract(ExtractHost& host, QVTDrawing::Canvas& extractCanvas,
                            QVTDrawing::BandSurface& surface, const QVTImaging::ImageBitmap& cut,
                            QVTImaging::ImageBitmap& drawn);
    bool EncodeExtract(ExtractHost& host, const QVTImaging::ImageBitmap& drawn);
    // Keeps the stream's first length bytes as the extracted image, taking the stream's memory
    // rather than a copy; false, keeping none, when the stream holds no memory of its own.
    bool KeepExtractedImage(QuorIO::QuorMemory& stream, std::uint32_t length);

    ExtractionOptions options;
    ExtractedImage extractedImage;
    int bandRows = 0;
};

} // namespace ViewerExtract
