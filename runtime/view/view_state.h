// What the files of the view window share: the window procedure's record and the handlers it
// hands each message to. The window procedure and the view's lifetime are in view_window.cpp,
// the pixels in view_paint.cpp, the mouse in view_mouse.cpp, the keyboard in view_keyboard.cpp.
#pragma once

#include "view/text_input.h"
#include "view/view_input.h"
#include "view/view_window.h"

#include <bitset>
#include <memory>

namespace rt {

struct ViewWindow::State {
    HWND hwnd = nullptr;
    SendCommand send;
    SendCommandWithReply sendWithReply;
    SelectionReader readSelection;
    AcceleratorKeyHandler acceleratorKeys;
    double zoom = 1.0;

    // The newest frame, painted straight from its pixels: frames that arrive faster than
    // paints simply replace each other.
    std::shared_ptr<const DecodedFrame> frame;

    // While hidden, or shown and at rest, the view holds no pixels, only the newest frame
    // compressed.
    bool shown = false;
    JpegBytes hiddenJpeg;

    // The decoder keeps its buffers for the next frames while frames come; once the view has
    // had none for a while, its timer gives them back, and then the frame's pixels.
    bool trimming = false;
    DWORD lastFrameTick = 0;

    LPCWSTR cursor = IDC_ARROW;

    HWND dialog = nullptr; // the page's open dialog, a child of the view

    ClickCounter clicks;
    MouseButton seriesButton = MouseButton::None; // the button the click series belongs to
    int heldButtons = 0;                          // DevTools bits of buttons sent as pressed
    PagePoint lastPoint;
    bool trackingLeave = false; // WM_MOUSELEAVE asked for since the pointer came in

    SurrogateJoiner typed;
    // Key presses the view or the host answered (clipboard and browser shortcuts): their
    // releases stay here too, so the page never sees a release without its press.
    std::bitset<256> swallowedKeys;

    // The reply callbacks of copy and cut may outlive the view; they hold this.
    std::weak_ptr<State> self;
};

namespace view_window {

using State = ViewWindow::State;

// The trim timer of the view's window (WM_TIMER).
constexpr UINT_PTR kTrimTimer = 1;

// The modifier keys held now, as DevTools bits.
int CurrentModifiers();
// Sends one DevTools command of the page's session, if the view has a sender.
void Send(State& s, const char* method, nlohmann::json params);

// Pixels (view_paint.cpp)
void ReleasePixels(State& s);
void RestorePixels(State& s);
bool NoteFrameActivity(State& s);
void OnTrimTimer(State& s);
void Paint(State& s, HDC dc, RECT area);
void TakeFrame(State& s, std::shared_ptr<const DecodedFrame> frame);
void OnPaint(State& s);

// Mouse (view_mouse.cpp)
void OnButtonDown(State& s, MouseButton button, WPARAM wParam, LPARAM lParam);
void OnButtonUp(State& s, MouseButton button, WPARAM wParam, LPARAM lParam);
void OnMouseMove(State& s, WPARAM wParam, LPARAM lParam);
void OnMouseLeave(State& s);
void OnCaptureChanged(State& s, HWND newCapture);
void OnWheel(State& s, WPARAM wParam, LPARAM lParam, bool horizontal);

// Keyboard (view_keyboard.cpp)
LRESULT OnKeyMessage(State& s, UINT message, WPARAM wParam, LPARAM lParam);
void OnChar(State& s, WPARAM wParam);
// The Windows clipboard with the page's text (UTF-8, the page's line ends) on it; false when
// the clipboard could not take it.
bool PutOnClipboard(State& s, const std::string& pageText);
// The clipboard's text as the page takes it; empty when it holds none.
std::string ClipboardTextForPage(State& s);
bool OnImeComposition(State& s, LPARAM lParam);

} // namespace view_window

} // namespace rt
