// The terrain elevation of the loaded image at a ground point, for the measuring tools.
#include "control/object/QuorvantelViewerCtrl.h"

bool CQuorvantelViewerCtrl::GetElevationAt(const Location& location, LengthMeasure& elevation) {
    QuorvantelInternalUseOnlyTypes::ImageData* data = image ? image->GetImageData() : nullptr;
    if (!data) {
        AppendLastError(L"Image not loaded for elevation retrieval.");
        return false;
    }
    double value = 0.0;
    const ReturnStatusPoolPtr status = data->GetElevationAt(location, value);
    if (!status.IsSuccess()) {
        AppendLastError(L"Unable to retreive elevation from image.");
        return false;
    }
    elevation.Set(image->GetCoordSys().GetLengthUnit(), value);
    return true;
}
