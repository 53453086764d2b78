// The browser's command table as pure rules: one row per user command (its id and name, and
// when it is enabled or checked, decided from a small snapshot of the browser), the main menu
// laid out from the rows, and which command a toolbar button or a mouse button asks for. The
// menu, the toolbar, the keyboard and the tool windows all name commands by these ids, so they
// cannot disagree about what a command is or when it is available.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "shell/command_ids.h"

namespace commands {

// What the commands' states depend on, taken when they are shown.
struct CommandState {
    bool canGoBack = false;    // the active tab's web view has history behind it
    bool canGoForward = false; // ... and ahead of it
    bool adblock = false;
    bool desktop = false;
    bool dark = false;
    bool hasWebView = false; // the active tab has its web view (a new tab waits for one)
    bool loading = false;    // the active tab is loading
    bool fullScreen = false; // the page covers the monitor, the chrome hidden
};

using StateRule = bool (*)(const CommandState&);

struct CommandRow {
    int id;
    const wchar_t* name; // the menu's text for the commands it shows
    StateRule enabled;   // null: always enabled
    StateRule checked;   // null: not a toggle
};

// Every command, each once.
std::span<const CommandRow> AllCommands();

// The row of a command id; null when there is none.
const CommandRow* FindCommand(int id);

// What the menu and the toolbar show: a disabled command is greyed. A command that is asked for
// anyway still acts on the browser as it is by then, which may differ from the snapshot.
bool IsCommandEnabled(int id, const CommandState& state);
bool IsCommandChecked(int id, const CommandState& state);

struct MenuItem {
    std::wstring text; // empty for a separator
    int id = 0;        // 0 for a separator or a submenu
    bool greyed = false;
    bool checked = false;
    std::vector<MenuItem> submenu;

    bool IsSeparator() const { return text.empty(); }
};

// The main menu in display order, its items' states from the snapshot.
std::vector<MenuItem> BuildMainMenu(const CommandState& state);

// The command a child control of the main window asks for with its WM_COMMAND: the toolbar's
// buttons have control ids of their own; any other id is taken as a command id.
int CommandOfControl(int controlId);

// The command of a WM_APPCOMMAND (the mouse's back and forward buttons, the keyboard's browser
// keys); 0 for the ones the browser leaves to the system.
int CommandOfAppCommand(int appCommand);

} // namespace commands
