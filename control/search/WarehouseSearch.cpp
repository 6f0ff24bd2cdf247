// The search road: every warehouse of a list searched at a point, the hits scored and
// filtered, and the addresses of their images.
#include "control/search/ImageAddress.h"
#include "control/search/SearchHits.h"
#include "platform/crt.h"
#include "search/local/LocalWarehouseSearch.h"
#include "search/network/NetworkWarehouseSearch.h"
#include "search/score/HitScore.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace ViewerSearch {

namespace {

// Drops leading and trailing characters for which iswspace holds; an all-space text gives an empty
// string once first meets last.
std::wstring Trimmed(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A case-insensitive test of the first five characters; shorter entries count as local paths.
bool IsNetworkEntry(const std::wstring& entry) {
    return entry.size() >= 5 && _wcsnicmp(entry.c_str(), L"http:", 5) == 0;
}

} // namespace

// Splits on semicolons into the parallel path and name lists. A network entry is cut at its last
// slash, so http:x/y/W gives path http:x/y and name W; a local entry keeps its whole text with an
// empty name, which later marks it local. Entries are appended, so Clear must come first for a
// fresh list, and a network entry without a slash returns false with the earlier entries already
// added.
bool SearchHits::SplitWarehouseList(const std::wstring& list) {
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

void SearchHits::Clear() {
    hits.clear();
    warehouseNames.clear();
    warehousePaths.clear();
}

// A report may search again, which replaces the warehouse lists and the hit list: this search
// reads its own copies of the lists and publishes what it found when it ends.
bool SearchHits::SearchAll(double latitude, double longitude, SearchReports& reports) {
    const std::vector<std::wstring> names = warehouseNames;
    const std::vector<std::wstring> paths = warehousePaths;
    availability.fill(0);
    Hits merged;
    // Only indexes present in both lists are searched.
    const std::size_t count = std::min(names.size(), paths.size());
    for (std::size_t i = 0; i < count; ++i) {
        Hits found;
        const bool searched =
            names[i].empty()
                ? SearchLocalWarehouse(paths[i], latitude, longitude, found)
                : QueryNetworkWarehouse(paths[i],
                                        FormatLocationSearchQuery(names[i], latitude, longitude),
                                        found, reports);
        // A failed warehouse is skipped: its hits reach neither the merged list nor the reports.
        if (!searched)
            continue;
        // The hits are scored and marked before being published, so ApplyFilter and the reports
        // see the score and the warehouse index that ImagePath later needs.
        MarkHitsOf(found, !names[i].empty(), static_cast<int>(i));
        merged.insert(merged.end(), found.begin(), found.end());
        // While its classes are reported, the hit list holds this warehouse's hits.
        Publish(names, paths, std::move(found));
        reports.ImagesAvailable(ApplyFilter());
    }
    const bool anyHit = !merged.empty();
    // The final list holds every searched warehouse's hits in warehouse order; the result is true
    // when at least one was found.
    Publish(names, paths, std::move(merged));
    return anyHit;
}

void SearchHits::Publish(const std::vector<std::wstring>& names,
                         const std::vector<std::wstring>& paths, Hits found) {
    warehouseNames = names;
    warehousePaths = paths;
    hits = std::move(found);
}

bool SearchHits::QueryNetworkWarehouse(const std::wstring& path, const std::wstring& query,
                                       Hits& found, SearchReports& reports) {
    // Cleared before and after a failed search, so a partial result never reaches the caller.
    found.clear();
    if (SearchNetworkWarehouse(path, query, found))
        return true;
    found.clear();
    reports.Unsearchable(L"Unable to search ZKW warehouse");
    return false;
}

void SearchHits::MarkHitsOf(Hits& found, bool network, int warehouseIndex) const {
    for (const std::shared_ptr<WarehouseHitData>& hit : found) {
        // The score depends on cardinalSort, which must be set before the search.
        hit->HitScore = ComputeHitScore(*hit, cardinalSort);
        hit->Enabled = true;
        hit->IsNetwork = network;
        hit->WarehouseIndex = warehouseIndex;
    }
}

std::wstring SearchHits::LoadImageUrl(const WarehouseHitData& hit) const {
    const auto index = static_cast<std::size_t>(hit.WarehouseIndex);
    // An index of -1 or one past either list throws instead of reading outside the vectors.
    if (hit.WarehouseIndex < 0 || index >= warehousePaths.size() || index >= warehouseNames.size())
        throw std::invalid_argument("warehouse index outside the warehouse list");
    return MakeLoadImageUrl(warehousePaths[index], warehouseNames[index], tiledNetworkRequests,
                            hit.Key);
}

std::wstring SearchHits::ImagePath(const WarehouseHitData& hit) const {
    // A local path joins folder and name with no separator added.
    return hit.IsNetwork ? LoadImageUrl(hit) : hit.Folder + hit.Name;
}

} // namespace ViewerSearch
