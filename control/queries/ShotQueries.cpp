// The shot polygon and the shot date and time of the loaded image.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/queries/TextFormat.h"
#include "control/resources/Resources.h"

#include <ctime>

namespace {

// Latitude and longitude of four locations, radians, six decimals.
std::wstring FourCorners(const Location (&corners)[4]) {
    return ViewerText::Format(L"%f, %f, %f, %f, %f, %f, %f, %f", corners[0].y, corners[0].x,
                              corners[1].y, corners[1].x, corners[2].y, corners[2].x, corners[3].y,
                              corners[3].x);
}

// The local time of a 32-bit time value; false when it cannot be converted.
bool LocalTime(std::int32_t time, std::tm& local) {
    const std::time_t value = static_cast<std::time_t>(static_cast<std::int64_t>(time));
    return localtime_r(&value, &local) != nullptr;
}

} // namespace

std::wstring CQuorvantelViewerCtrl::GetShotPolygon() const {
    const auto* data = image ? image->GetImageData() : nullptr;
    if (data == nullptr)
        return std::wstring();
    const auto& footprint = data->GetFootprint();
    const Location corners[4] = {footprint.GetVertexRef(0), footprint.GetVertexRef(1),
                                 footprint.GetVertexRef(2), footprint.GetVertexRef(3)};
    return FourCorners(corners);
}

std::wstring CQuorvantelViewerCtrl::GetShotDate() const {
    if (!image)
        return LoadResourceString(ControlResources::IDS_SHOT_DATE_ERROR);
    std::tm local{};
    if (!LocalTime(image->GetCreatedTime(), local))
        return ViewerText::Format(L"%d/%d/%d", 0, 0, 0);
    return ViewerText::Format(L"%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
}

std::wstring CQuorvantelViewerCtrl::GetShotTime() const {
    if (!image)
        return LoadResourceString(ControlResources::IDS_SHOT_DATE_ERROR);
    std::tm local{};
    if (!LocalTime(image->GetCreatedTime(), local))
        return ViewerText::Format(L"%d:%d:%d", -1, -1, -1);
    return ViewerText::Format(L"%d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec);
}
