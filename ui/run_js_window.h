// The Run JavaScript window: a name, the code, a line for the last result, and Run, Save, Clear
// and Close. One window at most; it keeps the code in the setting "lastjs" across runs.
#pragma once

#include <windows.h>

constexpr int IDC_RUNJS_RUN = 6001;
constexpr int IDC_RUNJS_SAVE = 6002;
constexpr int IDC_RUNJS_CLEAR = 6003;
constexpr int IDC_RUNJS_CLOSE = 6004;

// The open window's handles; all null while no window is open.
struct RunJsWindowHandles {
    HWND window = nullptr;
    HWND nameEdit = nullptr;
    HWND codeEdit = nullptr;
    HWND status = nullptr; // the last run's result or the last save's outcome
};
extern RunJsWindowHandles RunJs;

// Brings the open window to the front, or opens it with the code of "lastjs".
void OpenRunJsWindow();

LRESULT CALLBACK RunJsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
