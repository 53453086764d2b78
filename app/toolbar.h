// The toolbar band and buttons, the main menu and the commands of the main window.
#pragma once

#include <windows.h>

#include "webview_api.h"

// Main menu command ids.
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

// Paints the toolbar band below the tab strip (part of the main window's background).
void PaintToolbarBand(HDC dc, const RECT& client);

// Paints an owner-drawn toolbar button; false when the item is not one of them.
bool DrawToolbarButton(const DRAWITEMSTRUCT* item);

// Handles WM_COMMAND of the main window other than the address bar's change notification.
void HandleMainCommand(WPARAM wParam, LPARAM lParam);
