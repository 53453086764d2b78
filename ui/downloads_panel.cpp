#include "ui/downloads_panel.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "downloads/download_list.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "ui/downloads_panel_layout.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/tool_window.h"

namespace {

namespace layout = downloads_panel;
using downloads::Action;
using downloads::Outcome;

constexpr int kWidth = 560;
constexpr int kHeight = 420;
// While downloads run the rows are repainted this often, so a stalled one's pace falls even
// when no progress arrives.
constexpr UINT_PTR kPaceTimer = 1;
constexpr UINT kPaceTimerMs = 1000;

struct DownloadsPanel {
    HWND window = nullptr;
    HWND list = nullptr;
    HWND empty = nullptr;
    WNDPROC listBaseProc = nullptr;
    // The button the keyboard presses in the selected row; it starts at the row's first when the
    // selection moves to another download.
    int focusedButton = 0;
    int focusedId = 0;
    // The list had the keyboard when it emptied and hid (a retry takes its row away until the
    // new attempt comes): it takes the keyboard back when it shows again.
    bool listLostFocus = false;
};

std::unique_ptr<DownloadsPanel> Panel;

const palette::Palette& Colors() {
    return palette::ForTheme(Settings.theme == 1);
}

// The download a row of the list shows, by the id the row holds.
std::shared_ptr<SessionDownload> DownloadOfRow(int row) {
    if (!Panel || !Panel->list || row < 0)
        return nullptr;
    const LRESULT id = SendMessageW(Panel->list, LB_GETITEMDATA, row, 0);
    return id == LB_ERR ? nullptr : FindSessionDownload(static_cast<int>(id));
}

int SelectedRow() {
    return Panel && Panel->list ? static_cast<int>(SendMessageW(Panel->list, LB_GETCURSEL, 0, 0))
                                : -1;
}

// Keeps the keyboard's button with the selected download.
void FollowSelection() {
    const auto download = DownloadOfRow(SelectedRow());
    const int id = download ? download->id : 0;
    if (id != Panel->focusedId) {
        Panel->focusedId = id;
        Panel->focusedButton = 0;
    }
    if (download) {
        const int count = static_cast<int>(ActionsOf(*download).size());
        Panel->focusedButton = std::clamp(Panel->focusedButton, 0, std::max(0, count - 1));
    }
}

void RunAction(const SessionDownload& download, Action action) {
    const int id = download.id;
    switch (action) {
    case Action::Cancel:
        CancelSessionDownload(id);
        break;
    case Action::Open:
        OpenSessionDownload(id);
        break;
    case Action::ShowInFolder:
        ShowSessionDownloadInFolder(id);
        break;
    case Action::Retry:
        RetrySessionDownload(id);
        break;
    }
}

// The selected row's focused button, as Enter presses it.
void PressFocusedButton() {
    FollowSelection();
    const auto download = DownloadOfRow(SelectedRow());
    if (!download)
        return;
    const auto actions = ActionsOf(*download);
    if (Panel->focusedButton < static_cast<int>(actions.size()))
        RunAction(*download, actions[Panel->focusedButton]);
}

void Layout(int width, int height) {
    if (!Panel)
        return;
    MoveWindow(Panel->list, 8, 8, std::max(0, width - 16), std::max(0, height - 16), TRUE);
    MoveWindow(Panel->empty, 16, 16, std::max(0, width - 32), 24, TRUE);
}

void Refill() {
    if (!Panel || !Panel->list)
        return;
    const auto& all = SessionDownloads();
    bool same = static_cast<int>(SendMessageW(Panel->list, LB_GETCOUNT, 0, 0)) ==
                static_cast<int>(all.size());
    for (int row = 0; same && row < static_cast<int>(all.size()); ++row)
        same = static_cast<int>(SendMessageW(Panel->list, LB_GETITEMDATA, row, 0)) == all[row]->id;
    if (!same) {
        const int selectedId = Panel->focusedId;
        SendMessageW(Panel->list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(Panel->list, LB_RESETCONTENT, 0, 0);
        int selected = 0;
        for (int row = 0; row < static_cast<int>(all.size()); ++row) {
            // The name as the row's text (what a screen reader says), the id as its data.
            const LRESULT added = SendMessageW(Panel->list, LB_ADDSTRING, 0,
                                               reinterpret_cast<LPARAM>(all[row]->name.c_str()));
            SendMessageW(Panel->list, LB_SETITEMDATA, added, static_cast<LPARAM>(all[row]->id));
            if (all[row]->id == selectedId)
                selected = row;
        }
        if (!all.empty())
            SendMessageW(Panel->list, LB_SETCURSEL, selected, 0);
        SendMessageW(Panel->list, WM_SETREDRAW, TRUE, 0);
    }
    FollowSelection();
    const bool running = std::any_of(all.begin(), all.end(), [](const auto& download) {
        return download->outcome == Outcome::Running;
    });
    if (running)
        SetTimer(Panel->window, kPaceTimer, kPaceTimerMs, nullptr);
    else
        KillTimer(Panel->window, kPaceTimer);
    if (all.empty() && GetFocus() == Panel->list)
        Panel->listLostFocus = true;
    ShowWindow(Panel->list, all.empty() ? SW_HIDE : SW_SHOW);
    ShowWindow(Panel->empty, all.empty() ? SW_SHOW : SW_HIDE);
    if (!all.empty() && Panel->listLostFocus) {
        Panel->listLostFocus = false;
        HWND focus = GetFocus();
        if (!focus || focus == Panel->window)
            SetFocus(Panel->list);
    }
    InvalidateRect(Panel->list, nullptr, FALSE);
}

void DrawButton(HDC dc, const RECT& r, const wchar_t* text, bool focused) {
    const auto& colors = Colors();
    gdi::Brush face = gdi::SolidBrush(colors.field);
    gdi::Pen outline = gdi::SolidPen(focused ? 2 : 1, focused ? AccentColor() : colors.outline);
    gdi::Select selectBrush(dc, face.get());
    gdi::Select selectPen(dc, outline.get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 8, 8);
    gdi::TextStyle style(dc, colors.text);
    RECT box = r;
    DrawTextW(dc, text, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawRow(const DRAWITEMSTRUCT& item) {
    const auto download = DownloadOfRow(static_cast<int>(item.itemID));
    if (!download)
        return;
    const auto& colors = Colors();
    const RECT& r = item.rcItem;
    gdi::BufferedPaint buffer(item.hDC, r);
    HDC dc = buffer.dc();
    const bool selected = item.itemState & ODS_SELECTED;
    const COLORREF background = selected ? AccentTint() : colors.base;
    gdi::FillSolid(dc, r, background);
    // A hairline between rows.
    gdi::FillSolid(
        dc, RECT{r.left + layout::kMargin, r.bottom - 1, r.right - layout::kMargin, r.bottom},
        colors.outline);

    const int width = r.right - r.left;
    const auto actions = ActionsOf(*download);
    const auto offset = [&r](RECT box) {
        OffsetRect(&box, r.left, r.top);
        return box;
    };
    gdi::Select selectFont(dc, UiFont);
    {
        gdi::TextStyle style(dc, colors.text);
        RECT name = offset(layout::NameRect(width, actions));
        DrawTextW(dc, download->name.c_str(), -1, &name,
                  DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    {
        const COLORREF statusColour =
            download->outcome == Outcome::Failed
                ? (Settings.theme == 1 ? palette::Hex(0xF28B82) : palette::Hex(0xD93025))
                : colors.secondaryText;
        gdi::TextStyle style(dc, statusColour);
        const std::wstring status = downloads::StatusLine(ProgressOf(*download));
        RECT line = offset(layout::StatusRect(width, actions));
        DrawTextW(dc, status.c_str(), -1, &line,
                  DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (download->outcome == Outcome::Running) {
        const RECT bar = offset(layout::BarRect(width));
        gdi::FillSolid(dc, bar, selected ? colors.base : colors.field);
        const auto share = downloads::Fraction(download->received, download->total);
        RECT filled = bar;
        if (share) {
            filled.right = bar.left + static_cast<int>((bar.right - bar.left) * *share);
        } else {
            // Size unknown: a short segment says it runs without claiming how far.
            filled.right = bar.left + (bar.right - bar.left) / 8;
        }
        gdi::FillSolid(dc, filled, AccentColor());
    }
    const bool keyboard = selected && GetFocus() == item.hwndItem;
    const auto buttons = layout::ButtonRects(width, actions);
    for (size_t i = 0; i < actions.size(); ++i)
        DrawButton(dc, offset(buttons[i]), downloads::ActionText(actions[i]),
                   keyboard && static_cast<int>(i) == Panel->focusedButton);
}

// The row under a point of the list, and the button of it there (-1 for none).
std::pair<int, int> HitTest(HWND list, POINT point) {
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(hit))
        return {-1, -1};
    const int row = LOWORD(hit);
    const auto download = DownloadOfRow(row);
    RECT rowRect{};
    if (!download ||
        SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rowRect)) == LB_ERR)
        return {-1, -1};
    const auto actions = ActionsOf(*download);
    const POINT inRow{point.x - rowRect.left, point.y - rowRect.top};
    return {row, layout::ButtonAt(rowRect.right - rowRect.left, actions, inRow)};
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC base = Panel ? Panel->listBaseProc : DefWindowProcW;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const auto [row, button] = HitTest(list, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const LRESULT result = CallWindowProcW(base, list, message, wParam, lParam);
        const auto download = DownloadOfRow(row);
        if (!Panel || !download)
            return result;
        FollowSelection();
        const auto actions = ActionsOf(*download);
        if (button >= 0) {
            Panel->focusedButton = button;
            // A double-click's first click pressed the button already; the row may offer
            // another one in its place by now (Retry where Cancel was).
            if (message == WM_LBUTTONDOWN)
                RunAction(*download, actions[button]);
        } else if (message == WM_LBUTTONDBLCLK && download->outcome == Outcome::Finished) {
            OpenSessionDownload(download->id);
        }
        if (Panel)
            InvalidateRect(list, nullptr, FALSE);
        return result;
    }
    case WM_KEYDOWN:
        if (Panel && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
            FollowSelection();
            const auto download = DownloadOfRow(SelectedRow());
            const int count = download ? static_cast<int>(ActionsOf(*download).size()) : 0;
            Panel->focusedButton = std::clamp(Panel->focusedButton + (wParam == VK_LEFT ? -1 : 1),
                                              0, std::max(0, count - 1));
            InvalidateRect(list, nullptr, FALSE);
            return 0;
        }
        if (Panel && wParam == VK_SPACE) {
            PressFocusedButton();
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(list, nullptr, FALSE); // the keyboard's button shows only with the focus
        break;
    default:
        break;
    }
    const LRESULT result = CallWindowProcW(base, list, message, wParam, lParam);
    if (message == WM_KEYDOWN && Panel) {
        FollowSelection();
        InvalidateRect(list, nullptr, FALSE);
    }
    return result;
}

void OnCreate(HWND window) {
    Panel->window = window;
    Panel->empty = AddControl(window, L"STATIC", L"No downloads in this session yet", SS_LEFT,
                              IDC_DOWNLOADS_EMPTY, 0, 0, 0, 0);
    Panel->list =
        AddControl(window, L"LISTBOX", L"",
                   WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                   IDC_DOWNLOADS_LIST, 0, 0, 0, 0);
    Panel->listBaseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Panel->list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
    RECT client{};
    GetClientRect(window, &client);
    Layout(client.right, client.bottom);
    Refill();
    SetFocus(Panel->list);
}

} // namespace

void OpenDownloadsPanel() {
    if (Panel && Panel->window) {
        Refill();
        ShowToolWindow(Panel->window);
        return;
    }
    Panel = std::make_unique<DownloadsPanel>();
    HWND window = CreateToolWindow(L"QBDownloads", L"Downloads", kWidth, kHeight);
    if (!window) {
        Panel.reset();
        return;
    }
    ShowToolWindow(window);
}

HWND DownloadsPanelWindow() {
    return Panel ? Panel->window : nullptr;
}

void RefreshDownloadsPanel() {
    Refill();
}

int DownloadsPanelFocusedButton() {
    return Panel ? Panel->focusedButton : -1;
}

std::wstring DownloadsPanelRowText(int row) {
    const auto download = DownloadOfRow(row);
    if (!download)
        return {};
    std::wstring text = download->name + L" | " + downloads::StatusLine(ProgressOf(*download));
    for (Action action : ActionsOf(*download))
        text += std::wstring(L" | ") + downloads::ActionText(action);
    return text;
}

LRESULT CALLBACK DownloadsPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (!Panel)
            return -1;
        OnCreate(window);
        return 0;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure && measure->CtlType == ODT_LISTBOX) {
            measure->itemHeight = layout::kRowHeight;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_LISTBOX) {
            if (Panel && item->itemID != static_cast<UINT>(-1))
                DrawRow(*item);
            return TRUE;
        }
        return ToolWindowDefProc(window, message, wParam, lParam);
    }
    case WM_TIMER:
        if (wParam == kPaceTimer && Panel && Panel->list)
            InvalidateRect(Panel->list, nullptr, FALSE);
        return 0;
    case WM_COMMAND:
        // Enter on the list (the tool window's keys send it as a double-click).
        if (LOWORD(wParam) == IDC_DOWNLOADS_LIST && HIWORD(wParam) == LBN_DBLCLK)
            PressFocusedButton();
        return 0;
    case WM_DESTROY:
        if (Panel && Panel->list && Panel->listBaseProc)
            SetWindowLongPtrW(Panel->list, GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(Panel->listBaseProc));
        Panel.reset();
        return 0;
    default:
        return ToolWindowDefProc(window, message, wParam, lParam);
    }
}
