#include "ui/run_js_window.h"

#include "scripts/script_saving.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/run_javascript.h"
#include "tabs/tabs.h"
#include "ui/palette.h"
#include "ui/tool_window.h"

RunJsWindowHandles RunJs;

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 460;
constexpr int kMargin = 12;
constexpr int kEditLeft = 76;
constexpr int kCodeTop = 74;
// Below the code: the result line, then the row of buttons 86 px apart.
constexpr int kCodeBottomGap = 86;
constexpr int kStatusFromBottom = 82;
constexpr int kStatusHeight = 24;
constexpr int kButtonsFromBottom = 44;
// A step of 86 leaves 8 pixels between buttons 78 wide.
constexpr int kButtonStep = 86;
constexpr int kButtonWidth = 78;
constexpr int kButtonHeight = 30;

// In order from left to right. Layout counts on four entries, and the ids must stay within
// IDC_RUNJS_RUN to IDC_RUNJS_CLOSE, the range WM_COMMAND lets through.
constexpr struct {
    int id;
    const wchar_t* text;
} kButtons[] = {{IDC_RUNJS_RUN, L"Run"},
                {IDC_RUNJS_SAVE, L"Save"},
                {IDC_RUNJS_CLEAR, L"Clear"},
                {IDC_RUNJS_CLOSE, L"Close"}};

// Results arrive later; only the latest run may write the result line.
unsigned LatestRun = 0;

// Does nothing while no window is open.
void ShowStatus(const std::wstring& text) {
    if (RunJs.status)
        SetWindowTextW(RunJs.status, text.c_str());
}

void Layout(HWND window, int width, int height) {
    if (RunJs.nameEdit)
        MoveWindow(RunJs.nameEdit, kEditLeft, 12, width - kEditLeft - kMargin, 26, TRUE);
    if (RunJs.codeEdit)
        MoveWindow(RunJs.codeEdit, kMargin, kCodeTop, width - 2 * kMargin,
                   height - kCodeTop - kCodeBottomGap, TRUE);
    if (RunJs.status)
        MoveWindow(RunJs.status, kMargin, height - kStatusFromBottom, width - 2 * kMargin,
                   kStatusHeight, TRUE);
    for (int i = 0; i < 4; ++i) {
        if (HWND button = GetDlgItem(window, kButtons[i].id))
            MoveWindow(button, kMargin + kButtonStep * i, height - kButtonsFromBottom, kButtonWidth,
                       kButtonHeight, TRUE);
    }
}

void OnCreate(HWND window) {
    RunJs.window = window;
    AddControl(window, L"STATIC", L"Name:", 0, 0, kMargin, 14, 60, 20);
    RunJs.nameEdit =
        AddControl(window, L"EDIT", L"", ES_AUTOHSCROLL, 0, 0, 0, 0, 0, WS_EX_CLIENTEDGE);
    AddControl(window, L"STATIC", L"Code:", 0, 0, kMargin, 50, 60, 20);
    RunJs.codeEdit =
        AddControl(window, L"EDIT", L"", WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                   0, 0, 0, 0, 0, WS_EX_CLIENTEDGE);
    // SS_NOPREFIX shows an ampersand in a result as it is.
    RunJs.status = AddControl(window, L"STATIC", L"", SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 0, 0, 0);
    for (const auto& button : kButtons)
        AddControl(window, L"BUTTON", button.text, BS_PUSHBUTTON, button.id, 0, 0, 0, 0);
    RECT client{};
    GetClientRect(window, &client);
    // Most controls were created with no size, so they are placed here once; WM_SIZE does it from
    // then on.
    Layout(window, client.right, client.bottom);
}

void Run(const std::wstring& code) {
    const auto tab = GetActiveTab();
    if (!tab)
        return;
    // The callback keeps its own copy of the number. If run 1 is slow and run 2 starts, LatestRun
    // is 2 and the result of run 1 is dropped when it arrives.
    const unsigned run = ++LatestRun;
    ShowStatus(L"");
    RunJavaScript(tab, code, [run](const std::wstring& text) {
        if (run == LatestRun)
            ShowStatus(text);
    });
    // Saved at each run, not only on closing. Without an active tab the function has already
    // returned and nothing is saved.
    Settings.lastjs = code;
    SaveSettings();
}

void OnCommand(HWND window, int id) {
    const std::wstring code = ControlText(RunJs.codeEdit);
    switch (id) {
    case IDC_RUNJS_RUN:
        Run(code);
        break;
    case IDC_RUNJS_SAVE:
        ShowStatus(SaveOutcomeText(SaveScriptOnce(ControlText(RunJs.nameEdit), code)));
        break;
    case IDC_RUNJS_CLEAR:
        SetWindowTextW(RunJs.codeEdit, L"");
        break;
    case IDC_RUNJS_CLOSE:
        DestroyWindowAtOnce(window);
        break;
    default:
        break;
    }
}

void OnDestroy() {
    // Closing keeps the code for the next opening, even in a later run of the browser.
    if (RunJs.codeEdit) {
        // The child controls still exist during WM_DESTROY, so the text can be read; this must
        // come before the handles are cleared.
        Settings.lastjs = ControlText(RunJs.codeEdit);
        SaveSettings();
    }
    RunJs = RunJsWindowHandles{};
    // Makes runs still under way out of date, so their results cannot appear in a window opened
    // later.
    ++LatestRun;
}

} // namespace

void OpenRunJsWindow() {
    if (RunJs.window) {
        ShowToolWindow(RunJs.window);
        return;
    }
    HWND window = CreateToolWindow(L"QBRunJs", L"Run JavaScript", kWidth, kHeight);
    if (!window)
        return;
    // WM_CREATE was handled inside CreateToolWindow, so the code box already exists here.
    SetWindowTextW(RunJs.codeEdit, Settings.lastjs.c_str());
    ShowToolWindow(window);
}

LRESULT CALLBACK RunJsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        Layout(window, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == RunJs.status)
            return ThemedControlColors(reinterpret_cast<HDC>(wParam),
                                       palette::ForTheme(Settings.theme == 1).secondaryText);
        break;
    case WM_COMMAND:
        // The two edit boxes have id 0, so their change and focus notifications stop here.
        if (LOWORD(wParam) >= IDC_RUNJS_RUN && LOWORD(wParam) <= IDC_RUNJS_CLOSE)
            OnCommand(window, LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        if (window == RunJs.window)
            OnDestroy();
        return 0;
    default:
        break;
    }
    return ToolWindowDefProc(window, message, wParam, lParam);
}
