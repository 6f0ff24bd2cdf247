// ControlView: the scroll-bar state of the control's window: the divisors its scroll steps
// come from, the page and line steps they gave, the scroll position kept with the persisted
// properties, and the guards that note a resize arriving while the window is being sized or
// its bars are being set, for the size handler or the bars to take afterwards.
#pragma once

#include "control/view/FlagScope.h"
#include "control/view/ScrollBars.h"
#include "foundation/geometry/XYPair.h"
#include "platform/window.h"

#include <utility>

namespace UITypes {

class ControlView {
public:
    struct Divisors {
        int pageX = 10;
        int pageY = 10;
        int lineX = 10;
        int lineY = 10;
    };
    // The bars' positions the persisted properties load and save.
    struct SavedPosition {
        LONG x = 0;
        LONG y = 0;
    };

    // Sets the window's scroll sizes and steps. A bar that appears or goes resizes the client
    // area while the bars are set: when the outermost call ends, takeClientSize() runs until
    // the bars settle (at most four rounds).
    template <class TakeClientSize>
    void SetScrollSizes(HWND window, const XYPair<int>& total, TakeClientSize takeClientSize) {
        const bool outermost = !settingScrollSizes;
        settingScrollSizes = true;
        UITypes::SetScrollSizes(window, total, XYPair<int>(divisors.pageX, divisors.pageY),
                                XYPair<int>(divisors.lineX, divisors.lineY), pageSize, lineSize);
        if (!outermost)
            return;
        constexpr int MostBarChanges = 4;
        for (int change = 0; change < MostBarChanges && clientResized; ++change) {
            clientResized = false;
            takeClientSize();
        }
        clientResized = false;
        settingScrollSizes = false;
    }

    // A resize met inside the size handler or while the bars are set is noted for later; true
    // then, and the handler does nothing more.
    bool DeferResize() {
        if (!sizeGuard && !settingScrollSizes)
            return false;
        clientResized = true;
        return true;
    }

    // Whether a resize was deferred since the last call; the note is cleared.
    bool TakeDeferredResize() { return std::exchange(clientResized, false); }

    // Marks the size handler as running for a scope.
    [[nodiscard]] FlagScope HandlingSize() { return FlagScope(sizeGuard, true); }

    // Scrolls by the packed scroll codes with the window's page and line steps.
    bool Scroll(HWND window, unsigned packedCode, int position) const {
        return OnScroll(window, packedCode, position, pageSize, lineSize);
    }
    bool ScrollByWheel(HWND window, unsigned flags, short zDelta, POINT point) const {
        return DoMouseWheel(window, flags, zDelta, point, pageSize, lineSize);
    }

    SavedPosition& Saved() { return saved; }
    const SavedPosition& Saved() const { return saved; }

private:
    bool sizeGuard = false;
    // While the scroll sizes are set, and whether the client area changed meanwhile.
    bool settingScrollSizes = false;
    bool clientResized = false;
    Divisors divisors;
    XYPair<int> pageSize{20, 20};
    XYPair<int> lineSize{2, 2};
    SavedPosition saved;
};

} // namespace UITypes
