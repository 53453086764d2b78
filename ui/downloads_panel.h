// The downloads panel: a tool window listing this session's downloads, newest first. Each row
// shows the name, the size and progress (received of total bytes, pace and time left while it
// runs) or its outcome, and its buttons: Cancel while running, Open and Show in folder when done,
// Retry when it failed or was cancelled. Up and Down choose a row, Left and Right its button,
// Enter presses it; the mouse presses a button directly, and a double-click opens a finished
// file. At most one panel is open.
#pragma once

#include <windows.h>

#include <string>

constexpr int IDC_DOWNLOADS_LIST = 4301;
constexpr int IDC_DOWNLOADS_EMPTY = 4302;

// Brings the open panel to the front, or opens it.
void OpenDownloadsPanel();
// The open panel, or null.
HWND DownloadsPanelWindow();
// Shows the session's downloads as they are now (a download began, progressed or ended).
void RefreshDownloadsPanel();

// The index, in the selected row, of the button Enter would press; -1 without a panel.
int DownloadsPanelFocusedButton();
// What a row of the open panel shows, as one line: "name | status | button | button"; empty
// for no such row.
std::wstring DownloadsPanelRowText(int row);

LRESULT CALLBACK DownloadsPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
