#include "view/view_window.h"

#include "view/frame_pool.h"
#include "view/view_state.h"

namespace rt::view_window {

namespace {

constexpr wchar_t kViewClassName[] = L"QuellisRuntimeView";

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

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
    case WM_SIZE:
        if (s.dialog)
            PlacePageDialog(s.dialog);
        return 0;
    case WM_SETFOCUS:
        // While the page waits for an answer the keyboard belongs to its dialog.
        if (s.dialog && IsWindowVisible(s.dialog))
            FocusPageDialog(s.dialog);
        return 0;
    case WM_TIMER:
        if (wParam != kTrimTimer)
            break;
        OnTrimTimer(s);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(s, wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave(s);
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

} // namespace rt::view_window

namespace rt {

ViewWindow::ViewWindow(HWND parent, SendCommand send) : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
    state_->self = state_;
    HINSTANCE module = view_window::ThisModule();
    if (!view_window::RegisterViewClass(module))
        return;
    HWND hwnd = CreateWindowExW(0, view_window::kViewClassName, L"",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                                nullptr, module, state_.get());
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
        // Painted as the window appears, before any new frame arrives.
        view_window::RestorePixels(s);
        ShowWindow(hwnd, SW_SHOWNA);
        return;
    }
    // A hidden view must not keep the keyboard (nor its dialog) or the mouse.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (HWND focus = GetFocus(); focus == hwnd || IsChild(hwnd, focus))
        SetFocus(GetParent(hwnd));
    ShowWindow(hwnd, SW_HIDE);
    view_window::ReleasePixels(s);
    view_window::NoteFrameActivity(s);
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
    const bool stream = view_window::NoteFrameActivity(s);
    view_window::TakeFrame(s, std::move(frame));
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

bool ViewWindow::PutOnClipboard(const std::string& pageText) {
    return view_window::PutOnClipboard(*state_, pageText);
}

std::string ViewWindow::ClipboardTextForPage() {
    return view_window::ClipboardTextForPage(*state_);
}

void ViewWindow::SetSendWithReply(SendCommandWithReply sendWithReply) {
    state_->sendWithReply = std::move(sendWithReply);
}

void ViewWindow::SetSelectionReader(SelectionReader reader) {
    state_->readSelection = std::move(reader);
}

void ViewWindow::SetAcceleratorKeyHandler(AcceleratorKeyHandler handler) {
    state_->acceleratorKeys = std::move(handler);
}

void ViewWindow::Focus() {
    HWND hwnd = state_->hwnd;
    if (!hwnd || !IsWindowVisible(hwnd))
        return;
    if (HWND focus = GetFocus(); focus != hwnd && !IsChild(hwnd, focus))
        SetFocus(hwnd); // its dialog's, if it has one
}

void ViewWindow::ShowDialog(DialogRequest request, DialogDone done) {
    State& s = *state_;
    CloseDialog();
    if (!s.hwnd)
        return;
    std::weak_ptr<State> weak = state_;
    // The view's record, not the view: the host may close the view from inside a shortcut.
    auto keys = [weak](UINT message, unsigned virtualKey, LPARAM lParam) {
        std::shared_ptr<State> alive = weak.lock();
        return alive && alive->acceleratorKeys &&
               alive->acceleratorKeys(message, virtualKey, lParam);
    };
    auto answered = [weak, done = std::move(done)](const DialogAnswer& answer) {
        if (std::shared_ptr<State> alive = weak.lock())
            alive->dialog = nullptr;
        if (done)
            done(answer);
    };
    s.dialog = CreatePageDialog(s.hwnd, std::move(request), std::move(answered), std::move(keys));
    if (s.dialog && s.shown)
        FocusPageDialog(s.dialog);
}

void ViewWindow::CloseDialog() {
    State& s = *state_;
    HWND dialog = std::exchange(s.dialog, nullptr);
    if (!dialog)
        return;
    if (HWND focus = GetFocus(); focus == dialog || IsChild(dialog, focus)) {
        ShowWindow(dialog, SW_HIDE);
        SetFocus(s.hwnd);
    }
    DestroyWindow(dialog);
}

HWND ViewWindow::DialogHandle() const {
    return state_->dialog;
}

} // namespace rt
