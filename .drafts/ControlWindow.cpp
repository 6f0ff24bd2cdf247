// The control's window: the window class of controls, its procedure, and the placement the
// container asks for.
#include "platform/mfc.h"

namespace {

// Class name that WindowClassName registers and CreateControlWindow creates from; each window of
// this class finds its control through GWLP_USERDATA.
constexpr const wchar_t* ClassName = L"OleControlWindow";

// Null until WM_CREATE stores the control in the window's user data, and null again once
// WM_DESTROY has cleared it.
COleControl* ControlOf(HWND window) {
    return reinterpret_cast<COleControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

} // namespace

// Messages that come before WM_CREATE (such as WM_NCCREATE) find no control and go to
// DefWindowProcW. WM_CREATE attaches the control passed as lpCreateParams, and WM_DESTROY detaches
// it, so later messages go to DefWindowProcW again.
LRESULT COleControl::ControlWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    COleControl* control = ControlOf(window);
    if (message == WM_CREATE && control == nullptr) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        control = create != nullptr ? static_cast<COleControl*>(create->lpCreateParams) : nullptr;
        // A missing control, or one that already owns a window, returns -1, which makes
        // CreateWindowExW fail and return null.
        if (control == nullptr || control->m_hWnd != nullptr)
            return -1;
        // Both links are set before the control's WindowProc sees WM_CREATE, so OnCreate can
        // already use m_hWnd.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
        control->m_hWnd = window;
    }
    if (control == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = control->WindowProc(message, wParam, lParam);
    // Cleared only after WindowProc has handled WM_DESTROY, so that handler still sees m_hWnd.
    if (message == WM_DESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        control->m_hWnd = nullptr;
    }
    return result;
}

LPCWSTR COleControl::WindowClassName() {
    // Function-local static: registration runs on the first call only; its result is not checked,
    // and the name is returned either way.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        // CS_DBLCLKS makes the window receive double-click messages.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &COleControl::ControlWindowProcedure;
        windowClass.hInstance = AfxGetInstanceHandle();
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // With no background brush, the default erase fills nothing; the control paints the whole
        // client area.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszClassName = ClassName;
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    return ClassName;
}

// Null when the control already has a window. The rectangle becomes width and height, e.g. {10,
// 20, 210, 170} gives 200 x 150 at (10, 20). This control is passed as lpCreateParams for
// ControlWindowProcedure to attach.
HWND COleControl::CreateControlWindow(HWND parent, const RECT& position) {
    if (m_hWnd != nullptr)
        return nullptr;
    const LONG width = position.right - position.left;
    const LONG height = position.bottom - position.top;
    return CreateWindowExW(0, WindowClassName(), L"", WS_CHILD | WS_VISIBLE, position.left,
                           position.top, width, height, parent, nullptr, AfxGetInstanceHandle(),
                           static_cast<COleControl*>(this));
}

// m_hWnd is cleared even when the window is already gone; DestroyWindow also clears it through
// WM_DESTROY.
void COleControl::DestroyControlWindow() {
    HWND window = m_hWnd;
    if (window != nullptr && IsWindow(window))
        DestroyWindow(window);
    m_hWnd = nullptr;
}

// OnCreate's -1 on WM_CREATE makes creation fail; every other message gets default handling.
LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void COleControl::InvalidateControl(const RECT* rectangle, BOOL erase) {
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, rectangle, erase);
}

// Only the position is used; the clip rectangle is ignored. The position is kept in m_rcPos even
// while there is no window.
BOOL COleControl::OnSetObjectRects(const RECT* position, const RECT*) {
    if (position == nullptr)
        return FALSE;
    m_rcPos = *position;
    if (m_hWnd != nullptr)
        MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return TRUE;
}

HRESULT COleControl::SetClientSite(ControlSite* newSite) {
    site = newSite;
    return S_OK;
}

// The properties verb works with or without a window. In-place activation of an active control
// returns S_OK without moving it. Any other verb returns E_NOTIMPL.
HRESULT COleControl::DoVerb(LONG verb, HWND parent, const RECT* position) {
    if (verb == OLEIVERB_PROPERTIES) {
        OnProperties();
        return S_OK;
    }
    if (verb != OLEIVERB_INPLACEACTIVATE)
        return E_NOTIMPL;
    if (m_hWnd != nullptr)
        return S_OK;
    if (parent == nullptr || position == nullptr)
        return E_INVALIDARG;
    if (CreateControlWindow(parent, *position) == nullptr)
        return E_FAIL;
    // Records m_rcPos and moves the new window to the same rectangle.
    OnSetObjectRects(position, nullptr);
    return S_OK;
}

HRESULT COleControl::SetExtent(const SIZE* size) {
    if (size == nullptr)
        return E_POINTER;
    return SetControlSize(size->cx, size->cy) ? S_OK : E_INVALIDARG;
}

HRESULT COleControl::GetExtent(SIZE* size) {
    if (size == nullptr)
        return E_POINTER;
    int width = 0, height = 0;
    GetControlSize(&width, &height);
    *size = SIZE{width, height};
    return S_OK;
}

HRESULT COleControl::Close() {
    DestroyControlWindow();
    return S_OK;
}

HRESULT COleControl::GetWindow(HWND* window) {
    if (window == nullptr)
        return E_POINTER;
    *window = m_hWnd;
    // The handle is written even when null, so a caller gets null together with E_FAIL before
    // activation.
    return m_hWnd != nullptr ? S_OK : E_FAIL;
}

HRESULT COleControl::SetObjectRects(const RECT* position, const RECT* clip) {
    return OnSetObjectRects(position, clip) ? S_OK : E_INVALIDARG;
}
