// The id of every user command of the browser, whichever way it is asked for: the main menu, a
// toolbar button, a key, the mouse's side buttons or a tool window's button. A window of any
// layer asks the browser for a command by its id (RequestCommand), never by calling up into the
// browser, so every way to ask runs the same action.
#pragma once

#include <windows.h>

// The main menu's commands (the numbers its items have always had).
constexpr int IDM_BACK = 1001;
constexpr int IDM_FORWARD = 1002;
constexpr int IDM_BOOKMARK_PAGE = 1003;
constexpr int IDM_NEW_TAB = 1004;
constexpr int IDM_NEW_INCOGNITO_TAB = 1005;
constexpr int IDM_AD_BLOCK = 1006;
constexpr int IDM_BOOKMARKS = 1007;
constexpr int IDM_HISTORY = 1008;
constexpr int IDM_DESKTOP_MODE = 1009;
constexpr int IDM_THEME_LIGHT = 1010;
constexpr int IDM_THEME_DARK = 1011;
constexpr int IDM_RUN_JAVASCRIPT = 1012;
constexpr int IDM_CLEAR_CACHE = 1013;
constexpr int IDM_CLEAR_HISTORY = 1014;
constexpr int IDM_ABOUT = 1015;
constexpr int IDM_EXIT = 1016;
constexpr int IDM_SETTINGS = 1017;
constexpr int IDM_TABS = 1018;
constexpr int IDM_DONATE = 1019;

// Commands that have no menu item: keys, toolbar buttons, tool windows' buttons.
constexpr int IDM_CLOSE_TAB = 1020; // the active tab
constexpr int IDM_REOPEN_CLOSED_TAB = 1021;
constexpr int IDM_NEXT_TAB = 1022;
constexpr int IDM_PREVIOUS_TAB = 1023;
constexpr int IDM_SELECT_TAB = 1024; // the argument is the tab's index
constexpr int IDM_LAST_TAB = 1025;
constexpr int IDM_FOCUS_ADDRESS_BAR = 1026;
constexpr int IDM_RELOAD = 1027;
constexpr int IDM_RELOAD_IGNORING_CACHE = 1028;
constexpr int IDM_STOP = 1029;
constexpr int IDM_HOME = 1030;
constexpr int IDM_ZOOM_IN = 1031;
constexpr int IDM_ZOOM_OUT = 1032;
constexpr int IDM_ZOOM_RESET = 1033;
constexpr int IDM_RELOAD_OR_STOP = 1034; // the toolbar's reload button: stop while loading
constexpr int IDM_SHOW_MENU = 1035;
constexpr int IDM_CLOSE_ALL_TABS = 1036;
constexpr int IDM_CLEAR_BROWSING_DATA = 1037; // the argument is a set of the kinds below
// The home page's "Restore N tabs": the session a crash or a kill ended comes back.
constexpr int IDM_RESTORE_SESSION = 1060;
constexpr int IDM_FULL_SCREEN = 1061;
// Find in page: the menu's "Find in page" opens the active tab's find bar; the next and previous
// matches have keys only.
constexpr int IDM_FIND = 1062;
constexpr int IDM_FIND_NEXT = 1063;
constexpr int IDM_FIND_PREVIOUS = 1064;
// The downloads panel: the menu's "Downloads", Ctrl+J and the toolbar's downloads button.
constexpr int IDM_DOWNLOADS = 1070;

// What IDM_CLEAR_BROWSING_DATA clears, combined as bits.
constexpr LPARAM kClearCache = 1;
constexpr LPARAM kClearHistory = 2;
constexpr LPARAM kClearCookies = 4;

// Runs a command as a click would (WM_COMMAND to the main window); the few commands that take
// an argument find it in argument. Nothing happens before the main window exists or after it
// closed.
void RequestCommand(int id, LPARAM argument = 0);
