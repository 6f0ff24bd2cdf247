// Qt's keys, buttons and cursors in the window stand-in's terms.
#pragma once

#include "host/viewer/DispatchIds.h"
#include "platform/window.h"

#include <QAbstractSlider>
#include <Qt>

#include <optional>

namespace viewer {

// The virtual key of a Qt key; 0 for a key the control has no use for.
int VirtualKeyOf(int qtKey);
// MK_SHIFT and MK_CONTROL of Qt's modifiers.
WPARAM ModifierFlagsOf(Qt::KeyboardModifiers modifiers);
// The Qt cursor for a cursor resource id of the stand-in.
Qt::CursorShape CursorShapeOf(int cursorResourceId);
// The scroll code of a QAbstractSlider action; -1 for none.
int ScrollCodeOfAction(int sliderAction);

// A key that scrolls the view as a scroll bar's action would: the arrows a line, Page Up and
// Page Down a page, Home and End to the top and the bottom.
struct KeyScroll {
    Qt::Orientation bar;
    QAbstractSlider::SliderAction action;
};
// The scroll of a key; none for a key that does not scroll, or that the control's tool uses
// (the navigate tool steps along its walk with Page Up, Page Down, Home and End).
std::optional<KeyScroll> ScrollOfKey(int qtKey, Tool tool);

} // namespace viewer
