/*
 * Shows a message with one button in a child window laid over the page area. The window is created
 * at the first notice and then hidden and shown again; the single Notice record holds its handles
 * and the text being shown. ShowPageNotice stores the notice, places both windows and invalidates
 * them, and the later WM_PAINT and WM_DRAWITEM messages draw from that record. A click goes to
 * RunNoticeAction for the active tab.
 */
#include "ui/page_notice.h"

#include <algorithm>

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tabs.h"
#include "ui/gdi.h"
#include "ui/palette.h"

namespace {

constexpr int kButtonId = 1;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 36;
constexpr int kTextHeight = 48;
constexpr int kGap = 12;

// The handles are null until the first notice and again after the window is destroyed. An empty
// notice clears only the text and keeps the window.
struct NoticeState {
    HWND window = nullptr;
    HWND button = nullptr;
    TabNotice notice;
};
NoticeState Notice;

// The message and the button, centred on the area a little above its middle.
struct NoticeLayout {
    RECT text;
    RECT button;
};
NoticeLayout LayoutFor(int width, int height) {
    // The block is 48 + 12 + 36 = 96 pixels high and ends at the middle of the area. At height 600
    // the text starts at 204 and the button covers 264 to 300; at height 150 the result would be
    // negative, so the block starts at 0.
    const int top = std::max(0, height / 2 - (kTextHeight + kGap + kButtonHeight));
    NoticeLayout l;
    // The max keeps the rectangle from turning inside out when the area is narrower than its two
    // margins.
    l.text = {16, top, std::max(16, width - 16), top + kTextHeight};
    const int left = (width - kButtonWidth) / 2;
    l.button = {left, top + kTextHeight + kGap, left + kButtonWidth,
                top + kTextHeight + kGap + kButtonHeight};
    return l;
}

void Paint(HWND window) {
    gdi::PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    gdi::BufferedPaint buffer(paint.dc(), client);
    HDC dc = buffer.dc();
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    gdi::FillSolid(dc, client, colors.base);
    // The window is exactly as large as the area given to ShowPageNotice, so the same calculation
    // puts the text right above the button that was placed there.
    const NoticeLayout l = LayoutFor(client.right, client.bottom);
    gdi::Select selectFont(dc, AddressFont);
    gdi::TextStyle style(dc, colors.text);
    RECT text = l.text;
    DrawTextW(dc, Notice.notice.text.c_str(), -1, &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// The button: an accent pill with white text, outlined while it has the focus.
void DrawButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT r = item.rcItem;
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    // The pill leaves the corners of its rectangle uncovered, so they get the window's background
    // first.
    gdi::FillSolid(dc, r, colors.base);
    const COLORREF accent = AccentColor();
    {
        // The order of declaration matters: locals are destroyed in reverse, so both selections
        // end before the brush and the pen they refer to.
        gdi::Brush fill = gdi::SolidBrush(accent);
        gdi::Pen outline = gdi::SolidPen((item.itemState & ODS_FOCUS) ? 2 : 1,
                                         (item.itemState & ODS_FOCUS) ? colors.text : accent);
        gdi::Select selectBrush(dc, fill.get());
        gdi::Select selectPen(dc, outline.get());
        // Corner ellipses as wide as the button is high make the ends half circles: 36 pixels
        // across for the 36 pixel button.
        RoundRect(dc, r.left, r.top, r.right, r.bottom, r.bottom - r.top, r.bottom - r.top);
    }
    gdi::Select selectFont(dc, UiFont);
    gdi::TextStyle style(dc, palette::kWhite);
    RECT text = r;
    // The label moves by one pixel while the button is held down, since an owner-drawn button gets
    // no pressed look from the system.
    if (item.itemState & ODS_SELECTED)
        OffsetRect(&text, 1, 1);
    DrawTextW(dc, Notice.notice.action.c_str(), -1, &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

void ShowPageNotice(const TabNotice& notice, const RECT& area) {
    if (notice.text.empty()) {
        Notice.notice = {};
        if (Notice.window)
            ShowWindow(Notice.window, SW_HIDE);
        return;
    }
    // The notice is a child of the main window and cannot be created before it.
    if (!Main.window)
        return;
    if (!Notice.window) {
        Notice.window =
            CreateWindowExW(0, kPageNoticeClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                            Main.window, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!Notice.window)
            return;
        Notice.button = CreateWindowExW(
            0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0,
            Notice.window, reinterpret_cast<HMENU>(kButtonId), GetModuleHandleW(nullptr), nullptr);
    }
    // Stored before the windows are invalidated, because painting reads the text from here and not
    // from the window titles.
    Notice.notice = notice;
    // The windows' own texts carry the notice too, for screen readers and test probes.
    SetWindowTextW(Notice.window, notice.text.c_str());
    SetWindowTextW(Notice.button, notice.action.c_str());
    const int width = area.right - area.left, height = area.bottom - area.top;
    // The layout is in the notice window's own coordinates, starting at 0,0; the area's offset is
    // used only to place the window itself.
    const NoticeLayout l = LayoutFor(width, height);
    MoveWindow(Notice.button, l.button.left, l.button.top, l.button.right - l.button.left,
               l.button.bottom - l.button.top, TRUE);
    // HWND_TOP puts the notice above its sibling windows.
    SetWindowPos(Notice.window, HWND_TOP, area.left, area.top, width, height, SWP_SHOWWINDOW);
    // A new text in an area of the same size would not cause a repaint by itself.
    InvalidateRect(Notice.window, nullptr, TRUE);
    InvalidateRect(Notice.button, nullptr, TRUE);
}

LRESULT CALLBACK PageNoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased; Paint fills the whole client area, so erasing first
        // would only flicker.
        return 1;
    case WM_DRAWITEM:
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            item && item->CtlID == kButtonId) {
            DrawButton(*item);
            return TRUE;
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
            // Acting may hide this window or start an engine: the notice is taken from the tab
            // again afterwards by the layout.
            RunNoticeAction(GetActiveTab());
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // The child button is already gone at this point, so both handles are dropped and the next
        // notice creates the windows anew.
        if (window == Notice.window)
            Notice = {};
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
