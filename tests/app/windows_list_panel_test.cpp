// The list panel: its button row and row texts as rules, and the bookmarks, history and tabs
// lists in use against the fake engine, including rows that outlive what they show.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "shell/shell.h"
#include "store/records.h"
#include "tool_windows.h"
#include "ui/edit_form.h"
#include "ui/list_panel.h"

namespace {

using namespace tool_test;

// Drives the list panel at two levels: first the pure rules for layout, row texts and filter, then
// real panel windows over the fake engine. The window tests put tabs in TabList or records in the
// files, open a panel and act on it through the messages its list, filter box and buttons would
// send. They then compare rows, files and tabs. A row stands for the tab or record it was filled
// with, not for a position, so several tests change the data behind an open panel before acting.
// The last test hooks the thread's messages to watch how a panel closes.
TEST(ListPanelRules, ButtonsAreAFifthOfTheWidthAndTheRowIsCentred) {
    struct Case {
        PanelMode mode;
        int cw;
        std::vector<LONG> lefts; // per slot, -1 where the list has no button
        LONG width;
    } cases[] = {
        {PanelMode::History, 444, {10, 96, 182, 268, 354}, 80},
        {PanelMode::Tabs, 444, {10, 96, 182, 268, 354}, 80},
        {PanelMode::Bookmarks, 444, {53, 139, 225, -1, 311}, 80},
        {PanelMode::History, 600, {8, 126, 244, 362, 480}, 112},
        {PanelMode::Bookmarks, 200, {27, 65, 103, -1, 141}, 32},
    };
    // The expected numbers follow from a button width of (cw - 40) / 5 and gaps of 6. At 444 that
    // is 80, so five buttons take 424 and start at (444 - 424) / 2 = 10. Bookmarks has four, which
    // take 338 and start at 53.
    for (const auto& k : cases) {
        const PanelLayout layout = ComputePanelLayout(k.mode, k.cw, 441);
        for (int slot = 0; slot < kPanelButtonSlots; ++slot) {
            const RECT& r = layout.buttons[slot];
            // A missing button has an empty rectangle, and the slots after it keep their numbers:
            // Close stays slot 4 in Bookmarks although it is drawn fourth.
            if (k.lefts[slot] < 0) {
                EXPECT_EQ(r.right - r.left, 0) << k.cw << " slot " << slot;
                continue;
            }
            EXPECT_EQ(r.left, k.lefts[slot]) << k.cw << " slot " << slot;
            EXPECT_EQ(r.right - r.left, k.width);
            EXPECT_EQ(r.top, 401);
            EXPECT_EQ(r.bottom - r.top, 30);
        }
    }
    // The filter box is what pushes the list down from 8 to 42. The list ends at 389, 12 above the
    // buttons at 401.
    const PanelLayout tabs = ComputePanelLayout(PanelMode::Tabs, 444, 441);
    EXPECT_EQ(tabs.filter.left, 8);
    EXPECT_EQ(tabs.filter.right, 436);
    EXPECT_EQ(tabs.list.top, 42);
    EXPECT_EQ(tabs.list.bottom, 389);
    EXPECT_EQ(ComputePanelLayout(PanelMode::History, 444, 441).list.top, 8);
    // A label 100 px wide fits a button of a panel that wide.
    EXPECT_GE((PanelClientWidthForLabel(100) - 40) / 5, 100);
}

TEST(ListPanelRules, RowTextsAndTheTabFilter) {
    // An entry without a title falls back to its address, and a javascript: address gets a sign of
    // its own instead of the star.
    EXPECT_EQ(EntryRowText(PanelMode::Bookmarks, {L"", L"javascript:alert(1)"}),
              L"\u26A1 javascript:alert(1)");
    EXPECT_EQ(EntryRowText(PanelMode::Bookmarks, {L"Site", L"https://s.test/"}), L"\u2605 Site");
    EXPECT_EQ(EntryRowText(PanelMode::History, {L"", L"https://h.test/"}),
              L"\u25F7 https://h.test/");
    EXPECT_EQ(TabRowText(true, false, L"Mail", L"https://m.test/"),
              L"[Incognito] Mail  \u2014  https://m.test/");
    // The home page shows its title only, whatever address the engine reported for it.
    EXPECT_EQ(TabRowText(false, true, L"New Tab", L"data:text/html;base64,PGh0"), L"New Tab");
    // The second argument is false here, so the address alone has to mark the home page.
    EXPECT_EQ(TabRowText(false, false, L"New Tab", L"quellisbrowser://home"), L"New Tab");
    // With no address the dash is left out too.
    EXPECT_EQ(TabRowText(false, false, L"x", L""), L"x");

    EXPECT_EQ(PanelFilter(L"  InCognito \t"), L"incognito");
    // The filter text arrives already trimmed and in lower case from PanelFilter, while the row
    // text keeps its capitals. The match therefore has to ignore the case of the row.
    EXPECT_TRUE(TabRowMatches(L"[Incognito] Mail", L"incognito"));
    EXPECT_TRUE(TabRowMatches(L"Anything", L""));
    EXPECT_FALSE(TabRowMatches(L"Mail", L"secret"));
}

// Gives the panel tests short names for what a user does. Pick has to come before Act or
// DoubleClick when the action needs a row, because neither of those messages says which row is
// meant.
class ListPanelTest : public ToolWindowTest {
protected:
    static HWND Open(PanelMode mode, const wchar_t* title) {
        OpenListPanel(mode, title);
        return ListPanelWindow(mode);
    }
    static HWND List(HWND panel) { return Item(panel, IDC_PANEL_LIST); }
    // LB_SETCURSEL moves the selection without notifying the parent, so picking a row triggers
    // nothing by itself.
    static void Pick(HWND panel, int row) { SendMessageW(List(panel), LB_SETCURSEL, row, 0); }
    // Button ids run in slot order from the first one, so the slot numbers are those of the layout
    // test.
    static void Act(HWND panel, int slot) { Press(panel, IDC_PANEL_FIRST_BUTTON + slot); }
    // Sends the notification a list box gives its parent: control id in the low word, code in the
    // high word, and the list's handle in lParam.
    static void DoubleClick(HWND panel) {
        SendMessageW(panel, WM_COMMAND, MAKEWPARAM(IDC_PANEL_LIST, LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(List(panel)));
    }
    static void Command(int id) { HandleMainCommand(MAKEWPARAM(id, 0), 0); }
    // A tab showing a loaded page, as its page events would have left it.
    std::shared_ptr<Tab> PageTab(const std::wstring& title, const std::wstring& url,
                                 bool incognito = false) {
        // The fields are set after OpenTab, so a panel has to be opened afterwards to show them:
        // it takes its row texts when it is filled.
        auto tab = OpenTab(url, incognito);
        tab->isHome = false;
        tab->title = title;
        tab->url = url;
        return tab;
    }
};

TEST_F(ListPanelTest, TheMenuOpensOnePanelPerListAndOpeningAgainBringsItForward) {
    Command(IDM_BOOKMARKS);
    Command(IDM_HISTORY);
    Command(IDM_TABS);
    HWND bookmarks = ListPanelWindow(PanelMode::Bookmarks);
    HWND history = ListPanelWindow(PanelMode::History);
    HWND tabs = ListPanelWindow(PanelMode::Tabs);
    ASSERT_TRUE(bookmarks && history && tabs);
    EXPECT_EQ(Text(bookmarks), L"Bookmarks");
    EXPECT_EQ(Text(history), L"History");
    EXPECT_EQ(Text(tabs), L"Tabs");
    EXPECT_EQ(ClassOf(tabs), L"QBPanel");
    EXPECT_TRUE(Item(tabs, IDC_PANEL_FILTER));
    EXPECT_FALSE(Item(history, IDC_PANEL_FILTER));
    // Slot 3 is the one Bookmarks leaves empty, so no control with that id may exist.
    EXPECT_FALSE(Item(bookmarks, IDC_PANEL_FIRST_BUTTON + 3));
    EXPECT_EQ(Text(Item(history, IDC_PANEL_FIRST_BUTTON + 1)), L"Open in new tab");

    Command(IDM_BOOKMARKS);
    EXPECT_EQ(ListPanelWindow(PanelMode::Bookmarks), bookmarks);
    // Opening again presents the existing window a second time instead of creating another, hence
    // bookmarks at both ends.
    EXPECT_EQ(presented_, (std::vector<HWND>{bookmarks, history, tabs, bookmarks}));
    Act(bookmarks, 4); // Close
    EXPECT_FALSE(IsWindow(bookmarks));
    EXPECT_FALSE(ListPanelWindow(PanelMode::Bookmarks));
    EXPECT_EQ(ListPanelWindow(PanelMode::History), history);
}

// The last tab opened is the active one, so About carries the marker in the rows below.
TEST_F(ListPanelTest, TheTabsFilterIgnoresCaseSpacesAndTheActiveMarker) {
    PageTab(L"Mail", L"https://mail.test/");
    PageTab(L"Secret", L"https://secret.test/", true);
    PageTab(L"About", L"https://about.test/incognito-mode");
    HWND panel = Open(PanelMode::Tabs, L"Tabs");
    EXPECT_EQ(Rows(List(panel)), (std::vector<std::wstring>{
                                     L"Mail  \u2014  https://mail.test/",
                                     L"[Incognito] Secret  \u2014  https://secret.test/",
                                     L"\u25B8 About  \u2014  https://about.test/incognito-mode"}));
    // The two remaining rows match for different reasons: Secret through its "[Incognito]" prefix,
    // About through the word in its address.
    SetWindowTextW(Item(panel, IDC_PANEL_FILTER), L"  INCOGNITO ");
    EXPECT_EQ(Rows(List(panel)), (std::vector<std::wstring>{
                                     L"[Incognito] Secret  \u2014  https://secret.test/",
                                     L"\u25B8 About  \u2014  https://about.test/incognito-mode"}));
    // The marker is visible in the About row but is not part of the text that is matched, so
    // searching for it finds nothing.
    SetWindowTextW(Item(panel, IDC_PANEL_FILTER), L"\u25B8");
    EXPECT_TRUE(Rows(List(panel)).empty());
}

TEST_F(ListPanelTest, RowsActOnTheTabTheyShowAfterTabsOpenAndCloseElsewhere) {
    auto a = OpenTab(L"https://a.test/");
    auto b = OpenTab(L"https://b.test/");
    auto c = OpenTab(L"https://c.test/");
    HWND panel = Open(PanelMode::Tabs, L"Tabs");

    // A closes elsewhere: row 2 still shows C, now at index 1.
    CloseTab(0);
    // The panel was not refilled, so it still has three rows over two tabs. Taking row 2 as an
    // index into TabList would run past its end.
    Pick(panel, 2);
    Act(panel, 2); // Close tab
    EXPECT_EQ(TabList, (std::vector<std::shared_ptr<Tab>>{b}));
    EXPECT_EQ(Rows(List(panel)).size(), 1u);

    // A tab opened elsewhere moves nothing either: row 0 shows B and switches to it.
    auto d = OpenTab(L"https://d.test/");
    // D became the active tab when it opened, so the double-click really has to switch back to B.
    Pick(panel, 0);
    DoubleClick(panel);
    EXPECT_EQ(GetActiveTab(), b);
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(ListPanelTest, ARowWhoseTabIsGoneOnlyRefillsTheList) {
    auto a = PageTab(L"A", L"https://a.test/");
    auto b = PageTab(L"B", L"https://b.test/");
    HWND panel = Open(PanelMode::Tabs, L"Tabs");
    CloseTab(1);
    // The row can still be picked because closing the tab elsewhere did not refill the panel.
    Pick(panel, 1); // B, closed meanwhile
    DoubleClick(panel);
    // With no tab to switch to, the panel stays open and shows the current list, where A is now
    // the active tab.
    EXPECT_TRUE(IsWindow(panel));
    EXPECT_EQ(Rows(List(panel)), (std::vector<std::wstring>{L"\u25B8 A  \u2014  https://a.test/"}));
    Pick(panel, 0);
    CloseTab(0); // the last tab: a new one takes its place
    Act(panel, 2);
    EXPECT_EQ(TabList.size(), 1u);
    // The test still holds a, so the new tab cannot have been given the same address and the
    // comparison is reliable.
    EXPECT_NE(TabList[0], a);
}

TEST_F(ListPanelTest, CloseAllLeavesOneNewTabMarkedActive) {
    OpenTab(L"https://a.test/");
    OpenTab(L"https://b.test/");
    OpenTab(L"https://c.test/", true);
    HWND panel = Open(PanelMode::Tabs, L"Tabs");
    Act(panel, 3);
    ASSERT_EQ(TabList.size(), 1u);
    // The tab active before was incognito, and the replacement must not inherit that.
    EXPECT_FALSE(TabList[0]->incognito);
    EXPECT_EQ(Rows(List(panel)), (std::vector<std::wstring>{L"\u25B8 New Tab"}));
    Act(panel, 0); // New tab: the panel stays and is not refilled
    EXPECT_EQ(TabList.size(), 2u);
    EXPECT_EQ(Rows(List(panel)).size(), 1u);
}

TEST_F(ListPanelTest, HistoryRowsOpenCopyAndDeleteTheEntryTheyShow) {
    auto tab = OpenTab(L"https://start.test/");
    WriteRecordFile(
        HistoryFileName,
        {{L"A", L"https://a.test/"}, {L"", L"https://b.test/"}, {L"C", L"https://c.test/"}});
    HWND panel = Open(PanelMode::History, L"History");
    EXPECT_EQ(Rows(List(panel)),
              (std::vector<std::wstring>{L"\u25F7 A", L"\u25F7 https://b.test/", L"\u25F7 C"}));
    Act(panel, 2); // Copy URL without a row: nothing
    Pick(panel, 1);
    // A known text goes in first, so the address read back can only come from the Copy button.
    PutOnClipboard(L"before");
    Act(panel, 2);
    EXPECT_EQ(ClipboardText(), L"https://b.test/");

    // A visit while the panel is open puts a record on top: Delete still removes B, and only B.
    RecordVisit(L"N", L"https://n.test/");
    // Row 1 is still selected and shows B, but index 1 of the file is now A. Deleting by row
    // number would remove the wrong record.
    Act(panel, 3);
    EXPECT_EQ(ReadRecordFile(HistoryFileName),
              (std::vector<RecordEntry>{{L"N", L"https://n.test/"},
                                        {L"A", L"https://a.test/"},
                                        {L"C", L"https://c.test/"}}));
    // The refill brings in N as B goes, so the count is three again and row 2 is still C.
    EXPECT_EQ(Rows(List(panel)).size(), 3u);

    Pick(panel, 2);
    Act(panel, 0); // Open
    EXPECT_EQ(ViewOf(tab)->navigations.back(), L"https://c.test/");
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(ListPanelTest, ClearHistoryEmptiesAnOpenHistoryPanel) {
    OpenTab(L"https://start.test/");
    RecordVisit(L"A", L"https://a.test/");
    HWND panel = Open(PanelMode::History, L"History");
    EXPECT_EQ(Rows(List(panel)).size(), 1u);
    // The command comes from the main window, so the open panel has to be refilled without any
    // action in it.
    Command(IDM_CLEAR_HISTORY);
    EXPECT_TRUE(Rows(List(panel)).empty());
}

TEST_F(ListPanelTest, BookmarkRowsOpenAndDelete) {
    auto tab = OpenTab(L"https://start.test/");
    WriteRecordFile(BookmarksFileName,
                    {{L"", L"javascript:document.title='x'"}, {L"Site", L"https://s.test/"}});
    HWND panel = Open(PanelMode::Bookmarks, L"Bookmarks");
    EXPECT_EQ(Rows(List(panel)),
              (std::vector<std::wstring>{L"\u26A1 javascript:document.title='x'", L"\u2605 Site"}));
    Pick(panel, 0);
    Act(panel, 2); // Delete
    EXPECT_EQ(ReadRecordFile(BookmarksFileName),
              (std::vector<RecordEntry>{{L"Site", L"https://s.test/"}}));
    // Edit opens the edit form on the row's entry; saving it refills the panel.
    Pick(panel, 0);
    Act(panel, 1);
    ASSERT_EQ(OpenForms.size(), 1u);
    // After the delete, row 0 means Site. A panel that kept its old entries would open the form on
    // the javascript: one.
    EXPECT_EQ(OpenForms[0]->shown, (RecordEntry{L"Site", L"https://s.test/"}));
    SetWindowTextW(OpenForms[0]->nameBox, L"Renamed");
    SaveEditForm(*OpenForms[0]);
    EXPECT_EQ(Rows(List(panel)), (std::vector<std::wstring>{L"\u2605 Renamed"}));
    Pick(panel, 0);
    DoubleClick(panel);
    // Only the name was edited, so the renamed row still leads to the same address.
    EXPECT_EQ(ViewOf(tab)->navigations.back(), L"https://s.test/");
    EXPECT_FALSE(IsWindow(panel));
}

TEST_F(ListPanelTest, TabWalksTheControlsEnterActsOnARowOrButtonAndEscapeCloses) {
    auto a = PageTab(L"A", L"https://a.test/");
    PageTab(L"B", L"https://b.test/");
    HWND panel = Open(PanelMode::Tabs, L"Tabs");
    // Hands the key straight to the translator, bypassing the message queue. The result tells
    // whether the key was consumed.
    auto key = [](HWND target, WPARAM vk) {
        MSG message{target, WM_KEYDOWN, vk, 0, 0, {}};
        return TranslateToolWindowKey(message);
    };
    SetFocus(panel); // the keyboard lands on the first control, the filter box
    ASSERT_EQ(GetFocus(), Item(panel, IDC_PANEL_FILTER));
    EXPECT_TRUE(key(GetFocus(), VK_TAB));
    EXPECT_EQ(GetFocus(), List(panel));
    EXPECT_TRUE(key(GetFocus(), VK_TAB));
    EXPECT_EQ(GetFocus(), Item(panel, IDC_PANEL_FIRST_BUTTON)); // "New tab"
    EXPECT_TRUE(key(GetFocus(), VK_RETURN));
    // A, B and the tab that Enter on the focused button has just opened.
    EXPECT_EQ(TabList.size(), 3u);

    SetFocus(List(panel));
    Pick(panel, 0);
    EXPECT_TRUE(key(List(panel), VK_RETURN)); // as a double-click: switch and close
    EXPECT_EQ(GetActiveTab(), a);
    EXPECT_FALSE(IsWindow(panel));

    HWND history = Open(PanelMode::History, L"History");
    EXPECT_TRUE(key(List(history), VK_ESCAPE));
    EXPECT_FALSE(IsWindow(history));
    // Keys of the browser's other windows are left alone.
    EXPECT_FALSE(key(Main.window, VK_ESCAPE));
}

// Wine without a window manager blocks the browser for two seconds on the hide of a captioned
// window, with the window still on the screen: a closing tool window is destroyed unhidden.
std::vector<UINT> HidesSeen;
// The hook procedure receives no context of its own, so the test names the window to watch through
// this global.
HWND Watched = nullptr;
// Records each attempt to hide the watched window. A hide can show up as WM_SHOWWINDOW with a zero
// wParam or as a position change carrying SWP_HIDEWINDOW, so both are looked for.
LRESULT CALLBACK WatchHides(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The code is tested first because lParam is only sure to point to a message when it is
    // HC_ACTION.
    if (code == HC_ACTION && message->hwnd == Watched) {
        if (message->message == WM_SHOWWINDOW && !message->wParam)
            HidesSeen.push_back(WM_SHOWWINDOW);
        if (message->message == WM_WINDOWPOSCHANGING &&
            (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_HIDEWINDOW))
            HidesSeen.push_back(WM_WINDOWPOSCHANGING);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(ListPanelTest, AShownWindowClosedByEscapeLeavesWithoutBeingHiddenFirst) {
    HWND history = Open(PanelMode::History, L"History");
    // The panel must be on the screen for this test, since hiding a window that is already hidden
    // would send nothing to record.
    ShowWindow(history, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(IsWindowVisible(history));
    HidesSeen.clear();
    Watched = history;
    // A null module with this thread's id is enough, as the procedure is in this process and only
    // this thread's windows matter.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchHides, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    MSG escape{List(history), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(TranslateToolWindowKey(escape));
    // The hook goes before Watched is cleared and the results are read, so nothing later can add
    // to them.
    UnhookWindowsHookEx(hook);
    Watched = nullptr;
    EXPECT_FALSE(IsWindow(history));
    EXPECT_EQ(HidesSeen, std::vector<UINT>{});
}

} // namespace
