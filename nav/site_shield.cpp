/*
 * Draws the count of blocked requests in a small child window of the address bar and opens a popup
 * from it to switch protection for the active tab's site. ShowSiteShield turns the tab's state
 * into a short text and stores it as the child's window text, which PaintShield reads back when
 * painting. A click on the child runs OpenPanel, and the popup's controls are built while its
 * window is being created. A click on the switch travels through WM_COMMAND to
 * SetActiveSiteProtection, which stores the choice, updates the shield and reloads the page. The
 * window procedures clear the two shared handles on destruction, and both window classes must be
 * registered before those windows are created.
 */
#include "nav/site_shield.h"

#include <commctrl.h>

#include <algorithm>

#include "content/site_protection.h"
#include "shell/common_controls.h"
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
// Non-null while the panel exists, which is how OpenPanel tells a second click from a first.
HWND panel = nullptr;
constexpr int kShieldWidth = 46;
constexpr int kShieldGap = 6; // from the bar's rounded right end
constexpr int kPanelWidth = 270;
// The lowest control ends at 64 + 20 = 84, which leaves the same 12 pixels below it as at the
// sides.
constexpr int kPanelHeight = 96;
constexpr int kSwitchId = 7401;
constexpr COLORREF kOnColor = palette::Hex(0x16A34A);
constexpr COLORREF kOffColor = palette::Hex(0x9CA3AF);

// A null tab, the home page and an address that yields no site count alike as no web page.
bool ActiveIsWebPage(const std::shared_ptr<Tab>& tab) {
    return tab && !tab->isHome && !SiteOfUrl(tab->url).empty();
}

// Needs both the shield and the address bar to exist. In a bar 600 wide the shield starts at 600 -
// 46 - 6 = 548 and ends at 594.
void PlaceInBar() {
    RECT bar{};
    GetClientRect(Main.addressBar, &bar);
    // Three pixels stay free above and below, so a bar 30 high gives a shield 24 high; under 6 the
    // height is held at 0 instead of going negative.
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
    // The whole area is filled because WM_ERASEBKGND erases nothing, and the old count would
    // otherwise show through the new one.
    gdi::FillSolid(dc, r, colors.field);
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    // Must match the word SiteShieldText returns for a site without protection; it picks both the
    // grey fill and the quieter text colour.
    const bool off = std::wstring(text) == L"off";
    // A shield: flat top, sides narrowing to a point.
    const int top = r.top + 2, bottom = r.bottom - 2, left = r.left + 2, width = 16;
    // In a shield 24 high, top is 2 and bottom 22: the sides run straight down to 12 and meet at
    // the point (10, 22).
    const POINT outline[] = {{left, top},
                             {left + width, top},
                             {left + width, top + (bottom - top) / 2},
                             {left + width / 2, bottom},
                             {left, top + (bottom - top) / 2}};
    {
        // Locals are destroyed in reverse order, so both selections end before the brush they
        // refer to.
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

// The switch is drawn here: the system's check box keeps a white square and black tick in the
// dark theme. Its state is the panel's own, kept on the button.
bool SwitchOn(HWND box) {
    return GetWindowLongPtrW(box, GWLP_USERDATA) != 0;
}

void DrawSwitch(const DRAWITEMSTRUCT* item) {
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    gdi::FillSolid(dc, r, colors.base);
    const bool on = SwitchOn(item->hwndItem);
    const int size = 14;
    // Centres the square vertically: in a button 24 high it runs from 5 to 19, and from 3 to 17
    // across.
    const int top = r.top + (r.bottom - r.top - size) / 2;
    const RECT square{r.left + 3, top, r.left + 3 + size, top + size};
    {
        gdi::Brush face = gdi::SolidBrush(on ? AccentColor() : colors.field);
        gdi::Pen edge = gdi::SolidPen(1, on ? AccentColor() : colors.secondaryText);
        gdi::Select selectBrush(dc, face.get());
        gdi::Select selectPen(dc, edge.get());
        RoundRect(dc, square.left, square.top, square.right, square.bottom, 4, 4);
    }
    if (on) {
        // The tick in the background's colour: white on the light theme's deep accent, dark on
        // the dark theme's pale one.
        gdi::Pen tick = gdi::SolidPen(2, colors.base);
        gdi::Select selectPen(dc, tick.get());
        // Offsets within the 14-pixel square: with its corner at (3, 5) the tick goes (6, 12), (9,
        // 15), (14, 9).
        const POINT points[] = {{square.left + 3, square.top + 7},
                                {square.left + 6, square.top + 10},
                                {square.left + 11, square.top + 4}};
        Polyline(dc, points, 3);
    }
    RECT label{square.right + 6, r.top, r.right, r.bottom};
    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle style(dc, colors.text);
    wchar_t text[64] = {};
    GetWindowTextW(item->hwndItem, text, 64);
    DrawTextW(dc, text, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (item->itemState & ODS_FOCUS) {
        // A ring around the square: a frame around the words would blur them.
        RECT ring{square.left - 2, square.top - 2, square.right + 2, square.bottom + 2};
        gdi::Brush accent = gdi::SolidBrush(AccentColor());
        FrameRect(dc, &ring, accent.get());
    }
}

// DestroyWindow sends WM_NCDESTROY before it returns, and ProtectionPanelProc sets the handle to
// null there, so it is not reset here.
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
    // Screen coordinates, as a popup window is placed on the screen and not inside its owner. The
    // right edges line up: a shield ending at 900 puts the panel's left edge at 630.
    GetWindowRect(shield, &at);
    // WM_CREATE runs inside this call, so OnPanelCreate must work from the window it is given: the
    // shared handle is not set yet.
    panel = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kProtectionPanelClass, L"",
                            WS_POPUP, std::max(0L, at.right - kPanelWidth),
                            at.bottom + 4, kPanelWidth, kPanelHeight, Main.window, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!panel)
        return;
    ShowWindow(panel, SW_SHOW);
    // The panel has to be active first, or no WM_ACTIVATE with WA_INACTIVE would come later to
    // close it.
    SetForegroundWindow(panel);
}

// The switch has the keyboard: Escape there closes the panel, as it closes any popup.
LRESULT CALLBACK SwitchKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        // This destroys the switch along with the panel, so the handle must not be used afterwards
        // and the message goes no further.
        ClosePanel();
        return 0;
    }
    // A subclass has to be removed before its window is gone; the procedure and the id 1 must be
    // those passed to SubclassControl.
    if (message == WM_NCDESTROY)
        RemoveControlSubclass(window, SwitchKeys, 1);
    return DefSubclassWindowProc(window, message, wParam, lParam);
}

// Site, count and switch state are read once here; the open panel does not follow later changes.
void OnPanelCreate(HWND window) {
    const auto tab = GetActiveTab();
    const std::string site = tab ? SiteOfUrl(tab->url) : std::string();
    const std::wstring siteText = FromUtf8(site);
    HWND title =
        CreateWindowExW(0, L"STATIC", siteText.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 10,
                        kPanelWidth - 24, 20, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    // For a child window the menu argument carries the control id, by which the panel recognises
    // the switch in WM_DRAWITEM and WM_COMMAND.
    HWND box = CreateWindowExW(0, L"BUTTON", L"Protection on this site",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 12, 34,
                               kPanelWidth - 24, 24, window, reinterpret_cast<HMENU>(kSwitchId),
                               GetModuleHandleW(nullptr), nullptr);
    const std::wstring count =
        std::to_wstring(tab ? tab->blockedRequests : 0) + L" blocked on this page";
    HWND hint =
        CreateWindowExW(0, L"STATIC", count.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 12, 64,
                        kPanelWidth - 24, 20, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND control : {title, box, hint})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    // The stored value is the reverse of the question asked: 1 means protected, 0 means off.
    SetWindowLongPtrW(box, GWLP_USERDATA, IsProtectionOff(site) ? 0 : 1);
    SubclassControl(box, SwitchKeys, 1, 0);
    // With the focus here the space bar works the switch and Escape reaches SwitchKeys.
    SetFocus(box);
}

} // namespace

// The cap keeps the text within the narrow shield: 999 shows as "999", 1000 as "999+".
std::wstring SiteShieldText(bool webPage, bool protectionOn, unsigned blocked) {
    if (!webPage)
        return {};
    if (!protectionOn)
        return L"off";
    return blocked > 999 ? L"999+" : std::to_wstring(blocked);
}

// IsWindowVisible also looks at the parents, so a shield inside a hidden bar reserves nothing; a
// visible one reserves 46 + 6 = 52 pixels.
int SiteShieldReservedWidth() {
    return shield && IsWindowVisible(shield) ? kShieldWidth + kShieldGap : 0;
}

void ShowSiteShield() {
    if (!Main.addressBar)
        return;
    const auto tab = GetActiveTab();
    const bool webPage = ActiveIsWebPage(tab);
    // The test of webPage comes first so that a null tab is not dereferenced for its address.
    const std::wstring text = SiteShieldText(webPage, webPage && ProtectionOnFor(tab->url),
                                             tab ? tab->blockedRequests : 0);
    if (text.empty()) {
        if (shield && IsWindowVisible(shield))
            ShowWindow(shield, SW_HIDE);
        return;
    }
    // A shield left from an earlier address bar does not count; a new one is made as a child of
    // the present bar.
    if (!shield || !IsWindow(shield) || GetParent(shield) != Main.addressBar) {
        shield = CreateWindowExW(0, kSiteShieldClass, L"", WS_CHILD, 0, 0, 0, 0, Main.addressBar,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!shield)
            return;
    }
    wchar_t shown[16] = {};
    GetWindowTextW(shield, shown, 16);
    // Done on each call, as the bar may have changed size with the text unchanged, and before
    // showing, as a new shield is created with no size.
    PlaceInBar();
    if (!IsWindowVisible(shield))
        ShowWindow(shield, SW_SHOWNA);
    // An unchanged text is left alone, which spares a repaint on each refresh.
    if (text != shown) {
        SetWindowTextW(shield, text.c_str());
        InvalidateRect(shield, nullptr, TRUE);
    }
}

void InstallSiteShield() {
    // News from a background tab can be dropped, because ShowSiteShield reads the count from the
    // tab itself when it next runs.
    BlockedCountChanged = [](const std::shared_ptr<Tab>& tab) {
        if (tab && tab == GetActiveTab())
            ShowSiteShield();
    };
}

// Acts on the tab active at the moment of the call. The choice is stored before the reload so that
// the new load runs under it; a tab without a webview just has it stored.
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
    // Keeps an open panel active while the shield is clicked. Otherwise the press would close the
    // panel and the release would open it again.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONUP:
        OpenPanel();
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_NCDESTROY:
        // The comparison keeps the end of a replaced shield from clearing the handle of its
        // successor.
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
        // The system uses the returned brush after this call ends, so it is kept between calls and
        // made anew when the theme's base colour changes.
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
        // The theme's background inside a one-pixel edge of its outline colour (the system's
        // window border would stay light grey in the dark theme).
        const auto& colors = palette::ForTheme(Settings.theme == 1);
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r{};
        GetClientRect(window, &r);
        gdi::FillSolid(dc, r, colors.base);
        gdi::Brush edge = gdi::SolidBrush(colors.outline);
        FrameRect(dc, &r, edge.get());
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == kSwitchId) {
            DrawSwitch(item);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        // An owner-drawn button reports the second of two quick clicks as a double click; counting
        // both makes two quick clicks flip the switch twice.
        if (LOWORD(wParam) == kSwitchId &&
            (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_DOUBLECLICKED)) {
            HWND box = reinterpret_cast<HWND>(lParam);
            const bool on = !SwitchOn(box);
            SetWindowLongPtrW(box, GWLP_USERDATA, on ? 1 : 0);
            // No erasing is needed, since DrawSwitch fills the whole button.
            InvalidateRect(box, nullptr, FALSE);
            SetActiveSiteProtection(on);
        }
        return 0;
    // Serves Escape when the panel itself has the focus; with the focus on the switch, SwitchKeys
    // gets the key.
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            ClosePanel();
        return 0;
    // Closing is posted so that the window is not destroyed in the middle of its own activation
    // change; DefWindowProcW then answers WM_CLOSE by destroying it.
    case WM_ACTIVATE:
        // The panel goes as soon as the user turns to anything else.
        if (LOWORD(wParam) == WA_INACTIVE)
            PostMessageW(window, WM_CLOSE, 0, 0);
        // Returning here on activation keeps DefWindowProcW from moving the focus from the switch
        // to the panel.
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
