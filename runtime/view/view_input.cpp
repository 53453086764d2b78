/*
 * Translates Win32 mouse and modifier values into the numbers, names and JSON that DevTools mouse
 * events use, and CSS cursor names into system cursors. Everything is a plain function of its
 * arguments except the click counter, which remembers the latest press and so must be told of
 * presses in order. The view's mouse handlers compute the point, buttons, count and deltas first,
 * then gather them in a MouseEvent for MouseEventParams.
 */
#include "view/view_input.h"

#include <cmath>
#include <cstdlib>

namespace rt {

// Ctrl with Shift gives 2 | 8 = 10.
int ModifierMask(const ModifierKeys& keys) {
    return (keys.alt ? kModifierAlt : 0) | (keys.ctrl ? kModifierCtrl : 0) |
           (keys.meta ? kModifierMeta : 0) | (keys.shift ? kModifierShift : 0);
}

const char* MouseButtonName(MouseButton button) {
    switch (button) {
    case MouseButton::Left:
        return "left";
    case MouseButton::Middle:
        return "middle";
    case MouseButton::Right:
        return "right";
    case MouseButton::Back:
        return "back";
    case MouseButton::Forward:
        return "forward";
    case MouseButton::None:
        break;
    }
    return "none";
}

// Each flag is mapped separately because the two layouts differ: MK_MBUTTON is 0x10 but becomes 4,
// the value MK_SHIFT has in the message.
int ButtonsFromKeyFlags(WPARAM flags) {
    return ((flags & MK_LBUTTON) ? 1 : 0) | ((flags & MK_RBUTTON) ? 2 : 0) |
           ((flags & MK_MBUTTON) ? 4 : 0) | ((flags & MK_XBUTTON1) ? 8 : 0) |
           ((flags & MK_XBUTTON2) ? 16 : 0);
}

double EffectiveZoom(double zoom) {
    // Infinity is refused too; dividing by it would put every point at 0.
    return std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
}

PagePoint ClientToPage(int clientX, int clientY, double zoom) {
    double z = EffectiveZoom(zoom);
    // Fractions are kept: at zoom 1.5, client x 100 becomes about 66.67.
    return {clientX / z, clientY / z};
}

int ClickCounter::Press(MouseButton button, int x, int y, unsigned timeMs, const Limits& limits) {
    // Unsigned subtraction copes with the tick count wrapping around.
    bool continues = count_ > 0 && button == button_ && timeMs - time_ <= limits.timeMs &&
                     std::abs(x - x_) <= limits.width / 2 && std::abs(y - y_) <= limits.height / 2;
    // The limits are halved because they describe a box centred on the previous press: a width of
    // 4 allows 2 pixels either side. A count of 0 means no press yet, so the initial fields never
    // match.
    count_ = continues ? count_ + 1 : 1;
    button_ = button;
    // Stored on each press, so the next one is measured from here and not from the start of the
    // series.
    x_ = x;
    y_ = y;
    time_ = timeMs;
    return count_;
}

namespace {
constexpr double kPixelsPerNotch = 100.0;
} // namespace

double WheelDeltaToDeltaY(int wheelDelta) {
    // WHEEL_DELTA is 120, so one notch away from the user gives -100. Working in double keeps the
    // small steps of fine wheels: 30 gives -25.
    return -static_cast<double>(wheelDelta) * kPixelsPerNotch / WHEEL_DELTA;
}

double HorizontalWheelDeltaToDeltaX(int wheelDelta) {
    return static_cast<double>(wheelDelta) * kPixelsPerNotch / WHEEL_DELTA;
}

nlohmann::json MouseEventParams(const MouseEvent& event) {
    nlohmann::json params = {
        {"type", event.type},           {"x", event.point.x},
        {"y", event.point.y},           {"button", MouseButtonName(event.button)},
        {"buttons", event.buttons},     {"clickCount", event.clickCount},
        {"modifiers", event.modifiers},
    };
    // The string_view makes this compare characters; two const char* would compare addresses. The
    // type must not be null.
    if (std::string_view(event.type) == "mouseWheel") {
        params["deltaX"] = event.deltaX;
        params["deltaY"] = event.deltaY;
    }
    return params;
}

LPCWSTR CursorForCss(std::string_view css) {
    struct Entry {
        std::string_view css;
        LPCWSTR cursor;
    };
    static const Entry kCursors[] = {
        {"pointer", IDC_HAND},         {"text", IDC_IBEAM},
        {"vertical-text", IDC_IBEAM},  {"wait", IDC_WAIT},
        {"progress", IDC_APPSTARTING}, {"crosshair", IDC_CROSS},
        {"cell", IDC_CROSS},           {"help", IDC_HELP},
        {"move", IDC_SIZEALL},         {"all-scroll", IDC_SIZEALL},
        {"not-allowed", IDC_NO},       {"no-drop", IDC_NO},
        {"ew-resize", IDC_SIZEWE},     {"e-resize", IDC_SIZEWE},
        {"w-resize", IDC_SIZEWE},      {"col-resize", IDC_SIZEWE},
        {"ns-resize", IDC_SIZENS},     {"n-resize", IDC_SIZENS},
        {"s-resize", IDC_SIZENS},      {"row-resize", IDC_SIZENS},
        {"nesw-resize", IDC_SIZENESW}, {"ne-resize", IDC_SIZENESW},
        {"sw-resize", IDC_SIZENESW},   {"nwse-resize", IDC_SIZENWSE},
        {"nw-resize", IDC_SIZENWSE},   {"se-resize", IDC_SIZENWSE},
    };
    // Names match exactly, case included, so "default" and "auto" fall through to the arrow as
    // unlisted names do.
    for (const Entry& entry : kCursors) {
        if (entry.css == css)
            return entry.cursor;
    }
    return IDC_ARROW;
}

} // namespace rt
