// The common controls library, loaded when a control of it is first wanted (the tab strip's
// tip, a form's keys) rather than with the program: most starts use none of it, and under Wine
// it holds about a megabyte resident from the moment it is loaded.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Loads the library and registers its window classes (the tooltip's among them); false when it
// cannot be loaded.
bool EnsureCommonControls();

// The library's subclassing, as SetWindowSubclass, DefSubclassProc and RemoveWindowSubclass:
// without the library a window keeps its own procedure (and DefSubclassWindowProc falls back to
// DefWindowProcW).
BOOL SubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data);
LRESULT DefSubclassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RemoveControlSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
