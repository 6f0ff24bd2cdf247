// LumivaneViewInfo: the window-bound view state whose image-to-view conversions answer window
// pixels: the scroll-area point less the stored scroll position (the bars are not read again).
#pragma once

#include "control/view/ScrollImageViewInfo.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <climits>

namespace UITypes {

// Only the three image-to-view conversions are overridden. Every other member, ViewToImage among
// them, is ScrollImageViewInfo's unchanged, so those members still work in scroll-area
// coordinates.
template <class Window> class LumivaneViewInfo : public ScrollImageViewInfo<Window> {
    using Base = ScrollImageViewInfo<Window>;

public:
    LumivaneViewInfo(const XYPair<unsigned>& imageSize, const XYPair<int>& viewSize, Window* owner)
        : Base(imageSize, viewSize, owner) {}
    LumivaneViewInfo(const LumivaneViewInfo& other) : Base(other) {}

    // Each conversion takes the base's scroll-area point and subtracts the scroll position. For
    // example, scroll-area (300, 50) with a scroll position of (120, 0) gives window pixel (180,
    // 50).
    XYPair<int> ImageToView(const XYPair<double>& imagePoint) override {
        return InWindow(Base::ImageToView(imagePoint));
    }
    XYPair<int> ImageSegmentToView(const XYPair<double>& p, const XYPair<double>& q) override {
        return InWindow(Base::ImageSegmentToView(p, q));
    }
    XYPair<int> ImageToViewClamped(const XYPair<double>& imagePoint) override {
        return InWindow(Base::ImageToViewClamped(imagePoint));
    }

private:
    // The subtraction uses the position last stored by the base and reads no bar here. The
    // difference is made in 64 bits, so values near the ends of int do not wrap before they are
    // held to int.
    XYPair<int> InWindow(const XYPair<int>& scrollArea) const {
        const auto less = [](int value, int by) {
            const long long difference = static_cast<long long>(value) - by;
            return SaturatingCast<int>(difference);
        };
        return XYPair<int>(less(scrollArea.x, this->scrollPosition.x),
                           less(scrollArea.y, this->scrollPosition.y));
    }
};

} // namespace UITypes
