// The zoom badge: a small child of the address bar, drawn in the chrome's colours, with the bar's
// right margin kept clear for it so that typed text never runs under it.
#include "nav/zoom_badge.h"

#include <algorithm>
#include <cmath>

#include "nav/site_shield.h"
#include "shell/command_ids.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace {

HWND badge = nullptr;
constexpr int kBadgeWidth = 52;
constexpr int kBadgeGap = 8; // from the bar's rounded right end

void PlaceInBar() {
    RECT bar{};
    GetClientRect(Main.addressBar, &bar);
    const int height = bar.bottom - bar.top;
    // Repainted where it goes and where it was, as the bar's end moves (see the site shield).
    MoveWindow(badge, bar.right - kBadgeWidth - kBadgeGap - SiteShieldReservedWidth(), 3,
               kBadgeWidth, std::max(0, height - 6), TRUE);
}

void SetRightMargin(int pixels) {
    // The site shield's room at the bar's end is kept clear too; the bar is told only of a
    // change, as every page event comes through here.
    static int set = -1;
    pixels += SiteShieldReservedWidth();
    if (pixels == set)
        return;
    set = pixels;
    SendMessageW(Main.addressBar, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, pixels));
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    const bool dark = Settings.theme == 1;
    const auto& colors = palette::ForTheme(dark);
    gdi::Brush field = gdi::SolidBrush(colors.field);
    FillRect(dc, &r, field.get());
    gdi::Brush tint = gdi::SolidBrush(AccentTint());
    gdi::Pen outline = gdi::SolidPen(1, AccentColor());
    {
        gdi::Select selectBrush(dc, tint.get());
        gdi::Select selectPen(dc, outline.get());
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 12, 12);
    }
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    gdi::Select selectFont(dc, UiFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colors.text);
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EndPaint(window, &ps);
}

} // namespace

std::wstring ZoomBadgeText(double factor, int startingPercent) {
    if (!(factor > 0) || !std::isfinite(factor))
        return {};
    const long percent = std::lround(factor * 100);
    if (percent == startingPercent)
        return {};
    return std::to_wstring(percent) + L"%";
}

void ShowZoomBadge(const std::wstring& text) {
    if (!Main.addressBar)
        return;
    if (text.empty()) {
        if (badge && IsWindowVisible(badge))
            ShowWindow(badge, SW_HIDE);
        SetRightMargin(0);
        return;
    }
    wchar_t shown[16] = {};
    if (badge && IsWindowVisible(badge) && GetWindowTextW(badge, shown, 16) && text == shown) {
        // Every page event refreshes the chrome; most leave the zoom as it was, while the
        // shield beside it may have come or gone.
        PlaceInBar();
        SetRightMargin(kBadgeWidth + kBadgeGap + 4);
        return;
    }
    if (!badge || !IsWindow(badge) || GetParent(badge) != Main.addressBar) {
        badge = CreateWindowExW(0, kZoomBadgeClass, L"", WS_CHILD, 0, 0, 0, 0, Main.addressBar,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!badge)
            return;
    }
    SetWindowTextW(badge, text.c_str());
    PlaceInBar();
    SetRightMargin(kBadgeWidth + kBadgeGap + 4);
    ShowWindow(badge, SW_SHOWNA);
    InvalidateRect(badge, nullptr, TRUE);
}

void RefitZoomBadge() {
    if (badge && IsWindowVisible(badge))
        PlaceInBar();
}

LRESULT CALLBACK ZoomBadgeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // A click puts the zoom back; it does not put the keyboard into the address bar.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP:
        RequestCommand(IDM_ZOOM_RESET);
        return 0;
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_NCDESTROY:
        if (window == badge)
            badge = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
