// Toast notifications at the bottom right of the main window.
#pragma once

#include <windows.h>

#include <string>

#include "shell/shell.h"

void ShowToast(const std::wstring& text, int kind);

// The latest notification's text and kind, whether or not it could be shown.
struct ToastMessage {
    std::wstring text;
    int kind = Info;
};
ToastMessage LastToast();

LRESULT CALLBACK ToastProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
