// The control's search, hit-list and navigation members: forwards to its search state, and
// the steps that load a hit, move the crosshair and fire the events.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;

using ViewerSearch::HitChoice;
using ViewerSearch::NavigationStep;

// A search's reports go to the control's last-error text and its ImagesAvailable event.
class ControlSearchReports final : public ViewerSearch::SearchReports {
public:
    explicit ControlSearchReports(CQuorvantelViewerCtrl& control) : control(control) {}
    void Unsearchable(const std::wstring& line) override { control.AppendLastError(line); }
    void ImagesAvailable(const ViewerSearch::Availability& available) override {
        control.FireImagesAvailable(available);
    }

private:
    CQuorvantelViewerCtrl& control;
};

// The count of loads begun when a step's own load began: a handler of the load's events that
// loaded or unloaded an image since has taken the view over, and the step leaves it alone.
struct LoadMark {
    explicit LoadMark(const ViewerSearch::ViewNavigation& navigation)
        : loads(navigation.LoadsBegun()) {}

    bool StillShown(const ViewerSearch::ViewNavigation& navigation, bool imageKept) const {
        return imageKept && navigation.LoadsBegun() == loads + 1;
    }

    unsigned loads;
};

} // namespace

// ---- The filter and the sort

void CQuorvantelViewerCtrl::SetSort(short cardinal) {
    search.hits.SetCardinalSort(cardinal != 0);
}

int CQuorvantelViewerCtrl::Filter(const std::array<bool, 10>& flags) {
    search.hits.SetFilterFlags(flags);
    ApplySearchFilter();
    return 0;
}

void CQuorvantelViewerCtrl::ApplySearchFilter() {
    FireImagesAvailable(search.hits.ApplyFilter());
}

// ---- The warehouse search

int CQuorvantelViewerCtrl::SearchAndLoad(BSTR warehousePath, double latitude, double longitude) {
    if (warehousePath == nullptr)
        return E_FAIL;
    search.hits.Clear();
    InvalidateControl(nullptr, TRUE);
    if (!search.hits.SplitWarehouseList(BstrToString(warehousePath)))
        return E_FAIL;
    (void)SearchAllWarehouses(latitude, longitude); // the hit list tells
    if (search.hits.List().empty()) {
        AppendLastError(L"No matching images available");
        SetStatusText(ControlResources::IDS_NO_MATCHING_IMAGES);
        return E_FAIL;
    }
    return LoadBestHit(search.hits.BestHit(), latitude, longitude);
}

int CQuorvantelViewerCtrl::SearchAndLoadDeg(BSTR warehouseInfo, double latitude, double longitude) {
    return SearchAndLoad(warehouseInfo, latitude * RadiansPerDegree, longitude * RadiansPerDegree);
}

int CQuorvantelViewerCtrl::UpdateImageList() {
    if (crosshair.y == NoCrosshair)
        return E_FAIL;
    return SearchAllWarehouses(crosshair.y, crosshair.x) ? 0 : E_FAIL;
}

// The current hit is left alone: it describes the image shown, whatever the search finds.
bool CQuorvantelViewerCtrl::SearchAllWarehouses(double latitude, double longitude) {
    ControlSearchReports reports(*this);
    return search.hits.SearchAll(latitude, longitude, reports);
}

void CQuorvantelViewerCtrl::SearchFromTool(double latitude, double longitude) {
    try {
        (void)SearchAllWarehouses(latitude, longitude); // ImagesAvailable tells
    } catch (...) {
        // A mouse message has no caller to report to; the warehouses' lines stay.
    }
}

int CQuorvantelViewerCtrl::LoadBestHit(std::size_t best, double latitude, double longitude) {
    search.navigation.Choose(*search.hits.List()[best]);
    const std::wstring path = search.hits.ImagePath(search.navigation.CurrentHit());
    const HitArrival arrival{static_cast<int>(best), std::wstring(), Location(longitude, latitude)};
    int result = E_FAIL;
    try {
        result = SwitchToHit(path, arrival);
    } catch (...) {
        // The caller learns of a failed load by the result, which stays E_FAIL.
    }
    return result;
}

int CQuorvantelViewerCtrl::SwitchToHit(const std::wstring& path, const HitArrival& hit) {
    (void)Unload(); // always 0
    const int result = LoadHit(path, hit);
    // A hit whose image cannot be opened is the current hit all the same.
    if (result < 0)
        ArriveAtHit(hit);
    return result;
}

void CQuorvantelViewerCtrl::ArriveAtHit(const HitArrival& hit) {
    crosshair = hit.crosshair;
    search.navigation.SetCurrentIndex(hit.index);
    if (!hit.letter.empty())
        search.navigation.SetDirectionLetter(hit.letter);
    else if (image)
        SetCurrentLetterFromImage();
}

void CQuorvantelViewerCtrl::SetCurrentLetterFromImage() {
    const auto* data = image ? image->GetImageData() : nullptr;
    search.navigation.SetLetterOfOrientation(
        OrientationIndexFromAngle(data != nullptr ? data->GetBearing() : AngleMeasure()));
}

// ---- The hit list

int CQuorvantelViewerCtrl::GetFirstIMageData(const HitDataArguments& out) {
    return search.hits.WalkFirst(out);
}

int CQuorvantelViewerCtrl::GetNextIMageData(const HitDataArguments& out) {
    return search.hits.WalkNext(out);
}

std::wstring CQuorvantelViewerCtrl::GetFullPath(const std::wstring& direction) {
    const HitChoice choice = search.hits.BestHitOfLetter(direction);
    if (choice.outcome != HitChoice::Outcome::Chosen) {
        (void)RefuseChoice(choice); // the empty path tells
        return std::wstring();
    }
    return search.hits.FullPath(*search.hits.List()[static_cast<std::size_t>(choice.index)]);
}

int CQuorvantelViewerCtrl::RefuseChoice(const ViewerSearch::HitChoice& choice) {
    if (choice.outcome == HitChoice::Outcome::NotALetter) {
        SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
        return InvalidInputParameter;
    }
    SetStatusText(ControlResources::IDS_ERROR_NO_MATCHING_IMAGE);
    return NoMatchingImage;
}

// ---- Navigation

int CQuorvantelViewerCtrl::NavigateViewFrom(const std::wstring& direction) {
    return NavigateFromSide(direction, crosshair);
}

int CQuorvantelViewerCtrl::NavigateFromSide(const std::wstring& direction,
                                            Location shownCrosshair) {
    const HitChoice choice = search.hits.BestHitOfLetter(direction);
    if (choice.outcome != HitChoice::Outcome::Chosen)
        return RefuseChoice(choice);
    return LoadKeepingView(choice.index, shownCrosshair);
}

int CQuorvantelViewerCtrl::NavigateViewFromAngle(double angle, double variance) {
    const HitChoice choice = search.hits.NearestToAzimuth(angle, variance);
    if (choice.outcome != HitChoice::Outcome::Chosen)
        return RefuseChoice(choice);
    return LoadKeepingView(choice.index, crosshair);
}

int CQuorvantelViewerCtrl::LoadKeepingView(int index, Location shownCrosshair) {
    search.navigation.Choose(*search.hits.List()[static_cast<std::size_t>(index)]);
    const std::wstring path = search.hits.ImagePath(search.navigation.CurrentHit());
    const double keptZoom = GetZoomfactor();
    int result = Unload();
    if (result < 0)
        return result;
    const LoadMark mark(search.navigation);
    result = LoadHit(path, HitArrival{index, std::wstring(), shownCrosshair});
    if (result < 0 || !mark.StillShown(search.navigation, image != nullptr))
        return result;
    // Without an image before (a failed load) there is no zoom to keep: Load's stays.
    if (keptZoom > 0.0)
        SetZoomfactor(keptZoom);
    return ViewCrosshair();
}

int CQuorvantelViewerCtrl::NavigateViewPrev(bool wrapAround) {
    return NavigateStep(false, wrapAround);
}

int CQuorvantelViewerCtrl::NavigateViewNext(bool wrapAround) {
    return NavigateStep(true, wrapAround);
}

int CQuorvantelViewerCtrl::NavigateStep(bool next, bool wrapAround) {
    const NavigationStep step = search.navigation.Step(search.hits.List(), next, wrapAround);
    if (step.outcome == NavigationStep::Outcome::Fails)
        return E_FAIL;
    if (step.outcome == NavigationStep::Outcome::Stays)
        return 0;
    // The walk keeps its letter; Unload leaves no crosshair.
    const HitArrival arrival{step.index, search.navigation.DirectionLetter(),
                             Location(NoCrosshair, NoCrosshair)};
    int result = E_FAIL;
    try {
        search.navigation.Choose(*search.hits.List()[static_cast<std::size_t>(step.index)]);
        const std::wstring path = search.hits.ImagePath(search.navigation.CurrentHit());
        result = SwitchToHit(path, arrival);
    } catch (...) {
        // The caller learns of it by E_FAIL.
        result = E_FAIL;
    }
    return result;
}

void CQuorvantelViewerCtrl::NavigateToLocation(const Location& point, const std::wstring& letter) {
    try {
        (void)SearchAllWarehouses(point.y, point.x); // no hit: nothing to navigate to
        (void)NavigateFromSide(letter, point);       // the status text tells
        crosshair = point;
        (void)ViewCrosshair(); // always 0
        if (image)
            FireLocation(point.y, point.x);
    } catch (...) {
        // Started from a mouse message: nobody to report to; the last-error lines stay.
    }
}

void CQuorvantelViewerCtrl::NavigateToLocationSameDirection(const Location& point) {
    NavigateToLocation(point, image ? GetImageOrient() : std::wstring(L"S"));
}

void CQuorvantelViewerCtrl::RestartNavigateWalk() {
    if (crosshair.y == NoCrosshair)
        tools.Navigate().ClearWalk();
    else
        tools.Navigate().RestartAt(crosshair);
}
