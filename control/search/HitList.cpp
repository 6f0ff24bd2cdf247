// Walking the hit list, and the image of the best hit of a direction.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"
#include "foundation/measures/DirectionLetters.h"

#include <algorithm>

namespace {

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

} // namespace

int CQuorvantelViewerCtrl::GetFirstIMageData(const HitDataArguments& out) {
    hitIterationIndex = 0;
    return WriteHitData(hitIterationIndex, out);
}

int CQuorvantelViewerCtrl::GetNextIMageData(const HitDataArguments& out) {
    if (hitIterationIndex < static_cast<int>(hitList.size()))
        ++hitIterationIndex;
    return WriteHitData(hitIterationIndex, out);
}

int CQuorvantelViewerCtrl::WriteHitData(int index, const HitDataArguments& out) const {
    if (index < 0 || static_cast<std::size_t>(index) >= hitList.size())
        return E_FAIL;
    const WarehouseHitData& hit = *hitList[static_cast<std::size_t>(index)];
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

int CQuorvantelViewerCtrl::BestHitOfLetter(const std::wstring& letter) const {
    int best = -1;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hitList.size(); ++i) {
        const WarehouseHitData& hit = *hitList[i];
        if (hit.Enabled && hit.HitScore > bestScore && LetterOfHit(hit) == letter) {
            best = static_cast<int>(i);
            bestScore = hit.HitScore;
        }
    }
    return best;
}

std::wstring CQuorvantelViewerCtrl::GetFullPath(const std::wstring& direction) {
    if (!IsDirectionLetter(direction)) {
        SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
        return std::wstring();
    }
    const int best = BestHitOfLetter(direction);
    if (best < 0) {
        SetStatusText(ControlResources::IDS_ERROR_NO_MATCHING_IMAGE);
        return std::wstring();
    }
    const WarehouseHitData& hit = *hitList[static_cast<std::size_t>(best)];
    if (hit.IsNetwork)
        return LoadImageUrl(hit);
    return hit.Folder + L"\\" + hit.Name;
}
