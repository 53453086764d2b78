// The tab strip: a painted band of rounded chips, one per tab, and a round new-tab button. It
// keeps no tab data: every paint reads the tab list and remembers where it put the chips, and a
// click is resolved against that last picture.
#include "ui/tab_strip.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/tab_strip_layout.h"

namespace {

// Where the last paint put the chips and the new-tab button, and which tab each chip showed;
// empty before the first paint.
tabstrip::Layout LastLayout;
std::vector<std::weak_ptr<Tab>> LastTabs;

// The last single click on the strip's empty band: a second one soon after and close by is a
// double click, which opens a tab. The class asks for no double-click messages, so a double
// click on a chip or a button stays two single clicks.
struct EmptyClick {
    bool valid = false;
    DWORD time = 0;
    int x = 0, y = 0;
};
EmptyClick LastEmptyClick;

// The current index of the tab a chip showed at the last paint, or -1 when it has gone. A click
// that arrives after the list changed but before the repaint must not act on whichever tab has
// moved into that position.
int CurrentIndexOf(int chip) {
    if (chip < 0 || chip >= static_cast<int>(LastTabs.size()))
        return -1;
    const auto tab = LastTabs[chip].lock();
    if (!tab)
        return -1;
    for (size_t i = 0; i < TabList.size(); ++i) {
        if (TabList[i] == tab)
            return static_cast<int>(i);
    }
    return -1;
}

struct StripColors {
    COLORREF gradientBase;
    COLORREF activeFill;
    COLORREF inactiveFill;
    COLORREF outline;
    COLORREF activeTitle;
    COLORREF inactiveTitle; // also every close glyph
};

StripColors ColorsFor(bool dark) {
    const auto& p = palette::ForTheme(dark);
    return {p.field, p.base, p.inactiveChip, p.outline, p.text, p.secondaryText};
}

void PaintBackground(HDC dc, const RECT& client, COLORREF base, COLORREF tint) {
    const unsigned height = static_cast<unsigned>(client.bottom - client.top);
    if (client.bottom <= client.top)
        return;
    for (unsigned band = 0; band < 48; ++band) {
        const RECT stripe{client.left, client.top + static_cast<LONG>(band * height / 48),
                          client.right, client.top + static_cast<LONG>((band + 1) * height / 48)};
        gdi::FillSolid(dc, stripe, BlendColor(base, tint, static_cast<int>(100 * band / 48)));
    }
}

void PaintChip(HDC dc, const RECT& chip, const Tab& tab, bool active, const StripColors& colors) {
    {
        gdi::Brush fill = gdi::SolidBrush(active ? colors.activeFill : colors.inactiveFill);
        gdi::Pen outline = gdi::SolidPen(1, colors.outline);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, outline.get());
        RoundRect(dc, chip.left, chip.top, chip.right, chip.bottom, 6, 6);
    }
    if (active)
        gdi::FillSolid(dc, tabstrip::UnderlineRect(chip), AccentColor());

    std::wstring title = TabTitle(tab);
    if (tab.incognito)
        title = L"\u25D0 " + title;
    {
        gdi::TextStyle style(dc, active ? colors.activeTitle : colors.inactiveTitle);
        RECT area = tabstrip::TitleRect(chip);
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &area,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    gdi::TextStyle style(dc, colors.inactiveTitle);
    RECT close = tabstrip::CloseGlyphRect(chip);
    DrawTextW(dc, L"\u2715", -1, &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintNewTabButton(HDC dc, const RECT& button) {
    const COLORREF accent = AccentColor();
    {
        gdi::Brush fill = gdi::SolidBrush(accent);
        gdi::Pen outline = gdi::SolidPen(1, accent);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, outline.get());
        Ellipse(dc, button.left + 2, button.top + 2, button.right - 2, button.bottom - 2);
    }
    const LONG cx = (button.left + button.right) / 2;
    const LONG cy = (button.top + button.bottom) / 2;
    gdi::FillSolid(dc, RECT{cx - 9, cy - 2, cx + 9, cy + 3}, palette::kWhite);
    gdi::FillSolid(dc, RECT{cx - 2, cy - 9, cx + 3, cy + 9}, palette::kWhite);
}

void OnPaint(HWND window) {
    gdi::PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    gdi::BufferedPaint buffer(paint.dc(), client);
    PaintTabStrip(buffer.dc(), client);
}

bool IsSecondEmptyClick(int x, int y) {
    const DWORD now = static_cast<DWORD>(GetMessageTime());
    const bool second = LastEmptyClick.valid && now - LastEmptyClick.time <= GetDoubleClickTime() &&
                        std::abs(x - LastEmptyClick.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(y - LastEmptyClick.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A third click starts a new pair.
    LastEmptyClick = second ? EmptyClick{} : EmptyClick{true, now, x, y};
    return second;
}

void OnLeftButtonDown(LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    const tabstrip::Hit hit = tabstrip::HitTest(LastLayout, x, y);
    if (hit.kind != tabstrip::HitKind::Nothing)
        LastEmptyClick = {};
    switch (hit.kind) {
    case tabstrip::HitKind::NewTab:
        CreateNewTab(NewTabUrl(), true, false);
        break;
    case tabstrip::HitKind::Switch:
        if (const int index = CurrentIndexOf(hit.index); index >= 0)
            SwitchToTab(index);
        break;
    case tabstrip::HitKind::Close:
        if (const int index = CurrentIndexOf(hit.index); index >= 0)
            CloseTab(index);
        break;
    case tabstrip::HitKind::Nothing:
        if (IsSecondEmptyClick(x, y))
            CreateNewTab(NewTabUrl(), true, false);
        break;
    }
}

// A middle click anywhere on a chip closes its tab.
void OnMiddleButtonUp(LPARAM lParam) {
    const tabstrip::Hit hit = tabstrip::HitTest(LastLayout, static_cast<short>(LOWORD(lParam)),
                                                static_cast<short>(HIWORD(lParam)));
    if (hit.kind != tabstrip::HitKind::Switch && hit.kind != tabstrip::HitKind::Close)
        return;
    if (const int index = CurrentIndexOf(hit.index); index >= 0)
        CloseTab(index);
}

} // namespace

void PaintTabStrip(HDC dc, const RECT& client) {
    const StripColors colors = ColorsFor(Settings.theme == 1);
    PaintBackground(dc, client, colors.gradientBase, AccentTint());
    LastLayout =
        tabstrip::ComputeLayout(static_cast<int>(TabList.size()), client.right - client.left);
    LastTabs.assign(TabList.begin(), TabList.end());

    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle transparent(dc, colors.activeTitle);
    for (size_t i = 0; i < LastLayout.chips.size() && i < TabList.size(); ++i) {
        if (!TabList[i])
            continue;
        PaintChip(dc, LastLayout.chips[i], *TabList[i], static_cast<int>(i) == ActiveIndex, colors);
    }
    PaintNewTabButton(dc, LastLayout.newTabButton);
}

LRESULT CALLBACK TabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(lParam);
        return 0;
    case WM_MBUTTONUP:
        OnMiddleButtonUp(lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
