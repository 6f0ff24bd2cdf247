// The search road: every warehouse of a list searched at a point, the hits scored and
// filtered, and the best one loaded.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"
#include "control/search/ImageAddress.h"
#include "foundation/measures/DirectionLetters.h"
#include "platform/crt.h"
#include "search/local/LocalWarehouseSearch.h"
#include "search/network/NetworkWarehouseSearch.h"
#include "search/score/HitScore.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;

std::wstring Trimmed(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool IsNetworkEntry(const std::wstring& entry) {
    return entry.size() >= 5 && _wcsnicmp(entry.c_str(), L"http:", 5) == 0;
}

} // namespace

bool CQuorvantelViewerCtrl::SplitWarehouseList(const std::wstring& list) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(L';', start);
        const std::wstring entry = Trimmed(
            list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (IsNetworkEntry(entry)) {
            const std::size_t slash = entry.rfind(L'/');
            if (slash == std::wstring::npos)
                return false;
            warehousePaths.push_back(entry.substr(0, slash));
            warehouseNames.push_back(entry.substr(slash + 1));
        } else {
            warehousePaths.push_back(entry);
            warehouseNames.emplace_back();
        }
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

int CQuorvantelViewerCtrl::SearchAndLoad(BSTR warehousePath, double latitude, double longitude) {
    if (warehousePath == nullptr)
        return E_FAIL;
    hitList.clear();
    warehouseNames.clear();
    warehousePaths.clear();
    InvalidateControl(nullptr, TRUE);
    if (!SplitWarehouseList(BstrToString(warehousePath)))
        return E_FAIL;
    (void)SearchAllWarehouses(latitude, longitude);
    if (hitList.empty()) {
        AppendLastError(L"No matching images available");
        SetStatusText(ControlResources::IDS_NO_MATCHING_IMAGES);
        return E_FAIL;
    }
    // The first enabled hit of the greatest score; the first hit when none scores above 0.
    std::size_t best = 0;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hitList.size(); ++i) {
        if (hitList[i]->HitScore > bestScore && hitList[i]->Enabled) {
            best = i;
            bestScore = hitList[i]->HitScore;
        }
    }
    return LoadBestHit(best, latitude, longitude);
}

int CQuorvantelViewerCtrl::SearchAndLoadDeg(BSTR warehouseInfo, double latitude, double longitude) {
    return SearchAndLoad(warehouseInfo, latitude * RadiansPerDegree, longitude * RadiansPerDegree);
}

int CQuorvantelViewerCtrl::LoadBestHit(std::size_t best, double latitude, double longitude) {
    currentHit.Assign(*hitList[best]);
    const std::wstring path = HitImagePath(currentHit);
    int result = E_FAIL;
    try {
        Unload();
        result = Load(path);
        crosshair = Location(longitude, latitude);
        currentHitIndex = static_cast<int>(best);
        if (image)
            SetCurrentLetterFromImage();
    } catch (...) {
    }
    return result;
}

void CQuorvantelViewerCtrl::SetCurrentLetterFromImage() {
    const auto* data = image ? image->GetImageData() : nullptr;
    const int index =
        OrientationIndexFromAngle(data != nullptr ? data->GetBearing() : AngleMeasure());
    currentDirectionLetter = DirectionLetters()[static_cast<std::size_t>(index)];
}

int CQuorvantelViewerCtrl::UpdateImageList() {
    if (crosshair.y == NoCrosshair)
        return E_FAIL;
    return SearchAllWarehouses(crosshair.y, crosshair.x) ? 0 : E_FAIL;
}

// The current hit is left alone: it describes the image shown, whatever the search finds.
// A handler of ImagesAvailable may search again, which replaces the warehouse lists and the hit
// list: this search reads its own copies of the lists and publishes what it found when it ends.
bool CQuorvantelViewerCtrl::SearchAllWarehouses(double latitude, double longitude) {
    const std::vector<std::wstring> names = warehouseNames;
    const std::vector<std::wstring> paths = warehousePaths;
    availability.fill(0);
    Hits merged;
    const std::size_t count = std::min(names.size(), paths.size());
    for (std::size_t i = 0; i < count; ++i) {
        Hits found;
        const bool searched =
            names[i].empty()
                ? SearchLocalWarehouse(paths[i], latitude, longitude, found)
                : QueryNetworkWarehouse(
                      paths[i], FormatLocationSearchQuery(names[i], latitude, longitude), found);
        if (!searched)
            continue;
        MarkHitsOf(found, !names[i].empty(), static_cast<int>(i));
        merged.insert(merged.end(), found.begin(), found.end());
        // While its classes are reported, the hit list holds this warehouse's hits.
        PublishSearch(names, paths, std::move(found));
        ApplySearchFilter();
    }
    const bool anyHit = !merged.empty();
    PublishSearch(names, paths, std::move(merged));
    return anyHit;
}

void CQuorvantelViewerCtrl::PublishSearch(const std::vector<std::wstring>& names,
                                          const std::vector<std::wstring>& paths, Hits hits) {
    warehouseNames = names;
    warehousePaths = paths;
    hitList = std::move(hits);
}

// A warehouse that cannot be reached leaves its line in the last-error text.
bool CQuorvantelViewerCtrl::QueryNetworkWarehouse(const std::wstring& path,
                                                  const std::wstring& query, Hits& hits) {
    hits.clear();
    if (SearchNetworkWarehouse(path, query, hits))
        return true;
    hits.clear();
    ReturnStatusPoolPtr none;
    AppendStatusMessages(L"Unable to search ZKW warehouse", none);
    return false;
}

void CQuorvantelViewerCtrl::MarkHitsOf(Hits& hits, bool network, int warehouseIndex) {
    for (const std::shared_ptr<WarehouseHitData>& hit : hits) {
        hit->HitScore = ComputeHitScore(*hit, cardinalSort);
        hit->Enabled = true;
        hit->IsNetwork = network;
        hit->WarehouseIndex = warehouseIndex;
    }
}

std::wstring CQuorvantelViewerCtrl::LoadImageUrl(const WarehouseHitData& hit) const {
    const auto index = static_cast<std::size_t>(hit.WarehouseIndex);
    if (hit.WarehouseIndex < 0 || index >= warehousePaths.size() || index >= warehouseNames.size())
        throw std::invalid_argument("warehouse index outside the warehouse list");
    return ViewerSearch::MakeLoadImageUrl(warehousePaths[index], warehouseNames[index],
                                          tiledNetworkRequests, hit.Key);
}

std::wstring CQuorvantelViewerCtrl::HitImagePath(const WarehouseHitData& hit) const {
    return hit.IsNetwork ? LoadImageUrl(hit) : hit.Folder + hit.Name;
}

void CQuorvantelViewerCtrl::SearchFromTool(double latitude, double longitude) {
    try {
        (void)SearchAllWarehouses(latitude, longitude);
    } catch (...) {
        // A mouse message has no caller to report to; the warehouses' lines stay.
    }
}
