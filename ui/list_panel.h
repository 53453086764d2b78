// The list panel: one tool window class serving the bookmarks, the history and the open tabs,
// each a list with a row of buttons (the tabs list also has a filter box). At most one panel
// per list is open.
#pragma once

#include <windows.h>

#include <string>

#include "ui/list_panel_rules.h"

constexpr int IDC_PANEL_FILTER = 4001;
constexpr int IDC_PANEL_LIST = 4002;
constexpr int IDC_PANEL_FIRST_BUTTON = 4100; // the five slots are 4100..4104

// Sent to a panel to refill its list.
constexpr UINT WM_PANEL_REFRESH = WM_USER + 50;

// Brings the open panel of the mode to the front, or opens one with the given title.
void OpenListPanel(PanelMode mode, const std::wstring& title);

// Refills every open panel of the mode (for example after the history was cleared).
void RefreshPanels(PanelMode mode);

// The open panel of the mode, or null.
HWND ListPanelWindow(PanelMode mode);

LRESULT CALLBACK ListPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
