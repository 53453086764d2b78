// The toolbar band and its owner-drawn buttons. Their commands are the command table's
// (app/commands.h).
#pragma once

#include <windows.h>

#include "webview_api.h"

// Paints the toolbar band below the tab strip (part of the main window's background).
void PaintToolbarBand(HDC dc, const RECT& client);

// Paints an owner-drawn toolbar button; false when the item is not one of them.
bool DrawToolbarButton(const DRAWITEMSTRUCT* item);

// Shows the downloads button once the session has a download (the address bar making room) and
// repaints its ring of the running downloads' progress.
void RefreshDownloadsButton();
