// Where ground points lie in the window, and which ground the window shows.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/queries/TextFormat.h"
#include "control/resources/Resources.h"
#include "foundation/numeric/SaturatingCast.h"

#include <cstdint>

namespace {

// Flag values chosen by the caller. Any other value leaves the point in the window's client
// coordinates.
enum ScreenLocationFlag : short {
    InContainer = 1,
    OnScreen = 2,
};

// Adds in 64 bits and then holds the result to the int range, so a large offset saturates instead
// of wrapping.
int Sum(long a, long b) {
    return SaturatingCast<int>(std::int64_t{a} + std::int64_t{b});
}

// A rectangle with no width or no height counts as empty, as does an inverted one.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The window's top-left corner in its parent's client coordinates.
POINT CornerInParent(HWND window) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(window, &r);
    POINT corner{r.left, r.top};
    // A null source maps from screen coordinates into the parent's client area.
    MapWindowPoints(nullptr, GetParent(window), &corner, 1);
    return corner;
}

} // namespace

std::wstring CQuorvantelViewerCtrl::GetScreenLocation(double latitude, double longitude,
                                                      short flag) {
    if (!IsShowingImage())
        return LoadResourceString(ControlResources::IDS_ERROR_NO_IMAGE);
    // Ground (longitude, latitude) goes to image pixels, then to view coordinates.
    const XYPair<double> pixel = image->GroundToPixel(Location(longitude, latitude));
    // The window-bound conversion applies zoom, layout offset and scroll position once.
    viewInfo->SyncScrollPosition();
    const XYPair<int> view = viewInfo->ImageToView(pixel);
    POINT at{view.x, view.y};
    const HWND window = GetSafeHwnd();
    // Uses m_rcPos only when it has area; otherwise it asks the window where it stands.
    if (flag == InContainer) {
        // The position the container gave, else where the window stands in its parent.
        const POINT corner =
            IsEmpty(m_rcPos) ? CornerInParent(window) : POINT{m_rcPos.left, m_rcPos.top};
        at = POINT{Sum(at.x, corner.x), Sum(at.y, corner.y)};
    } else if (flag == OnScreen) {
        POINT origin{0, 0};
        // Maps the client origin to the screen, giving the offset to add.
        MapWindowPoints(window, nullptr, &origin, 1);
        at = POINT{Sum(at.x, origin.x), Sum(at.y, origin.y)};
    }
    return ViewerText::Format(L"%d, %d", static_cast<int>(at.x), static_cast<int>(at.y));
}

// Takes the four client corners clockwise from top-left, maps each through view, then image, then
// ground, and prints latitude before longitude for each.
std::wstring CQuorvantelViewerCtrl::GetViewPolygon() {
    if (!IsShowingImage())
        return LoadResourceString(ControlResources::IDS_ERROR_NO_IMAGE);
    const RECT client = ClientRectangle();
    const XYPair<int> corners[4] = {{client.left, client.top},
                                    {client.right, client.top},
                                    {client.right, client.bottom},
                                    {client.left, client.bottom}};
    Location ground[4];
    for (int i = 0; i < 4; ++i)
        ground[i] = image->PixelToGround(viewInfo->ViewToImage(corners[i]));
    return ViewerText::Format(L"%f, %f, %f, %f, %f, %f, %f, %f", ground[0].y, ground[0].x,
                              ground[1].y, ground[1].x, ground[2].y, ground[2].x, ground[3].y,
                              ground[3].x);
}
