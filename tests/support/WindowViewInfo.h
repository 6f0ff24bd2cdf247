// A view state bound to a window, for the drawing tests and benchmarks: image points convert
// to window pixels (the scroll position taken off, also when held to the drawing limits), as
// the control's own view state does, so that what a drawing object draws lands in a back
// buffer of the view's size.
//
// Needs the drawing library.
#pragma once

#include "drawing/view/ImageViewInfo.h"

namespace drawingtest {

class WindowViewInfo : public QuorvantelInternalUseOnlyTypes::ImageViewInfo {
public:
    using ImageViewInfo::ImageViewInfo;
    XYPair<int> ImageToView(const XYPair<double>& q) override {
        const XYPair<int> p = ImageViewInfo::ImageToView(q);
        return XYPair<int>(p.x - scrollPosition.x, p.y - scrollPosition.y);
    }
    XYPair<int> ImageToViewClamped(const XYPair<double>& q) override {
        const XYPair<int> p = ImageViewInfo::ImageToViewClamped(q);
        return XYPair<int>(p.x - scrollPosition.x, p.y - scrollPosition.y);
    }
};

} // namespace drawingtest
