// The URL panel under the address bar and the progress bar under the toolbar.
#pragma once

#include <windows.h>

constexpr int IDC_URL_PANEL_ADDRESS = 3001;
constexpr int IDC_URL_PANEL_COPY = 3002;

// Animation counter of the progress bar, advanced by the main window's timer.
extern int ProgressOffset;

// One tick of the main window's progress timer: advances ProgressOffset by 14 (wrapping instead
// of overflowing) and invalidates the progress bar.
void AdvanceProgress();

LRESULT CALLBACK UrlPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the panel under the address bar with the given address.
void ShowUrlPanel(const wchar_t* url);
void HideUrlPanel();
