// The URL panel (the full address with a Copy button, under the address bar) and the progress
// bar (a sliding accent segment under the toolbar while the active tab loads).
#include "ui/url_panel.h"

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tabs.h"
#include "ui/chrome_layout.h"
#include "ui/clipboard.h"
#include "ui/gdi.h"
#include "ui/palette.h"

int ProgressOffset = 0;

namespace {

const palette::Palette& Colors() {
    return palette::ForTheme(Settings.theme == 1);
}

void OnCopy(HWND panel) {
    // The address of the tab active now, which may differ from the one the panel was shown for.
    if (const auto tab = GetActiveTab())
        CopyTextToClipboard(panel, tab->url);
    const bool hadFocus = IsChild(panel, GetFocus());
    HideUrlPanel();
    // The pressed button took the focus; it goes back to the main window with the panel gone.
    if (hadFocus && Main.window)
        SetFocus(Main.window);
}

void OnCreatePanel(HWND panel) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND address =
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_PATHELLIPSIS, 8, 8, 10, 24,
                        panel, reinterpret_cast<HMENU>(IDC_URL_PANEL_ADDRESS), instance, nullptr);
    HWND copy =
        CreateWindowExW(0, L"BUTTON", L"Copy", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 6, 68, 28,
                        panel, reinterpret_cast<HMENU>(IDC_URL_PANEL_COPY), instance, nullptr);
    for (HWND control : {address, copy}) {
        if (control && UiFont)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    }
}

void OnSizePanel(HWND panel, int clientWidth) {
    if (HWND address = GetDlgItem(panel, IDC_URL_PANEL_ADDRESS))
        MoveWindow(address, 8, 8, clientWidth - 88, 24, TRUE);
    if (HWND copy = GetDlgItem(panel, IDC_URL_PANEL_COPY))
        MoveWindow(copy, clientWidth - 76, 6, 68, 28, TRUE);
}

void PaintProgress(HWND bar) {
    gdi::PaintScope paint(bar);
    RECT client{};
    GetClientRect(bar, &client);
    gdi::FillSolid(paint.dc(), client, Colors().base);
    const auto segment = chrome::ProgressSegment(ProgressOffset, client.right);
    const RECT moving{segment.left, 0, segment.right, client.bottom};
    gdi::FillSolid(paint.dc(), moving, AccentColor());
}

} // namespace

void AdvanceProgress() {
    // Unsigned arithmetic: after about 71 days of loading the counter wraps instead of overflowing.
    ProgressOffset = static_cast<int>(static_cast<unsigned>(ProgressOffset) + 14u);
    if (Main.progressBar)
        InvalidateRect(Main.progressBar, nullptr, TRUE);
}

void ShowUrlPanel(const wchar_t* url) {
    if (!Main.urlPanel || !Main.addressBar)
        return;
    SetDlgItemTextW(Main.urlPanel, IDC_URL_PANEL_ADDRESS, url ? url : L"");
    RECT bar{};
    GetWindowRect(Main.addressBar, &bar);
    const auto place = chrome::BelowAddressBar(bar, chrome::kUrlPanelHeight);
    // Shown without activation: the address bar keeps the focus (and the panel with it).
    SetWindowPos(Main.urlPanel, HWND_TOP, place.x, place.y, place.width, place.height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void HideUrlPanel() {
    if (Main.urlPanel)
        ShowWindow(Main.urlPanel, SW_HIDE);
}

LRESULT CALLBACK UrlPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreatePanel(window);
        return 0;
    case WM_SIZE:
        OnSizePanel(window, LOWORD(lParam));
        return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, WindowBrush());
        return 1;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, Colors().base);
        SetTextColor(dc, Colors().text);
        return reinterpret_cast<LRESULT>(WindowBrush());
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_URL_PANEL_COPY) {
            OnCopy(window);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintProgress(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
