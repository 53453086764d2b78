/*
 * Decides what a pressed key means to the browser, without carrying anything out. ActionFor turns
 * a chord into a command, first by the rule for numbered tabs and then by a table. KeyGoesOn then
 * takes that command, where the key was pressed and the browser's state, and tells whether the key
 * is left to the focused control or page. NextZoomFactor separately steps through a fixed ladder
 * of zoom levels. Nothing here keeps state between calls.
 */
#include "app/shortcuts.h"

#include <windows.h>

#include <iterator>

namespace shortcuts {

namespace {

// Single bits, so that a combination is one number: Ctrl+Shift is 3.
enum Modifiers : unsigned {
    kNone = 0,
    kCtrl = 1,
    kShift = 2,
    kAlt = 4,
};

struct Binding {
    unsigned modifiers;
    unsigned key;
    int command;
};

// The habits of the major desktop browsers on Windows.
constexpr Binding kBindings[] = {
    {kCtrl, 'T', IDM_NEW_TAB},
    {kCtrl | kShift, 'N', IDM_NEW_INCOGNITO_TAB},
    {kCtrl, 'W', IDM_CLOSE_TAB},
    {kCtrl, VK_F4, IDM_CLOSE_TAB},
    {kCtrl | kShift, 'T', IDM_REOPEN_CLOSED_TAB},
    {kCtrl, VK_TAB, IDM_NEXT_TAB},
    {kCtrl, VK_NEXT, IDM_NEXT_TAB},
    {kCtrl | kShift, VK_TAB, IDM_PREVIOUS_TAB},
    {kCtrl, VK_PRIOR, IDM_PREVIOUS_TAB},
    {kCtrl, '9', IDM_LAST_TAB},
    {kCtrl, VK_NUMPAD9, IDM_LAST_TAB},
    {kCtrl, 'L', IDM_FOCUS_ADDRESS_BAR},
    {kAlt, 'D', IDM_FOCUS_ADDRESS_BAR},
    {kNone, VK_F6, IDM_FOCUS_ADDRESS_BAR},
    {kNone, VK_F5, IDM_RELOAD},
    {kCtrl, 'R', IDM_RELOAD},
    {kCtrl, VK_F5, IDM_RELOAD_IGNORING_CACHE},
    {kShift, VK_F5, IDM_RELOAD_IGNORING_CACHE},
    {kCtrl | kShift, 'R', IDM_RELOAD_IGNORING_CACHE},
    {kNone, VK_ESCAPE, IDM_STOP},
    {kNone, VK_F11, IDM_FULL_SCREEN},
    {kAlt, VK_LEFT, IDM_BACK},
    {kAlt, VK_RIGHT, IDM_FORWARD},
    {kAlt, VK_HOME, IDM_HOME},
    {kCtrl, 'D', IDM_BOOKMARK_PAGE},
    {kCtrl, 'H', IDM_HISTORY},
    {kCtrl | kShift, 'O', IDM_BOOKMARKS},
    // Plus is Shift+'=' on many layouts: both count, as does the keypad's.
    {kCtrl, VK_OEM_PLUS, IDM_ZOOM_IN},
    {kCtrl | kShift, VK_OEM_PLUS, IDM_ZOOM_IN},
    {kCtrl, VK_ADD, IDM_ZOOM_IN},
    {kCtrl, VK_OEM_MINUS, IDM_ZOOM_OUT},
    {kCtrl, VK_SUBTRACT, IDM_ZOOM_OUT},
    {kCtrl, '0', IDM_ZOOM_RESET},
    {kCtrl, VK_NUMPAD0, IDM_ZOOM_RESET},
    {kCtrl, 'F', IDM_FIND},
    {kNone, VK_F3, IDM_FIND_NEXT},
    {kShift, VK_F3, IDM_FIND_PREVIOUS},
    {kCtrl, 'J', IDM_DOWNLOADS},
};

// Must stay in ascending order, as NextZoomFactor takes the first match from either end.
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
            return {IDM_SELECT_TAB, static_cast<int>(chord.key - '1')};
        if (chord.key >= VK_NUMPAD1 && chord.key <= VK_NUMPAD8)
            return {IDM_SELECT_TAB, static_cast<int>(chord.key - VK_NUMPAD1)};
    }
    // Modifiers must match exactly: Ctrl+Alt, which Windows reports for AltGr on many layouts,
    // gives 5 and finds no binding.
    for (const Binding& binding : kBindings) {
        if (binding.modifiers == modifiers && binding.key == chord.key)
            return {binding.command, 0};
    }
    return {};
}

bool KeyGoesOn(int command, KeySource source, const commands::CommandState& state) {
    if (command == kNoCommand)
        return true;
    // Any other bound key is used up, even when its command is disabled at the moment.
    if (command != IDM_STOP)
        return false;
    // Escape in a page stops its loading, or leaves full screen; otherwise the page has it.
    if (state.fullScreen)
        return false;
    // Escape pressed in the chrome goes on to the focused control even while a page loads.
    return source != KeySource::Page || !commands::IsCommandEnabled(IDM_STOP, state);
}

// A factor between levels moves to its neighbour: 1.05 goes up to 1.1 or down to 1.0.
double NextZoomFactor(double current, int direction) {
    if (direction > 0) {
        for (double level : kZoomLevels) {
            // The tolerance keeps a rounded factor from being stuck: 1.0995 counts as 1.1 and goes
            // on to 1.25.
            if (level > current + kSameLevel)
                return level;
        }
    } else if (direction < 0) {
        for (auto level = std::rbegin(kZoomLevels); level != std::rend(kZoomLevels); ++level) {
            if (*level < current - kSameLevel)
                return *level;
        }
    }
    // Past either end of the ladder, or with direction 0, the factor stays as it was.
    return current;
}

} // namespace shortcuts
