// The address bar's keys and focus handling, and the URL panel it shows.
#include <gtest/gtest.h>

#include "chrome_windows.h"
#include "app/toolbar.h"
#include "nav/zoom_badge.h"
#include "ui/url_panel.h"

namespace {

// Drives the address bar through its window handle and then checks focus, the tab's recorded
// navigations, the URL panel and the clipboard. Keys and the first copy command are sent with
// SendMessageW, which returns after the handler has run, so results can be checked at once. The
// real click goes through the system's input queue and needs pumping and waiting. Tests share the
// globals Main and TabList and the system clipboard, so steps that depend on a starting state set
// it up first. The zoom badge test needs no window.
class AddressBar : public ::testing::Test {
protected:
    static void Key(WPARAM key) { SendMessageW(Main.addressBar, WM_KEYDOWN, key, 0); }

    static std::wstring PanelText() {
        wchar_t text[1024] = {};
        GetDlgItemTextW(Main.urlPanel, IDC_URL_PANEL_ADDRESS, text, 1024);
        return text;
    }

    // Empty means no text or that another program holds the clipboard, which lets a caller poll
    // until text arrives.
    static std::wstring ClipboardText() {
        std::wstring text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                // Copied before CloseClipboard, because the handle belongs to the clipboard: it is
                // unlocked here but must not be freed or used after closing.
                text = chars;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    ChromeWindows windows_;
};

TEST_F(AddressBar, EnterOpensTheResolvedAddressInTheActiveTabAndGivesUpTheFocus) {
    auto tab = windows_.AddTab(L"https://current.example/");
    SetFocus(Main.addressBar);
    SetWindowTextW(Main.addressBar, L"  example.org ");
    Key(VK_RETURN);
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->navigations,
              (std::vector<std::wstring>{L"https://example.org"}));
    EXPECT_NE(GetFocus(), Main.addressBar);
    // The flag is kept apart from the system's focus, so both have to be checked.
    EXPECT_FALSE(AddressBarFocused);
}

TEST_F(AddressBar, EscapeKeepsTheTypedTextUntilTheNextRefresh) {
    windows_.AddTab(L"https://current.example/");
    SetFocus(Main.addressBar);
    SetWindowTextW(Main.addressBar, L"typed");
    Key(VK_ESCAPE);
    EXPECT_NE(GetFocus(), Main.addressBar);
    EXPECT_EQ(ChromeWindows::AddressText(), L"typed");
    // Escape itself restores nothing: "typed" stays until this call writes the active tab's
    // address back.
    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"https://current.example/");
}

TEST_F(AddressBar, FocusShowsTheUrlPanelOnlyForTheShownWebAddress) {
    struct Case {
        const wchar_t* url;
        bool isHome;
        const wchar_t* text;
        bool shown;
    } cases[] = {
        {L"https://current.example/a", false, L"https://current.example/a", true},
        {L"https://current.example/a", false, L" https://current.example/a  ", true}, // trimmed
        {L"https://current.example/a", false, L"https://current.example/", false},    // edited
        {L"data:text/html,page", false, L"data:text/html,page", false}, // not a web address
        {L"https://current.example/a", true, L"https://current.example/a", false}, // home page
        {L"file:///C:/page.html", false, L"file:///C:/page.html", false},
    };
    for (const auto& c : cases) {
        // Each row starts with its own tab alone, so the address compared with the text is that
        // row's.
        TabList.clear();
        windows_.AddTab(c.url, c.isHome);
        // Focus has to leave the bar first: SetFocus on a window that already has it sends no
        // WM_SETFOCUS, and the panel would not be decided anew for this row's text.
        SetFocus(Main.window);
        SetWindowTextW(Main.addressBar, c.text);
        SetFocus(Main.addressBar);
        EXPECT_EQ(IsWindowVisible(Main.urlPanel) != FALSE, c.shown) << c.text;
        if (!c.shown)
            continue;
        // The panel shows the tab's address, not the bar's text: in the second row the surrounding
        // spaces are gone.
        EXPECT_EQ(PanelText(), c.url);
        RECT panel{}, bar{};
        GetWindowRect(Main.urlPanel, &panel);
        GetWindowRect(Main.addressBar, &bar);
        EXPECT_EQ(panel.left, bar.left);
        // Both rectangles are in screen coordinates. A bar whose bottom is at 60 puts the panel
        // from 64 to 104, as wide as the bar.
        EXPECT_EQ(panel.top, bar.bottom + 4);
        EXPECT_EQ(panel.right - panel.left, bar.right - bar.left);
        EXPECT_EQ(panel.bottom - panel.top, 40);
        // The focus stays in the address bar while the panel shows.
        EXPECT_EQ(GetFocus(), Main.addressBar);
        SetFocus(Main.window);
        EXPECT_FALSE(IsWindowVisible(Main.urlPanel)) << "hidden again when the focus leaves";
    }
}

TEST_F(AddressBar, CopyPutsTheActiveTabsAddressOnTheClipboardAndHidesThePanel) {
    windows_.AddTab(L"https://first.example/");
    SetWindowTextW(Main.addressBar, L"https://first.example/");
    SetFocus(Main.addressBar);
    ASSERT_TRUE(IsWindowVisible(Main.urlPanel));

    // Another tab became active after the panel was shown: its address is the one copied.
    windows_.AddTab(L"https://second.example/");
    // The same message a button sends its parent when clicked, without moving the focus, so this
    // covers the copying alone.
    SendMessageW(Main.urlPanel, WM_COMMAND, MAKEWPARAM(IDC_URL_PANEL_COPY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(Main.urlPanel, IDC_URL_PANEL_COPY)));
    EXPECT_EQ(ClipboardText(), L"https://second.example/");
    EXPECT_FALSE(IsWindowVisible(Main.urlPanel));
}

// A real press can move the focus, and the panel hides when the bar loses it, while a button
// reports its click at the release. The copy must still happen in that order of events, which a
// sent WM_COMMAND cannot show.
TEST_F(AddressBar, ARealClickOnCopyCopiesBeforeThePanelGoes) {
    // Text left by an earlier test would end the wait below at once, before the click was handled.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    windows_.AddTab(L"https://clicked.example/");
    SetWindowTextW(Main.addressBar, L"https://clicked.example/");
    SetFocus(Main.addressBar);
    ASSERT_TRUE(IsWindowVisible(Main.urlPanel));

    // Through the system's input, so activation and focus move as they do for a user's click.
    RECT button{};
    GetWindowRect(GetDlgItem(Main.urlPanel, IDC_URL_PANEL_COPY), &button);
    // The injected events carry no position and land where the cursor is, so it goes to the
    // button's middle first: edges 100 and 160 give 130.
    SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, click, sizeof(INPUT));
    // The input arrives as queued messages, so they are pumped until text appears, for at most 50
    // rounds of 20 ms, about a second.
    for (int i = 0; i < 50 && ClipboardText().empty(); ++i) {
        ChromeWindows::Pump();
        Sleep(20);
    }
    // The copy may end the loop while messages are still queued; they are handled before the panel
    // and the activation are checked.
    ChromeWindows::Pump();
    EXPECT_EQ(ClipboardText(), L"https://clicked.example/");
    EXPECT_FALSE(IsWindowVisible(Main.urlPanel));
    EXPECT_EQ(GetActiveWindow(), Main.window);
}

} // namespace

// The factor is turned into a whole percentage and compared with the starting zoom, not with 100:
// 1.0 shows "100%" when tabs start at 150, and 1.5 then shows nothing. 0.3333 becomes "33%".
TEST(ZoomBadge, ShowsTheZoomOnlyWhenItIsNotTheStartingOne) {
    const struct {
        double factor;
        int starting;
        const wchar_t* text;
    } cases[] = {
        {1.0, 100, L""},      {1.25, 100, L"125%"}, {0.9, 100, L"90%"},
        {1.0, 150, L"100%"},  {1.5, 150, L""},      {0.3333, 100, L"33%"},
        {0.0, 100, L""},      {-1.0, 100, L""}, // a failed read shows nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ZoomBadgeText(c.factor, c.starting)) << c.factor << " " << c.starting;
}
