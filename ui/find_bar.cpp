/*
 * Shows one find bar over the active tab's page and drives the search of the web view. The text,
 * match count, active match and open flag live in each tab, while Bar holds the shared window and
 * the tab whose text is in the box. Typing stores the text in the tab and starts a search; results
 * come back through a hook, update the tab and redraw the label if that tab is shown. Opening and
 * closing change the flag first and then lay out the main window, because LayoutFindBar shows or
 * hides the bar by that flag.
 */
#include "ui/find_bar.h"

#include <wrl/client.h>

#include <algorithm>
#include <memory>
#include <string>

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/find_bar_layout.h"
#include "ui/gdi.h"
#include "ui/palette.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr int kEditId = 1;

// The tab is held weakly so that the bar does not keep a closed tab alive; users of it lock it
// first and do without when it is gone. The parts are those of the last layout, used for both
// painting and clicks.
struct FindBarState {
    HWND window = nullptr;
    HWND edit = nullptr;
    WNDPROC editBaseProc = nullptr;
    HBRUSH fieldBrush = nullptr;
    COLORREF fieldColour = 0;
    std::weak_ptr<Tab> shown; // the tab whose text the box holds
    bool settingText = false; // the box's text is set by the bar, not typed
    findbar::Parts parts{};
};
FindBarState Bar;

bool Dark() {
    return Settings.theme == 1;
}

// Null for a tab that is gone or has no web view yet, and for a web view without this interface.
// Callers test the result, so searching is then simply skipped.
ComPtr<ICoreWebView2_17> FinderOf(const std::shared_ptr<Tab>& tab) {
    ComPtr<ICoreWebView2_17> finder;
    if (tab && tab->alive && tab->webview)
        tab->webview->QueryInterface(IID_ICoreWebView2_17,
                                     reinterpret_cast<void**>(finder.GetAddressOf()));
    return finder;
}

std::wstring LabelOf(const Tab& tab) {
    return findbar::Label(tab.find.text, tab.find.count, tab.find.index);
}

// The bar's own text is its label, for screen readers and test probes.
void ShowLabel() {
    // Without a living tab the old label stays. Paint draws an empty one in that case.
    auto tab = Bar.shown.lock();
    if (!Bar.window || !tab)
        return;
    SetWindowTextW(Bar.window, LabelOf(*tab).c_str());
    InvalidateRect(Bar.window, nullptr, FALSE);
}

// The counters are reset here for an empty text because OnFindResult drops results that arrive for
// one. The tab may be in the background; ShowLabel then just redraws the label of the tab in the
// bar.
void Search(const std::shared_ptr<Tab>& tab) {
    if (auto finder = FinderOf(tab))
        finder->StartFind(tab->find.text.c_str());
    if (tab->find.text.empty()) {
        tab->find.count = 0;
        tab->find.index = -1;
    }
    ShowLabel();
}

void OnTextTyped() {
    auto tab = Bar.shown.lock();
    // The box reports changes made by SetBoxText too. Taking those for typing would start a search
    // at a mere change of tabs.
    if (!tab || Bar.settingText)
        return;
    const int length = GetWindowTextLengthW(Bar.edit);
    std::wstring text(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(Bar.edit, text.data(), length + 1)));
    // A change notification that leaves the text as it was must not restart the search and lose
    // the active match.
    if (text == tab->find.text)
        return;
    // Stored before the call, since Search reads the text from the tab.
    tab->find.text = std::move(text);
    Search(tab);
}

// Stands in front of the system's edit procedure and takes the bar's keys: Enter or F3 steps
// forward, with Shift backward, and Escape closes. Everything else goes on to the procedure saved
// in Create.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_F3) {
            FindAgain(!shift);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            CloseFindBar();
            return 0;
        }
        // Ctrl+F again, and Ctrl+A, which the system's text box leaves alone: the whole text.
        if ((wParam == 'F' || wParam == 'A') && GetKeyState(VK_CONTROL) < 0) {
            SendMessageW(edit, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    // The character arrives as a message of its own, even though the key press was handled. Ctrl
    // with a letter gives the letter's place in the alphabet, so A is 1 and F is 6.
    case WM_CHAR:
        // Enter, Escape, Ctrl+A and Ctrl+F were acted on at their press; the box would only beep.
        if (wParam == L'\r' || wParam == 27 || wParam == L'\n' || wParam == 1 || wParam == 6)
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(Bar.editBaseProc, edit, message, wParam, lParam);
}

// The bar is built on first use and kept, so later calls return at once. It needs the main window
// as its parent.
bool Create() {
    if (Bar.window)
        return true;
    if (!Main.window)
        return false;
    // Starts hidden and without size; LayoutFindBar places and shows it. WS_CLIPCHILDREN keeps the
    // bar's painting off the text box.
    Bar.window = CreateWindowExW(0, kFindBarClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                 Main.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!Bar.window)
        return false;
    Bar.edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                               0, 0, 0, 0, Bar.window, reinterpret_cast<HMENU>(kEditId),
                               GetModuleHandleW(nullptr), nullptr);
    if (!Bar.edit)
        return false;
    SendMessageW(Bar.edit, WM_SETFONT, reinterpret_cast<WPARAM>(AddressFont), FALSE);
    // The call returns the procedure it replaces, which EditProc needs for everything it does not
    // handle.
    Bar.editBaseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(Bar.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
    return true;
}

// The edit control sends EN_CHANGE before SetWindowTextW returns, so the flag covers exactly that
// notification.
void SetBoxText(const std::wstring& text) {
    Bar.settingText = true;
    SetWindowTextW(Bar.edit, text.c_str());
    Bar.settingText = false;
}

// The sign of d turns the same three points up or down. Around a centre of 20, 20 the upward one
// runs from 14, 23 over 20, 17 to 26, 23.
void DrawChevron(HDC dc, const RECT& r, bool up, COLORREF colour) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int d = up ? -1 : 1;
    gdi::Pen pen = gdi::SolidPen(2, colour);
    // Declared after the pen, so it is destroyed first and the pen is no longer selected when it
    // is deleted.
    gdi::Select selectPen(dc, pen.get());
    MoveToEx(dc, cx - 6, cy - 3 * d, nullptr);
    LineTo(dc, cx, cy + 3 * d);
    LineTo(dc, cx + 6, cy - 3 * d);
}

void DrawCross(HDC dc, const RECT& r, COLORREF colour) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    gdi::Pen pen = gdi::SolidPen(2, colour);
    gdi::Select selectPen(dc, pen.get());
    MoveToEx(dc, cx - 5, cy - 5, nullptr);
    // LineTo leaves out its end point, so the target lies one pixel beyond the 5 px arm.
    LineTo(dc, cx + 6, cy + 6);
    MoveToEx(dc, cx + 5, cy - 5, nullptr);
    LineTo(dc, cx - 6, cy + 6);
}

void Paint(HWND window) {
    gdi::PaintScope paint(window);
    RECT client{};
    GetClientRect(window, &client);
    // Everything is drawn into a buffer first, so the fill and the text on top do not flicker.
    gdi::BufferedPaint buffer(paint.dc(), client);
    HDC dc = buffer.dc();
    const auto& colors = palette::ForTheme(Dark());
    gdi::FillSolid(dc, client, colors.base);
    {
        // An outline on three sides: the bar hangs from the toolbar above it.
        gdi::Pen outline = gdi::SolidPen(1, colors.outline);
        gdi::Select selectPen(dc, outline.get());
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, client.bottom - 1);
        LineTo(dc, client.right - 1, client.bottom - 1);
        // The end point is not drawn: stopping at 0 would leave the top pixel of the right edge
        // without outline.
        LineTo(dc, client.right - 1, -1);
    }
    const auto& p = Bar.parts;
    // The text box sits in a field of the toolbar's colour, underlined with the accent colour.
    RECT field = {p.edit.left - 6, p.edit.top - 5, p.edit.right + 4, p.edit.bottom + 5};
    gdi::FillSolid(dc, field, colors.field);
    RECT underline = {field.left, field.bottom - 2, field.right, field.bottom};
    gdi::FillSolid(dc, underline, AccentColor());

    auto tab = Bar.shown.lock();
    const bool any = tab && tab->find.count > 0;
    // No matches is shown in red only when there is a text to look for; an empty box keeps the
    // ordinary label colour.
    const bool none = tab && !tab->find.text.empty() && tab->find.count == 0;
    {
        gdi::Select selectFont(dc, UiFont);
        gdi::TextStyle style(dc, none ? palette::Hex(0xD93025) : colors.secondaryText);
        RECT label = p.label;
        const std::wstring text = tab ? LabelOf(*tab) : std::wstring();
        DrawTextW(dc, text.c_str(), -1, &label,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The dimmed arrows are only a look: OnClick passes their clicks on whatever the count is.
    const COLORREF stepColour = any ? colors.text : colors.secondaryText;
    DrawChevron(dc, p.previous, true, stepColour);
    DrawChevron(dc, p.next, false, stepColour);
    DrawCross(dc, p.close, colors.text);
}

// The points are tested against the parts of the last layout. A click beside the buttons puts the
// caret back in the box.
void OnClick(POINT at) {
    const auto& p = Bar.parts;
    if (PtInRect(&p.previous, at))
        FindAgain(false);
    else if (PtInRect(&p.next, at))
        FindAgain(true);
    else if (PtInRect(&p.close, at))
        CloseFindBar();
    else
        SetFocus(Bar.edit);
}

// The system uses the returned brush after this call, so it is kept in Bar and made anew only when
// the theme changes the colour. The old one is deleted once its replacement exists, so a failed
// creation leaves the former brush in use.
LRESULT OnEditColour(HDC dc) {
    const auto& colors = palette::ForTheme(Dark());
    if (!Bar.fieldBrush || Bar.fieldColour != colors.field) {
        if (HBRUSH fresh = CreateSolidBrush(colors.field)) {
            if (Bar.fieldBrush)
                DeleteObject(Bar.fieldBrush);
            Bar.fieldBrush = fresh;
            Bar.fieldColour = colors.field;
        }
    }
    SetBkColor(dc, colors.field);
    SetTextColor(dc, colors.text);
    return reinterpret_cast<LRESULT>(Bar.fieldBrush);
}

void OnFindResult(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                  ICoreWebView2FindResultChangedEventArgs* args) {
    UINT32 count = 0;
    INT32 index = -1;
    // Both values are read into locals first; if either fails, the tab keeps its earlier pair
    // instead of a mixed one.
    if (!args || FAILED(args->get_MatchCount(&count)) || FAILED(args->get_ActiveMatchIndex(&index)))
        return;
    // A result that arrives after the bar closed, or for text the user has cleared, is old.
    if (!tab->find.open || tab->find.text.empty())
        return;
    tab->find.count = count;
    tab->find.index = index;
    // A background tab's result is stored all the same and appears when that tab is next laid out.
    if (tab == Bar.shown.lock())
        ShowLabel();
}

// A new document has none of the old one's highlights: the open bar searches it again.
void OnNavigationCompleted(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                           ICoreWebView2NavigationCompletedEventArgs*) {
    if (tab->find.open && !tab->find.text.empty())
        Search(tab);
}

} // namespace

void OpenFindBar() {
    auto tab = GetActiveTab();
    // A tab whose web view cannot search gets no bar at all.
    if (!tab || !FinderOf(tab) || !Create())
        return;
    // Read before the flag is set. Opening a bar that is already open only selects its text and
    // does not restart the search.
    const bool reopened = !tab->find.open;
    tab->find.open = true;
    // Comes after the flag, which LayoutFindBar tests, and before the focus and the selection,
    // which need the box shown and filled.
    LayoutMainWindow();
    SetFocus(Bar.edit);
    SendMessageW(Bar.edit, EM_SETSEL, 0, -1);
    // A bar opened again shows its last text's matches again.
    if (reopened && !tab->find.text.empty())
        Search(tab);
}

// Without an open bar or a text there is nothing to step through, so the bar opens instead. If the
// tab still has its last text, that starts a new search rather than moving one match on.
void FindAgain(bool forward) {
    auto tab = GetActiveTab();
    if (!tab || !tab->find.open || tab->find.text.empty()) {
        OpenFindBar();
        return;
    }
    if (auto finder = FinderOf(tab)) {
        if (forward)
            finder->FindNext();
        else
            finder->FindPrevious();
    }
}

void CloseFindBar() {
    auto tab = GetActiveTab();
    if (!tab || !tab->find.open)
        return;
    // Cleared before the search is stopped, so that OnFindResult ignores a late result. The text
    // is kept and is there again when the bar reopens.
    tab->find.open = false;
    tab->find.count = 0;
    tab->find.index = -1;
    if (auto finder = FinderOf(tab))
        finder->StopFind();
    LayoutMainWindow();
    // Gives the keyboard back to the page, where the user was searching.
    if (tab->controller)
        tab->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// Brings the one bar in line with the active tab: hidden when that tab's bar is closed, otherwise
// created if needed, filled with the tab's text and placed over the page area.
void LayoutFindBar(const RECT& pageArea) {
    auto tab = GetActiveTab();
    if (!tab || !tab->find.open) {
        if (Bar.window && IsWindowVisible(Bar.window)) {
            // The focus must not stay in a hidden box, where typing would go nowhere.
            const bool hadFocus = GetFocus() == Bar.edit;
            ShowWindow(Bar.window, SW_HIDE);
            if (hadFocus && Main.window)
                SetFocus(Main.window);
        }
        return;
    }
    if (!Create())
        return;
    // The box is refilled only when the tab changes. Doing it on every layout would throw the
    // caret and selection back while the user types. A closed tab locks to null and so counts as
    // changed.
    if (Bar.shown.lock() != tab) {
        Bar.shown = tab;
        SetBoxText(tab->find.text);
    }
    Bar.parts = findbar::PartsFor(pageArea);
    const auto& p = Bar.parts;
    // The box is placed relative to the bar, and the bar relative to the main window.
    MoveWindow(Bar.edit, p.edit.left, p.edit.top, p.edit.right - p.edit.left,
               p.edit.bottom - p.edit.top, TRUE);
    // Raised to the top because the page's window is also a child of the main window and could
    // cover the bar.
    SetWindowPos(Bar.window, HWND_TOP, p.bar.left, p.bar.top, p.bar.right - p.bar.left,
                 p.bar.bottom - p.bar.top, SWP_SHOWWINDOW);
    ShowLabel();
}

bool IsFindBarWindow(HWND window) {
    // Both handles are null before the bar exists, so a null argument would match them without the
    // first test.
    return window && (window == Bar.window || window == Bar.edit);
}

void RepaintFindBar() {
    // The children are included so that the text box asks for its colours again, which is where
    // OnEditColour notices a new theme.
    if (Bar.window)
        RedrawWindow(Bar.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Connects the bar to the engine's events. Until this has run, no match counts arrive and a new
// page is not searched again.
void InstallFindBar() {
    EngineHooks.findResultChanged = OnFindResult;
    EngineHooks.navigationCompleted = OnNavigationCompleted;
}

LRESULT CALLBACK FindBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased; Paint fills the whole client area itself.
        return 1;
    case WM_LBUTTONDOWN:
        OnClick({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_CTLCOLOREDIT:
        return OnEditColour(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
            OnTextTyped();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // This is the window's last message, with the text box already gone. The brush is deleted
        // before the reset, which would lose its handle. An empty Bar lets Create build a new
        // window, and with no tab recorded the next layout fills the new box from the tab.
        if (window == Bar.window) {
            if (Bar.fieldBrush)
                DeleteObject(Bar.fieldBrush);
            Bar = {};
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
