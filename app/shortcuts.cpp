#include "app/shortcuts.h"

#include <windows.h>

#include <iterator>

namespace shortcuts {

namespace {

enum Modifiers : unsigned {
    kNone = 0,
    kCtrl = 1,
    kShift = 2,
    kAlt = 4,
};

struct Binding {
    unsigned modifiers;
    unsigned key;
    Command command;
};

// The habits of the major desktop browsers on Windows.
constexpr Binding kBindings[] = {
    {kCtrl, 'T', Command::NewTab},
    {kCtrl | kShift, 'N', Command::NewIncognitoTab},
    {kCtrl, 'W', Command::CloseTab},
    {kCtrl, VK_F4, Command::CloseTab},
    {kCtrl | kShift, 'T', Command::ReopenClosedTab},
    {kCtrl, VK_TAB, Command::NextTab},
    {kCtrl, VK_NEXT, Command::NextTab},
    {kCtrl | kShift, VK_TAB, Command::PreviousTab},
    {kCtrl, VK_PRIOR, Command::PreviousTab},
    {kCtrl, '9', Command::LastTab},
    {kCtrl, VK_NUMPAD9, Command::LastTab},
    {kCtrl, 'L', Command::FocusAddressBar},
    {kAlt, 'D', Command::FocusAddressBar},
    {kNone, VK_F6, Command::FocusAddressBar},
    {kNone, VK_F5, Command::Reload},
    {kCtrl, 'R', Command::Reload},
    {kCtrl, VK_F5, Command::ReloadIgnoringCache},
    {kShift, VK_F5, Command::ReloadIgnoringCache},
    {kCtrl | kShift, 'R', Command::ReloadIgnoringCache},
    {kNone, VK_ESCAPE, Command::Stop},
    {kAlt, VK_LEFT, Command::Back},
    {kAlt, VK_RIGHT, Command::Forward},
    {kAlt, VK_HOME, Command::Home},
    {kCtrl, 'D', Command::Bookmark},
    {kCtrl, 'H', Command::History},
    {kCtrl | kShift, 'O', Command::Bookmarks},
    // Plus is Shift+'=' on many layouts: both count, as does the keypad's.
    {kCtrl, VK_OEM_PLUS, Command::ZoomIn},
    {kCtrl | kShift, VK_OEM_PLUS, Command::ZoomIn},
    {kCtrl, VK_ADD, Command::ZoomIn},
    {kCtrl, VK_OEM_MINUS, Command::ZoomOut},
    {kCtrl, VK_SUBTRACT, Command::ZoomOut},
    {kCtrl, '0', Command::ZoomReset},
    {kCtrl, VK_NUMPAD0, Command::ZoomReset},
};

constexpr double kZoomLevels[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                  1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Zoom factors closer than this count as the same level.
constexpr double kSameLevel = 0.001;

} // namespace

Action ActionFor(const Chord& chord) {
    const unsigned modifiers =
        (chord.ctrl ? kCtrl : kNone) | (chord.shift ? kShift : kNone) | (chord.alt ? kAlt : kNone);
    // Ctrl+1 ... Ctrl+8, on the top row or the keypad: the tab at that position.
    if (modifiers == kCtrl) {
        if (chord.key >= '1' && chord.key <= '8')
            return {Command::SelectTab, static_cast<int>(chord.key - '1')};
        if (chord.key >= VK_NUMPAD1 && chord.key <= VK_NUMPAD8)
            return {Command::SelectTab, static_cast<int>(chord.key - VK_NUMPAD1)};
    }
    for (const Binding& binding : kBindings) {
        if (binding.modifiers == modifiers && binding.key == chord.key)
            return {binding.command, 0};
    }
    return {};
}

double NextZoomFactor(double current, int direction) {
    if (direction > 0) {
        for (double level : kZoomLevels) {
            if (level > current + kSameLevel)
                return level;
        }
    } else if (direction < 0) {
        for (auto level = std::rbegin(kZoomLevels); level != std::rend(kZoomLevels); ++level) {
            if (*level < current - kSameLevel)
                return *level;
        }
    }
    return current;
}

} // namespace shortcuts
