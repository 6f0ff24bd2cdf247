// ToolBaseUI: the user-interface layer of a tool over its model, for a control type.
//
// It turns the window's view points into image points (through the view state) and ground
// Locations (through the image data), feeds them to the model's StartAt, MoveTo and EndAt, and
// holds the mouse capture from a press to its release. Without view state, image data or a
// window it does nothing. Drawing, events and cursors are empty here; ToolBaseUICtrl supplies
// them for the control.
//
// A pixel above the horizon has no ground point. A tool that measures on the ground
// (MeasuresOnGround) starts nothing at a press there, holds its last ground point through the
// moves there (the model is not moved) and ends a drag released there at that point; the other
// tools work with the view and image points and take whatever the image data answers.
//
// The control type provides:
//   HWND GetSafeHwnd() const;                    the control's window, or null
//   using ScrollViewInfo = ...;                  the view state that scrolls the window, with
//   bool ScrollViewInfo::AutoScroll(const XYPair<int>& viewPoint);
#pragma once

#include "control/tools/framework/ToolBase.h"
#include "control/tools/framework/ToolPointer.h"
#include "control/tools/framework/ToolUserInterface.h"
#include "drawing/annotations/Annotation.h"
#include "drawing/annotations/Attributes.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/measures/AreaMeasure.h"
#include "foundation/measures/LengthMeasure.h"
#include "imagemodel/georef/ImageData.h"
#include "platform/window.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace UITypes {

// A key flag of a mouse move that suppresses auto-scrolling (the system never sets it).
inline constexpr UINT NoAutoScrollFlag = 0x8000;

inline bool IsKeyDown(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

template <class Ctrl, class Model> class ToolBaseUI : public Model, public ToolUserInterface {
public:
    using ImageData = QuorvantelInternalUseOnlyTypes::ImageData;
    using ImageViewInfo = QuorvantelInternalUseOnlyTypes::ImageViewInfo;
    using Attributes = QuorvantelInternalUseOnlyTypes::Attributes;
    using Corners = QuorvantelInternalUseOnlyTypes::ToolBase::Corners;

    template <class... ModelArguments>
    explicit ToolBaseUI(Ctrl* owner, ModelArguments&&... arguments)
        : Model(std::forward<ModelArguments>(arguments)...), owner(owner) {}

    void SetImageData(std::shared_ptr<ImageData> data) override {
        imageData = std::move(data);
        ForgetImagePoints();
    }
    virtual std::shared_ptr<ImageData>& GetImageData() { return imageData; }
    void SetViewInfo(std::shared_ptr<ImageViewInfo> view) override { viewInfo = std::move(view); }
    virtual std::shared_ptr<ImageViewInfo>& GetViewInfo() { return viewInfo; }
    virtual Ctrl* GetOwner() const { return owner; }
    void SetCursorId(int id) override { cursorId = id; }
    int GetCursorId() const override { return cursorId; }
    GeoCoordSys& ToolCoordSys() override { return this->coordSys; }
    virtual void Recompute() {}

    void OnLButtonDown(UINT flags, const XYPair<int>& point) override;
    void OnLButtonUp(UINT flags, const XYPair<int>& point) override;
    void OnLButtonDblClk(UINT, const XYPair<int>&) override { buttonHeld = false; }
    bool PressStartedNothing() const override { return PressAboveHorizon(); }
    void OnMouseMove(UINT flags, const XYPair<int>& point) override;
    bool OnKeyDown(UINT, UINT, UINT) override { return false; }
    // The flag goes first: giving the capture back tells the owner, which may ask again.
    bool EndGesture() override {
        const bool held = std::exchange(buttonHeld, false);
        if (held && OwnerHoldsCapture())
            ReleaseCapture();
        return held;
    }

    virtual void DrawXorLine(const Location&, const Location&) {}
    virtual void DrawXorPolygon(const Corners&) {}
    // The parallelogram with the sides a-b and b-c.
    virtual void DrawXorBox(const Location& a, const Location& b, const Location& c) {
        DrawXorPolygon(this->ParallelogramCorners(a, b, c));
    }
    virtual void DrawXorBoxAtAngle(const Location& a, const Location& b,
                                   const std::optional<AngleMeasure>& angle) {
        DrawXorPolygon(this->BoxCorners(a, b, angle));
    }
    virtual void DrawFocusBox(const Location&, const Location&) {}
    virtual void ShowToolText(const std::wstring&) {}
    virtual void ShowToolMessage(const std::wstring&) {}
    virtual void FireLengthEvent(const LengthMeasure&) {}
    virtual void FireAngleEvent(const AngleMeasure&) {}
    virtual void FireAreaEvent(const AreaMeasure&) {}
    void ApplyCursor() override {}
    virtual void ReportFailure(ReturnStatusPoolPtr) {}
    // Replaces the list's content by the annotations of the last measurement: none here.
    ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) override {
        annotations.clear();
        return SuccessStatus();
    }

    // Whether the pointer above the horizon holds the model's last ground point.
    virtual bool MeasuresOnGround() const { return false; }

    bool IsButtonHeld() const override { return buttonHeld; }
    const XYPair<double>& GetStartImagePoint() const { return startImagePoint; }
    const XYPair<double>& GetEndImagePoint() const { return endImagePoint; }

protected:
    // What a tool's MakeAnnotations does: appends what add puts into the list while the tool
    // is attached to an image, nothing otherwise. An exception stops the adding and answers a
    // failing status (what was added stays).
    template <class Add>
    ReturnStatusPoolPtr AppendAnnotations(AnnotationList& annotations, Add add) {
        if (!viewInfo || !imageData)
            return SuccessStatus();
        try {
            add(annotations);
            return SuccessStatus();
        } catch (const std::bad_alloc&) {
            return QuorvantelInternalUseOnlyTypes::ToolBase::NotEnoughMemory();
        } catch (...) {
            // Not swallowed: the status says an exception ended the adding.
            return QuorvantelInternalUseOnlyTypes::ToolBase::ExceptionCaught();
        }
    }

    // The point measured for a move to the point; the anchor is the start's view position.
    virtual XYPair<int> LimitPointer(const XYPair<int>& point, const XYPair<int>& anchor) {
        RECT client{};
        if (!GetClientRect(OwnerWindow(), &client))
            return point;
        return LimitPointerToClient(point, anchor, client);
    }

    // The owner's window while it exists, else null.
    HWND OwnerWindow() const {
        const HWND window = owner ? owner->GetSafeHwnd() : nullptr;
        return window && IsWindow(window) ? window : nullptr;
    }
    bool IsAttached() const { return viewInfo && imageData && OwnerWindow(); }
    bool OwnerHoldsCapture() const {
        const HWND window = OwnerWindow();
        return window && GetCapture() == window;
    }
    // The last press started nothing: its pixel lay above the horizon.
    bool PressAboveHorizon() const { return startAboveHorizon && MeasuresOnGround(); }
    // The last move or release held the model's last ground point.
    bool HeldAboveHorizon() const { return endAboveHorizon && MeasuresOnGround(); }
    // The view point of a ground Location.
    XYPair<int> ViewPointOf(const Location& point) {
        return viewInfo->ImageToView(ImagePointOf(point));
    }
    // The image point of a ground Location. A drag converts its start and end again at every
    // move, so the two conversions used last are kept until the next press or image data.
    XYPair<double> ImagePointOf(const Location& point) {
        for (std::size_t i = 0; i < 2; ++i) {
            const KnownImagePoint& known = knownImagePoints[i];
            if (known.valid && known.ground.x == point.x && known.ground.y == point.y) {
                olderImagePoint = 1 - i;
                return known.image;
            }
        }
        KnownImagePoint& slot = knownImagePoints[olderImagePoint];
        olderImagePoint = 1 - olderImagePoint;
        slot.image = imageData->GroundToPixel(point);
        slot.ground = point;
        slot.valid = true;
        return slot.image;
    }
    void ForgetImagePoints() {
        for (KnownImagePoint& known : knownImagePoints)
            known.valid = false;
    }

    Ctrl* owner = nullptr;
    int cursorId = 0;
    bool buttonHeld = false;
    bool captured = false;
    bool startAboveHorizon = false;
    bool endAboveHorizon = false;
    XYPair<double> startImagePoint;
    XYPair<double> endImagePoint;
    struct KnownImagePoint {
        bool valid = false;
        Location ground;
        XYPair<double> image;
    };
    KnownImagePoint knownImagePoints[2];
    std::size_t olderImagePoint = 0; // the one a new conversion replaces
    std::shared_ptr<ImageData> imageData;
    std::shared_ptr<ImageViewInfo> viewInfo;
    Attributes attributes[2];
};

template <class Ctrl, class Model>
void ToolBaseUI<Ctrl, Model>::OnLButtonDown(UINT, const XYPair<int>& point) {
    buttonHeld = false;
    if (!IsAttached())
        return;
    ForgetImagePoints();
    const XYPair<double> image = viewInfo->ViewToImage(point);
    startAboveHorizon = imageData->IsAboveHorizon(image);
    if (PressAboveHorizon())
        return;
    buttonHeld = true;
    SetCapture(OwnerWindow());
    this->StartAt(imageData->PixelToGround(image));
    startImagePoint = image;
    this->SetEnd(this->start);
}

template <class Ctrl, class Model>
void ToolBaseUI<Ctrl, Model>::OnLButtonUp(UINT, const XYPair<int>& point) {
    const bool pressed = buttonHeld;
    buttonHeld = false;
    if (!IsAttached())
        return;
    if (OwnerHoldsCapture())
        ReleaseCapture();
    if (!pressed && PressAboveHorizon())
        return;
    const XYPair<double> image = viewInfo->ViewToImage(point);
    endAboveHorizon = imageData->IsAboveHorizon(image);
    if (HeldAboveHorizon()) {
        // A press without its drag (no image then) has no point to end at.
        if (pressed)
            this->EndAt(Location(this->end));
        return;
    }
    this->EndAt(imageData->PixelToGround(image));
    endImagePoint = image;
}

template <class Ctrl, class Model>
void ToolBaseUI<Ctrl, Model>::OnMouseMove(UINT flags, const XYPair<int>& point) {
    if (!IsAttached())
        return;
    captured = OwnerHoldsCapture() && (flags & NoAutoScrollFlag) == 0;
    const XYPair<int> pointer = LimitPointer(point, ViewPointOf(this->start));
    const XYPair<double> image = viewInfo->ViewToImage(pointer);
    endAboveHorizon = imageData->IsAboveHorizon(image);
    if (!HeldAboveHorizon())
        this->MoveTo(imageData->PixelToGround(image));
    if (captured) {
        using ScrollViewInfo = typename Ctrl::ScrollViewInfo;
        if (auto* scrolling = dynamic_cast<ScrollViewInfo*>(viewInfo.get()))
            scrolling->AutoScroll(point);
    }
    if (!HeldAboveHorizon())
        endImagePoint = image;
}

} // namespace UITypes
