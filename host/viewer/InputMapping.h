// Qt's keys, buttons and cursors in the window stand-in's terms.
#pragma once

#include "platform/window.h"

#include <Qt>

namespace viewer {

// The virtual key of a Qt key; 0 for a key the control has no use for.
int VirtualKeyOf(int qtKey);
// MK_SHIFT and MK_CONTROL of Qt's modifiers.
WPARAM ModifierFlagsOf(Qt::KeyboardModifiers modifiers);
// The Qt cursor for a cursor resource id of the stand-in.
Qt::CursorShape CursorShapeOf(int cursorResourceId);
// The scroll code of a QAbstractSlider action; -1 for none.
int ScrollCodeOfAction(int sliderAction);

} // namespace viewer
