// The browser's keyboard shortcuts as pure rules: which key with which modifiers means which
// command, and the steps the zoom keys move through. Keys that are not listed mean nothing to
// the browser and go on to the page or the focused control untouched.
#pragma once

namespace shortcuts {

enum class Command {
    None,
    NewTab,
    NewIncognitoTab,
    CloseTab,
    ReopenClosedTab,
    NextTab,
    PreviousTab,
    SelectTab, // Action::tab names the index
    LastTab,
    FocusAddressBar,
    Reload,
    ReloadIgnoringCache,
    Stop,
    Back,
    Forward,
    Home,
    Bookmark,
    History,
    Bookmarks,
    ZoomIn,
    ZoomOut,
    ZoomReset,
};

// A pressed key (its virtual-key code) and the modifiers held with it. Modifiers must match
// exactly: Ctrl+Alt is AltGr on many layouts and types text, so it never means a shortcut.
struct Chord {
    unsigned key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct Action {
    Command command = Command::None;
    int tab = 0; // the tab index of SelectTab
};

Action ActionFor(const Chord& chord);

// The zoom factor one step in (direction > 0) or out (direction < 0) from current, along the
// usual browser zoom levels from 25 % to 500 %; current itself when there is no further step.
double NextZoomFactor(double current, int direction);

} // namespace shortcuts
