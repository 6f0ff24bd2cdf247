// PanToolUICtrl: the pan tool. The image follows the dragged pointer; where the
// scroll range ends, the anchor keeps the part of the movement that could not be scrolled.
//
// Besides what the framework needs, the control type provides
//   XYPair<int> ScrollByAndNotify(const XYPair<int>& offset);  the change of the scroll position
#pragma once

#include "control/tools/pan/PanToolUI.h"

namespace UITypes {

template <class Ctrl> class PanToolUICtrl : public PanToolUI<Ctrl> {
    using Base = PanToolUI<Ctrl>;

public:
    using Base::Base;

    void OnLButtonDown(UINT flags, const XYPair<int>& point) override {
        Base::OnLButtonDown(flags, point);
        anchor = point;
    }

    void OnMouseMove(UINT flags, const XYPair<int>& point) override {
        if (!this->OwnerHoldsCapture())
            return;
        Base::OnMouseMove(flags, point);
        const XYPair<int> change = ScrollBy(Offset(point));
        anchor = XYPair<int>(anchor.x - change.x, anchor.y - change.y);
    }

    // Scrolls the rest of the drag; a release that follows no press scrolls nothing.
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override {
        const bool pressed = this->buttonHeld;
        Base::OnLButtonUp(flags, point);
        // The anchor goes with the drag: how far the rest scrolled is of no use.
        if (pressed)
            (void)ScrollBy(Offset(point));
    }

    // The scroll position moves back by the offset; answers how far it moved.
    virtual XYPair<int> ScrollBy(const XYPair<int>& offset) {
        return this->owner ? this->owner->ScrollByAndNotify(offset) : XYPair<int>(0, 0);
    }

private:
    XYPair<int> Offset(const XYPair<int>& point) const {
        return XYPair<int>(point.x - anchor.x, point.y - anchor.y);
    }

    XYPair<int> anchor;
};

} // namespace UITypes
