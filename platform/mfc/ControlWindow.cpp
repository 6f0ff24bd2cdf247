// The control's window: one window class for every control, whose procedure hands each message
// to the control the window was made for.
#include "platform/mfc.h"

namespace {

// Every control's window uses this one class name.
constexpr const wchar_t* ControlWindowClass = L"COleControlWindow";

// The function-local static runs its lambda once per process, so a procedure passed on a later
// call is ignored, and the first result, success or failure, is reused by every later call.
bool RegisterControlClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSW windowClass{};
        // CS_DBLCLKS makes the window receive double-click messages.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = procedure;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = ControlWindowClass;
        return RegisterClassW(&windowClass) != 0;
    }();
    return registered;
}

} // namespace

// Null when registration failed; CreateControlWindow checks this before creating anything.
LPCWSTR COleControl::WindowClassName() {
    return RegisterControlClass(&COleControl::ControlWindowProcedure) ? ControlWindowClass
                                                                      : nullptr;
}

// Refuses a second window while m_hWnd is set. The window starts at 0,0 with the size of the
// parent's client area, so a 300x200 parent gives a 300x200 child. Passing this as the create
// parameter lets ControlWindowProcedure link the window to the control during WM_CREATE. With no
// parent the window gets no style bits and is not shown.
HWND COleControl::CreateControlWindow(HWND parent) {
    if (m_hWnd != nullptr || WindowClassName() == nullptr)
        return nullptr;
    RECT area{0, 0, 0, 0};
    if (parent != nullptr)
        GetClientRect(parent, &area);
    const DWORD style = WS_CHILD | WS_VISIBLE;
    const HWND made = CreateWindowExW(0, ControlWindowClass, L"", parent != nullptr ? style : 0, 0,
                                      0, area.right - area.left, area.bottom - area.top, parent,
                                      nullptr, nullptr, this);
    // m_hWnd was set by the window procedure during WM_CREATE; if OnCreate returned -1, it was
    // cleared again and CreateWindowExW fails.
    return made != nullptr ? m_hWnd : nullptr;
}

BOOL COleControl::OnSetObjectRects(const RECT* position, const RECT* /*clip*/) {
    if (position == nullptr)
        return FALSE;
    // The position is kept even when there is no window yet; the clip rectangle is ignored.
    m_rcPos = *position;
    if (m_hWnd != nullptr)
        MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return TRUE;
}

void COleControl::DestroyControlWindow() {
    const HWND window = m_hWnd;
    if (window == nullptr)
        return;
    // The window forgets the control first: nothing reaches a control that is going away.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // With the link gone, the WM_DESTROY sent by DestroyWindow goes to DefWindowProcW and never
    // reaches the control's WindowProc.
    m_hWnd = nullptr;
    DestroyWindow(window);
}

// Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no control yet and go to
// DefWindowProcW.
LRESULT COleControl::ControlWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* control = static_cast<COleControl*>(create->lpCreateParams);
        if (control != nullptr) {
            // The link is stored before dispatching, so this same WM_CREATE reaches WindowProc and
            // OnCreate.
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
            control->m_hWnd = window;
        }
    }
    auto* control = reinterpret_cast<COleControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (control == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The control outlives the message, whatever a container does inside an event it fires.
    ScopedSelfReference alive(*control);
    return control->WindowProc(message, wParam, lParam);
}

LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const int answer = OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        // Returning -1 makes CreateWindowExW fail and destroy the window; clearing the link first
        // keeps the messages of that teardown from reaching the control.
        if (answer == -1) {
            SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
            m_hWnd = nullptr;
        }
        return answer;
    }
    case WM_ERASEBKGND:
        // The paint covers the whole client area.
        return 1;
    case WM_PAINT:
        return Paint();
    case WM_DESTROY:
        // Messages that come after this one, such as WM_NCDESTROY, go to DefWindowProcW.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        return 0;
    default:
        return DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
}

// The default accepts creation; an override returning -1 refuses it.
int COleControl::OnCreate(CREATESTRUCTW*) {
    return 0;
}

// The default draws nothing; an override gets the paint DC, the whole client rectangle and the
// rectangle that needs repainting.
void COleControl::OnDraw(HDC, const RECT&, const RECT&) {}

LRESULT COleControl::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (dc != nullptr) {
        RECT client{0, 0, 0, 0};
        GetClientRect(m_hWnd, &client);
        OnDraw(dc, client, paint.rcPaint);
    }
    // EndPaint runs even when BeginPaint gave no DC, so the begin and end calls stay paired.
    EndPaint(m_hWnd, &paint);
    return 0;
}

// The window is created at the parent's client size and then moved to the given position; an
// already active control gets E_UNEXPECTED.
HRESULT COleControl::InPlaceActivate(HWND parent, const RECT* position) {
    if (parent == nullptr || position == nullptr)
        return E_INVALIDARG;
    if (m_hWnd != nullptr)
        return E_UNEXPECTED;
    if (CreateControlWindow(parent) == nullptr)
        return E_FAIL;
    OnSetObjectRects(position, nullptr);
    return S_OK;
}

HRESULT COleControl::InPlaceDeactivate() {
    // Succeeds even when there was no window to destroy.
    DestroyControlWindow();
    return S_OK;
}

HRESULT COleControl::GetWindow(HWND* window) {
    if (window == nullptr)
        return E_POINTER;
    *window = m_hWnd;
    return m_hWnd != nullptr ? S_OK : E_FAIL;
}

HRESULT COleControl::SetObjectRects(const RECT* position, const RECT* clip) {
    if (position == nullptr)
        return E_INVALIDARG;
    return OnSetObjectRects(position, clip) ? S_OK : E_FAIL;
}
