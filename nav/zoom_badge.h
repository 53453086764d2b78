// The zoom badge at the end of the address bar: the active tab's zoom when it is not the zoom
// every tab starts with; a click puts it back.
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t kZoomBadgeClass[] = L"QBZoomBadge";

LRESULT CALLBACK ZoomBadgeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The badge's text for a tab's zoom factor, or nothing when it is the starting zoom (both in
// percent of the page's own size).
std::wstring ZoomBadgeText(double factor, int startingPercent);

// Shows the badge with that text inside the address bar's right end, or hides it for none.
void ShowZoomBadge(const std::wstring& text);
// Keeps a shown badge at the bar's end after the bar was moved or resized.
void RefitZoomBadge();
