// What the browser's small tool windows share: creation over the main window, controls built in
// code with UiFont, the theme's colours for their background and controls, and reading a
// control's whole text.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// A resizable popup with caption and close box, owned by the main window, sized and centred over
// it with CenterOverMain, not yet shown. param reaches WM_CREATE. Null when creation failed.
HWND CreateToolWindow(const wchar_t* windowClass, const wchar_t* title, int width, int height,
                      void* param = nullptr);

// Repaints every open tool window, after the theme or the accent changed: their colours are
// taken from the settings when they paint.
void RepaintToolWindows();

// The keys of a tool window, called by the message loop before the message is translated:
// Escape closes the window, Tab and Shift+Tab move between its controls (Ctrl+Tab out of a
// multi-line box), Enter presses the focused push button or acts on the focused list row as a
// double-click would. True when the key was used.
bool TranslateToolWindowKey(const MSG& message);

// Shows a tool window, restored if it was minimised, and brings it to the foreground; opening a
// window that is already open does the same. Tests replace it (under Wine without a window
// manager, a window once shown costs seconds to take down again).
extern std::function<void(HWND window)> ShowToolWindow;

// One child control, visible, with UiFont. Push buttons become owner-drawn, painted by
// DrawToolButton in the theme's colours (the system's grey buttons would not follow the theme).
HWND AddControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                int x, int y, int width, int height, DWORD exStyle = 0);

// The WM_CTLCOLOR... answer of the theme: base background, the given text colour (the theme's
// text colour when omitted), and the base brush.
LRESULT ThemedControlColors(HDC dc);
LRESULT ThemedControlColors(HDC dc, COLORREF text);

// WM_ERASEBKGND: the whole client area in the theme's base colour.
LRESULT EraseWithThemeBrush(HWND window, HDC dc);

// WM_DRAWITEM of an owner-drawn button made by AddControl from a push button; false for a
// control that is no button.
bool DrawToolButton(const DRAWITEMSTRUCT* item);

// What every tool window does with the messages it does not handle itself: the theme's
// background and control colours, the owner-drawn push buttons, the close box destroying the
// window, and the default window procedure for the rest.
LRESULT ToolWindowDefProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The control's whole text, however long.
std::wstring ControlText(HWND control);
