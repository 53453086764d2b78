// The tab strip: a painted band of rounded chips, one per tab, and a round new-tab button. It
// keeps no tab data: every paint reads the tab list and remembers where it put the chips, and a
// click is resolved against that last picture. More tabs than fit at the chips' minimum width
// scroll, by the wheel and by arrows at both ends; the new-tab button stays in place.
#include "ui/tab_strip.h"

#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/common_controls.h"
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

// How far the chips are scrolled, and what the strip showed when that was decided: when the
// active tab, the number of tabs or the width changes, the next paint brings the active chip
// wholly into view; otherwise the offset the user scrolled to stays.
struct StripScroll {
    int offset = 0;
    std::weak_ptr<Tab> active;
    int count = -1;
    int width = -1;
    // Wheel turns smaller than a notch, kept until they add up to one.
    int wheelRest = 0;
    // The arrow held down, repeating while the button stays down over it (0 when none).
    int heldDirection = 0;
};
StripScroll Scroll;

constexpr UINT_PTR kArrowRepeatTimer = 1;
constexpr UINT kArrowFirstRepeatMs = 400;
constexpr UINT kArrowRepeatMs = 70;

// The tooltip that shows a chip's whole title when the chip cuts it.
struct TitleTip {
    HWND window = nullptr;
    int chip = -1;      // the chip the tip is for, -1 for none
    bool stale = false; // the strip was repainted since the tip's place was set
    std::wstring text;
};
TitleTip Tip;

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

std::wstring ChipTitle(const Tab& tab) {
    std::wstring title = TabTitle(tab);
    return tab.incognito ? L"\u25D0 " + title : title;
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

    const std::wstring title = ChipTitle(tab);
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

// A triangle pointing the way the arrow scrolls, in the accent colour while there is further to
// go that way.
void PaintArrow(HDC dc, const RECT& arrow, bool left, bool enabled, const StripColors& colors) {
    const COLORREF colour = enabled ? AccentColor() : colors.outline;
    const LONG cx = (arrow.left + arrow.right) / 2;
    const LONG cy = (arrow.top + arrow.bottom) / 2;
    const POINT points[] = {
        {left ? cx - 4 : cx + 4, cy},
        {left ? cx + 4 : cx - 4, cy - 7},
        {left ? cx + 4 : cx - 4, cy + 7},
    };
    gdi::Brush fill = gdi::SolidBrush(colour);
    gdi::Pen outline = gdi::SolidPen(1, colour);
    gdi::Select selectBrush(dc, fill.get());
    gdi::Select selectPen(dc, outline.get());
    Polygon(dc, points, 3);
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

int ClientWidth(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.right - client.left;
}

// Scrolls the chips by whole chips and repaints at once, so the next click meets the chips
// where the user sees them.
void ScrollChips(HWND window, int chips) {
    // A paint still owed for a change of the active tab settles the offset first, so the
    // scroll starts from where that paint would put the chips.
    UpdateWindow(window);
    const int next = tabstrip::ScrollByChips(Scroll.offset, chips, static_cast<int>(TabList.size()),
                                             ClientWidth(window));
    if (next == Scroll.offset)
        return;
    Scroll.offset = next;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// A turn of the wheel moves one chip per notch: rolling it up, or tilting it left, moves to the
// tabs on the left.
void OnWheel(HWND window, int delta, bool horizontal) {
    Scroll.wheelRest += horizontal ? delta : -delta;
    const int notches = Scroll.wheelRest / WHEEL_DELTA;
    Scroll.wheelRest -= notches * WHEEL_DELTA;
    if (notches != 0)
        ScrollChips(window, notches);
}

void PressArrow(HWND window, int direction) {
    ScrollChips(window, direction);
    Scroll.heldDirection = direction;
    SetCapture(window);
    SetTimer(window, kArrowRepeatTimer, kArrowFirstRepeatMs, nullptr);
}

void ReleaseArrow(HWND window) {
    Scroll.heldDirection = 0;
    KillTimer(window, kArrowRepeatTimer);
}

// Holding an arrow down keeps scrolling while the pointer stays on it.
void OnArrowRepeat(HWND window) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    const auto kind = tabstrip::HitTest(LastLayout, cursor.x, cursor.y).kind;
    const int over = kind == tabstrip::HitKind::ScrollLeft    ? -1
                     : kind == tabstrip::HitKind::ScrollRight ? 1
                                                              : 0;
    if (Scroll.heldDirection != 0 && over == Scroll.heldDirection)
        ScrollChips(window, Scroll.heldDirection);
    if (Scroll.heldDirection != 0)
        SetTimer(window, kArrowRepeatTimer, kArrowRepeatMs, nullptr);
}

void OnLeftButtonDown(HWND window, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    const tabstrip::Hit hit = tabstrip::HitTest(LastLayout, x, y);
    if (hit.kind != tabstrip::HitKind::Nothing)
        LastEmptyClick = {};
    switch (hit.kind) {
    case tabstrip::HitKind::ScrollLeft:
        PressArrow(window, -1);
        break;
    case tabstrip::HitKind::ScrollRight:
        PressArrow(window, 1);
        break;
    case tabstrip::HitKind::NewTab:
        CreateNewTab(NewTabUrl(), true, false);
        break;
    case tabstrip::HitKind::Switch:
        if (const int index = CurrentIndexOf(hit.index); index >= 0) {
            SwitchToTab(index);
            // A click on the chip of the tab already active, cut at an edge, brings it whole
            // into view too.
            Scroll.count = -1;
            InvalidateRect(window, nullptr, FALSE);
        }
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

bool TitleIsCut(HWND window, const std::wstring& title, const RECT& chip) {
    gdi::WindowDC dc(window);
    if (!dc.get())
        return false;
    gdi::Select selectFont(dc.get(), UiFont);
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), title.c_str(), static_cast<int>(title.size()), &size);
    const RECT area = tabstrip::TitleRect(chip);
    return size.cx > area.right - area.left;
}

TTTOOLINFOW TipTool(HWND strip) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = strip;
    tool.uId = 1;
    return tool;
}

void EnsureTip(HWND strip) {
    if (Tip.window && IsWindow(Tip.window))
        return;
    if (!EnsureCommonControls())
        return;
    Tip.window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, strip, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!Tip.window)
        return;
    TTTOOLINFOW tool = TipTool(strip);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(Tip.window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(Tip.window, TTM_SETMAXTIPWIDTH, 0, 600);
}

// Points the tip at the chip under the pointer when that chip cuts its title, and at nothing
// otherwise; moving to another chip hides the tip shown for the last one.
void OnMouseMove(HWND window, LPARAM lParam) {
    const tabstrip::Hit hit = tabstrip::HitTest(LastLayout, static_cast<short>(LOWORD(lParam)),
                                                static_cast<short>(HIWORD(lParam)));
    const bool onChip =
        hit.kind == tabstrip::HitKind::Switch || hit.kind == tabstrip::HitKind::Close;
    const int chip = onChip ? hit.index : -1;
    if (chip == Tip.chip && !Tip.stale)
        return;
    EnsureTip(window);
    if (!Tip.window)
        return;
    if (chip != Tip.chip)
        SendMessageW(Tip.window, TTM_POP, 0, 0);
    Tip.chip = chip;
    Tip.stale = false;

    TTTOOLINFOW tool = TipTool(window);
    Tip.text.clear();
    const auto tab =
        chip >= 0 && chip < static_cast<int>(LastTabs.size()) ? LastTabs[chip].lock() : nullptr;
    if (tab) {
        const RECT& rect = LastLayout.chips[chip];
        const std::wstring title = ChipTitle(*tab);
        if (TitleIsCut(window, title, rect)) {
            Tip.text = title;
            IntersectRect(&tool.rect, &rect, &LastLayout.chipArea);
        }
    }
    SendMessageW(Tip.window, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    tool.lpszText = Tip.text.data();
    SendMessageW(Tip.window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void OnDestroy() {
    if (Tip.window)
        DestroyWindow(Tip.window);
    Tip = TitleTip{};
    Scroll.heldDirection = 0;
}

// The offset for this paint: the active chip brought wholly into view when what the strip
// shows has changed, the user's own scrolling kept otherwise.
int ScrollForPaint(int count, int width) {
    const auto active = GetActiveTab();
    const bool changed =
        active != Scroll.active.lock() || count != Scroll.count || width != Scroll.width;
    Scroll.active = active;
    Scroll.count = count;
    Scroll.width = width;
    Scroll.offset = changed ? tabstrip::ScrollToShow(ActiveIndex, Scroll.offset, count, width)
                            : tabstrip::ClampScroll(Scroll.offset, count, width);
    return Scroll.offset;
}

} // namespace

void PaintTabStrip(HDC dc, const RECT& client) {
    const StripColors colors = ColorsFor(Settings.theme == 1);
    PaintBackground(dc, client, colors.gradientBase, AccentTint());
    const int count = static_cast<int>(TabList.size());
    const int width = client.right - client.left;
    LastLayout = tabstrip::ComputeLayout(count, width, ScrollForPaint(count, width));
    LastTabs.assign(TabList.begin(), TabList.end());
    Tip.stale = true;

    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle transparent(dc, colors.activeTitle);
    {
        // Chips scrolled partly out of the band are cut at its edges, not drawn over the arrows.
        const int saved = SaveDC(dc);
        const RECT& area = LastLayout.chipArea;
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        const auto [first, last] = tabstrip::VisibleChips(LastLayout);
        for (int i = first; i < last && i < count; ++i) {
            if (!TabList[i])
                continue;
            PaintChip(dc, LastLayout.chips[i], *TabList[i], i == ActiveIndex, colors);
        }
        RestoreDC(dc, saved);
    }
    if (LastLayout.maxScroll > 0) {
        PaintArrow(dc, LastLayout.scrollLeft, true, LastLayout.scroll > 0, colors);
        PaintArrow(dc, LastLayout.scrollRight, false, LastLayout.scroll < LastLayout.maxScroll,
                   colors);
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
        OnLeftButtonDown(window, lParam);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        ReleaseArrow(window);
        return 0;
    case WM_TIMER:
        if (wParam == kArrowRepeatTimer)
            OnArrowRepeat(window);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(window, lParam);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        OnWheel(window, GET_WHEEL_DELTA_WPARAM(wParam), message == WM_MOUSEHWHEEL);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_MBUTTONUP:
        OnMiddleButtonUp(lParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
