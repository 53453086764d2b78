// The actions of the command table: every way of asking for a command (the main menu, the
// toolbar's buttons, the keyboard, the mouse's side buttons, a tool window's request) ends in
// RunCommand with the command's id.
#pragma once

#include <windows.h>

#include "app/command_rules.h"
#include "shell/command_ids.h"

// How a command was asked for. After a key the user carries on typing, so the keyboard focus
// follows: a new tab is for typing an address into, and after changing tabs the page has the
// keys. A click, a menu choice or another window's request leaves the focus where it is.
enum class CommandSource { Window, Keyboard };

// Carries out a command on the browser as it is now; false when there is no such command.
// argument: the tab index of IDM_SELECT_TAB, the kinds of IDM_CLEAR_BROWSING_DATA.
bool RunCommand(int id, CommandSource source, LPARAM argument = 0);

// Whether RunCommand has an action for the id: every row of the table has one.
bool HasCommandAction(int id);

// The snapshot the commands' states are decided from: the active tab and the settings.
commands::CommandState CurrentCommandState();

// Handles WM_COMMAND of the main window other than the address bar's change notification: a
// menu choice, a toolbar button (by its control id) or a request of another window.
void HandleMainCommand(WPARAM wParam, LPARAM lParam);
