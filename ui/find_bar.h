// The find bar: a text box, "N of M", previous and next buttons and a close box over the top of
// the page area, in the browser's look. Each tab keeps its own bar (Tab::find); the bar shows
// the active tab's. The search itself is the engine's find operation on the tab's web view.
#pragma once

#include <windows.h>

inline constexpr wchar_t kFindBarClass[] = L"QBFindBar";

// Opens the active tab's bar (or takes the focus back to it) with its text selected.
void OpenFindBar();
// The next (previous) match of the active tab's search; opens its bar when it has no text.
void FindAgain(bool forward);
// Closes the active tab's bar and takes its highlights away; the page gets the focus.
void CloseFindBar();
// Shows the active tab's bar over pageArea (the main window's client coordinates), or hides it.
void LayoutFindBar(const RECT& pageArea);
// Repaints the bar in the current theme.
void RepaintFindBar();
// Whether window is the bar or its text box.
bool IsFindBarWindow(HWND window);
// Fills the engine hooks through which the bar learns the counts and follows navigations.
void InstallFindBar();

LRESULT CALLBACK FindBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
