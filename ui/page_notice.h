// The tab area's notice: a message and one button over the place of the active tab's page, in
// the browser's look, when the page cannot be shown (see tabs/tab_notice.h).
#pragma once

#include <windows.h>

#include "tabs/tab_notice.h"

inline constexpr wchar_t kPageNoticeClass[] = L"QBPageNotice";

// Shows the notice over area (the main window's client coordinates), or hides it when the
// notice is empty. The button acts on the active tab.
void ShowPageNotice(const TabNotice& notice, const RECT& area);

LRESULT CALLBACK PageNoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
