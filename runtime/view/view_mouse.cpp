// The mouse over the view, sent to the page as DevTools mouse events: presses counted into
// clicks, drags that leave the view, the wheel.
#include "view/view_state.h"

#include <windowsx.h>

namespace rt::view_window {

namespace {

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

} // namespace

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
    if (!s.trackingLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, s.hwnd, 0};
        s.trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
}

// The pointer went to the chrome or another window: the page hears it move off its area, so
// what it shows under the pointer (hover styles, a link's address) goes with it.
void OnMouseLeave(State& s) {
    s.trackingLeave = false;
    if (s.heldButtons)
        return; // a drag goes on reporting through the capture
    SendMouse(s, "mouseMoved", PagePoint{-1, -1}, MouseButton::None, 0, 0);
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
    int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Notches already waiting behind this one go with it as one event: a wheel turned quickly
    // delivers them faster than a busy page paints, and each event on its own would cost the
    // page a scroll step and a frame of its own. Only notches of the same wheel with the same
    // keys held, and not past a move or a click, are taken together.
    const UINT message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    MSG next;
    while (PeekMessageW(&next, s.hwnd, WM_MOUSEMOVE, WM_MOUSEHWHEEL, PM_NOREMOVE | PM_NOYIELD) &&
           next.message == message &&
           GET_KEYSTATE_WPARAM(next.wParam) == GET_KEYSTATE_WPARAM(wParam) &&
           (GET_WHEEL_DELTA_WPARAM(next.wParam) > 0) == (delta > 0) &&
           PeekMessageW(&next, s.hwnd, message, message, PM_REMOVE | PM_NOYIELD)) {
        delta += GET_WHEEL_DELTA_WPARAM(next.wParam);
        pt = {GET_X_LPARAM(next.lParam), GET_Y_LPARAM(next.lParam)};
    }
    ScreenToClient(s.hwnd, &pt);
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

} // namespace rt::view_window
