// Toast notifications at the bottom right of the main window.
#pragma once

#include <windows.h>

#include <string>

enum ToastKind { Info = 0, Success = 1, Warning = 2 };

void ShowToast(const std::wstring& text, int kind);

LRESULT CALLBACK ToastProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
