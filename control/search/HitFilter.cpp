// The direction and level filter over the hit list.
#include "control/search/SearchHits.h"

#include <cwctype>
#include <optional>

namespace ViewerSearch {

namespace {

// Positions of the ten classes in the filter flags and the availability bytes.
constexpr std::size_t NeighbourhoodOrtho = 8;
constexpr std::size_t CommunityOrtho = 9;
constexpr std::size_t CommunityFirst = 4;

bool EqualsNoCase(const std::wstring& text, const wchar_t* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != 0; ++i)
        if (std::towlower(text[i]) != std::towlower(word[i]))
            return false;
    return i == text.size() && word[i] == 0;
}

// The class of a hit: neighbourhood N, S, E, W, community N, S, E, W, then the two ortho
// classes; none for a hit that is not ortho and has no direction.
std::optional<std::size_t> FilterClass(const WarehouseHitData& hit) {
    const bool neighbourhood = EqualsNoCase(hit.Level, L"Neighborhood");
    if (EqualsNoCase(hit.Type, L"Ortho"))
        return neighbourhood ? NeighbourhoodOrtho : CommunityOrtho;
    // Direction indices 0 N, 1 E, 2 S, 3 W go to the places N, S, E, W.
    static constexpr std::size_t PlaceOfDirection[4] = {0, 2, 1, 3};
    if (hit.DirectionIndex < 0 || hit.DirectionIndex > 3)
        return std::nullopt;
    return PlaceOfDirection[hit.DirectionIndex] + (neighbourhood ? 0 : CommunityFirst);
}

} // namespace

Availability SearchHits::ApplyFilter() {
    availability.fill(0);
    for (const std::shared_ptr<WarehouseHitData>& hit : hits) {
        if (!hit)
            continue;
        const std::optional<std::size_t> place = FilterClass(*hit);
        if (!place)
            continue;
        availability[*place] = filterFlags[*place] ? 1 : 0;
        hit->Enabled = filterFlags[*place];
    }
    Availability available{};
    for (std::size_t i = 0; i < available.size(); ++i)
        available[i] = availability[i];
    return available;
}

} // namespace ViewerSearch
