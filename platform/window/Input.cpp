// Input: the host's settings, mouse and key input from the host, capture, focus, the key-state
// table and cursors.
#include "platform/internal/WindowObjects.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace platform {
namespace {

// With a null module, LoadCursorW accepts only these two ids; any other id needs a module and id
// pair registered through AddCursorResource first.
constexpr WORD kArrowId = 32512;
constexpr WORD kWaitId = 32514;

// One shared copy, read by GetSystemMetrics, SystemParametersInfoW, GetDoubleClickTime and
// PressMessage; SetWindowSettings replaces it whole.
WindowSettings& Settings() {
    static WindowSettings settings;
    return settings;
}

// Kernel object behind each HCURSOR that LoadCursorW hands out; id is the resource id it was
// loaded from, and CursorResourceId uses it to tell a cursor handle from any other handle.
class Cursor : public KernelObject {
public:
    explicit Cursor(int resource) : id(resource) {}
    int id;
};

using CursorKey = std::pair<HINSTANCE, WORD>;

// resources holds the (module, id) pairs that AddCursorResource made loadable; loaded caches one
// handle per pair, so repeated LoadCursorW calls return the same HCURSOR.
struct CursorTable {
    std::set<CursorKey> resources;
    std::map<CursorKey, HCURSOR> loaded;
};

CursorTable& Cursors() {
    // Heap-allocated and never deleted, so the table stays valid even while other statics are
    // being destroyed.
    static auto* table = new CursorTable;
    return *table;
}

bool IsDown(int key) {
    // Bit 0x80 of a key's byte means held; Press sets and clears it. key indexes the table
    // directly with no range check, so callers must pass a valid index.
    return (Input().keys[key] & 0x80) != 0;
}

WPARAM MouseKeyFlags() {
    // Reports only the left button, Shift and Control in the MK_ flags; no other buttons or keys
    // ever appear.
    WPARAM flags = 0;
    if (IsDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

void Press(int key, bool down) {
    // The low bit 0x01 is a toggle that flips only on a change from up to down, never on a repeat
    // or a release. For example, 0x00 becomes 0x81 on the first press, 0x01 on release and 0x80 on
    // the next press.
    BYTE& state = Input().keys[key];
    if (down && !(state & 0x80))
        state ^= 0x01;
    state = static_cast<BYTE>(down ? (state | 0x80) : (state & ~0x80));
}

bool Inside(const Window& window, POINT screen) {
    // Offsets from ClientOrigin are compared with the rect's width and height, then with the
    // region if there is one. Both are half-open, so right and bottom are outside. The long long
    // math keeps extreme coordinates from overflowing.
    const POINT origin = ClientOrigin(window);
    const long long x = static_cast<long long>(screen.x) - origin.x;
    const long long y = static_cast<long long>(screen.y) - origin.y;
    if (x < 0 || y < 0 || x >= window.rect.right - window.rect.left ||
        y >= window.rect.bottom - window.rect.top)
        return false;
    if (window.hasRegion && (x < window.region.left || y < window.region.top ||
                             x >= window.region.right || y >= window.region.bottom))
        return false;
    return true;
}

// The topmost visible window at a screen point, looking into children.
HWND WindowAt(const std::vector<HWND>& candidates, POINT screen) {
    // Walks from the back, so later entries count as above earlier ones. The first hit recurses
    // into its children, and the deepest visible child under the point wins; otherwise the window
    // itself is returned.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        auto window = LookupObjectAs<Window>(*it);
        if (!window || window->destroying || !(window->style & WS_VISIBLE) ||
            !Inside(*window, screen))
            continue;
        if (HWND child = WindowAt(window->children, screen))
            return child;
        return *it;
    }
    return nullptr;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> top;
    // Keeps AllWindows' order, which WindowAt reads as stacking order.
    for (HWND handle : AllWindows())
        if (auto window = LookupObjectAs<Window>(handle); window && !window->parent)
            top.push_back(handle);
    return top;
}

SHORT Coordinate(long long value) {
    // Saturates to the signed 16-bit range instead of wrapping; for example, 40000 becomes 32767
    // and -50000 becomes -32768.
    return static_cast<SHORT>(std::clamp<long long>(value, -32768, 32767));
}

LPARAM PackPoint(long long x, long long y) {
    // Casting to WORD keeps the two's-complement bits, so -1 packs as 0xFFFF in its half of the
    // LPARAM.
    return MAKELPARAM(static_cast<WORD>(Coordinate(x)), static_cast<WORD>(Coordinate(y)));
}

// Turns a press into a double-click when it follows the previous press closely enough.
UINT PressMessage(const Window& window, POINT screen, DWORD time) {
    InputState& input = Input();
    const WindowSettings& settings = Settings();
    // Screen coordinates are used here, not client coordinates, so the distance check is the same
    // wherever the window sits.
    const long long dx = static_cast<long long>(screen.x) - input.lastPress.x;
    const long long dy = static_cast<long long>(screen.y) - input.lastPress.y;
    // Needs all of these: the previous press still counts, it was on the same window, the class
    // has CS_DBLCLKS, the elapsed time is within doubleClickTime, and each axis is within half the
    // box. Unsigned subtraction survives the tick counter wrapping. With a width of 4, dx 2 passes
    // (4 <= 4) but dx 3 fails (6 > 4).
    const bool doubleClick =
        input.lastPressCounts && input.lastPressWindow == window.handle &&
        (window.windowClass->style & CS_DBLCLKS) &&
        static_cast<DWORD>(time - input.lastPressTime) <= settings.doubleClickTime &&
        2 * std::abs(dx) <= settings.doubleClickWidth &&
        2 * std::abs(dy) <= settings.doubleClickHeight;
    // A press that became a double-click stops counting, so a quick third press is a plain
    // WM_LBUTTONDOWN. Position, time and window are recorded either way.
    input.lastPressCounts = !doubleClick;
    input.lastPressWindow = window.handle;
    input.lastPressTime = time;
    input.lastPress = screen;
    return doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
}

} // namespace

InputState& Input() {
    // Never deleted; holds the key table, capture, focus, cursor, wait count, last-press data and
    // the message queue that Messages.cpp reads.
    static auto* state = new InputState;
    return *state;
}

// Drops every reference the input state holds to a window: capture, focus, double-click memory and
// queued messages. No WM_CAPTURECHANGED is sent.
void ForgetWindowInput(HWND window) {
    InputState& input = Input();
    if (input.capture == window)
        input.capture = nullptr;
    if (input.focus == window)
        input.focus = nullptr;
    if (input.lastPressWindow == window)
        input.lastPressCounts = false;
    std::erase_if(input.queue, [window](const MSG& message) { return message.hwnd == window; });
}

void SetWindowSettings(const WindowSettings& settings) {
    // Only the scroll bar thickness (clamped to 0..1000) and the double-click box (kept
    // non-negative) are checked; doubleClickTime and wheelScrollLines are stored as given.
    WindowSettings checked = settings;
    checked.scrollBarThickness = std::clamp(checked.scrollBarThickness, 0, 1000);
    checked.doubleClickWidth = std::max(checked.doubleClickWidth, 0);
    checked.doubleClickHeight = std::max(checked.doubleClickHeight, 0);
    Settings() = checked;
}

WindowSettings GetWindowSettings() {
    return Settings();
}

BOOL PostMouseInput(UINT message, POINT screen, DWORD time, int wheelDelta) {
    InputState& input = Input();
    if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP &&
        message != WM_MOUSEWHEEL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Wheel input goes to the focus window, not the one under the point, and is dropped with FALSE
    // when nothing has focus. The high word of wParam carries the clamped delta, and lParam stays
    // in screen coordinates.
    if (message == WM_MOUSEWHEEL) {
        if (!input.focus)
            return FALSE;
        const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()),
                                         static_cast<WORD>(Coordinate(wheelDelta)));
        input.queue.push_back(
            MSG{input.focus, message, wParam, PackPoint(screen.x, screen.y), time, screen});
        return TRUE;
    }
    // While capture is set, every mouse message goes to the captured window even when the point is
    // outside it. Only then can negative client coordinates pass through, clamped by PackPoint.
    HWND target = input.capture ? input.capture : WindowAt(TopLevelWindows(), screen);
    auto window = LookupObjectAs<Window>(target);
    const POINT origin = window ? ClientOrigin(*window) : POINT{0, 0};
    const long long x = static_cast<long long>(screen.x) - origin.x;
    const long long y = static_cast<long long>(screen.y) - origin.y;
    // Outside every window or over a scroll bar: a press there is the last press all the same,
    // so the next one on a window is no double-click with an earlier one.
    if (!window ||
        (!input.capture && (x >= window->ClientWidth() || y >= window->ClientHeight()))) {
        if (message == WM_LBUTTONDOWN)
            input.lastPressCounts = false;
        return FALSE;
    }
    if (message == WM_LBUTTONDOWN) {
        // The button is marked down before the message is built, so MouseKeyFlags includes
        // MK_LBUTTON. Focus moves to the pressed window on every press, whether or not it is a
        // double-click.
        Press(VK_LBUTTON, true);
        message = PressMessage(*window, screen, time);
        SetFocus(target);
    }
    if (message == WM_LBUTTONUP)
        Press(VK_LBUTTON, false);
    // The flags are read after the button state changes, so a press carries MK_LBUTTON and a
    // release does not.
    input.queue.push_back(MSG{target, message, MouseKeyFlags(), PackPoint(x, y), time, screen});
    return TRUE;
}

std::vector<int> ModifierKeysToHold(WPARAM modifiers) {
    // Returns the requested modifiers that GetKeyState's sign bit says are not already held, Shift
    // before Control, so a caller can press just those.
    std::vector<int> keys;
    if ((modifiers & MK_SHIFT) && GetKeyState(VK_SHIFT) >= 0)
        keys.push_back(VK_SHIFT);
    if ((modifiers & MK_CONTROL) && GetKeyState(VK_CONTROL) >= 0)
        keys.push_back(VK_CONTROL);
    return keys;
}

void PostKeyInput(int virtualKey, bool down, DWORD time) {
    // Out-of-range keys are ignored. Otherwise the key table changes even when nothing has focus,
    // but only presses queue anything.
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return;
    const bool wasDown = IsDown(virtualKey);
    Press(virtualKey, down);
    InputState& input = Input();
    if (!down || !input.focus)
        return;
    // Repeat count 1, with KF_REPEAT_LPARAM set when the key was already down before this press.
    const LPARAM flags = 1 | (wasDown ? KF_REPEAT_LPARAM : 0);
    input.queue.push_back(
        MSG{input.focus, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), flags, time, POINT{0, 0}});
}

HCURSOR ShownCursor() {
    // While any BeginWaitCursor is unmatched, the wait cursor is shown instead, but Input().cursor
    // itself is left untouched.
    if (Input().waits > 0)
        return LoadCursorW(nullptr, IDC_WAIT);
    return Input().cursor;
}

int CursorResourceId(HCURSOR cursor) {
    // Gives -1 for any handle that is not a Cursor object, including null.
    auto found = LookupObjectAs<Cursor>(cursor);
    return found ? found->id : -1;
}

BOOL AddCursorResource(HINSTANCE module, WORD id) {
    if (!module || id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The set makes registering the same pair twice harmless.
    Cursors().resources.insert(CursorKey{module, id});
    return TRUE;
}

void BeginWaitCursor() {
    Input().waits += 1;
}

void EndWaitCursor() {
    // Extra calls are ignored, so the count never goes below zero.
    if (Input().waits > 0)
        Input().waits -= 1;
}

} // namespace platform

using namespace platform;

int GetSystemMetrics(int index) {
    const WindowSettings& settings = Settings();
    // Both scroll bar metrics share one thickness; any other index returns 0.
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return settings.scrollBarThickness;
    case SM_CXDOUBLECLK:
        return settings.doubleClickWidth;
    case SM_CYDOUBLECLK:
        return settings.doubleClickHeight;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, LPVOID value, UINT) {
    // Only this one action is supported; the second and fourth arguments are ignored, and value
    // must point at a UINT.
    if (action != SPI_GETWHEELSCROLLLINES || !value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *static_cast<UINT*>(value) = Settings().wheelScrollLines;
    return TRUE;
}

UINT GetDoubleClickTime() {
    return Settings().doubleClickTime;
}

HWND SetCapture(HWND handle) {
    // A null or unknown handle returns nullptr and leaves the current capture in place.
    if (!FindWindow(handle))
        return nullptr;
    InputState& input = Input();
    const HWND previous = std::exchange(input.capture, handle);
    // The message is sent after the swap, so GetCapture already names the new holder inside the
    // old holder's handler. Setting the same window again sends nothing.
    if (previous && previous != handle)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous;
}

BOOL ReleaseCapture() {
    // Returns TRUE even when nothing held capture.
    const HWND previous = std::exchange(Input().capture, nullptr);
    if (previous)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return Input().capture;
}

HWND SetFocus(HWND handle) {
    // Null clears focus; an unknown handle fails and leaves focus unchanged. No focus messages are
    // sent.
    if (handle && !FindWindow(handle))
        return nullptr;
    return std::exchange(Input().focus, handle);
}

HWND GetFocus() {
    return Input().focus;
}

SHORT GetKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    const BYTE state = Input().keys[virtualKey];
    // A held key sets 0x8000, which makes the SHORT negative; this is the sign that
    // ModifierKeysToHold tests. The toggle comes out as 1, so byte 0x81 gives 0x8001.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT VkKeyScanW(wchar_t character) {
    // The low byte is the key code, and 0x100 means Shift. For example, 'a' gives 0x41 and 'A'
    // gives 0x141; digits map to themselves, the rest come from the table, and anything else gives
    // -1.
    constexpr SHORT kShift = 0x100;
    if (character >= L'a' && character <= L'z')
        return static_cast<SHORT>(character - L'a' + 'A');
    if (character >= L'A' && character <= L'Z')
        return static_cast<SHORT>(kShift | character);
    if (character >= L'0' && character <= L'9')
        return static_cast<SHORT>(character);
    struct Key {
        wchar_t character;
        SHORT code;
    };
    static constexpr Key keys[] = {
        {L' ', VK_SPACE},      {L'\t', VK_TAB},       {L'\r', VK_RETURN},    {L'\b', VK_BACK},
        {L'\x1B', VK_ESCAPE},  {L';', 0xBA},          {L'=', 0xBB},          {L',', 0xBC},
        {L'-', 0xBD},          {L'.', 0xBE},          {L'/', 0xBF},          {L'`', 0xC0},
        {L'[', 0xDB},          {L'\\', 0xDC},         {L']', 0xDD},          {L'\'', 0xDE},
        {L':', kShift | 0xBA}, {L'+', kShift | 0xBB}, {L'<', kShift | 0xBC}, {L'_', kShift | 0xBD},
        {L'>', kShift | 0xBE}, {L'?', kShift | 0xBF}, {L'~', kShift | 0xC0}, {L'{', kShift | 0xDB},
        {L'|', kShift | 0xDC}, {L'}', kShift | 0xDD}, {L'"', kShift | 0xDE}, {L')', kShift | '0'},
        {L'!', kShift | '1'},  {L'@', kShift | '2'},  {L'#', kShift | '3'},  {L'$', kShift | '4'},
        {L'%', kShift | '5'},  {L'^', kShift | '6'},  {L'&', kShift | '7'},  {L'*', kShift | '8'},
        {L'(', kShift | '9'},
    };
    for (const Key& key : keys)
        if (key.character == character)
            return key.code;
    return -1;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // Only integer resource ids work; string names always fail.
    if (!name || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const WORD id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    CursorTable& table = Cursors();
    const CursorKey key{instance, id};
    // With a module, the pair must have been registered; without one, only the two built-in ids
    // are known.
    const bool known = instance ? table.resources.count(key) > 0 : id == kArrowId || id == kWaitId;
    if (!known) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Each (instance, id) pair gets one handle for good; nothing here ever releases it.
    auto found = table.loaded.find(key);
    if (found != table.loaded.end())
        return found->second;
    const HCURSOR cursor = static_cast<HCURSOR>(RegisterObject(std::make_shared<Cursor>(id)));
    table.loaded.emplace(key, cursor);
    return cursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Accepts null or a handle from LoadCursorW. Anything else fails without changing the cursor.
    if (cursor && CursorResourceId(cursor) < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::exchange(Input().cursor, cursor);
}

HCURSOR GetCursor() {
    // Returns the stored cursor, not the wait cursor that ShownCursor may be showing.
    return Input().cursor;
}
