#include "view/view_window.h"

#include "view/frame_pool.h"
#include "view/gdi_scoped.h"
#include "view/key_map.h"
#include "view/text_input.h"
#include "view/view_input.h"

#include "startup_trace.h"

#include <windowsx.h>
#include <imm.h>

#include <bitset>
#include <cstring>

namespace rt {

struct ViewWindow::State {
    HWND hwnd = nullptr;
    SendCommand send;
    SendCommandWithReply sendWithReply;
    AcceleratorKeyHandler acceleratorKeys;
    double zoom = 1.0;

    // The newest frame, painted straight from its pixels: frames that arrive faster than
    // paints simply replace each other.
    std::shared_ptr<const DecodedFrame> frame;

    // While hidden the view holds no pixels, only the newest frame compressed.
    bool shown = false;
    JpegBytes hiddenJpeg;

    // The decoder keeps its buffers for the next frames while frames come; once the view has
    // had none for a while, its timer gives them back.
    bool trimming = false;
    DWORD lastFrameTick = 0;

    LPCWSTR cursor = IDC_ARROW;

    ClickCounter clicks;
    MouseButton seriesButton = MouseButton::None; // the button the click series belongs to
    int heldButtons = 0;                          // DevTools bits of buttons sent as pressed
    PagePoint lastPoint;

    SurrogateJoiner typed;
    // Key presses the view or the host answered (clipboard and browser shortcuts): their
    // releases stay here too, so the page never sees a release without its press.
    std::bitset<256> swallowedKeys;

    // The reply callbacks of copy and cut may outlive the view; they hold this.
    std::weak_ptr<State> self;
};

namespace {

constexpr wchar_t kViewClassName[] = L"QuellisRuntimeView";

// Buffers that wait longer than a few frames of even a slow animation are of no more use; a page
// at rest should hold none for long, so the pool is looked at twice within that time.
constexpr UINT_PTR kTrimTimer = 1;
constexpr DWORD kFrameBuffersKeptMs = 500;
constexpr DWORD kTrimCheckMs = 250;
// Frames closer than this keep buffers for the next: an animation, but also typing and clicking,
// whose frames would otherwise each wait for fresh pages to be faulted in. A caret blinking
// every half second is slower, and keeps none.
constexpr DWORD kStreamFrameGapMs = 400;

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

using State = ViewWindow::State;

State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool KeyDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// One look at the keyboard state rather than one per key: under Wine each look is a round trip
// to its server, and every mouse move asks.
int CurrentModifiers() {
    BYTE keys[256] = {};
    if (!GetKeyboardState(keys))
        return 0;
    auto down = [&keys](int vk) { return (keys[vk] & 0x80) != 0; };
    return ModifierMask(
        {down(VK_MENU), down(VK_CONTROL), down(VK_LWIN) || down(VK_RWIN), down(VK_SHIFT)});
}

void Send(State& s, const char* method, nlohmann::json params) {
    if (s.send)
        s.send(method, std::move(params));
}

// ---- pixels ----

// A background tab's pixels are megabytes; its JPEG is a tenth of that or less. Frames made of
// pixels alone have nothing to come back from and are kept.
void ReleasePixels(State& s) {
    if (!s.frame || !s.frame->jpeg)
        return;
    s.hiddenJpeg = s.frame->jpeg;
    s.frame.reset();
}

void RestorePixels(State& s) {
    JpegBytes jpeg = std::move(s.hiddenJpeg);
    s.hiddenJpeg.reset();
    if (jpeg && !s.frame)
        s.frame = DecodeJpegFrame(std::move(jpeg));
}

bool Scaled(const State& s, const DecodedFrame& frame) {
    RECT client{};
    GetClientRect(s.hwnd, &client);
    return client.right - client.left != frame.width || client.bottom - client.top != frame.height;
}

// A frame came or went: the buffers it freed are given back unless frames keep coming. Says
// whether this one came soon enough after the last to be part of a stream (an animation, a
// scroll) rather than a frame on its own (a caret blinking, a clock ticking).
bool NoteFrameActivity(State& s) {
    const DWORD now = GetTickCount();
    const bool stream = now - s.lastFrameTick < kStreamFrameGapMs;
    s.lastFrameTick = now;
    if (!s.trimming && s.hwnd)
        s.trimming = SetTimer(s.hwnd, kTrimTimer, kTrimCheckMs, nullptr) != 0;
    return stream;
}

void OnTrimTimer(State& s) {
    frame_pool::TrimUnusedFor(kFrameBuffersKeptMs);
    if (GetTickCount() - s.lastFrameTick >= kFrameBuffersKeptMs) {
        KillTimer(s.hwnd, kTrimTimer);
        s.trimming = false;
    }
}

// Paints area (client coordinates) of the view from the newest frame.
void Paint(State& s, HDC dc, RECT area) {
    RECT client{};
    GetClientRect(s.hwnd, &client);
    if (!s.frame) {
        // Pages have a white canvas until they say otherwise.
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    if (!IntersectRect(&area, &area, &client))
        return;
    const DecodedFrame& frame = *s.frame;
    // Zoomed pages, and frames that have not caught up with a resize, are scaled to fill the
    // view; the rest is copied as it is.
    PixelBuffer scaled;
    const uint8_t* pixels = frame.bgra.data();
    if (Scaled(s, frame)) {
        scaled = ScaleFrame(frame, client.right, client.bottom);
        if (!scaled.data())
            return;
        pixels = scaled.data();
    }
    // Only the part the view needs is copied: the rows of that part alone make the bitmap, so
    // no source row offset is involved.
    const size_t stride = static_cast<size_t>(client.right) * 4;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -(area.bottom - area.top); // top-down, as the frame's rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top,
                  area.left, 0, area.right - area.left, area.bottom - area.top,
                  pixels + static_cast<size_t>(area.top) * stride, &info, DIB_RGB_COLORS, SRCCOPY);
    if (startup_trace::Marked("first frame decoded")) {
        startup_trace::Mark("first frame painted");
    }
}

// Shows a new frame, or keeps it compressed for later while the view is hidden.
void TakeFrame(State& s, std::shared_ptr<const DecodedFrame> frame) {
    if (!s.shown && frame->jpeg) {
        s.hiddenJpeg = frame->jpeg; // a frame still on its way as the view was hidden
        s.frame.reset();
        return;
    }
    // Only what changed since the frame on show is painted again, unless the view scales the
    // frame or shows another one than the frame was compared with.
    const bool follows = s.frame && frame->comparedWith != 0 &&
                         frame->comparedWith == s.frame->number && s.hwnd && !Scaled(s, *frame);
    s.frame = std::move(frame);
    if (!s.hwnd)
        return;
    RECT area = s.frame->changed;
    if (!follows)
        GetClientRect(s.hwnd, &area);
    if (IsRectEmpty(&area))
        return;
    // Painted at once through the view's own device context: invalidating the area and then
    // asking for and validating it again in WM_PAINT are six round trips to the Wine server per
    // frame. What the system invalidates (uncovered, resized) still comes through WM_PAINT, and
    // is painted from the newest frame; what is covered or hidden is clipped away here.
    ScopedWindowDC dc(s.hwnd);
    if (dc.Get())
        Paint(s, dc.Get(), area);
}

// What the system invalidates (the view uncovered, resized, shown) is painted through the same
// device context as the frames rather than BeginPaint's: BeginPaint works the window's visible
// region out anew every time, and under Wine that also selects a font into the context again,
// which reads the X resource files each time when the display has no resource database.
void OnPaint(State& s) {
    RECT area{};
    if (!GetUpdateRect(s.hwnd, &area, FALSE))
        return;
    ValidateRect(s.hwnd, &area); // first, so that what is invalidated meanwhile comes again
    ScopedWindowDC dc(s.hwnd);
    if (dc.Get())
        Paint(s, dc.Get(), area);
}

// ---- mouse ----

int ButtonBit(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return 1;
    case MouseButton::Right:
        return 2;
    case MouseButton::Middle:
        return 4;
    case MouseButton::Back:
        return 8;
    case MouseButton::Forward:
        return 16;
    case MouseButton::None:
        break;
    }
    return 0;
}

// The button a move or release reports while several may be held.
MouseButton FirstHeld(int buttons) {
    if (buttons & 1)
        return MouseButton::Left;
    if (buttons & 4)
        return MouseButton::Middle;
    if (buttons & 2)
        return MouseButton::Right;
    if (buttons & 8)
        return MouseButton::Back;
    if (buttons & 16)
        return MouseButton::Forward;
    return MouseButton::None;
}

void SendMouse(State& s, const char* type, PagePoint point, MouseButton button, int buttons,
               int clickCount) {
    MouseEvent event;
    event.type = type;
    event.point = point;
    event.button = button;
    event.buttons = buttons;
    event.clickCount = clickCount;
    event.modifiers = CurrentModifiers();
    Send(s, "Input.dispatchMouseEvent", MouseEventParams(event));
}

PagePoint PointOf(const State& s, LPARAM lParam) {
    return ClientToPage(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), s.zoom);
}

void OnButtonDown(State& s, MouseButton button, WPARAM wParam, LPARAM lParam) {
    ClickCounter::Limits limits;
    limits.timeMs = GetDoubleClickTime();
    limits.width = GetSystemMetrics(SM_CXDOUBLECLK);
    limits.height = GetSystemMetrics(SM_CYDOUBLECLK);
    int count = s.clicks.Press(button, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                               static_cast<unsigned>(GetMessageTime()), limits);
    s.seriesButton = button;
    s.heldButtons = ButtonsFromKeyFlags(wParam) | ButtonBit(button);
    s.lastPoint = PointOf(s, lParam);
    // The page hears of the press first: taking the keyboard and the mouse below are round
    // trips to the window system that it need not wait for.
    SendMouse(s, "mousePressed", s.lastPoint, button, s.heldButtons, count);
    // Clicking a page gives it the keyboard, as clicking any control does.
    if (GetFocus() != s.hwnd)
        SetFocus(s.hwnd);
    // Drags that leave the view keep reporting to the page until the button comes up.
    if (GetCapture() != s.hwnd)
        SetCapture(s.hwnd);
}

void OnButtonUp(State& s, MouseButton button, WPARAM wParam, LPARAM lParam) {
    int count = button == s.seriesButton ? s.clicks.Current() : 1;
    s.heldButtons = ButtonsFromKeyFlags(wParam) & ~ButtonBit(button);
    s.lastPoint = PointOf(s, lParam);
    SendMouse(s, "mouseReleased", s.lastPoint, button, s.heldButtons, count);
    if (s.heldButtons == 0 && GetCapture() == s.hwnd)
        ReleaseCapture();
}

void OnMouseMove(State& s, WPARAM wParam, LPARAM lParam) {
    int buttons = ButtonsFromKeyFlags(wParam);
    s.lastPoint = PointOf(s, lParam);
    SendMouse(s, "mouseMoved", s.lastPoint, FirstHeld(buttons), buttons, 0);
}

// Capture taken away mid-drag (a dialog, Alt+Tab): the page must not keep a button held.
void OnCaptureChanged(State& s, HWND newCapture) {
    if (newCapture == s.hwnd)
        return;
    while (s.heldButtons) {
        MouseButton button = FirstHeld(s.heldButtons);
        s.heldButtons &= ~ButtonBit(button);
        SendMouse(s, "mouseReleased", s.lastPoint, button, s.heldButtons, 1);
    }
}

void OnWheel(State& s, WPARAM wParam, LPARAM lParam, bool horizontal) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; // screen coordinates
    ScreenToClient(s.hwnd, &pt);
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    MouseEvent event;
    event.type = "mouseWheel";
    event.point = ClientToPage(pt.x, pt.y, s.zoom);
    event.buttons = ButtonsFromKeyFlags(GET_KEYSTATE_WPARAM(wParam));
    event.modifiers = CurrentModifiers();
    if (horizontal)
        event.deltaX = HorizontalWheelDeltaToDeltaX(delta);
    else
        event.deltaY = WheelDeltaToDeltaY(delta);
    Send(s, "Input.dispatchMouseEvent", MouseEventParams(event));
}

// ---- clipboard ----

void WriteClipboardText(HWND owner, const std::u16string& text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen())
        return;
    size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return;
    {
        GlobalLockScope lock(memory);
        if (!lock.Data()) {
            GlobalFree(memory);
            return;
        }
        std::memcpy(lock.Data(), text.c_str(), bytes);
    }
    EmptyClipboard();
    // On success the clipboard owns the memory.
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
}

std::u16string ReadClipboardText(HWND owner) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen())
        return {};
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (!memory)
        return {};
    GlobalLockScope lock(memory);
    if (!lock.Data())
        return {};
    // The clipboard's block may be larger than its text; never read past it.
    size_t units = GlobalSize(memory) / sizeof(char16_t);
    const auto* chars = static_cast<const char16_t*>(lock.Data());
    size_t length = 0;
    while (length < units && chars[length])
        ++length;
    return std::u16string(chars, length);
}

void CopySelection(State& s, bool cut) {
    if (!s.sendWithReply)
        return;
    nlohmann::json params = {
        {"expression", SelectionScript(cut)},
        {"returnByValue", true},
        {"userGesture", true},
    };
    s.sendWithReply("Runtime.evaluate", std::move(params),
                    [weak = s.self](bool ok, const nlohmann::json& result) {
                        std::shared_ptr<State> alive = weak.lock();
                        if (!alive || !ok || !alive->hwnd)
                            return;
                        auto value = result.find("result");
                        if (value == result.end() || !value->is_object())
                            return;
                        auto text = value->find("value");
                        // Copying nothing leaves the clipboard as it was.
                        if (text == value->end() || !text->is_string() ||
                            text->get_ref<const std::string&>().empty())
                            return;
                        WriteClipboardText(alive->hwnd,
                                           TextForClipboard(text->get_ref<const std::string&>()));
                    });
}

void Paste(State& s) {
    std::string text = TextForPage(ReadClipboardText(s.hwnd));
    if (!text.empty())
        Send(s, "Input.insertText", {{"text", text}});
}

// ---- keyboard ----

// Returns true when the view answered the key itself.
bool HandleClipboardShortcut(State& s, unsigned vk, int modifiers) {
    switch (ClassifyShortcut(vk, modifiers)) {
    case ClipboardShortcut::Copy:
        CopySelection(s, false);
        return true;
    case ClipboardShortcut::Cut:
        CopySelection(s, true);
        return true;
    case ClipboardShortcut::Paste:
        // Chromium keeps a clipboard of its own; the page must get the Windows one instead.
        Paste(s);
        return true;
    case ClipboardShortcut::SelectAll:
    case ClipboardShortcut::None:
        break;
    }
    return false;
}

struct KeyMessage {
    unsigned vk;
    KeyDescription key;
    int modifiers;
    bool autoRepeat;
    bool system;
};

KeyMessage ReadKeyMessage(WPARAM wParam, LPARAM lParam, bool system) {
    auto vk = static_cast<unsigned>(wParam & 0xFF);
    unsigned scanCode = (static_cast<unsigned>(lParam) >> 16) & 0xFF;
    bool extended = (lParam & (1 << 24)) != 0;
    return {
        vk,
        DescribeKey(vk, scanCode, extended, KeyDown(VK_SHIFT), (GetKeyState(VK_CAPITAL) & 1) != 0),
        CurrentModifiers(), (lParam & (1 << 30)) != 0, system};
}

void OnKeyDown(State& s, const KeyMessage& m) {
    if (!m.system && HandleClipboardShortcut(s, m.vk, m.modifiers)) {
        s.swallowedKeys.set(m.vk);
        return;
    }
    s.swallowedKeys.reset(m.vk);
    nlohmann::json params =
        KeyEventParams("rawKeyDown", m.key, m.modifiers, m.autoRepeat, m.system);
    if (ClassifyShortcut(m.vk, m.modifiers) == ClipboardShortcut::SelectAll)
        params["commands"] = {"selectAll"};
    Send(s, "Input.dispatchKeyEvent", std::move(params));
}

void OnKeyUp(State& s, const KeyMessage& m) {
    if (s.swallowedKeys.test(m.vk)) {
        s.swallowedKeys.reset(m.vk);
        return;
    }
    Send(s, "Input.dispatchKeyEvent", KeyEventParams("keyUp", m.key, m.modifiers, false, m.system));
}

// The characters TranslateMessage made of a key the host used: they must reach neither the
// page nor, for Alt keys, the window menu.
void DropTypedCharacters(HWND hwnd) {
    MSG pending;
    while (PeekMessageW(&pending, hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE)) {
    }
    while (PeekMessageW(&pending, hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
    }
}

// Every key message: the host sees a possible shortcut first, the page gets what it left.
LRESULT OnKeyMessage(State& s, UINT message, WPARAM wParam, LPARAM lParam) {
    // The host may close the view while it handles the key; the record must outlive this call.
    std::shared_ptr<State> keep = s.self.lock();
    HWND hwnd = s.hwnd;
    bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    KeyMessage m = ReadKeyMessage(wParam, lParam, system);
    bool released = !down && s.swallowedKeys.test(m.vk);
    bool offered = !released && s.acceleratorKeys && IsAcceleratorKey(m.key, m.modifiers);
    if (offered && s.acceleratorKeys(message, m.vk, lParam)) {
        if (down) {
            s.swallowedKeys.set(m.vk);
            DropTypedCharacters(hwnd);
        }
    } else if (s.hwnd) {
        if (down)
            OnKeyDown(s, m);
        else
            OnKeyUp(s, m);
    }
    // Alt+F4 and the menu keys still reach the top-level window, which also keeps count there
    // of whether Alt was pressed alone.
    if (system && IsWindow(hwnd))
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return 0;
}

void OnChar(State& s, WPARAM wParam) {
    std::optional<std::u16string> text = s.typed.Feed(static_cast<char16_t>(wParam));
    if (!text || !IsTypedText(*text))
        return;
    Send(s, "Input.dispatchKeyEvent",
         CharEventParams(Utf16ToUtf8(*text), TypedTextModifiers(CurrentModifiers())));
}

// The result of an input method composition arrives whole; the page gets it as inserted text
// (no key of ours produced it).
bool OnImeComposition(State& s, LPARAM lParam) {
    if (!(lParam & GCS_RESULTSTR))
        return false;
    HIMC context = ImmGetContext(s.hwnd);
    if (!context)
        return false;
    std::u16string text;
    LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
        ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    }
    ImmReleaseContext(s.hwnd, context);
    if (!text.empty())
        Send(s, "Input.insertText", {{"text", Utf16ToUtf8(text)}});
    return true;
}

// ---- the window procedure ----

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* state = static_cast<State*>(create->lpCreateParams);
        state->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    State* state = StateOf(hwnd);
    if (!state)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    State& s = *state;

    switch (message) {
    case WM_PAINT:
        OnPaint(s);
        return 0;
    case WM_PRINTCLIENT: {
        RECT client{};
        GetClientRect(hwnd, &client);
        Paint(s, reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_TIMER:
        if (wParam != kTrimTimer)
            break;
        OnTrimTimer(s);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(s, wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(s, MouseButton::Left, wParam, lParam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        OnButtonDown(s, MouseButton::Middle, wParam, lParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        OnButtonDown(s, MouseButton::Right, wParam, lParam);
        return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        OnButtonDown(
            s, GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? MouseButton::Back : MouseButton::Forward,
            wParam, lParam);
        return TRUE;
    case WM_LBUTTONUP:
        OnButtonUp(s, MouseButton::Left, wParam, lParam);
        return 0;
    case WM_MBUTTONUP:
        OnButtonUp(s, MouseButton::Middle, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
        OnButtonUp(s, MouseButton::Right, wParam, lParam);
        return 0;
    case WM_XBUTTONUP:
        OnButtonUp(
            s, GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? MouseButton::Back : MouseButton::Forward,
            wParam, lParam);
        return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        OnWheel(s, wParam, lParam, message == WM_MOUSEHWHEEL);
        return 0;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(s, reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return OnKeyMessage(s, message, wParam, lParam);
    case WM_CHAR:
        OnChar(s, wParam);
        return 0;
    case WM_IME_COMPOSITION:
        if (OnImeComposition(s, lParam))
            return 0;
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, s.cursor));
            return TRUE;
        }
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        s.hwnd = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterViewClass(HINSTANCE module) {
    WNDCLASSEXW existing{sizeof(existing)};
    if (GetClassInfoExW(module, kViewClassName, &existing))
        return true;
    WNDCLASSEXW wc{sizeof(wc)};
    // Its own device context: a shared one is reset for every paint, and under Wine each reset
    // selects a font anew, which reads the X resource files again.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW; // scaled frames move as a whole on resize
    wc.lpfnWndProc = ViewProc;
    wc.hInstance = module;
    wc.hCursor = nullptr; // WM_SETCURSOR picks it from the page
    wc.lpszClassName = kViewClassName;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

ViewWindow::ViewWindow(HWND parent, SendCommand send) : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
    state_->self = state_;
    HINSTANCE module = ThisModule();
    if (!RegisterViewClass(module))
        return;
    HWND hwnd = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                parent, nullptr, module, state_.get());
    (void)hwnd; // WM_NCCREATE stored it in the state
}

ViewWindow::~ViewWindow() {
    if (state_->hwnd)
        DestroyWindow(state_->hwnd);
    // Its timer went with the window: what its frames leave in the pool goes now.
    state_->frame.reset();
    frame_pool::TrimUnusedFor(0);
}

HWND ViewWindow::Handle() const {
    return state_->hwnd;
}

void ViewWindow::SetBounds(const RECT& bounds) {
    if (!state_->hwnd)
        return;
    int width = bounds.right > bounds.left ? bounds.right - bounds.left : 0;
    int height = bounds.bottom > bounds.top ? bounds.bottom - bounds.top : 0;
    SetWindowPos(state_->hwnd, nullptr, bounds.left, bounds.top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewWindow::SetVisible(bool visible) {
    HWND hwnd = state_->hwnd;
    if (!hwnd)
        return;
    State& s = *state_;
    if (visible == s.shown)
        return;
    s.shown = visible;
    if (visible) {
        RestorePixels(s); // painted as the window appears, before any new frame arrives
        ShowWindow(hwnd, SW_SHOWNA);
        return;
    }
    // A hidden view must not keep the keyboard or the mouse.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (GetFocus() == hwnd)
        SetFocus(GetParent(hwnd));
    ShowWindow(hwnd, SW_HIDE);
    ReleasePixels(s);
    NoteFrameActivity(s);
}

void ViewWindow::SetZoom(double zoom) {
    state_->zoom = EffectiveZoom(zoom);
}

void ViewWindow::PresentFrame(std::shared_ptr<const DecodedFrame> frame) {
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        frame->bgra.size() !=
            static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 4)
        return;
    State& s = *state_;
    const bool stream = NoteFrameActivity(s);
    TakeFrame(s, std::move(frame));
    // A frame on its own: what the one before it held goes back to the system now rather than
    // waiting for a next frame that may be half a second away, or never come.
    if (!stream)
        frame_pool::TrimUnusedFor(0);
}

void ViewWindow::SetCursorKind(const std::string& cssCursor) {
    state_->cursor = CursorForCss(cssCursor);
    HWND hwnd = state_->hwnd;
    if (!hwnd)
        return;
    POINT pt{};
    if (GetCapture() == hwnd || (GetCursorPos(&pt) && WindowFromPoint(pt) == hwnd))
        SetCursor(LoadCursorW(nullptr, state_->cursor));
}

void ViewWindow::SetSendWithReply(SendCommandWithReply sendWithReply) {
    state_->sendWithReply = std::move(sendWithReply);
}

void ViewWindow::SetAcceleratorKeyHandler(AcceleratorKeyHandler handler) {
    state_->acceleratorKeys = std::move(handler);
}

void ViewWindow::Focus() {
    HWND hwnd = state_->hwnd;
    if (hwnd && IsWindowVisible(hwnd) && GetFocus() != hwnd)
        SetFocus(hwnd);
}

} // namespace rt
