// ToolBaseUICtrl: drawing, events and cursors of a tool user interface in the control.
//
// Rubber bands are drawn straight into the control's window with the raster operation R2_NOT
// (never into the back buffer), so drawing the same figure twice restores the window. Events
// are chosen by the model's measure code. The cursor is the control window's own, not its
// class's, so two controls show their own tools' cursors.
//
// Besides what ToolBaseUI needs, the control type provides:
//   void GetViewportOrigin(HDC dc);              MM_TEXT, origin at minus the scroll position
//   void FireMeasureEvent(DISPID event, double value);
//   HINSTANCE GetResourceHandle() const;         the module holding the cursor resources
//   void SetWindowCursor(HCURSOR cursor);        the cursor shown over the control's window
#pragma once

#include "control/events/ControlEvents.h"
#include "control/tools/framework/MeasureCode.h"
#include "control/tools/framework/ToolBaseUI.h"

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
        XorDrawing drawing(*this, R2_NOT);
        if (!drawing.dc)
            return;
        const POINT p = DevicePoint(a);
        const POINT q = DevicePoint(b);
        MoveToEx(drawing.dc, p.x, p.y, nullptr);
        LineTo(drawing.dc, q.x, q.y);
    }

    // The closed outline through the four corners, starting at the fourth.
    void DrawXorPolygon(const Corners& corners) override {
        XorDrawing drawing(*this, R2_NOT);
        if (!drawing.dc)
            return;
        const POINT last = DevicePoint(corners[3]);
        MoveToEx(drawing.dc, last.x, last.y, nullptr);
        for (const Location& corner : corners) {
            const POINT p = DevicePoint(corner);
            LineTo(drawing.dc, p.x, p.y);
        }
    }

    // A focus rectangle from a (left, top) to b (right, bottom), as given.
    void DrawFocusBox(const Location& a, const Location& b) override {
        XorDrawing drawing(*this, 0);
        if (!drawing.dc)
            return;
        const POINT p = DevicePoint(a);
        const POINT q = DevicePoint(b);
        const RECT box{p.x, p.y, q.x, q.y};
        DrawFocusRect(drawing.dc, &box);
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
    // The window's device context, set up for inverting drawing, for one figure.
    struct XorDrawing {
        XorDrawing(ToolBaseUICtrl& tool, int rasterOperation) {
            window = tool.OwnerWindow();
            if (!window || !tool.viewInfo || !tool.imageData)
                return;
            dc = GetDC(window);
            if (!dc)
                return;
            tool.owner->GetViewportOrigin(dc);
            if (rasterOperation != 0)
                previousOperation = SetROP2(dc, rasterOperation);
        }
        ~XorDrawing() {
            if (!dc)
                return;
            if (previousOperation != 0)
                SetROP2(dc, previousOperation);
            ReleaseDC(window, dc);
        }
        XorDrawing(const XorDrawing&) = delete;
        XorDrawing& operator=(const XorDrawing&) = delete;

        HWND window = nullptr;
        HDC dc = nullptr;
        int previousOperation = 0;
    };

    // A Location as a logical point of a device context whose origin is at minus the scroll
    // position.
    POINT DevicePoint(const Location& point) {
        const XYPair<int> view = this->ViewPointOf(point);
        const XYPair<int>& scroll = this->viewInfo->GetScrollPosition();
        return POINT{Held(static_cast<long long>(view.x) + scroll.x),
                     Held(static_cast<long long>(view.y) + scroll.y)};
    }
    static LONG Held(long long value) {
        return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                       std::numeric_limits<LONG>::max()));
    }

    void Fire(DISPID event, double value) {
        if (event != ControlEvents::NoEvent && this->owner)
            this->owner->FireMeasureEvent(event, value);
    }
};

// The head of a tool user interface in the control over its model.
template <class Ctrl, class Model>
using ControlToolUI = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>>;

} // namespace UITypes
