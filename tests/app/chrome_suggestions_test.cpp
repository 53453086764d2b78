// What the address bar suggests, in which order and how many, and what choosing a row does.
#include <gtest/gtest.h>

#include "chrome_windows.h"
#include "nav/address_bar.h"
#include "nav/suggestions.h"
#include "store/records.h"
#include "store/saved_scripts.h"
#include "unit/temp_data_folder.h"

namespace {

// Follows a suggestion from the search to the page it opens. The first tests give BuildSuggestions
// and WantsSuggestions lists made in memory and check matching, order and number. The
// SuggestionPopup tests write record files, put text in the address bar, call UpdateSuggestions
// and read the rows back from the list box. They then choose a row by message, mouse or keyboard,
// and the tab's view shows which addresses were navigated to and which scripts ran. These window
// tests work through the global Main, and SetUp writes the same records before each.
std::vector<RecordEntry> Records(const wchar_t* prefix, int count) {
    std::vector<RecordEntry> entries;
    // Numbers start at 0, so a count of 5 with the prefix "mark" gives mark0 to mark4. The prefix
    // is in both name and address, so a search for it matches every entry.
    for (int i = 0; i < count; ++i) {
        entries.push_back({std::wstring(prefix) + std::to_wstring(i),
                           L"https://" + std::wstring(prefix) + std::to_wstring(i) + L".example/"});
    }
    return entries;
}

// Keeps just the row texts, markers included, so a test can compare content, order and number in
// one step.
std::vector<std::wstring> Texts(const std::vector<SuggestionItem>& items) {
    std::vector<std::wstring> texts;
    for (const auto& item : items)
        texts.push_back(item.text);
    return texts;
}

// All 16 entries match: 5 bookmarks, 2 scripts and 9 visits. The sources fill the eight places in
// turn, so history gets the one left over, at index 7.
TEST(Suggestions, SourcesComeInTheOrderBookmarksScriptsHistoryAndStopAtEight) {
    const auto bookmarks = Records(L"mark", 5);
    const std::vector<SavedScript> scripts = {{L"mark script a", L"1"}, {L"mark script b", L"2"}};
    const auto history = Records(L"mark-visit", 9);

    const auto items = BuildSuggestions(L"mark", bookmarks, scripts, history);

    // Stops the test here if the number is wrong, because the checks below index up to items[7].
    ASSERT_EQ(items.size(), 8u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].kind, L"bookmark") << i;
    EXPECT_EQ(items[0].text, L"\u2605 mark0");
    EXPECT_EQ(items[4].value, L"https://mark4.example/");
    EXPECT_EQ(items[5].kind, L"script");
    EXPECT_EQ(items[5].text, L"</> mark script a");
    EXPECT_EQ(items[6].value, L"2");
    EXPECT_EQ(items[7].kind, L"history");
    EXPECT_EQ(items[7].text, L"\u25F7 mark-visit0"); // the newest visit, first in the file
}

// The bookmark that does not match is skipped without leaving a gap, so Facebook becomes the first
// row although it is second in its list.
TEST(Suggestions, ABookmarkComesFirstEvenWhenHistoryMatchesToo) {
    const std::vector<RecordEntry> bookmarks = {{L"News", L"https://news.example/"},
                                                {L"Facebook", L"https://www.facebook.com/"}};
    const std::vector<RecordEntry> history = {{L"Face search", L"https://search.example/?q=face"}};
    const auto items = BuildSuggestions(L"face", bookmarks, {}, history);
    EXPECT_EQ(Texts(items), (std::vector<std::wstring>{L"\u2605 Facebook", L"\u25F7 Face search"}));
}

// The searched texts are lowercased for comparison only: the row still shows the address with its
// own capitals.
TEST(Suggestions, NameAndAddressAreSearchedAsOneLowercasedText) {
    const std::vector<RecordEntry> bookmarks = {
        {L"Daily Paper", L"https://paper.example/"}, // matches across the joining space
        {L"", L"https://WIKI.example/Daily"},        // no name: the address is shown
        {L"Other", L"https://other.example/"},
    };
    EXPECT_EQ(Texts(BuildSuggestions(L"paper https", bookmarks, {}, {})),
              (std::vector<std::wstring>{L"\u2605 Daily Paper"}));
    EXPECT_EQ(Texts(BuildSuggestions(L"wiki.example/daily", bookmarks, {}, {})),
              (std::vector<std::wstring>{L"\u2605 https://WIKI.example/Daily"}));
}

TEST(Suggestions, ScriptsMatchByNameOrFirstLineAndCarryTheWholeCode) {
    const std::vector<SavedScript> scripts = {
        {L"Dark", L"document.body.style.background='black';\nalert('later line');"},
        {L"Tools", L"// outline everything\nfoo();"},
    };
    // The value must hold the code after the line break too, as it is what runs when the row is
    // chosen, even though that part is not searched.
    const auto byName = BuildSuggestions(L"dark", {}, scripts, {});
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].value, scripts[0].code);
    EXPECT_EQ(Texts(BuildSuggestions(L"outline", {}, scripts, {})),
              (std::vector<std::wstring>{L"</> Tools"}));
    // Only the first line is searched.
    EXPECT_TRUE(BuildSuggestions(L"later line", {}, scripts, {}).empty());
}

TEST(Suggestions, DuplicatesAcrossSourcesAreKept) {
    const std::vector<RecordEntry> same = {{L"Same", L"https://same.example/"}};
    EXPECT_EQ(BuildSuggestions(L"same", same, {}, same).size(), 2u);
}

// The flag tells whether the current address counts. When it is true, text equal to that address
// apart from upper and lower case wants no suggestions, while one more character does. When it is
// false, even identical text wants them.
TEST(Suggestions, NothingIsWantedForEmptyTextOrTheCurrentAddress) {
    EXPECT_FALSE(WantsSuggestions(L"", false, L""));
    EXPECT_FALSE(WantsSuggestions(L"https://example.org/", true, L"https://Example.org/"));
    EXPECT_TRUE(WantsSuggestions(L"https://example.org/x", true, L"https://example.org/"));
    // On the home page the address is not the text shown, so it does not count.
    EXPECT_TRUE(WantsSuggestions(L"quellisbrowser://home", false, L"quellisbrowser://home"));
}

class SuggestionPopup : public ::testing::Test {
protected:
    // Every record matches "example", while "bookmark", "script" and "another" each match a single
    // one. The tests rely on this to get either all four rows or just one, so a new record here
    // must keep it so.
    void SetUp() override {
        WriteRecordFile(BookmarksFileName, {{L"Example bookmark", L"https://bookmark.example/"}});
        SaveScripts({{L"example script", L"document.title='x';"}});
        WriteRecordFile(HistoryFileName, {{L"Example visit", L"https://visit.example/"},
                                          {L"Another example", L"https://another.example/"}});
    }

    // Reads the list box itself, so the tests see what the popup holds and not merely what was
    // built for it. LB_GETTEXT takes no buffer size, so row texts must stay below 512 characters.
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        HWND list = GetDlgItem(Main.suggestPopup, IDC_SUGGESTION_LIST);
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[512] = {};
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }

    // Calls UpdateSuggestions itself, so the rows can be checked right away without pumping
    // messages.
    void Type(const wchar_t* text) {
        SetWindowTextW(Main.addressBar, text);
        UpdateSuggestions();
    }

    void Choose(int row) {
        HWND list = GetDlgItem(Main.suggestPopup, IDC_SUGGESTION_LIST);
        // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE that a user's choice would
        // cause is sent by hand.
        SendMessageW(list, LB_SETCURSEL, row, 0);
        SendMessageW(Main.suggestPopup, WM_COMMAND, MAKEWPARAM(IDC_SUGGESTION_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
    }

    // Members are constructed in this order before SetUp runs and destroyed in reverse, so the
    // folder outlives the windows.
    TempDataFolder folder_;
    ChromeWindows windows_;
};

TEST_F(SuggestionPopup, ShowsEveryMatchingRowBelowTheAddressBar) {
    windows_.AddTab(L"https://current.example/");
    // The blanks and the capital must not matter: the text is trimmed and lowercased before the
    // search.
    Type(L"  Example ");

    EXPECT_EQ(Rows(),
              (std::vector<std::wstring>{L"\u2605 Example bookmark", L"</> example script",
                                         L"\u25F7 Example visit", L"\u25F7 Another example"}));
    ASSERT_TRUE(IsWindowVisible(Main.suggestPopup));
    RECT popup{}, bar{};
    GetWindowRect(Main.suggestPopup, &popup);
    GetWindowRect(Main.addressBar, &bar);
    EXPECT_EQ(popup.left, bar.left);
    EXPECT_EQ(popup.top, bar.bottom + 4);
    EXPECT_EQ(popup.right - popup.left, bar.right - bar.left);
    // Every row fits: a short list shows no scroll bar and no row is cut off.
    EXPECT_EQ(popup.bottom - popup.top, 4 * 28 + 6);
    // The client area leaves out the list's own border, so this is what must hold the four rows, 4
    // * 28 = 112 pixels; the popup's 118 alone would not prove it.
    HWND list = GetDlgItem(Main.suggestPopup, IDC_SUGGESTION_LIST);
    RECT rows{};
    GetClientRect(list, &rows);
    EXPECT_GE(rows.bottom, 4 * 28);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(SuggestionPopup, AnIncognitoTabIsOfferedNoHistory) {
    // The last argument makes the tab incognito. Both visits match the text, so only the kind of
    // tab can keep them out.
    windows_.AddTab(L"https://current.example/", false, true);
    Type(L"example");
    EXPECT_EQ(Rows(),
              (std::vector<std::wstring>{L"\u2605 Example bookmark", L"</> example script"}));
}

TEST_F(SuggestionPopup, HidesForBlankTextTheCurrentAddressOrNoMatch) {
    // This address is also in the history, so typing it would find a row if the current address
    // were not ruled out first.
    windows_.AddTab(L"https://visit.example/");
    for (const wchar_t* text : {L"   ", L"HTTPS://VISIT.EXAMPLE/", L"nothing matches this"}) {
        // Shows the popup anew in each round, so that its absence afterwards is due to the text
        // under test.
        Type(L"example");
        ASSERT_TRUE(IsWindowVisible(Main.suggestPopup));
        Type(text);
        EXPECT_FALSE(IsWindowVisible(Main.suggestPopup)) << text;
    }
}

TEST_F(SuggestionPopup, ChoosingAVisitNavigatesTheActiveTabAndHidesThePopup) {
    auto tab = windows_.AddTab(L"https://current.example/");
    Type(L"another");
    // With a single row, row 0 is sure to be the visit that the test means to choose.
    ASSERT_EQ(Rows().size(), 1u);
    Choose(0);
    EXPECT_FALSE(IsWindowVisible(Main.suggestPopup));
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->navigations,
              (std::vector<std::wstring>{L"https://another.example/"}));
}

TEST_F(SuggestionPopup, ChoosingAScriptRunsItInTheActiveTabWithoutNavigating) {
    auto tab = windows_.AddTab(L"https://current.example/");
    Type(L"script");
    ASSERT_EQ(Rows(), (std::vector<std::wstring>{L"</> example script"}));
    Choose(0);
    const auto* view = ChromeWindows::ViewOf(tab);
    EXPECT_TRUE(view->navigations.empty());
    ASSERT_EQ(view->executed.size(), 1u);
    // Looks for the code within what was run, so other code around it is allowed.
    EXPECT_NE(view->executed[0].script.find(L"document.title='x';"), std::wstring::npos);
}

// Unlike Choose, this sends the click through the system's input, with its hit testing and focus
// changes. A popup that hid as soon as the address bar lost the focus, before the click was
// handled, would fail here.
TEST_F(SuggestionPopup, ARealClickOnARowWhileTypingOpensIt) {
    auto tab = windows_.AddTab(L"https://current.example/");
    SetFocus(Main.addressBar);
    Type(L"bookmark");
    ASSERT_EQ(Rows().size(), 1u);

    RECT popup{};
    GetWindowRect(Main.suggestPopup, &popup);
    // Screen coordinates, as GetWindowRect gives them; 14 is half a row's height of 28, which puts
    // the pointer well inside the first row.
    SetCursorPos(popup.left + 40, popup.top + 14);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, click, sizeof(INPUT));
    auto* view = ChromeWindows::ViewOf(tab);
    // SendInput only queues the click, so messages are pumped until the navigation shows up, for
    // about a second at most (50 rounds of 20 ms).
    for (int i = 0; i < 50 && view->navigations.empty(); ++i) {
        ChromeWindows::Pump();
        Sleep(20);
    }
    // Handles what is still queued after the navigation, before the popup and the focus are
    // checked.
    ChromeWindows::Pump();
    EXPECT_EQ(view->navigations, (std::vector<std::wstring>{L"https://bookmark.example/"}));
    EXPECT_FALSE(IsWindowVisible(Main.suggestPopup));
    EXPECT_NE(GetFocus(), Main.addressBar);
}

// Down and Up mark rows and show their address; Enter opens the marked row, not a search for the
// typed text; Escape first gives back the typed text, then leaves the bar.
TEST_F(SuggestionPopup, TheKeyboardWalksTheRowsAndOpensTheMarkedOne) {
    auto tab = windows_.AddTab(L"https://current.example/");
    SetFocus(Main.addressBar);
    Type(L"example");
    ASSERT_EQ(Rows().size(), 4u);
    // Sent straight to the bar, so each key has been handled when the call returns and no pumping
    // is needed.
    auto key = [](UINT vk) { SendMessageW(Main.addressBar, WM_KEYDOWN, vk, 0); };
    auto bar = [] {
        wchar_t text[512] = {};
        GetWindowTextW(Main.addressBar, text, 512);
        return std::wstring(text);
    };
    key(VK_DOWN);
    EXPECT_EQ(L"https://bookmark.example/", bar());
    key(VK_DOWN); // the script row keeps the typed text in the bar
    EXPECT_EQ(L"example", bar());
    key(VK_DOWN);
    key(VK_DOWN);
    // The fifth Down for four rows leaves the mark on index 3. The single Up below then reaches
    // index 2, which it would not do had the mark wrapped round or run past the end.
    key(VK_DOWN); // the last row is as far as Down goes
    EXPECT_EQ(L"https://another.example/", bar());
    EXPECT_EQ(Rows().size(), 4u) << "showing a row's address is no typing";
    key(VK_UP);
    EXPECT_EQ(L"https://visit.example/", bar());

    key(VK_ESCAPE);
    EXPECT_EQ(L"example", bar());
    EXPECT_FALSE(IsWindowVisible(Main.suggestPopup));
    EXPECT_EQ(GetFocus(), Main.addressBar);

    // Escape closed the popup, so the text is typed again to reopen it with no row marked. Three
    // Downs then reach index 2, the first visit. The view must hold that one address alone:
    // neither walking the rows nor Escape may navigate.
    Type(L"example");
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->navigations,
              (std::vector<std::wstring>{L"https://visit.example/"}));
    EXPECT_FALSE(IsWindowVisible(Main.suggestPopup));
}

} // namespace

TEST_F(SuggestionPopup, ALongTitleIsShownCutAndItsRowStillOpensTheWholeAddress) {
    auto tab = windows_.AddTab(L"https://current.example/");
    const std::wstring longUrl = L"https://long.example/" + std::wstring(5000, L'p');
    // Replaces the history that SetUp wrote. The name is five characters over MaxRecordNameLength,
    // and the address is over 5000 long.
    WriteRecordFile(HistoryFileName,
                    {{L"Long " + std::wstring(MaxRecordNameLength, L't'), longUrl}});
    Type(L"long");
    HWND list = GetDlgItem(Main.suggestPopup, IDC_SUGGESTION_LIST);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
    // The row's text is cut to at most 301 characters, so the address to open must come from the
    // suggestion's value and not from what the list shows.
    const LRESULT shown = SendMessageW(list, LB_GETTEXTLEN, 0, 0);
    EXPECT_GT(shown, 100);
    EXPECT_LE(shown, 301);
    Choose(0);
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->navigations, (std::vector<std::wstring>{longUrl}));
}
