// The main window: its procedure, its children and their layout, the first load and shutdown.
// The state it shares with the rest of the browser lives in shell/shell.h.
#pragma once

#include <windows.h>

#include "shell/shell.h"

// Registers the eleven window classes of the browser.
bool RegisterWindowClasses(HINSTANCE instance);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The continuation of the first engine start: opens the one tab of a new run.
void OpenFirstTab();

// Where every child of the main window goes for a client area of the given size.
struct MainLayout {
    RECT tabStrip;
    RECT backButton;
    RECT forwardButton;
    RECT reloadButton;
    RECT menuButton;
    RECT downloadsButton; // empty while the session has no download
    RECT addressBar;
    RECT progressBar;
    RECT webView; // the controller bounds of every tab
};
MainLayout ComputeMainLayout(int width, int height, bool fullScreen = false,
                             bool downloadsButton = false);

// The first load: a left-over incognito profile removed, loader, normal environment, first tab.
// False when the loader failed (the user has been told and asked to close).
bool FirstLoad();

// Creates the main window 1100 x 760 centred on the primary screen; null on failure.
HWND CreateMainWindow(HINSTANCE instance);
