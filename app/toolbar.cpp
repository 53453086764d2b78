// The toolbar row (gradient band, four owner-drawn buttons), the chrome refresh, the theme
// switch and the profile clearing. The buttons' commands live in commands.cpp.
#include "app/toolbar.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/full_screen.h"
#include "app/session.h"
#include "app/toolbar_rules.h"
#include "downloads/download_list.h"
#include "nav/site_shield.h"
#include "nav/zoom_badge.h"
#include "ui/link_bubble.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tabs.h"
#include "ui/find_bar.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/tool_window.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kBandTop = 40;
constexpr int kBandHeight = 44;
constexpr int kBandStripes = 48;

bool DarkTheme() {
    return Settings.theme == 1;
}

void DrawArrowGlyph(HDC dc, int cx, int cy, bool mirrored, HBRUSH brush) {
    // The forward arrow is the back arrow mirrored around the centre.
    const int s = mirrored ? -1 : 1;
    const POINT head[] = {{cx - 11 * s, cy}, {cx + 1 * s, cy - 9}, {cx + 1 * s, cy + 9}};
    Polygon(dc, head, 3);
    const RECT shaft =
        mirrored ? RECT{cx - 11, cy - 3, cx - 1, cy + 4} : RECT{cx + 1, cy - 3, cx + 11, cy + 4};
    FillRect(dc, &shaft, brush);
}

void DrawStopGlyph(HDC dc, int cx, int cy, COLORREF colour) {
    gdi::Pen pen = gdi::SolidPen(3, colour);
    gdi::Select selectPen(dc, pen.get());
    MoveToEx(dc, cx - 8, cy - 8, nullptr);
    LineTo(dc, cx + 8, cy + 8);
    MoveToEx(dc, cx + 8, cy - 8, nullptr);
    LineTo(dc, cx - 8, cy + 8);
}

void DrawReloadGlyph(HDC dc, int cx, int cy, COLORREF colour) {
    {
        gdi::Pen pen = gdi::SolidPen(3, colour);
        gdi::Select selectPen(dc, pen.get());
        const int previous = SetArcDirection(dc, AD_COUNTERCLOCKWISE);
        // From the upper-left radial round the bottom to the upper-right one: the top stays open.
        Arc(dc, cx - 10, cy - 10, cx + 10, cy + 10, cx - 7, cy - 7, cx + 7, cy - 7);
        SetArcDirection(dc, previous);
    }
    const POINT head[] = {{cx + 10, cy - 10}, {cx - 1, cy - 16}, {cx - 1, cy - 4}};
    Polygon(dc, head, 3);
}

void DrawMenuGlyph(HDC dc, int cx, int cy) {
    for (int y : {cy - 11, cy - 3, cy + 5})
        Ellipse(dc, cx - 3, y, cx + 3, y + 6);
}

// An arrow down onto a tray.
void DrawDownloadsGlyph(HDC dc, int cx, int cy, HBRUSH brush) {
    const RECT shaft{cx - 2, cy - 9, cx + 2, cy + 1};
    FillRect(dc, &shaft, brush);
    const POINT head[] = {{cx - 7, cy}, {cx + 7, cy}, {cx, cy + 7}};
    Polygon(dc, head, 3);
    const RECT tray{cx - 9, cy + 9, cx + 9, cy + 11};
    FillRect(dc, &tray, brush);
}

// The share of the running downloads that has arrived, as an arc clockwise from the top over a
// faint full circle.
void DrawDownloadsRing(HDC dc, int cx, int cy, double share, COLORREF track, COLORREF accent) {
    constexpr int kRadius = 15;
    gdi::Select noBrush(dc, GetStockObject(NULL_BRUSH));
    {
        gdi::Pen pen = gdi::SolidPen(3, track);
        gdi::Select selectPen(dc, pen.get());
        Ellipse(dc, cx - kRadius, cy - kRadius, cx + kRadius, cy + kRadius);
    }
    if (share <= 0.005)
        return;
    gdi::Pen pen = gdi::SolidPen(3, accent);
    gdi::Select selectPen(dc, pen.get());
    if (share >= 0.995) {
        Ellipse(dc, cx - kRadius, cy - kRadius, cx + kRadius, cy + kRadius);
        return;
    }
    // A line through points of the ring rather than Arc: an arc whose ends fall on the same
    // pixel is a whole circle to GDI, and a download barely begun would show as done.
    const double sweep = share * 2 * 3.14159265358979;
    const int steps = std::max(1, static_cast<int>(std::ceil(share * 120)));
    std::vector<POINT> points;
    for (int i = 0; i <= steps; ++i) {
        const double angle = sweep * i / steps;
        points.push_back({cx + static_cast<int>(std::lround(kRadius * std::sin(angle))),
                          cy - static_cast<int>(std::lround(kRadius * std::cos(angle)))});
    }
    Polyline(dc, points.data(), static_cast<int>(points.size()));
}

bool IsToolbarButton(UINT id) {
    return id == IDC_BACK || id == IDC_FORWARD || id == IDC_RELOAD || id == IDC_MENU_BUTTON ||
           id == IDC_DOWNLOADS_BUTTON;
}

} // namespace

void PaintToolbarBand(HDC dc, const RECT& client) {
    const COLORREF base = palette::ForTheme(DarkTheme()).base;
    const COLORREF tint = AccentTint();
    for (int k = 0; k < kBandStripes; ++k) {
        const RECT stripe{client.left, kBandTop + kBandHeight * k / kBandStripes, client.right,
                          kBandTop + kBandHeight * (k + 1) / kBandStripes};
        gdi::FillSolid(dc, stripe, toolbar::BandStripeColor(k, base, tint));
    }
}

bool DrawToolbarButton(const DRAWITEMSTRUCT* item) {
    if (!item || !IsToolbarButton(item->CtlID))
        return false;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const bool dark = DarkTheme();
    const auto colors =
        toolbar::ButtonColorsFor(static_cast<int>(item->CtlID), item->itemState, dark,
                                 palette::ForTheme(dark).base, AccentTint(), AccentColor());

    gdi::FillSolid(dc, r, colors.face);
    if (colors.outlined) {
        gdi::Pen border = gdi::SolidPen(1, colors.border);
        gdi::Select selectPen(dc, border.get());
        gdi::Select selectBrush(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 8, 8);
    }

    gdi::Brush glyphBrush = gdi::SolidBrush(colors.glyph);
    gdi::Select selectBrush(dc, glyphBrush.get());
    gdi::Select selectPen(dc, GetStockObject(NULL_PEN));
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    switch (item->CtlID) {
    case IDC_BACK:
        DrawArrowGlyph(dc, cx, cy, false, glyphBrush.get());
        break;
    case IDC_FORWARD:
        DrawArrowGlyph(dc, cx, cy, true, glyphBrush.get());
        break;
    case IDC_RELOAD: {
        const auto tab = GetActiveTab();
        if (tab && tab->loading) {
            DrawStopGlyph(dc, cx, cy, colors.glyph);
        } else {
            DrawReloadGlyph(dc, cx, cy, colors.glyph);
        }
        break;
    }
    case IDC_DOWNLOADS_BUTTON:
        DrawDownloadsGlyph(dc, cx, cy, glyphBrush.get());
        if (const auto share = RunningDownloadsFraction())
            DrawDownloadsRing(dc, cx, cy, *share, palette::ForTheme(dark).outline, AccentColor());
        break;
    default:
        DrawMenuGlyph(dc, cx, cy);
        break;
    }
    return true;
}

void RefreshDownloadsButton() {
    if (!Main.downloadsButton)
        return;
    const bool wanted = !SessionDownloads().empty() && !FullScreenShown();
    // The button's own flag: a main window not shown yet hides every child from IsWindowVisible.
    const bool shown = (GetWindowLongPtrW(Main.downloadsButton, GWL_STYLE) & WS_VISIBLE) != 0;
    if (wanted != shown)
        LayoutMainWindow();
    InvalidateRect(Main.downloadsButton, nullptr, FALSE);
}

void RefreshChrome() {
    if (!Main.window)
        return;
    NoteSessionChange();
    LeavePageFullScreenOfHiddenTab();
    const auto tab = GetActiveTab();

    // The buttons are enabled as the menu's items are; a tab whose web view is still coming
    // leaves them as they were.
    if (const auto state = CurrentCommandState(); state.hasWebView) {
        for (const auto& [button, controlId] : {std::pair{Main.backButton, IDC_BACK},
                                                {Main.forwardButton, IDC_FORWARD},
                                                {Main.reloadButton, IDC_RELOAD},
                                                {Main.menuButton, IDC_MENU_BUTTON}}) {
            if (button)
                EnableWindow(button, commands::IsCommandEnabled(
                                         commands::CommandOfControl(controlId), state));
        }
    }

    if (Main.addressBar) {
        wchar_t buffer[4096] = {};
        GetWindowTextW(Main.addressBar, buffer, 4096);
        const auto wanted =
            toolbar::WantedAddressText(tab != nullptr, tab && tab->isHome, tab ? tab->url : L"");
        const auto update =
            toolbar::AddressTextUpdate(GetFocus() == Main.addressBar, buffer, wanted);
        if (update)
            SetWindowTextW(Main.addressBar, update->c_str());
    }

    double zoom = Settings.zoom / 100.0;
    if (tab && !tab->isHome && tab->controller)
        tab->controller->get_ZoomFactor(&zoom);
    ShowSiteShield();
    ShowZoomBadge(ZoomBadgeText(zoom, Settings.zoom));

    if (tab && tab->loading) {
        if (Main.progressBar)
            ShowWindow(Main.progressBar, SW_SHOWNA);
        SetTimer(Main.window, kProgressTimer, 40, nullptr);
    } else {
        if (Main.progressBar)
            ShowWindow(Main.progressBar, SW_HIDE);
        KillTimer(Main.window, kProgressTimer);
    }

    // The reload button shows a stop cross while loading: its glyph follows the state here.
    if (Main.reloadButton)
        InvalidateRect(Main.reloadButton, nullptr, FALSE);
    RepaintTabStrip();
}

void ApplyTheme() {
    const auto& colors = palette::ForTheme(DarkTheme());
    // The brush is the main window's; the old one is deleted only once the new one exists.
    if (HBRUSH fresh = CreateSolidBrush(colors.field)) {
        if (AddressBarBrush)
            DeleteObject(AddressBarBrush);
        AddressBarBrush = fresh;
    }

    // The address bar and the popups are repainted too, so every part of the chrome changes
    // colour at once rather than at its next unrelated repaint.
    for (HWND window : {Main.window, Main.tabStrip, Main.progressBar, Main.backButton,
                        Main.forwardButton, Main.reloadButton, Main.menuButton, Main.addressBar,
                        Main.suggestPopup, Main.urlPanel, Main.downloadsButton}) {
        if (window)
            RedrawWindow(window, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    RepaintToolWindows();
    RepaintFindBar();
    RepaintLinkBubble();

    // Copied: regenerating a page runs engine calls, and nothing may change the list under us.
    const auto tabs = TabList;
    for (const auto& tab : tabs) {
        if (tab && tab->isHome && tab->webview)
            ShowHomePage(tab);
    }
    RefreshChrome();
}
