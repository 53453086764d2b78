// What this process's toast shows right now.
#pragma once

#include <windows.h>

#include <string>

// The text of this thread's toast while it is visible, else empty.
inline std::wstring ToastText() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (std::wstring(name) != L"QBToast")
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    wchar_t text[512] = {};
    if (found && IsWindowVisible(found))
        GetWindowTextW(found, text, 512);
    return text;
}
