// What the control answers about which image it shows: its file name, shot angle and
// orientation letter, from the current hit while a hit list exists.
#include "control/object/QuorvantelViewerCtrl.h"
#include "foundation/measures/DirectionLetters.h"
#include "platform/crt.h"

namespace {

// DirectionIndex -1 marks a hit without a direction. Index 2 is south and index 4 is the ortho
// letter in DirectionLetters.
constexpr std::int16_t NoDirection = -1;
constexpr std::int16_t SouthDirection = 2;
constexpr std::size_t OrthoLetter = 4;

// Matches "Ortho" exactly, ignoring case, so "ortho" matches but "Orthos" fails the length check.
bool IsOrthoType(const std::wstring& type) {
    return type.size() == 5 && _wcsnicmp(type.c_str(), L"Ortho", 5) == 0;
}

// Any index outside the letters, such as -1 or 7, falls back to the ortho letter. This relies on
// the letters having an entry at index 4.
std::wstring LetterOf(int index) {
    const auto& letters = DirectionLetters();
    if (index < 0 || static_cast<std::size_t>(index) >= letters.size())
        return letters[OrthoLetter];
    return letters[static_cast<std::size_t>(index)];
}

} // namespace

// While a hit list exists, the current hit answers ahead of the loaded image.
std::wstring CQuorvantelViewerCtrl::GetFileName() const {
    if (!GetHitList().empty())
        return GetCurrentHit().Name;
    return image ? image->GetFileName() : std::wstring();
}

// Without hits, gives the image's bearing in radians, or 0 when no image data is loaded.
float CQuorvantelViewerCtrl::GetShotAngle() const {
    if (!GetHitList().empty())
        return static_cast<float>(GetCurrentHit().ShotAzimuth);
    const auto* data = image ? image->GetImageData() : nullptr;
    if (data == nullptr)
        return 0.0f;
    return static_cast<float>(data->GetBearing().Get(AngleRadian, false));
}

std::wstring CQuorvantelViewerCtrl::GetImageOrient() const {
    if (!GetHitList().empty()) {
        const WarehouseHitData& currentHit = GetCurrentHit();
        const std::int16_t direction = currentHit.DirectionIndex;
        // A south-facing hit whose type is Ortho reads as ortho. Any other index, even an
        // out-of-range one, goes through LetterOf.
        if (direction == NoDirection ||
            (direction == SouthDirection && IsOrthoType(currentHit.Type)))
            return LetterOf(OrthoLetter);
        return LetterOf(direction);
    }
    if (!image)
        return std::wstring();
    if (image->GetKind() == QVTImaging::ImageKindOrtho)
        return LetterOf(OrthoLetter);
    const auto* data = image->GetImageData();
    // Missing image data falls back to a default-constructed angle.
    return LetterOf(
        OrientationIndexFromAngle(data != nullptr ? data->GetBearing() : AngleMeasure()));
}
