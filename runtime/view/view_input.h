#pragma once
// Pure rules of the view's mouse input: modifiers, buttons, coordinates under zoom, click
// series, wheel direction, the DevTools parameters they become, and the cursor for a CSS
// cursor name.

#include <windows.h>

#include <string_view>

#include <nlohmann/json.hpp>

namespace rt {

// DevTools modifier bits.
enum ModifierBit : int {
    kModifierAlt = 1,
    kModifierCtrl = 2,
    kModifierMeta = 4,
    kModifierShift = 8,
};

struct ModifierKeys {
    bool alt = false, ctrl = false, meta = false, shift = false;
};
int ModifierMask(const ModifierKeys& keys);

enum class MouseButton { None, Left, Middle, Right, Back, Forward };
const char* MouseButtonName(MouseButton button);

// DevTools `buttons` (left 1, right 2, middle 4, back 8, forward 16) from the MK_* flags of a
// mouse message's wParam.
int ButtonsFromKeyFlags(WPARAM flags);

// Zoom values a caller may hand us that would break the division (zero, negative, NaN) count
// as no zoom.
double EffectiveZoom(double zoom);

struct PagePoint {
    double x = 0, y = 0;
};
// Client pixels to page CSS pixels: the page is laid out at 1/zoom of the view's size.
PagePoint ClientToPage(int clientX, int clientY, double zoom);

// Counts the clicks of a series: a press of the same button, soon enough and near enough to
// the previous press, continues it (double, triple click); anything else starts a new one.
class ClickCounter {
public:
    struct Limits {
        unsigned timeMs = 500; // GetDoubleClickTime
        int width = 4;         // SM_CXDOUBLECLK
        int height = 4;        // SM_CYDOUBLECLK
    };
    // Returns the click count of this press.
    int Press(MouseButton button, int x, int y, unsigned timeMs, const Limits& limits);
    // The count of the latest press, for its release.
    int Current() const { return count_; }

private:
    MouseButton button_ = MouseButton::None;
    int x_ = 0, y_ = 0;
    unsigned time_ = 0;
    int count_ = 0;
};

// WM_MOUSEWHEEL's delta is positive when the wheel turns away from the user (scroll up);
// DevTools scrolls down for a positive deltaY, so the sign flips. One notch is 100 pixels.
double WheelDeltaToDeltaY(int wheelDelta);
// WM_MOUSEHWHEEL's delta is positive to the right, as DevTools' deltaX.
double HorizontalWheelDeltaToDeltaX(int wheelDelta);

struct MouseEvent {
    const char* type = "mouseMoved"; // mousePressed, mouseReleased, mouseMoved, mouseWheel
    PagePoint point;
    MouseButton button = MouseButton::None;
    int buttons = 0;
    int clickCount = 0;
    int modifiers = 0;
    double deltaX = 0, deltaY = 0; // mouseWheel only
};
// The params of Input.dispatchMouseEvent.
nlohmann::json MouseEventParams(const MouseEvent& event);

// The system cursor (an IDC_ resource id) for a CSS cursor keyword; unknown keywords get the
// arrow.
LPCWSTR CursorForCss(std::string_view cssCursor);

} // namespace rt
