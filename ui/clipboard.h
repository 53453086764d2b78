// Unicode text onto the clipboard, shared by the windows that offer a Copy button.
#pragma once

#include <windows.h>

#include <string>

// Puts the text on the clipboard as CF_UNICODETEXT with the owner window as clipboard owner.
// True only when the clipboard holds the text afterwards; on any failure (the clipboard is busy,
// the block cannot be allocated or filled) nothing half-made is put on it.
bool CopyTextToClipboard(HWND owner, const std::wstring& text);
// The clipboard's Unicode text; empty when it holds none or cannot be opened.
std::wstring ReadClipboardText(HWND owner);
