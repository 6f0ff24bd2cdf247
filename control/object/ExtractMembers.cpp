// The control's extraction members: forwards to its extraction, which draws with the
// control's image data, view, layers, annotations and overlays and asks the control through an
// ExtractHost for the compass picture and the last-error text. ImageExtracted fires here, once
// the extraction is done and its state complete.
#include "control/object/QuorvantelViewerCtrl.h"

class CQuorvantelViewerCtrl::ExtractHost final : public ViewerExtract::ExtractHost {
public:
    explicit ExtractHost(CQuorvantelViewerCtrl& control) : control(control) {}

    bool RenderCompassPicture(QVTImaging::ImageBitmap& rose) override {
        return control.RenderCompassPicture(rose);
    }
    void ReportFailure(const std::wstring& text) override { control.AppendLastError(text); }
    void ReportFailure(const std::wstring& text, ReturnStatusPoolPtr& status) override {
        control.AppendStatusMessages(text, status);
    }

private:
    CQuorvantelViewerCtrl& control;
};

int CQuorvantelViewerCtrl::SetExtractToolOptions(short watermarkLevel, short imageQuality,
                                                 short includeOverlays, short disableCopyright,
                                                 short disableCompass, short imageType) {
    return extraction.SetExtractToolOptions(watermarkLevel, imageQuality, includeOverlays,
                                            disableCopyright, disableCompass, imageType);
}

int CQuorvantelViewerCtrl::GetExtractedJPEG(std::span<std::uint8_t> buffer) const {
    return extraction.GetExtractedJPEG(buffer);
}

int CQuorvantelViewerCtrl::GetExtractedJPEG(VARIANT* target, LONG bufferLength) const {
    return extraction.GetExtractedJPEG(target, bufferLength);
}

std::uint32_t CQuorvantelViewerCtrl::GetExtractedImageLength() const {
    return extraction.GetExtractedImageLength();
}

bool CQuorvantelViewerCtrl::StoreExtractedImage(std::span<const std::uint8_t> bytes) {
    return extraction.StoreExtractedImage(bytes);
}

void CQuorvantelViewerCtrl::BuildExtractImage(const std::shared_ptr<QVTImaging::ImageBitmap>& cut,
                                              const XYPair<double>& origin,
                                              const XYPair<double>& size) {
    ViewerExtract::ExtractSources sources;
    sources.layers = layerSet.Drawing();
    sources.annotations = annotationDrawing;
    sources.compass = compassOverlay.get();
    sources.copyright = copyrightOverlay.get();
    sources.view = viewInfo.get();
    sources.imageData = imageData;
    ExtractHost host(*this);
    bool extracted = false;
    {
        UITypes::WaitCursorScope wait;
        extracted = extraction.BuildExtractImage(host, sources, cut, origin, size);
    }
    // The handler may call back, even release the control: nothing runs after it.
    if (extracted)
        FireImageExtracted(GetExtractedImageLength());
}
