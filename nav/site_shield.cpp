#include "nav/site_shield.h"

#include <commctrl.h>

#include <algorithm>

#include "content/site_protection.h"
#include "shell/shell.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "store/site_protection.h"
#include "tabs/tabs.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/settings_window.h"

namespace {

HWND shield = nullptr;
HWND panel = nullptr;
constexpr int kShieldWidth = 46;
constexpr int kShieldGap = 6; // from the bar's rounded right end
constexpr int kPanelWidth = 270;
constexpr int kPanelHeight = 96;
constexpr int kSwitchId = 7401;
constexpr COLORREF kOnColor = palette::Hex(0x16A34A);
constexpr COLORREF kOffColor = palette::Hex(0x9CA3AF);

bool ActiveIsWebPage(const std::shared_ptr<Tab>& tab) {
    return tab && !tab->isHome && !SiteOfUrl(tab->url).empty();
}

void PlaceInBar() {
    RECT bar{};
    GetClientRect(Main.addressBar, &bar);
    const int height = bar.bottom - bar.top;
    // Repainted where it goes and where it was: the bar narrows when the toolbar gains a button,
    // and the shield's old picture would stay behind, the new one cut to what the bar showed.
    MoveWindow(shield, bar.right - kShieldWidth - kShieldGap, 3, kShieldWidth,
               std::max(0, height - 6), TRUE);
}

void PaintShield(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    gdi::FillSolid(dc, r, colors.field);
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    const bool off = std::wstring(text) == L"off";
    // A shield: flat top, sides narrowing to a point.
    const int top = r.top + 2, bottom = r.bottom - 2, left = r.left + 2, width = 16;
    const POINT outline[] = {{left, top},
                             {left + width, top},
                             {left + width, top + (bottom - top) / 2},
                             {left + width / 2, bottom},
                             {left, top + (bottom - top) / 2}};
    {
        gdi::Brush fill = gdi::SolidBrush(off ? kOffColor : kOnColor);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, GetStockObject(NULL_PEN));
        Polygon(dc, outline, 5);
    }
    RECT label{left + width + 3, r.top, r.right, r.bottom};
    gdi::Select selectFont(dc, UiFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, off ? colors.secondaryText : colors.text);
    DrawTextW(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(window, &ps);
}

void ClosePanel() {
    if (panel)
        DestroyWindow(panel);
}

void OpenPanel() {
    if (panel) {
        ClosePanel();
        return;
    }
    const auto tab = GetActiveTab();
    if (!ActiveIsWebPage(tab))
        return;
    RECT at{};
    GetWindowRect(shield, &at);
    panel = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kProtectionPanelClass, L"",
                            WS_POPUP | WS_BORDER, std::max(0L, at.right - kPanelWidth),
                            at.bottom + 4, kPanelWidth, kPanelHeight, Main.window, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!panel)
        return;
    ShowWindow(panel, SW_SHOW);
    SetForegroundWindow(panel);
}

// The switch has the keyboard: Escape there closes the panel, as it closes any popup.
LRESULT CALLBACK SwitchKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        ClosePanel();
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, SwitchKeys, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

void OnPanelCreate(HWND window) {
    const auto tab = GetActiveTab();
    const std::string site = tab ? SiteOfUrl(tab->url) : std::string();
    const std::wstring siteText = FromUtf8(site);
    HWND title =
        CreateWindowExW(0, L"STATIC", siteText.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 10,
                        kPanelWidth - 24, 20, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND box = CreateWindowExW(0, L"BUTTON", L"Protection on this site",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 12, 34,
                               kPanelWidth - 24, 24, window, reinterpret_cast<HMENU>(kSwitchId),
                               GetModuleHandleW(nullptr), nullptr);
    const std::wstring count =
        std::to_wstring(tab ? tab->blockedRequests : 0) + L" blocked on this page";
    HWND hint =
        CreateWindowExW(0, L"STATIC", count.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 64,
                        kPanelWidth - 24, 20, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND control : {title, box, hint})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    SendMessageW(box, BM_SETCHECK, IsProtectionOff(site) ? BST_UNCHECKED : BST_CHECKED, 0);
    SetWindowSubclass(box, SwitchKeys, 1, 0);
    SetFocus(box);
}

} // namespace

std::wstring SiteShieldText(bool webPage, bool protectionOn, unsigned blocked) {
    if (!webPage)
        return {};
    if (!protectionOn)
        return L"off";
    return blocked > 999 ? L"999+" : std::to_wstring(blocked);
}

int SiteShieldReservedWidth() {
    return shield && IsWindowVisible(shield) ? kShieldWidth + kShieldGap : 0;
}

void ShowSiteShield() {
    if (!Main.addressBar)
        return;
    const auto tab = GetActiveTab();
    const bool webPage = ActiveIsWebPage(tab);
    const std::wstring text = SiteShieldText(webPage, webPage && ProtectionOnFor(tab->url),
                                             tab ? tab->blockedRequests : 0);
    if (text.empty()) {
        if (shield && IsWindowVisible(shield))
            ShowWindow(shield, SW_HIDE);
        return;
    }
    if (!shield || !IsWindow(shield) || GetParent(shield) != Main.addressBar) {
        shield = CreateWindowExW(0, kSiteShieldClass, L"", WS_CHILD, 0, 0, 0, 0, Main.addressBar,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!shield)
            return;
    }
    wchar_t shown[16] = {};
    GetWindowTextW(shield, shown, 16);
    PlaceInBar();
    if (!IsWindowVisible(shield))
        ShowWindow(shield, SW_SHOWNA);
    if (text != shown) {
        SetWindowTextW(shield, text.c_str());
        InvalidateRect(shield, nullptr, TRUE);
    }
}

void InstallSiteShield() {
    BlockedCountChanged = [](const std::shared_ptr<Tab>& tab) {
        if (tab && tab == GetActiveTab())
            ShowSiteShield();
    };
}

void SetActiveSiteProtection(bool on) {
    const auto tab = GetActiveTab();
    if (!ActiveIsWebPage(tab))
        return;
    SetSiteProtection(SiteOfUrl(tab->url), on);
    RefreshUnprotectedSites();
    ShowSiteShield();
    if (tab->webview)
        tab->webview->Reload();
}

LRESULT CALLBACK SiteShieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintShield(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONUP:
        OpenPanel();
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_NCDESTROY:
        if (window == shield)
            shield = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK ProtectionPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnPanelCreate(window);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const auto& colors = palette::ForTheme(Settings.theme == 1);
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, colors.text);
        SetBkColor(dc, colors.base);
        static HBRUSH brush = nullptr;
        static COLORREF brushColor = 0;
        if (!brush || brushColor != colors.base) {
            if (brush)
                DeleteObject(brush);
            brush = CreateSolidBrush(colors.base);
            brushColor = colors.base;
        }
        return reinterpret_cast<LRESULT>(brush);
    }
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(window, &r);
        gdi::FillSolid(reinterpret_cast<HDC>(wParam), r,
                       palette::ForTheme(Settings.theme == 1).base);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kSwitchId && HIWORD(wParam) == BN_CLICKED) {
            const bool on =
                SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0) == BST_CHECKED;
            SetActiveSiteProtection(on);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            ClosePanel();
        return 0;
    case WM_ACTIVATE:
        // The panel goes as soon as the user turns to anything else.
        if (LOWORD(wParam) == WA_INACTIVE)
            PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCDESTROY:
        if (window == panel)
            panel = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
