// The painted tab strip: chips with titles and close zones, and the new-tab button.
#pragma once

#include <windows.h>

// Paints the whole strip for the current tab list into a DC and remembers where the chips went,
// for the next click.
void PaintTabStrip(HDC dc, const RECT& client);

LRESULT CALLBACK TabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
