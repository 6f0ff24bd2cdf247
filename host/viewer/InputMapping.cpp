#include "host/viewer/InputMapping.h"

#include "control/resources/Resources.h"

namespace viewer {

int VirtualKeyOf(int qtKey) {
    // Qt numbers letter and digit keys by their upper-case ASCII codes, which the virtual keys
    // share: Qt::Key_A and 'A' are both 0x41.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // the same codes
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    // Both Enter keys give the one return key.
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Plus:
        return VK_ADD;
    case Qt::Key_Minus:
        return VK_SUBTRACT;
    // Any other key, function keys included, answers 0.
    default:
        return 0;
    }
}

WPARAM ModifierFlagsOf(Qt::KeyboardModifiers modifiers) {
    WPARAM flags = 0;
    // Alt and the other modifiers set no flag: only Shift and Control have MK_ flags here.
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

Qt::CursorShape CursorShapeOf(int cursorResourceId) {
    using namespace ControlResources;
    switch (cursorResourceId) {
    case 32514: // the system's wait cursor
        return Qt::WaitCursor;
    case IDC_ZOOM_TOOL:
    case IDC_AREA_TOOL:
    case IDC_BEARING_TOOL:
    case IDC_DISTANCE_TOOL:
    case IDC_ELEVATION_TOOL:
    case IDC_HEIGHT_TOOL:
    case IDC_EXTRACT_TOOL:
        return Qt::CrossCursor;
    case IDC_SEARCH_TOOL:
    case IDC_NAVIGATE_TOOL:
        return Qt::PointingHandCursor;
    case IDC_PAN_TOOL:
        return Qt::OpenHandCursor;
    // Any other id, an unknown one included, shows the arrow.
    default:
        return Qt::ArrowCursor;
    }
}

int ScrollCodeOfAction(int sliderAction) {
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return SB_THUMBTRACK;
    default:
        return -1;
    }
}

std::optional<KeyScroll> ScrollOfKey(int qtKey, Tool tool) {
    using Slider = QAbstractSlider;
    // The navigate tool steps along its walk with the page keys, Home and End.
    const struct {
        int key;
        KeyScroll scroll;
        bool navigateUses;
    } keys[] = {
        {Qt::Key_Up, {Qt::Vertical, Slider::SliderSingleStepSub}, false},
        {Qt::Key_Down, {Qt::Vertical, Slider::SliderSingleStepAdd}, false},
        {Qt::Key_Left, {Qt::Horizontal, Slider::SliderSingleStepSub}, false},
        {Qt::Key_Right, {Qt::Horizontal, Slider::SliderSingleStepAdd}, false},
        {Qt::Key_PageUp, {Qt::Vertical, Slider::SliderPageStepSub}, true},
        {Qt::Key_PageDown, {Qt::Vertical, Slider::SliderPageStepAdd}, true},
        {Qt::Key_Home, {Qt::Vertical, Slider::SliderToMinimum}, true},
        {Qt::Key_End, {Qt::Vertical, Slider::SliderToMaximum}, true},
    };
    // The first entry with the key decides. Page Down gives a vertical page step under the pan
    // tool but none under the navigate tool, which leaves the key to that tool. The arrows scroll
    // under every tool, and a key not in the table gives none.
    for (const auto& key : keys)
        if (key.key == qtKey)
            return key.navigateUses && tool == Tool::Navigate ? std::nullopt
                                                              : std::optional(key.scroll);
    return std::nullopt;
}

} // namespace viewer
