// ToolBaseUICtrl: drawing, events and cursors of a tool user interface in the control.
//
// Rubber bands and focus rectangles are handed to the control as transient figures, which its
// paint code inverts straight into the window (never into the back buffer), so drawing the same
// figure twice restores the window. Events are chosen by the model's measure code. The cursor is
// the control window's own, not its class's, so two controls show their own tools' cursors.
//
// Besides what ToolBaseUI needs, the control type provides:
//   void DrawTransient(const TransientFigure&);  a figure over the window's pixels
//   void FireMeasureEvent(DISPID event, double value);
//   HINSTANCE GetResourceHandle() const;         the module holding the cursor resources
//   void SetWindowCursor(HCURSOR cursor);        the cursor shown over the control's window
#pragma once

#include "control/events/ControlEvents.h"
#include "control/paint/TransientDrawing.h"
#include "control/tools/framework/MeasureCode.h"
#include "control/tools/framework/ToolBaseUI.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <limits>

namespace UITypes {

template <class Ctrl, class Base> class ToolBaseUICtrl : public Base {
public:
    using Base::Base;
    using typename Base::Corners;

    // While the button is held the new cursor shows at once.
    void SetCursorId(int id) override {
        Base::SetCursorId(id);
        if (this->buttonHeld)
            ApplyCursor();
    }

    void DrawXorLine(const Location& a, const Location& b) override {
        if (CanDraw())
            this->owner->DrawTransient(TransientFigure::Lines({DevicePoint(a), DevicePoint(b)}));
    }

    // The closed outline through the four corners, starting at the fourth.
    void DrawXorPolygon(const Corners& corners) override {
        if (CanDraw())
            this->owner->DrawTransient(TransientFigure::Lines(
                {DevicePoint(corners[3]), DevicePoint(corners[0]), DevicePoint(corners[1]),
                 DevicePoint(corners[2]), DevicePoint(corners[3])}));
    }

    // A focus rectangle from a (left, top) to b (right, bottom), as given.
    void DrawFocusBox(const Location& a, const Location& b) override {
        if (CanDraw())
            this->owner->DrawTransient(TransientFigure::Focus(DevicePoint(a), DevicePoint(b)));
    }

    void FireLengthEvent(const LengthMeasure& length) override {
        Fire(QuorvantelInternalUseOnlyTypes::LengthEventOf(this->measureCode),
             length.Get(LengthMetre));
    }
    void FireAngleEvent(const AngleMeasure& angle) override {
        Fire(ControlEvents::EventId::Bearing, angle.Get(AngleDegree, false));
    }
    void FireAreaEvent(const AreaMeasure& area) override {
        Fire(QuorvantelInternalUseOnlyTypes::AreaEventOf(this->measureCode),
             area.Get(AreaSquareMetre));
    }

    // The tool's cursor becomes the window's cursor, and shows at once while the window holds
    // the capture (no cursor message arrives then).
    void ApplyCursor() override {
        const HWND window = this->OwnerWindow();
        if (!window)
            return;
        const HCURSOR cursor = LoadCursorW(this->owner->GetResourceHandle(),
                                           MAKEINTRESOURCEW(static_cast<WORD>(this->cursorId)));
        if (!cursor)
            return;
        this->owner->SetWindowCursor(cursor);
        if (this->OwnerHoldsCapture())
            SetCursor(cursor);
    }

protected:
    // A figure needs the window, the view state and the image data.
    bool CanDraw() const { return this->OwnerWindow() && this->viewInfo && this->imageData; }

    // A Location as a logical point of a device context whose origin is at minus the scroll
    // position.
    POINT DevicePoint(const Location& point) {
        const XYPair<int> view = this->ViewPointOf(point);
        const XYPair<int>& scroll = this->viewInfo->GetScrollPosition();
        return POINT{Held(static_cast<long long>(view.x) + scroll.x),
                     Held(static_cast<long long>(view.y) + scroll.y)};
    }
    static LONG Held(long long value) { return SaturatingCast<LONG>(value); }

    void Fire(DISPID event, double value) {
        if (event != ControlEvents::NoEvent && this->owner)
            this->owner->FireMeasureEvent(event, value);
    }
};

// The head of a tool user interface in the control over its model.
template <class Ctrl, class Model>
using ControlToolUI = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>>;

} // namespace UITypes
