// The browser's keyboard shortcuts as pure rules: which key with which modifiers means which
// command of the command table, whether a key the browser uses still goes on, and the steps the
// zoom keys move through. Keys that are not listed mean nothing to the browser and go on to the
// page or the focused control untouched.
#pragma once

#include "app/command_rules.h"

namespace shortcuts {

// The command of a key the browser does not use.
constexpr int kNoCommand = 0;

// Where a key was pressed: a page, or the browser's own chrome.
enum class KeySource { Page, Chrome };

// A pressed key (its virtual-key code) and the modifiers held with it. Modifiers must match
// exactly: Ctrl+Alt is AltGr on many layouts and types text, so it never means a shortcut.
struct Chord {
    unsigned key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct Action {
    int command = kNoCommand; // a command id
    int tab = 0;              // the tab index of IDM_SELECT_TAB
};

Action ActionFor(const Chord& chord);

// Whether a key that names a command still goes on to the page or the focused control. Every
// shortcut is the browser's even when it has nothing to do (no tab at that position, no
// history), except Escape's Stop: it is the page's own unless that page is loading and has the
// focus, and in the chrome it stays the control's (the address bar reverts).
bool KeyGoesOn(int command, KeySource source, const commands::CommandState& state);

// The zoom factor one step in (direction > 0) or out (direction < 0) from current, along the
// usual browser zoom levels from 25 % to 500 %; current itself when there is no further step.
double NextZoomFactor(double current, int direction);

} // namespace shortcuts
