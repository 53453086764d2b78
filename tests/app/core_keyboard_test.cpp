// The keyboard shortcuts at work, against the fake engine: keys pressed in a page arrive as the
// engine's offer, keys pressed in the chrome come through the message loop's filter.
#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "fakes/held_keys.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/closed_tabs.h"
#include "tabs/tabs.h"
#include "tabs/user_gesture.h"
#include "tool_windows.h"
#include "ui/edit_form.h"
#include "ui/list_panel.h"

namespace core_test {
namespace {

class Keyboard : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        InstallKeyboardShortcuts();
        ClosedTabs.Clear();
    }

    // A tab showing a loaded web address, as after its page events.
    std::shared_ptr<Tab> OpenPage(const std::wstring& url, bool incognito = false) {
        auto tab = OpenTab(url, incognito);
        ViewOf(tab)->FireNavigationStarting(url);
        ViewOf(tab)->FireNavigationCompleted();
        return tab;
    }

    // A key pressed in the active tab's page with the given modifiers held; true when the
    // browser kept it from the page.
    bool PressInPage(UINT vk, std::initializer_list<int> modifiers = {},
                     COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) {
        return PressInPageOf(GetActiveTab(), vk, modifiers, kind);
    }
    bool PressInPageOf(const std::shared_ptr<Tab>& tab, UINT vk,
                       std::initializer_list<int> modifiers = {},
                       COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) {
        HeldKeys held(modifiers);
        // Held here: the shortcut may close the tab and release the controller.
        fake::ComPtr<fake::Controller> controller = ControllerOf(tab);
        return controller->OfferKey(kind, vk);
    }

    // The last tab's web view arrives.
    void CompleteNewestTab() { normal_->CompleteController(normal_->pending.size() - 1); }

    std::vector<std::wstring> Urls() const {
        std::vector<std::wstring> urls;
        for (const auto& tab : TabList)
            urls.push_back(tab->url);
        return urls;
    }
};

TEST_F(Keyboard, TabsOpenCloseAndComeBackAtTheirAddressFromThePage) {
    auto a = OpenPage(L"https://a.test/");

    EXPECT_TRUE(PressInPage('T', {VK_CONTROL}));
    ASSERT_EQ(TabList.size(), 2u);
    EXPECT_EQ(ActiveIndex, 1);
    CompleteNewestTab();
    EXPECT_TRUE(TabList[1]->isHome);

    // Back in the first tab, Ctrl+W closes it and the new tab stays.
    SwitchToTab(0);
    EXPECT_TRUE(PressInPage('W', {VK_CONTROL}));
    ASSERT_EQ(TabList.size(), 1u);
    EXPECT_FALSE(a->alive);
    EXPECT_TRUE(GetActiveTab()->isHome);

    EXPECT_TRUE(PressInPage('T', {VK_CONTROL, VK_SHIFT}));
    ASSERT_EQ(TabList.size(), 2u);
    EXPECT_EQ(ActiveIndex, 1);
    CompleteNewestTab();
    EXPECT_EQ(ViewOf(TabList[1])->navigations, std::vector<std::wstring>{L"https://a.test/"});

    // Nothing more was closed: the key is still the browser's and does nothing.
    EXPECT_TRUE(PressInPage('T', {VK_CONTROL, VK_SHIFT}));
    EXPECT_EQ(TabList.size(), 2u);
}

TEST_F(Keyboard, ClosingTheLastTabLeavesANewTabAndIncognitoTabsNeverComeBack) {
    OpenPage(L"https://a.test/");
    OpenPage(L"https://secret.test/", true);
    EXPECT_TRUE(PressInPage('W', {VK_CONTROL}));
    EXPECT_TRUE(PressInPage(VK_F4, {VK_CONTROL}));
    ASSERT_EQ(TabList.size(), 1u); // the last close opened a new tab, as the strip's close does
    EXPECT_FALSE(TabList[0]->incognito);

    EXPECT_EQ(ClosedTabs.TakeNewest(), L"https://a.test/");
    EXPECT_EQ(ClosedTabs.TakeNewest(), std::nullopt);
}

TEST_F(Keyboard, TabKeysWrapAroundAndSelectByPosition) {
    OpenPage(L"https://a.test/");
    OpenPage(L"https://b.test/");
    OpenPage(L"https://c.test/");
    struct Case {
        UINT vk;
        std::initializer_list<int> modifiers;
        int expected;
    } cases[] = {
        {VK_TAB, {VK_CONTROL}, 0},   {VK_TAB, {VK_CONTROL, VK_SHIFT}, 2},
        {VK_PRIOR, {VK_CONTROL}, 1}, {VK_NEXT, {VK_CONTROL}, 2},
        {'1', {VK_CONTROL}, 0},      {'9', {VK_CONTROL}, 2},
        {'2', {VK_CONTROL}, 1},
    };
    for (const auto& c : cases) {
        const int movesBefore = ControllerOf(TabList[c.expected])->focusMoves;
        EXPECT_TRUE(PressInPage(c.vk, c.modifiers)) << c.vk;
        EXPECT_EQ(ActiveIndex, c.expected) << c.vk;
        // The user carries on in the page of the tab the keys went to.
        EXPECT_GT(ControllerOf(TabList[c.expected])->focusMoves, movesBefore) << c.vk;
    }
    // There is no fifth tab: the key is still the browser's, and nothing changes.
    EXPECT_TRUE(PressInPage('5', {VK_CONTROL}));
    EXPECT_EQ(ActiveIndex, 1);
    EXPECT_EQ(Urls(), (std::vector<std::wstring>{L"https://a.test/", L"https://b.test/",
                                                 L"https://c.test/"}));
}

TEST_F(Keyboard, PageCommandsReachTheActiveWebView) {
    OpenPage(L"https://start.test/");
    auto tab = OpenPage(L"https://a.test/");
    auto* view = ViewOf(tab);
    auto* controller = ControllerOf(tab);

    EXPECT_TRUE(PressInPage(VK_LEFT, {VK_MENU}, COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN));
    EXPECT_TRUE(PressInPage(VK_RIGHT, {VK_MENU}, COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN));
    EXPECT_TRUE(PressInPage(VK_F5));
    EXPECT_TRUE(PressInPage('R', {VK_CONTROL}));
    EXPECT_TRUE(PressInPage(VK_F5, {VK_CONTROL}));
    EXPECT_TRUE(PressInPage('R', {VK_CONTROL, VK_SHIFT}));
    EXPECT_EQ(view->backs, 1);
    EXPECT_EQ(view->forwards, 1);
    EXPECT_EQ(view->reloads, 2);
    EXPECT_EQ(view->reloadsIgnoringCache, 2);

    EXPECT_TRUE(PressInPage(VK_OEM_PLUS, {VK_CONTROL}));
    EXPECT_DOUBLE_EQ(controller->zoom, 1.1);
    EXPECT_TRUE(PressInPage(VK_OEM_MINUS, {VK_CONTROL}));
    EXPECT_TRUE(PressInPage(VK_SUBTRACT, {VK_CONTROL}));
    EXPECT_DOUBLE_EQ(controller->zoom, 0.9);
    Settings.zoom = 125;
    EXPECT_TRUE(PressInPage('0', {VK_CONTROL}));
    EXPECT_DOUBLE_EQ(controller->zoom, 1.25);
    EXPECT_DOUBLE_EQ(ControllerOf(TabList[0])->zoom, 1.0); // other tabs keep theirs

    EXPECT_TRUE(PressInPage(VK_HOME, {VK_MENU}, COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN));
    EXPECT_TRUE(tab->isHome);
    EXPECT_EQ(tab->url, HomeUrl);
}

TEST_F(Keyboard, EscapeStopsOnlyALoadingPage) {
    auto tab = OpenPage(L"https://a.test/");
    EXPECT_FALSE(PressInPage(VK_ESCAPE)); // the page's own (closing its dialog, leaving a field)
    tab->loading = true;
    EXPECT_TRUE(PressInPage(VK_ESCAPE));
    EXPECT_EQ(ViewOf(tab)->stops, 1);
}

TEST_F(Keyboard, OtherKeysReleasesAndHiddenPagesAreLeftAlone) {
    auto first = OpenPage(L"https://a.test/");
    auto second = OpenPage(L"https://b.test/");
    EXPECT_FALSE(PressInPage('B', {VK_CONTROL}));
    EXPECT_FALSE(PressInPage('Q', {VK_CONTROL, VK_MENU})); // AltGr
    EXPECT_FALSE(PressInPage(VK_LEFT));
    EXPECT_FALSE(PressInPage('T', {VK_CONTROL}, COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP));
    // Only the active tab's page can have the keyboard.
    EXPECT_FALSE(PressInPageOf(first, 'W', {VK_CONTROL}));
    EXPECT_EQ(TabList.size(), 2u);
}

TEST_F(Keyboard, ChromeKeysAreCaughtBeforeTheFocusedControl) {
    OpenPage(L"https://a.test/");
    auto message = [](HWND window, UINT type, WPARAM vk) {
        MSG m{};
        m.hwnd = window;
        m.message = type;
        m.wParam = vk;
        m.lParam = 1;
        return m;
    };
    {
        HeldKeys ctrl({VK_CONTROL});
        EXPECT_TRUE(TranslateBrowserShortcut(message(Main.addressBar, WM_KEYDOWN, 'T')));
        EXPECT_EQ(TabList.size(), 2u);
        // The address bar keeps its editing keys, and a key up is never a shortcut.
        EXPECT_FALSE(TranslateBrowserShortcut(message(Main.addressBar, WM_KEYDOWN, 'A')));
        EXPECT_FALSE(TranslateBrowserShortcut(message(Main.addressBar, WM_KEYUP, 'T')));
        EXPECT_FALSE(TranslateBrowserShortcut(message(Main.addressBar, WM_CHAR, 0x14)));
        EXPECT_TRUE(TranslateBrowserShortcut(message(Main.window, WM_KEYDOWN, 'W')));
        EXPECT_EQ(TabList.size(), 1u);
    }
    // Escape in the chrome is the control's own (the address bar reverts), even while loading.
    GetActiveTab()->loading = true;
    EXPECT_FALSE(TranslateBrowserShortcut(message(Main.addressBar, WM_KEYDOWN, VK_ESCAPE)));

    // Windows that are not the browser's chrome keep their keys.
    HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    {
        HeldKeys ctrl({VK_CONTROL});
        EXPECT_FALSE(TranslateBrowserShortcut(message(other, WM_KEYDOWN, 'T')));
    }
    DestroyWindow(other);
    EXPECT_EQ(TabList.size(), 1u);
}

TEST_F(Keyboard, APressInThePageIsTheActiveTabsGestureAndOnlyThat) {
    OpenPage(L"https://a.test/");
    auto active = OpenPage(L"https://b.test/");
    // The engine's window: a child of the main window that is none of the chrome's.
    HWND page = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, Main.window, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    HWND elsewhere = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    const struct {
        HWND window;
        UINT type;
        WPARAM key;
        bool gesture;
    } cases[] = {
        {page, WM_LBUTTONDOWN, 0, true},
        {page, WM_RBUTTONDOWN, 0, true},
        {page, WM_KEYDOWN, VK_RETURN, true},
        {page, WM_KEYDOWN, 'A', true},
        {page, WM_KEYDOWN, VK_ESCAPE, false},
        {page, WM_KEYDOWN, VK_CONTROL, false},
        {page, WM_MOUSEMOVE, 0, false},
        {page, WM_LBUTTONUP, 0, false},
        {page, WM_KEYUP, 'A', false},
        {Main.addressBar, WM_KEYDOWN, 'A', false},
        {Main.tabStrip, WM_LBUTTONDOWN, 0, false},
        {Main.window, WM_LBUTTONDOWN, 0, false},
        {elsewhere, WM_LBUTTONDOWN, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.type << " key " << c.key);
        ForgetUserGesture();
        MSG message{};
        message.hwnd = c.window;
        message.message = c.type;
        message.wParam = c.key;
        NotePageGesture(message);
        EXPECT_EQ(TakeUserGesture(active), c.gesture);
    }
    DestroyWindow(page);
    DestroyWindow(elsewhere);
}

TEST_F(Keyboard, TheMouseBackAndForwardButtonsOverTheChromeNavigate) {
    auto tab = OpenPage(L"https://a.test/");
    SendMessageW(Main.window, WM_APPCOMMAND, reinterpret_cast<WPARAM>(Main.window),
                 MAKELPARAM(0, FAPPCOMMAND_MOUSE | APPCOMMAND_BROWSER_BACKWARD));
    SendMessageW(Main.window, WM_APPCOMMAND, reinterpret_cast<WPARAM>(Main.window),
                 MAKELPARAM(0, FAPPCOMMAND_MOUSE | APPCOMMAND_BROWSER_FORWARD));
    EXPECT_EQ(ViewOf(tab)->backs, 1);
    EXPECT_EQ(ViewOf(tab)->forwards, 1);
}

// The menu's windows from a page's keys: the panels open as the menu opens them, and the page
// never sees the keys.
class KeyboardMenus : public tool_test::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        InstallKeyboardShortcuts();
    }
    void TearDown() override {
        while (!OpenForms.empty())
            DestroyWindow(OpenForms.back()->window);
        ToolWindowTest::TearDown();
    }
    bool Press(UINT vk, std::initializer_list<int> modifiers) {
        HeldKeys held(modifiers);
        fake::ComPtr<fake::Controller> controller = ControllerOf(GetActiveTab());
        return controller->OfferKey(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, vk);
    }
};

TEST_F(KeyboardMenus, HistoryBookmarksAndBookmarkThisPageOpenTheirWindows) {
    auto tab = OpenTab(L"https://page.test/a");
    ViewOf(tab)->FireNavigationStarting(L"https://page.test/a");
    ViewOf(tab)->FireDocumentTitleChanged(L"Page A");
    ViewOf(tab)->FireNavigationCompleted();

    EXPECT_TRUE(Press('H', {VK_CONTROL}));
    EXPECT_TRUE(ListPanelWindow(PanelMode::History));
    EXPECT_FALSE(ListPanelWindow(PanelMode::Bookmarks));
    EXPECT_TRUE(Press('O', {VK_CONTROL, VK_SHIFT}));
    EXPECT_TRUE(ListPanelWindow(PanelMode::Bookmarks));
    // Ctrl+O alone is not the browser's.
    EXPECT_FALSE(Press('O', {VK_CONTROL}));

    EXPECT_TRUE(Press('D', {VK_CONTROL}));
    ASSERT_EQ(OpenForms.size(), 1u);
    EXPECT_EQ(OpenForms[0]->kind, BookmarkKind);
    EXPECT_EQ(tool_test::Text(OpenForms[0]->urlBox), L"https://page.test/a");
    EXPECT_EQ(tool_test::Text(OpenForms[0]->nameBox), L"Page A");
}

} // namespace
} // namespace core_test
