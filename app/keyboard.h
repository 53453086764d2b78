// The browser's keyboard shortcuts and mouse habits, wherever the focus is: keys pressed in the
// chrome (the main window, the address bar, the toolbar) are caught in the message loop before
// the focused control sees them; keys pressed in a page are offered by the engine before the
// page sees them. Either way a key the browser uses goes no further, and every other key goes on
// untouched.
#pragma once

#include <windows.h>

#include <memory>

#include "app/shortcuts.h"
#include "webview_api.h"

struct Tab;

// Carries out a shortcut through the command table; false when the key goes on (Escape stops
// only a loading page that has the focus).
bool RunShortcut(const shortcuts::Action& action, shortcuts::KeySource source);

// The message loop's look at a queued message before it is translated and dispatched: true when
// it was a key press in the chrome that the browser used.
bool TranslateBrowserShortcut(const MSG& message);

// The message loop's look at a queued press in a page: a mouse button, or a key other than a
// modifier or Escape, in a window of the engine inside the main window (the active tab's page,
// the only one shown) lets that page ask for what needs the user's gesture (NoteUserGesture).
void NotePageGesture(const MSG& message);

// The engine's offer of a key pressed in a tab's page.
void OnPageAcceleratorKey(const std::shared_ptr<Tab>& tab, ICoreWebView2Controller* controller,
                          ICoreWebView2AcceleratorKeyPressedEventArgs* args);

// WM_APPCOMMAND of the main window (the mouse's back and forward buttons over the chrome, and
// the keyboard's browser keys); true when handled.
bool HandleAppCommand(int command);

// Lets every new web view offer its keys to the browser.
void InstallKeyboardShortcuts();
