// The painted tab strip: chips with titles and close zones, and the new-tab button.
#pragma once

#include <windows.h>

LRESULT CALLBACK TabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
