// Where a link goes: the address of the link under the pointer in a small bubble at the bottom
// left of the page area (the bottom right while the pointer is near there), in the browser's
// look. The engine tells the active tab's link as it changes (StatusBarTextChanged).
#pragma once

#include <windows.h>

inline constexpr wchar_t kLinkBubbleClass[] = L"QBLinkBubble";

// Follows the page area (the main window's client coordinates) and the active tab: another
// tab's link is not shown.
void LayoutLinkBubble(const RECT& pageArea);
// Repaints the bubble in the current theme.
void RepaintLinkBubble();
// Fills the engine hook through which the bubble learns the link under the pointer.
void InstallLinkBubble();

LRESULT CALLBACK LinkBubbleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
