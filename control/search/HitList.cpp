// Walking the hit list, and picking a hit by its side or its azimuth.
#include "control/search/SearchHits.h"

#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/DirectionLetters.h"

#include <algorithm>
#include <numbers>

namespace ViewerSearch {

namespace {

// Frees whatever the target held before storing a new copy, so the caller must pass null or an
// allocated string. The explicit length keeps embedded nulls.
void WriteText(BSTR* target, const std::wstring& text) {
    if (target == nullptr)
        return;
    SysFreeString(*target);
    *target = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void WriteNumber(double* target, double value) {
    if (target != nullptr)
        *target = value;
}

// Compares with case, so only an exact letter counts.
bool IsDirectionLetter(const std::wstring& text) {
    const auto& letters = DirectionLetters();
    return std::find(letters.begin(), letters.end(), text) != letters.end();
}

// "O" for an ortho hit (the type compared with its case), else its direction's letter; empty
// for a direction outside the letters.
std::wstring LetterOfHit(const WarehouseHitData& hit) {
    if (hit.Type == L"Ortho")
        return DirectionLetters()[4];
    if (hit.DirectionIndex < 0 || hit.DirectionIndex > 3)
        return std::wstring();
    return DirectionLetters()[static_cast<std::size_t>(hit.DirectionIndex)];
}

// A negative index means no hit was picked.
HitChoice Chosen(int index) {
    if (index < 0)
        return {HitChoice::Outcome::NoMatch, -1};
    return {HitChoice::Outcome::Chosen, index};
}

} // namespace

// Restarts the walk at 0. An empty list answers E_FAIL at once.
int SearchHits::WalkFirst(const HitDataArguments& out) {
    walkIndex = 0;
    return WriteHitData(walkIndex, out);
}

int SearchHits::WalkNext(const HitDataArguments& out) {
    // The index stops at the hit count. With 2 hits: First gives 0, Next gives 1, Next reaches 2
    // and returns E_FAIL, and later calls stay at 2 and keep returning E_FAIL.
    if (walkIndex < static_cast<int>(hits.size()))
        ++walkIndex;
    return WriteHitData(walkIndex, out);
}

int SearchHits::WriteHitData(int index, const HitDataArguments& out) const {
    if (index < 0 || static_cast<std::size_t>(index) >= hits.size())
        return E_FAIL;
    const WarehouseHitData& hit = *hits[static_cast<std::size_t>(index)];
    WriteText(out.name, hit.Name);
    WriteText(out.key, hit.Key);
    WriteText(out.level, hit.Level);
    WriteText(out.type, hit.Type);
    WriteNumber(out.crosshairPctX, hit.Crosshair.x);
    WriteNumber(out.crosshairPctY, hit.Crosshair.y);
    WriteText(out.shotDate, hit.ShotDate);
    WriteNumber(out.hitScore, hit.HitScore);
    return 0;
}

// The strict greater-than keeps the first of equal scores. With scores 0.5, 0.9 (disabled) and
// 0.5, the answer is 0.
std::size_t SearchHits::BestHit() const {
    std::size_t best = 0;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (hits[i]->HitScore > bestScore && hits[i]->Enabled) {
            best = i;
            bestScore = hits[i]->HitScore;
        }
    }
    return best;
}

HitChoice SearchHits::BestHitOfLetter(const std::wstring& text) const {
    // Rejects text that is not a letter before any hit is examined. A hit must score above 0 to be
    // picked.
    if (!IsDirectionLetter(text))
        return {HitChoice::Outcome::NotALetter, -1};
    int best = -1;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const WarehouseHitData& hit = *hits[i];
        if (hit.Enabled && hit.HitScore > bestScore && LetterOfHit(hit) == text) {
            best = static_cast<int>(i);
            bestScore = hit.HitScore;
        }
    }
    return Chosen(best);
}

HitChoice SearchHits::NearestToAzimuth(double angle, double variance) const {
    const AngleMeasure target(angle);
    int best = -1;
    // Starting at 2π lets any smaller difference qualify.
    double bestDifference = 2.0 * std::numbers::pi;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const WarehouseHitData& hit = *hits[i];
        if (!hit.Enabled)
            continue;
        const double d = target.Difference(AngleMeasure(hit.ShotAzimuth)).Get(AngleRadian, false);
        // With variance 0, the nearest enabled hit wins whatever its score. Otherwise the result
        // depends on order: for a target of 0 with variance 0.2, a hit at 0.1 scoring 5 is taken,
        // and a later hit at 0.05 scoring 3 is refused.
        if (d < bestDifference &&
            (variance == 0.0 || (d <= variance && hit.HitScore >= bestScore))) {
            best = static_cast<int>(i);
            bestDifference = d;
            bestScore = hit.HitScore;
        }
    }
    return Chosen(best);
}

std::wstring SearchHits::FullPath(const WarehouseHitData& hit) const {
    // A network hit goes through LoadImageUrl, which throws when the hit's warehouse is not in the
    // list.
    if (hit.IsNetwork)
        return LoadImageUrl(hit);
    return hit.Folder + L"\\" + hit.Name;
}

} // namespace ViewerSearch
