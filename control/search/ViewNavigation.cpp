// Moving between the images of the hit list: the best image of another side, the image
// nearest an azimuth, the previous or next image of the same side, and the tools' navigation
// to a new place.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"
#include "foundation/measures/DirectionLetters.h"
#include "imagemodel/image/OrthoImage.h"

#include <algorithm>
#include <numbers>

namespace {

// True only when the text equals one entry of DirectionLetters exactly, as std::wstring's ==
// compares, so case and surrounding spaces count.
bool IsDirectionLetter(const std::wstring& text) {
    const auto& letters = DirectionLetters();
    return std::find(letters.begin(), letters.end(), text) != letters.end();
}

// The first character of the direction letter of an index; 0 outside the letters.
wchar_t FirstCharOfDirection(int index) {
    if (index < 0 || index > 4)
        return 0;
    return DirectionLetters()[static_cast<std::size_t>(index)].front();
}

// Only first characters are compared: NavigateStep accepts a current letter whose first character
// begins any direction letter, whatever follows it.
bool IsFirstCharOfALetter(wchar_t c) {
    for (const std::wstring& letter : DirectionLetters())
        if (letter.front() == c)
            return true;
    return false;
}

} // namespace

// Text that is no direction letter is refused before any hit is looked at; a negative index from
// BestHitOfLetter means no hit of that side.
int CQuorvantelViewerCtrl::NavigateViewFrom(const std::wstring& direction) {
    if (!IsDirectionLetter(direction)) {
        SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
        return InvalidInputParameter;
    }
    const int best = BestHitOfLetter(direction);
    if (best < 0) {
        SetStatusText(ControlResources::IDS_ERROR_NO_MATCHING_IMAGE);
        return NoMatchingImage;
    }
    return LoadKeepingView(best);
}

// Picks the enabled hit whose shot azimuth lies nearest the angle. With variance 0, nearness alone
// decides. Otherwise a hit must lie within variance radians and score at least the best so far, so
// order matters: differences 0.4 then 0.2 with scores 3 then 2 keep the first hit.
int CQuorvantelViewerCtrl::NavigateViewFromAngle(double angle, double variance) {
    const AngleMeasure target(angle);
    int best = -1;
    double bestDifference = 2.0 * std::numbers::pi;
    double bestScore = 0.0;
    for (std::size_t i = 0; i < hitList.size(); ++i) {
        const WarehouseHitData& hit = *hitList[i];
        if (!hit.Enabled)
            continue;
        const double d = target.Difference(AngleMeasure(hit.ShotAzimuth)).Get(AngleRadian, false);
        if (d < bestDifference &&
            (variance == 0.0 || (d <= variance && hit.HitScore >= bestScore))) {
            best = static_cast<int>(i);
            bestDifference = d;
            bestScore = hit.HitScore;
        }
    }
    if (best < 0) {
        SetStatusText(ControlResources::IDS_ERROR_NO_MATCHING_IMAGE);
        return NoMatchingImage;
    }
    return LoadKeepingView(best);
}

// Keeps the crosshair and zoom across the unload and reload, then shows the crosshair. A negative
// result from any step returns at once; currentHitIndex and the letter change only after every
// step has succeeded. The index must lie inside hitList, since it is not checked.
int CQuorvantelViewerCtrl::LoadKeepingView(int index) {
    currentHit.Assign(*hitList[static_cast<std::size_t>(index)]);
    const std::wstring path = HitImagePath(currentHit);
    const Location keptCrosshair = crosshair;
    const double keptZoom = GetZoomfactor();
    int result = Unload();
    if (result < 0)
        return result;
    result = Load(path);
    if (result < 0)
        return result;
    result = DoSetCrosshairLocation(keptCrosshair.y, keptCrosshair.x);
    if (result < 0)
        return result;
    // Without an image before (a failed load) there is no zoom to keep: Load's stays.
    if (keptZoom > 0.0)
        SetZoomfactor(keptZoom);
    result = ViewCrosshair();
    if (result < 0)
        return result;
    currentHitIndex = index;
    if (image)
        SetCurrentLetterFromImage();
    return 0;
}

int CQuorvantelViewerCtrl::NavigateViewPrev(bool wrapAround) {
    return NavigateStep(false, wrapAround);
}

int CQuorvantelViewerCtrl::NavigateViewNext(bool wrapAround) {
    return NavigateStep(true, wrapAround);
}

// Walks from the current hit toward the edge (last for next, 0 for previous), wrapping to the
// other end when allowed. It loads the first hit whose direction's first character matches the
// side's. With five hits, current 4, next and wrap, it tries 0 to 3 and returns E_FAIL on reaching
// 4 again.
int CQuorvantelViewerCtrl::NavigateStep(bool next, bool wrapAround) {
    const int count = static_cast<int>(hitList.size());
    if (currentHitIndex < 0 || currentHitIndex >= count || currentDirectionLetter.empty() ||
        !IsFirstCharOfALetter(currentDirectionLetter.front()))
        return E_FAIL;
    const wchar_t side = currentDirectionLetter.front();
    const int last = count - 1;
    const int edge = next ? last : 0;
    if (currentHitIndex == edge && !wrapAround)
        return 0;
    // The first candidate is the neighbour, or the far end when the current hit sits at the edge.
    int i = currentHitIndex == edge ? (next ? 0 : last) : currentHitIndex + (next ? 1 : -1);
    while (i != currentHitIndex) {
        if (FirstCharOfDirection(hitList[static_cast<std::size_t>(i)]->DirectionIndex) == side) {
            // The letter is copied before the load and written back after it, so the walk stays on
            // its side whatever the load sets; unlike LoadKeepingView, crosshair and zoom are not
            // kept.
            const std::wstring letter = currentDirectionLetter;
            int result = E_FAIL;
            try {
                currentHit.Assign(*hitList[static_cast<std::size_t>(i)]);
                const std::wstring path = HitImagePath(currentHit);
                Unload();
                result = Load(path);
                currentHitIndex = i;
                currentDirectionLetter = letter;
            } catch (...) {
                result = E_FAIL;
            }
            return result;
        }
        if (i != edge)
            i += next ? 1 : -1;
        else if (wrapAround)
            i = next ? 0 : last;
        else
            break;
    }
    return E_FAIL;
}

// The results of the search and the navigation are ignored: the crosshair moves to the point
// either way, and the location event fires only when an image is loaded.
void CQuorvantelViewerCtrl::NavigateToLocation(const Location& point, const std::wstring& letter) {
    try {
        (void)SearchAllWarehouses(point.y, point.x);
        (void)NavigateViewFrom(letter);
        crosshair = point;
        (void)ViewCrosshair();
        if (image)
            FireLocation(point.y, point.x);
    } catch (...) {
        // Started from a mouse message: nobody to report to; the last-error lines stay.
    }
}

void CQuorvantelViewerCtrl::NavigateToLocationSameDirection(const Location& point) {
    NavigateToLocation(point, image ? GetImageOrient() : std::wstring(L"S"));
}

// A y of NoCrosshair marks an unset crosshair, so the walk is cleared rather than restarted.
void CQuorvantelViewerCtrl::RestartNavigateWalk() {
    if (crosshair.y == NoCrosshair)
        tools.Navigate().ClearWalk();
    else
        tools.Navigate().RestartAt(crosshair);
}
