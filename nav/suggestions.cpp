// The suggestion popup under the address bar: what it offers and what a chosen row does.
#include "nav/suggestions.h"

#include <algorithm>
#include <memory>

#include "nav/address_bar.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/file_cache.h"
#include "store/settings.h"
#include "tabs/run_javascript.h"
#include "tabs/tabs.h"
#include "ui/chrome_layout.h"
#include "ui/palette.h"

bool MatchesQuery(const std::wstring& query, const std::wstring& first,
                  const std::wstring& second) {
    return ToLower(first + L" " + second).find(query) != std::wstring::npos;
}

std::vector<SuggestionItem> BuildSuggestions(const std::wstring& query,
                                             const std::vector<RecordEntry>& bookmarks,
                                             const std::vector<SavedScript>& scripts,
                                             const std::vector<RecordEntry>& history) {
    std::vector<SuggestionItem> items;
    auto full = [&] { return items.size() >= MaxSuggestions; };

    for (const RecordEntry& entry : bookmarks) {
        if (full())
            break;
        if (!MatchesQuery(query, entry.name, entry.url))
            continue;
        items.push_back(
            {L"\u2605 " + (entry.name.empty() ? entry.url : entry.name), entry.url, L"bookmark"});
    }
    for (const SavedScript& script : scripts) {
        if (full())
            break;
        const std::wstring firstLine = script.code.substr(0, script.code.find(L'\n'));
        if (!MatchesQuery(query, script.name, firstLine))
            continue;
        items.push_back({L"</> " + script.name, script.code, L"script"});
    }
    for (const RecordEntry& entry : history) {
        if (full())
            break;
        if (!MatchesQuery(query, entry.name, entry.url))
            continue;
        items.push_back(
            {L"\u25F7 " + (entry.name.empty() ? entry.url : entry.name), entry.url, L"history"});
    }
    return items;
}

bool WantsSuggestions(const std::wstring& query, bool hasActiveWebPage,
                      const std::wstring& activeUrl) {
    if (query.empty())
        return false;
    return !(hasActiveWebPage && ToLower(activeUrl) == query);
}

namespace {

// Every keystroke asks for the three lists: they are read once and again only when their file
// changed, and each read takes no more of its file than the store keeps, so whatever a file holds
// costs at most its store's limits, once.
std::wstring StorePath(const wchar_t* fileName) {
    return DataFolder() + L"\\" + fileName;
}

const std::vector<RecordEntry>& CachedBookmarks() {
    static CachedFile<std::vector<RecordEntry>> file(
        [](const std::wstring& path) { return ReadRecords(path, CapsOf(BookmarksFileName)); });
    return file.Get(StorePath(BookmarksFileName));
}

const std::vector<RecordEntry>& CachedHistory() {
    static CachedFile<std::vector<RecordEntry>> file(
        [](const std::wstring& path) { return ReadRecords(path, CapsOf(HistoryFileName)); });
    return file.Get(StorePath(HistoryFileName));
}

const std::vector<SavedScript>& CachedScripts() {
    static CachedFile<std::vector<SavedScript>> file(ReadScripts);
    return file.Get(StorePath(ScriptsFileName));
}

// A row shows no more than its width can hold; a long address would only cost its measuring.
constexpr size_t kMaxRowText = 300;

std::wstring RowText(const std::wstring& text) {
    if (text.size() <= kMaxRowText)
        return text;
    size_t keep = kMaxRowText;
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep;
    return text.substr(0, keep) + L"\u2026";
}

HWND SuggestionList() {
    return Main.suggestPopup ? GetDlgItem(Main.suggestPopup, IDC_SUGGESTION_LIST) : nullptr;
}

// The row the keyboard has moved to (its address shown in the bar) and the row under the mouse;
// -1 for none. Both are the popup's own marks, not the list's selection, so that a click on a
// marked row is still a change of selection and opens it.
int keyRow = -1;
int hoverRow = -1;
// What the user typed, given back when the keyboard leaves the rows.
std::wstring typedText;
// True while the bar's text is set from a row: that is no typing, and the rows stay.
bool showingRow = false;

const SuggestionItem* ItemAt(HWND list, int row) {
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, row, 0);
    return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const SuggestionItem*>(data);
}

void SetBarText(const std::wstring& text) {
    showingRow = true;
    SetWindowTextW(Main.addressBar, text.c_str());
    showingRow = false;
    const int end = static_cast<int>(text.size());
    SendMessageW(Main.addressBar, EM_SETSEL, end, end);
}

// Each row owns a heap copy of its item; it is freed when the rows are replaced or the list goes.
void ClearRows(HWND list) {
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, i, 0);
        if (data != LB_ERR)
            delete reinterpret_cast<SuggestionItem*>(data);
    }
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

std::wstring AddressText() {
    wchar_t buffer[4096] = {};
    GetWindowTextW(Main.addressBar, buffer, 4096);
    return buffer;
}

void Open(HWND list, int row) {
    // Copied before anything runs: navigating may refill the rows and free their items.
    std::unique_ptr<SuggestionItem> item;
    if (const SuggestionItem* chosen = ItemAt(list, row))
        item = std::make_unique<SuggestionItem>(*chosen);
    HideSuggestions();
    if (item) {
        if (item->kind == L"script") {
            if (auto tab = GetActiveTab())
                RunJavaScript(tab, item->value);
        } else {
            NavigateTo(item->value);
        }
    }
    if (Main.window)
        SetFocus(Main.window);
}

void OnSelectionChanged(HWND list) {
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row != LB_ERR)
        Open(list, static_cast<int>(row));
}

void RedrawRow(HWND list, int row) {
    RECT rect{};
    if (row >= 0 && SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)) != LB_ERR)
        InvalidateRect(list, &rect, TRUE);
}

void MarkHover(HWND list, int row) {
    if (row == hoverRow)
        return;
    RedrawRow(list, hoverRow);
    hoverRow = row;
    RedrawRow(list, hoverRow);
}

// The list's own handling, but for the mouse over it: the row under the pointer is marked.
WNDPROC listBaseProc = nullptr;

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        MarkHover(list, HIWORD(hit) ? -1 : static_cast<int>(LOWORD(hit)));
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, list, 0};
        TrackMouseEvent(&track);
    } else if (message == WM_MOUSELEAVE) {
        MarkHover(list, -1);
    }
    return CallWindowProcW(listBaseProc, list, message, wParam, lParam);
}

// A row: its title, then its address in the secondary colour, on the mark's tint when marked.
void DrawRow(const DRAWITEMSTRUCT& draw) {
    if (draw.itemID == static_cast<UINT>(-1))
        return;
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    const int row = static_cast<int>(draw.itemID);
    const bool marked = row == keyRow || row == hoverRow;
    HBRUSH background = CreateSolidBrush(marked ? AccentTint() : colors.base);
    FillRect(draw.hDC, &draw.rcItem, background);
    DeleteObject(background);

    const SuggestionItem* item = ItemAt(draw.hwndItem, row);
    wchar_t title[512] = {};
    if (SendMessageW(draw.hwndItem, LB_GETTEXTLEN, row, 0) < 512)
        SendMessageW(draw.hwndItem, LB_GETTEXT, row, reinterpret_cast<LPARAM>(title));
    RECT text = draw.rcItem;
    text.left += 8;
    text.right -= 8;
    SetBkMode(draw.hDC, TRANSPARENT);
    SetTextColor(draw.hDC, colors.text);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    RECT measured = text;
    DrawTextW(draw.hDC, title, -1, &measured, format | DT_CALCRECT);
    // The title takes at most three fifths of the row, so that the address always shows.
    const int titleWidth = std::min<int>(measured.right - measured.left,
                                         (text.right - text.left) * 3 / 5);
    RECT titleRect = text;
    titleRect.right = titleRect.left + titleWidth;
    DrawTextW(draw.hDC, title, -1, &titleRect, format);
    if (item && item->kind != L"script") {
        RECT address = text;
        address.left = titleRect.right + 12;
        SetTextColor(draw.hDC, colors.secondaryText);
        const std::wstring shown = RowText(item->value);
        DrawTextW(draw.hDC, shown.c_str(), -1, &address, format);
    }
}

LRESULT OnCreate(HWND window) {
    HWND list = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"LISTBOX", L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
            LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
        0, 0, 10, 10,
        window, reinterpret_cast<HMENU>(IDC_SUGGESTION_LIST), GetModuleHandleW(nullptr), nullptr);
    if (list && UiFont)
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    if (list) {
        SendMessageW(list, LB_SETITEMHEIGHT, 0, chrome::kSuggestionRowHeight);
        listBaseProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ListProc)));
    }
    return 0;
}

} // namespace

void HideSuggestions() {
    if (Main.suggestPopup)
        ShowWindow(Main.suggestPopup, SW_HIDE);
}

void UpdateSuggestions() {
    HWND list = SuggestionList();
    if (!Main.addressBar || !list || showingRow)
        return;
    keyRow = hoverRow = -1;

    const std::wstring query = ToLower(Trim(AddressText()));
    const auto tab = GetActiveTab();
    if (!WantsSuggestions(query, tab && !tab->isHome, tab ? tab->url : std::wstring())) {
        HideSuggestions();
        return;
    }

    // An incognito tab must not surface what normal browsing recorded.
    const bool withHistory = !tab || !tab->incognito;
    const std::vector<RecordEntry> none;
    const auto items = BuildSuggestions(query, CachedBookmarks(), CachedScripts(),
                                        withHistory ? CachedHistory() : none);
    if (items.empty()) {
        HideSuggestions();
        return;
    }

    // Filled unseen and shown once: a visible list repaints itself for every row it gains.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ClearRows(list);
    for (const SuggestionItem& item : items) {
        const std::wstring shown = RowText(item.text);
        const LRESULT row =
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        if (row == LB_ERR || row == LB_ERRSPACE)
            continue;
        SendMessageW(list, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(new SuggestionItem(item)));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);

    RECT bar{};
    GetWindowRect(Main.addressBar, &bar);
    const auto place =
        chrome::BelowAddressBar(bar, chrome::SuggestionPopupHeight(static_cast<int>(items.size())));
    SetWindowPos(Main.suggestPopup, HWND_TOPMOST, place.x, place.y, place.width, place.height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool MoveSuggestionMark(int step) {
    HWND list = SuggestionList();
    if (!list || !IsWindowVisible(Main.suggestPopup))
        return false;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    if (count <= 0)
        return false;
    if (keyRow < 0)
        typedText = AddressText();
    // Up from the first row goes back to what was typed; Down stops at the last row.
    const int row = std::clamp(keyRow + step, -1, count - 1);
    if (row == keyRow)
        return true;
    RedrawRow(list, keyRow);
    keyRow = row;
    RedrawRow(list, keyRow);
    if (keyRow < 0) {
        SetBarText(typedText);
        return true;
    }
    SendMessageW(list, LB_SETTOPINDEX, std::max(0, keyRow - chrome::kSuggestionVisibleRows + 1),
                 0);
    const SuggestionItem* item = ItemAt(list, keyRow);
    if (item)
        SetBarText(item->kind == L"script" ? typedText : item->value);
    return true;
}

bool OpenMarkedSuggestion() {
    HWND list = SuggestionList();
    if (!list || keyRow < 0 || !IsWindowVisible(Main.suggestPopup))
        return false;
    Open(list, keyRow);
    return true;
}

bool LeaveSuggestions() {
    if (!Main.suggestPopup || !IsWindowVisible(Main.suggestPopup))
        return false;
    if (keyRow >= 0)
        SetBarText(typedText);
    keyRow = hoverRow = -1;
    HideSuggestions();
    return true;
}

LRESULT CALLBACK SuggestWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_SIZE:
        if (HWND list = GetDlgItem(window, IDC_SUGGESTION_LIST)) {
            MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SUGGESTION_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            OnSelectionChanged(reinterpret_cast<HWND>(lParam));
            return 0;
        }
        break;
    case WM_DRAWITEM:
        DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_MOUSEACTIVATE:
        // Clicking a row must not take the activation (and with it the focus) from the address bar.
        return MA_NOACTIVATE;
    case WM_CTLCOLORLISTBOX: {
        const auto& colors = palette::ForTheme(Settings.theme == 1);
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, colors.text);
        SetBkColor(dc, colors.base);
        return reinterpret_cast<LRESULT>(WindowBrush());
    }
    case WM_DESTROY:
        if (HWND list = GetDlgItem(window, IDC_SUGGESTION_LIST))
            ClearRows(list);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
