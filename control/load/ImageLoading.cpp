// Loading and unloading an image: the open through the image model, the view state for the
// window, the control's copy of the measurement geometry, the copyright line and compass of the
// image, and the redraw.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"
#include "control/view/LumivaneViewInfo.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/OrthoImage.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/open/ImageOpening.h"
#include "imagemodel/ortho/OrthoImageData.h"
#include "platform/crt.h"

#include <cmath>
#include <ctime>
#include <cwctype>

namespace {

using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;

constexpr const wchar_t* MakerWord = L"QUORVANTEL";

// The first five characters are compared ignoring case, so "HTTP:" also matches; paths shorter
// than five characters never do.
bool IsHttpAddress(const std::wstring& path) {
    return path.size() >= 5 && _wcsnicmp(path.c_str(), L"http:", 5) == 0;
}

std::wstring UpperCase(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The local year of a 32-bit time value; 0 when it cannot be converted.
int LocalYear(std::int32_t time) {
    // Widened to time_t for localtime_r; tm_year counts from 1900, so 125 becomes 2025.
    const std::time_t value = time;
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr)
        return 0;
    return local.tm_year + 1900;
}

// The maker's line with the year put in for its "%d".
std::wstring MakerLine(int year) {
    std::wstring line = LoadResourceString(ControlResources::IDS_COPYRIGHT_LINE);
    // Only the first "%d" is replaced; a line without one is returned unchanged.
    const std::size_t at = line.find(L"%d");
    if (at != std::wstring::npos)
        line.replace(at, 2, std::to_wstring(year));
    return line;
}

// The image's bearing, radians, from its measurement geometry; 0 without one.
double BearingOf(const QVTImaging::Image& image) {
    const auto* data = image.GetImageData();
    return data != nullptr ? data->GetBearing().Get(AngleRadian, false) : 0.0;
}

} // namespace

int CQuorvantelViewerCtrl::Load(const std::wstring& path) {
    return LoadShowing(path, nullptr);
}

int CQuorvantelViewerCtrl::LoadHit(const std::wstring& path, const HitArrival& hit) {
    return LoadShowing(path, &hit);
}

int CQuorvantelViewerCtrl::LoadShowing(const std::wstring& path, const HitArrival* hit) {
    // A second load is refused while an image is held; Unload must come first.
    if (image) {
        SetStatusText(ControlResources::IDS_ERROR_ALREADY_LOADED);
        return ImageAlreadyLoaded;
    }
    {
        // Nothing reaches the window until the new image is set up, however the load ends.
        const auto paused = painter.PausePresenting();
        // The old compass picture, the size and the cached layer positions are settled before the
        // open, so none of them carries over to the new image.
        DropCompassPicture();
        ResizeToCurrentSize();
        ClearLayerProjections();
        // Set before the open and kept even when the open fails.
        ImagePath = path;
        search.navigation.LeaveList();

        std::shared_ptr<QVTImaging::Image> opened;
        ReturnStatusPoolPtr status;
        // Returning inside the block ends the pause as well.
        if (!OpenForLoad(path, opened, status)) {
            AppendStatusMessages(L"Unable to get ZKW Image", status);
            SetStatusText(ControlResources::IDS_ERROR_UNKNOWN_EXTENSION);
            return ImageCannotBeOpened;
        }
        // The image is replaced only after a successful open.
        image = std::move(opened);
        ShowLoadedImage(hit);
    }
    // Called after the block, once presenting has resumed, so the redraw reaches the window.
    RedrawControl();
    return 0;
}

bool CQuorvantelViewerCtrl::OpenForLoad(const std::wstring& path,
                                        std::shared_ptr<QVTImaging::Image>& opened,
                                        ReturnStatusPoolPtr& status) {
    LatLonGeoCoordSysInterface coordSysInterface;
    // The URL loader answers a bool and fills status itself; the file loader answers the status.
    // Either way an open without an image counts as failure.
    if (IsHttpAddress(path))
        return QVTImaging::LoadImageFromUrl(path, coordSysInterface, false, opened, status) &&
               opened != nullptr;
    status = QVTImaging::OpenImageFile(path, coordSysInterface, false, opened, nullptr);
    return status.IsSuccess() && opened != nullptr;
}

void CQuorvantelViewerCtrl::ShowLoadedImage(const HitArrival* hit) {
    const RECT client = ClientRectangle();
    // The view is built from the image size and the client area's width and height.
    viewInfo = std::make_shared<ViewInfo>(
        image->GetSize(), XYPair<int>(client.right - client.left, client.bottom - client.top),
        this);
    const XYPair<unsigned> half = image->GetHalfSize();
    // The zoom below sets the scroll position again.
    (void)viewInfo->CentreOn(XYPair<double>(half.x, half.y), false);
    // Zoom 1.0 is applied after centring on the image's middle.
    viewInfo->ApplyZoom(1.0, true);

    const auto* data = image->GetImageData();
    // Without measurement geometry a default AngleMeasure is used, which gives index 0 only if its
    // degrees are non-finite or in the band that maps to 0.
    search.navigation.SetShownDirection(
        OrientationIndexFromAngle(data != nullptr ? data->GetBearing() : AngleMeasure()));
    // The control keeps its own copy of the geometry, so the image queries answer from it.
    CreateViewImageData();
    AttachActiveTool();
    if (imageDrawing)
        imageDrawing->SetImage(image);
    SetImageCopyright();
    RenderImageCompass();
    ViewCenter();
    SetStatusText(ControlResources::IDS_IMAGE_LOADED);
    // A handler of ImageLoaded reads the hit shown.
    if (hit != nullptr)
        ArriveAtHit(*hit);
    FireImageLoaded(0);
    RecalculateFrame();
}

void CQuorvantelViewerCtrl::SetImageCopyright() {
    if (!copyrightOverlay)
        return;
    std::wstring text;
    // For example, a text "© Maps" upper-cases to "© MAPS", which lacks the maker word, so the
    // suffix is appended. Without a default text, the maker's line carries the image's creation
    // year.
    if (!defaultCopyrightText.empty()) {
        text = defaultCopyrightText;
        if (UpperCase(text).find(MakerWord) == std::wstring::npos)
            text += LoadResourceString(ControlResources::IDS_COPYRIGHT_SUFFIX);
    } else {
        text = MakerLine(LocalYear(image->GetCreatedTime()));
    }
    copyrightOverlay->SetText(text);
}

void CQuorvantelViewerCtrl::RenderImageCompass() {
    if (!compassOverlay)
        return;
    // A compass is rendered only while the display-compass property is nonzero.
    if (GetDisplayCompass() == 0)
        return;
    QVTImaging::ImageBitmap rose;
    // When rendering fails, the overlay keeps the empty picture left by DropCompassPicture.
    if (RenderCompassPicture(rose))
        compassOverlay->overlay = rose;
    painter.ApplyOverlayVisibility();
}

bool CQuorvantelViewerCtrl::RenderCompassPicture(QVTImaging::ImageBitmap& rose) {
    if (!image)
        return false;
    std::wstring letters = LoadResourceString(ControlResources::IDS_COMPASS_LETTERS);
    // An empty resource string falls back to these four letters.
    if (letters.empty())
        letters = L"NESW";
    return painter.RenderCompassPicture(BearingOf(*image), letters, rose);
}

// The compass picture belongs to the image it was rendered for.
void CQuorvantelViewerCtrl::DropCompassPicture() {
    if (!compassOverlay)
        return;
    compassOverlay->overlay = QVTImaging::ImageBitmap();
    painter.ApplyOverlayVisibility();
}

void CQuorvantelViewerCtrl::RecalculateFrame() {
    // Hiding and showing the vertical bar again recalculates the frame; a bar that was not
    // shown stays hidden.
    const HWND window = GetSafeHwnd();
    // The style is read before hiding, because hiding the bar clears WS_VSCROLL.
    const bool shown = (static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & WS_VSCROLL) != 0;
    ShowScrollBar(window, SB_VERT, FALSE);
    if (shown)
        ShowScrollBar(window, SB_VERT, TRUE);
}

int CQuorvantelViewerCtrl::Unload() {
    // The image, the view state and the control's geometry copy are all dropped before the tools
    // are detached and the drawing is cleared.
    image.reset();
    viewInfo.reset();
    // The image queries answer as without an image.
    imageData.reset();
    DetachTools();
    if (imageDrawing)
        imageDrawing->SetImage(nullptr);
    // Nothing of the old picture may come back.
    DiscardOverlayBackgrounds();
    DropCompassPicture();
    SetStatusText(ControlResources::IDS_UNLOADING_IMAGE);
    ClearLayerProjections();
    RedrawControl();
    const RECT client = ClientRectangle();
    // Scroll sizes equal to the client area leave nothing to scroll.
    SetScrollSizes(client.right - client.left, client.bottom - client.top);
    // Both coordinates are set to NoCrosshair, so no crosshair is drawn.
    crosshair = Location(NoCrosshair, NoCrosshair);
    return 0;
}

void CQuorvantelViewerCtrl::ResizeToCurrentSize() {
    const RECT client = ClientRectangle();
    // Replays a restore with the current client size, so the layout matches the window before the
    // new image is set up.
    OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
}

void CQuorvantelViewerCtrl::CreateViewImageData() {
    if (!image || image->GetImageData() == nullptr)
        return;
    const auto* data = image->GetImageData();
    // The copy is made as the concrete type found by dynamic_cast. Any other kind of geometry only
    // logs an error and leaves imageData unchanged.
    if (const auto* oblique = dynamic_cast<const QuorvImageData*>(data)) {
        imageData = std::make_shared<QuorvImageData>(*oblique);
        return;
    }
    if (const auto* ortho = dynamic_cast<const OrthoImageData*>(data)) {
        imageData = std::make_shared<OrthoImageData>(*ortho);
        return;
    }
    AppendLastError(L"Unknown image data type encountered.");
}

int CQuorvantelViewerCtrl::OrientationIndexFromAngle(const AngleMeasure& angle) const {
    if (!image)
        return 0;
    const double degrees = angle.Get(AngleDegree, true);
    if (!std::isfinite(degrees))
        return 0;
    // Shifting by 225 and dividing by 90 buckets bearings into quarters. Bearing 0 gives 225, so
    // index 2; bearing 90 gives 315, so 3; bearing 180 gives 45, so 0; bearing 270 gives 135, so
    // 1. A negative remainder is lifted into 0–360.
    double shifted = std::fmod(degrees + 225.0, 360.0);
    if (shifted < 0.0)
        shifted += 360.0;
    const int index = static_cast<int>(shifted / 90.0);
    // A tiny negative remainder plus 360 can round to 360.0, which gives 4; the range check turns
    // that into 0.
    return index >= 0 && index < 4 ? index : 0;
}
