/*
 * Runs the tool windows that list bookmarks, history or open tabs, and carries out what their
 * buttons and double-clicks ask for. Each window has a ListPanel record, owned by OpenPanels and
 * reached from the window through its user data. Refill rebuilds the list box together with the
 * vector that says what each row stands for, and the actions turn the selected row back into a
 * record or tab through that vector. Destroying the window frees its record, so an action that
 * closes the panel does so as its last step.
 */
#include "ui/list_panel.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "shell/shell.h"
#include "store/address.h"
#include "store/records.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/clipboard.h"
#include "ui/edit_form.h"
#include "ui/gdi.h"
#include "ui/toast.h"
#include "ui/tool_window.h"

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 480;
constexpr int kFrameWidth = 16; // window width minus client width of the usual frame

struct ListPanel {
    PanelMode mode = PanelMode::Bookmarks;
    HWND window = nullptr;
    HWND list = nullptr;
    HWND filter = nullptr;
    HWND buttons[kPanelButtonSlots] = {};
    // Bookmarks and history: the file as read at the last refill; row i shows entry i.
    std::vector<RecordEntry> entries;
    // Tabs: row i shows this tab. Held weakly, and looked up in the tab list when used, because
    // tabs open and close elsewhere while the panel shows an older list.
    std::vector<std::weak_ptr<Tab>> tabRows;
};

// Holds pointers rather than records, because each window keeps its record's address and a growing
// vector would move the records themselves.
std::vector<std::unique_ptr<ListPanel>> OpenPanels;

// Null until OnCreate has stored the record and again once OnDestroy has cleared it, so callers
// must check.
ListPanel* PanelOf(HWND window) {
    return reinterpret_cast<ListPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Any mode other than History gives the bookmarks file, so the tabs list must not come here.
const wchar_t* FileOf(PanelMode mode) {
    return mode == PanelMode::History ? HistoryFileName : BookmarksFileName;
}

void MoveTo(HWND control, const RECT& r) {
    // The filter box exists only in the tabs list, and a slot without a label has no button.
    if (control)
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void Layout(ListPanel& panel, int cw, int ch) {
    const PanelLayout layout = ComputePanelLayout(panel.mode, cw, ch);
    MoveTo(panel.filter, layout.filter);
    MoveTo(panel.list, layout.list);
    for (int slot = 0; slot < kPanelButtonSlots; ++slot)
        MoveTo(panel.buttons[slot], layout.buttons[slot]);
}

void AddRow(const ListPanel& panel, const std::wstring& text) {
    SendMessageW(panel.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Refill(ListPanel& panel) {
    // The rows and both vectors are emptied together, since a row number is used as an index into
    // them. The selection is lost as well.
    SendMessageW(panel.list, LB_RESETCONTENT, 0, 0);
    panel.entries.clear();
    panel.tabRows.clear();
    if (panel.mode != PanelMode::Tabs) {
        panel.entries = ReadRecordFile(FileOf(panel.mode));
        for (const auto& entry : panel.entries)
            AddRow(panel, EntryRowText(panel.mode, entry));
        return;
    }
    const std::wstring filter = PanelFilter(ControlText(panel.filter));
    for (int i = 0; i < static_cast<int>(TabList.size()); ++i) {
        const auto& tab = TabList[i];
        const std::wstring text = TabRowText(tab->incognito, tab->isHome, TabTitle(*tab), tab->url);
        if (!TabRowMatches(text, filter))
            continue;
        // Only matching tabs are added, so a row number is not a TabList index. If the first and
        // third of three tabs match, row 1 holds the third tab, and TabIndexOfRow gives 2 for it.
        panel.tabRows.push_back(tab);
        AddRow(panel, i == ActiveIndex ? kActiveTabMarker + text : text);
    }
}

void OnCreate(HWND window, ListPanel& panel) {
    // OnDestroy finds the record to free by this handle.
    panel.window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&panel));
    if (panel.mode == PanelMode::Tabs)
        panel.filter = AddControl(window, L"EDIT", L"", ES_AUTOHSCROLL, IDC_PANEL_FILTER, 0, 0, 0,
                                  0, WS_EX_CLIENTEDGE);
    // Without LBS_SORT the box keeps rows in the order they were added, which the row-to-entry
    // match relies on.
    panel.list = AddControl(window, L"LISTBOX", L"", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                            IDC_PANEL_LIST, 0, 0, 0, 0, WS_EX_CLIENTEDGE);
    for (int slot = 0; slot < kPanelButtonSlots; ++slot) {
        if (const wchar_t* text = PanelButtonText(panel.mode, slot))
            panel.buttons[slot] = AddControl(window, L"BUTTON", text, BS_PUSHBUTTON,
                                             IDC_PANEL_FIRST_BUTTON + slot, 0, 0, 0, 0);
    }
    // The controls were created with no size; this first layout gives them their places.
    RECT client{};
    GetClientRect(window, &client);
    Layout(panel, client.right, client.bottom);
    Refill(panel);
}

// LB_GETCURSEL gives -1 when no row is selected, so callers check the range before using the
// result.
int SelectedRow(const ListPanel& panel) {
    return static_cast<int>(SendMessageW(panel.list, LB_GETCURSEL, 0, 0));
}

// The index in TabList of the tab a row shows, or -1 when there is no such row or the tab has
// closed since the list was filled.
int TabIndexOfRow(const ListPanel& panel, int row) {
    if (row < 0 || row >= static_cast<int>(panel.tabRows.size()))
        return -1;
    // A closed tab may still be held elsewhere, so a successful lock is not enough: the tab must
    // also be in TabList.
    const auto tab = panel.tabRows[row].lock();
    const auto found = std::find(TabList.begin(), TabList.end(), tab);
    return tab && found != TabList.end() ? static_cast<int>(found - TabList.begin()) : -1;
}

// Actions: 0 is a double-click on a row, 1..5 the buttons of slots 4100..4104. An action that
// closes the panel destroys the record with it: nothing may touch the panel afterwards.
void RunTabsAction(ListPanel& panel, int action) {
    // Read before the action runs, because Refill drops the selection.
    const int row = SelectedRow(panel);
    const bool rowChosen = row >= 0 && row < static_cast<int>(panel.tabRows.size());
    const int index = TabIndexOfRow(panel, row);
    switch (action) {
    case 1:
        RequestCommand(IDM_NEW_TAB);
        break;
    case 2:
        RequestCommand(IDM_NEW_INCOGNITO_TAB);
        break;
    case 3:
        if (index >= 0)
            CloseTab(index);
        // Refills even when the tab had already closed, which removes its stale row.
        if (rowChosen)
            Refill(panel);
        break;
    case 4:
        RequestCommand(IDM_CLOSE_ALL_TABS);
        Refill(panel);
        break;
    case 0:
        if (rowChosen && index < 0) {
            Refill(panel); // the tab closed meanwhile: show the list as it is now
            break;
        }
        [[fallthrough]];
    case 5:
        // With no live tab selected, the panel just closes.
        if (index >= 0)
            RequestCommand(IDM_SELECT_TAB, index);
        DestroyWindowAtOnce(panel.window);
        break;
    default:
        break;
    }
}

void RunEntryAction(ListPanel& panel, int action) {
    // Closing needs no selected row, so it comes before the row check.
    if (action == 5) {
        DestroyWindowAtOnce(panel.window);
        return;
    }
    const int row = SelectedRow(panel);
    if (row < 0 || row >= static_cast<int>(panel.entries.size()))
        return;
    // A copy, not a reference: refilling or destroying the panel during the action would free the
    // entry in the vector.
    const RecordEntry entry = panel.entries[row];
    const bool history = panel.mode == PanelMode::History;
    // The numbers from 2 on depend on the list. In the history 2 opens a new tab, 3 copies the
    // address and 4 deletes; in the bookmarks 2 edits and 3 deletes.
    if (action == 0 || action == 1) {
        NavigateTo(entry.url);
        DestroyWindowAtOnce(panel.window);
    } else if (history && action == 2) {
        CreateNewTab(entry.url, true, false);
        DestroyWindowAtOnce(panel.window);
    } else if (history && action == 3) {
        CopyTextToClipboard(panel.window, entry.url);
    } else if (!history && action == 2) {
        OpenEditForm(BookmarkKind, row, L"Edit bookmark", entry.name, entry.url);
    } else if ((history && action == 4) || (!history && action == 3)) {
        // The file may have changed since the list was filled: the shown record goes, wherever
        // it is now, and no other.
        const wchar_t* file = FileOf(panel.mode);
        // The deletion is tried for both lists, but only a failed bookmark deletion shows a
        // message. The refill then reads the file again either way.
        if (!DeleteEntryAt(file, CurrentEntryIndex(file, row, entry)) && !history)
            ShowToast(L"The bookmark could not be saved", Warning);
        Refill(panel);
    }
}

void OnCommand(ListPanel& panel, int id, int code) {
    if (id == IDC_PANEL_FILTER && code == EN_CHANGE) {
        Refill(panel);
    } else if (id == IDC_PANEL_LIST && code == LBN_DBLCLK) {
        panel.mode == PanelMode::Tabs ? RunTabsAction(panel, 0) : RunEntryAction(panel, 0);
    } else if (id >= IDC_PANEL_FIRST_BUTTON && id < IDC_PANEL_FIRST_BUTTON + kPanelButtonSlots) {
        // Slot ids start at 4100 and actions at 1, so button 4102 runs action 3.
        const int action = id - IDC_PANEL_FIRST_BUTTON + 1;
        panel.mode == PanelMode::Tabs ? RunTabsAction(panel, action)
                                      : RunEntryAction(panel, action);
    }
}

// The panel's width: 460, or wider when a button label of the mode would not fit its button.
int PanelWidth(PanelMode mode) {
    // Declared before the font selection, so the font is put back before the DC is released.
    gdi::WindowDC dc(Main.window);
    if (!dc.get())
        return kWidth;
    gdi::Select selectFont(dc.get(), UiFont);
    int widest = 0;
    for (int slot = 0; slot < kPanelButtonSlots; ++slot) {
        const wchar_t* text = PanelButtonText(mode, slot);
        SIZE size{};
        if (text && GetTextExtentPoint32W(dc.get(), text, lstrlenW(text), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
    }
    // If the labels need a client width of 500, the window gets 516; if they need 430, the sum is
    // 446 and 460 stands.
    return std::max(kWidth, PanelClientWidthForLabel(widest) + kFrameWidth);
}

void OnDestroy(HWND window) {
    // Cleared before the record is freed, so messages that still reach the window find null
    // instead of a dangling pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    std::erase_if(OpenPanels, [window](const auto& panel) { return panel->window == window; });
}

} // namespace

void OpenListPanel(PanelMode mode, const std::wstring& title) {
    if (HWND open = ListPanelWindow(mode)) {
        // The open panel keeps its own title and list; the title passed in is not used.
        ShowToolWindow(open);
        return;
    }
    auto panel = std::make_unique<ListPanel>();
    panel->mode = mode;
    // WM_CREATE arrives during this call and fills the record through the raw pointer, while
    // ownership stays here. If creation fails, the record is freed on return.
    HWND window =
        CreateToolWindow(L"QBPanel", title.c_str(), PanelWidth(mode), kHeight, panel.get());
    if (!window)
        return;
    OpenPanels.push_back(std::move(panel));
    ShowToolWindow(window);
}

void RefreshPanels(PanelMode mode) {
    // The handles are collected first, so no message is sent while walking OpenPanels, which
    // shrinks when a panel is destroyed.
    std::vector<HWND> windows;
    for (const auto& panel : OpenPanels) {
        if (panel->mode == mode)
            windows.push_back(panel->window);
    }
    for (HWND window : windows)
        SendMessageW(window, WM_PANEL_REFRESH, 0, 0);
}

HWND ListPanelWindow(PanelMode mode) {
    for (const auto& panel : OpenPanels) {
        if (panel->mode == mode)
            return panel->window;
    }
    return nullptr;
}

LRESULT CALLBACK ListPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup below, because the user data is not set yet and the record comes
    // with the creation parameters.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* panel = static_cast<ListPanel*>(create->lpCreateParams);
        // Returning -1 from WM_CREATE makes the window's creation fail.
        if (!panel)
            return -1;
        OnCreate(window, *panel);
        return 0;
    }
    ListPanel* panel = PanelOf(window);
    switch (message) {
    case WM_SIZE:
        if (panel)
            Layout(*panel, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_COMMAND:
        if (panel)
            OnCommand(*panel, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_PANEL_REFRESH:
        if (panel)
            Refill(*panel);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    default:
        return ToolWindowDefProc(window, message, wParam, lParam);
    }
}
