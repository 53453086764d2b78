// The shield at the address bar's end: how many requests protection blocked on the active
// tab's page, and, on a click, a small panel with the one switch "Protection on this site".
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t kSiteShieldClass[] = L"QBSiteShield";
inline constexpr wchar_t kProtectionPanelClass[] = L"QBProtectionPanel";

LRESULT CALLBACK SiteShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProtectionPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What the shield shows for a page: the count, "off" where protection is off, nothing for the
// browser's own pages (the shield is hidden there).
std::wstring SiteShieldText(bool webPage, bool protectionOn, unsigned blocked);

// Shows the shield for the active tab (or hides it), at the address bar's end. Called by the
// chrome refresh and when the active tab's count changes.
void ShowSiteShield();
// The width the shield keeps clear at the bar's right end (0 while hidden), for the zoom badge.
int SiteShieldReservedWidth();

// Wires the blocked-count news to the shield. Called once at start.
void InstallSiteShield();

// Turns protection for the site of the active tab's page on or off, remembers it, and reloads
// the page so that it takes effect.
void SetActiveSiteProtection(bool on);
