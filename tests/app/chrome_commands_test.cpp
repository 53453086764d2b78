// The toolbar and main-menu commands, and the theme switch, against fake web views.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "chrome_windows.h"
#include "engine/engine_host.h"
#include "store/records.h"
#include "store/settings.h"
#include "unit/temp_data_folder.h"

namespace {

// Sends command ids straight to HandleMainCommand and checks what they leave behind in the fake
// web views, in the global Settings and in the files of a temporary folder. The code under test
// works on process-wide globals, so SetUp and TearDown reset Settings and DefaultUserAgent around
// each test, while windows_ supplies the main window and tabs. A test adds its tabs first, because
// a command acts on the tab that ActiveIndex selects when it is sent, and then reads the counters
// of each view.
class MainCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before loading, so that a value changed by an earlier test in the same process is
        // not carried into this one.
        Settings = SettingsRecord{};
        LoadSettings(); // defaults, saved into the temporary folder
        // Not empty, so the desktop-mode test can tell an agent that was put back from one that
        // was never set.
        DefaultUserAgent = L"Engine default agent";
    }
    void TearDown() override {
        Settings = SettingsRecord{};
        DefaultUserAgent.clear();
    }

    // A zero high word is what WM_COMMAND carries both for a menu item and for BN_CLICKED, so one
    // helper serves the menu and the toolbar.
    static void Command(int id) { HandleMainCommand(MAKEWPARAM(id, 0), 0); }

    // Takes WM_CLOSE off the queue without dispatching it, so the window is not closed by asking,
    // and a second call finds nothing unless another was posted.
    static bool ClosePosted() {
        MSG message;
        return PeekMessageW(&message, Main.window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

    // Declared before windows_, so the folder exists before the windows are built and outlasts
    // them.
    TempDataFolder folder_;
    ChromeWindows windows_;
};

TEST_F(MainCommands, ToolbarButtonsDriveTheActiveTabAndReloadStopsWhileLoading) {
    windows_.AddTab(L"https://other.example/");
    auto tab = windows_.AddTab(L"https://a.example/");
    auto* view = ChromeWindows::ViewOf(tab);
    Command(IDC_BACK);
    Command(IDM_BACK);
    Command(IDC_FORWARD);
    Command(IDC_RELOAD);
    tab->loading = true;
    Command(IDC_RELOAD);
    // The toolbar id and the menu id both count as a back step, hence 2. The two IDC_RELOAD
    // commands give one reload and one stop, because loading was set between them.
    EXPECT_EQ(view->backs, 2);
    EXPECT_EQ(view->forwards, 1);
    EXPECT_EQ(view->reloads, 1);
    EXPECT_EQ(view->stops, 1);
    EXPECT_EQ(ChromeWindows::ViewOf(TabList[0])->reloads, 0);
}

TEST_F(MainCommands, CommandsWithoutAnActiveTabOrWebViewDoNothing) {
    for (int id : {IDC_BACK, IDC_FORWARD, IDC_RELOAD, IDM_BOOKMARK_PAGE, IDM_CLEAR_CACHE})
        Command(id);
    // Unlike the loop above, there is now an active tab, but one still without a web view; the
    // commands must leave it that way.
    auto pending = windows_.AddTab(L"https://a.example/", false, false, false);
    for (int id : {IDC_BACK, IDC_FORWARD, IDC_RELOAD, IDM_AD_BLOCK})
        Command(id);
    EXPECT_FALSE(pending->webview);
}

TEST_F(MainCommands, DesktopModeChangesEveryTabsAgentAndReloadsOnlyTheActiveOne) {
    auto a = windows_.AddTab(L"https://a.example/");
    auto b = windows_.AddTab(L"https://b.example/");
    auto c = windows_.AddTab(L"https://c.example/");
    // The middle tab is active, so code that reloaded the first or the last tab would fail too.
    ActiveIndex = 1;

    Command(IDM_DESKTOP_MODE);
    EXPECT_TRUE(Settings.desktop);
    for (const auto& tab : {a, b, c})
        EXPECT_EQ(ChromeWindows::ViewOf(tab)->settings->userAgent, DesktopUserAgent);
    EXPECT_EQ(ChromeWindows::ViewOf(a)->reloads, 0);
    EXPECT_EQ(ChromeWindows::ViewOf(b)->reloads, 1);
    EXPECT_EQ(ChromeWindows::ViewOf(c)->reloads, 0);

    Command(IDM_DESKTOP_MODE);
    EXPECT_FALSE(Settings.desktop);
    for (const auto& tab : {a, b, c})
        EXPECT_EQ(ChromeWindows::ViewOf(tab)->settings->userAgent, DefaultUserAgent);
    // Read from the file rather than from Settings, so switching back must have been saved as
    // well.
    EXPECT_NE(folder_.ReadText(L"settings.ini").find(L"desktop=0"), std::wstring::npos);
}

TEST_F(MainCommands, AdBlockTogglesSavesAndReloads) {
    auto tab = windows_.AddTab(L"https://a.example/");
    ASSERT_TRUE(Settings.adblock);
    Command(IDM_AD_BLOCK);
    EXPECT_FALSE(Settings.adblock);
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->reloads, 1);
    EXPECT_NE(folder_.ReadText(L"settings.ini").find(L"adblock=0"), std::wstring::npos);
}

TEST_F(MainCommands, ClearHistoryRemovesTheFileAndClearsTheEngineHistoryEvenWithoutAFile) {
    auto tab = windows_.AddTab(L"https://a.example/");
    RecordVisit(L"A", L"https://a.example/");
    // Without this check, the later absence of the file could simply mean that the visit was never
    // written.
    ASSERT_TRUE(folder_.Exists(L"history.txt"));
    Command(IDM_CLEAR_HISTORY);
    EXPECT_FALSE(folder_.Exists(L"history.txt"));
    Command(IDM_CLEAR_HISTORY);
    Command(IDM_CLEAR_CACHE);
    // The engine's history is cleared on both commands, though the second finds no file, so 0x1200
    // appears twice before the value for the cache.
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->profile->cleared,
              (std::vector<int>{0x1200, 0x1200, 0x130}));
}

TEST_F(MainCommands, ThemeCommandsSaveTheThemeAndRegenerateOnlyHomeTabs) {
    auto home = windows_.AddTab(L"quellisbrowser://home", true);
    auto web = windows_.AddTab(L"https://a.example/");
    // Adding a home tab may already have loaded its page, so the test measures growth from this
    // count.
    const size_t homeLoads = ChromeWindows::ViewOf(home)->loadedStrings.size();

    Command(IDM_THEME_DARK);
    EXPECT_EQ(Settings.theme, 1);
    EXPECT_NE(folder_.ReadText(L"settings.ini").find(L"theme=dark"), std::wstring::npos);
    EXPECT_EQ(ChromeWindows::ViewOf(home)->loadedStrings.size(), homeLoads + 1);
    EXPECT_TRUE(ChromeWindows::ViewOf(web)->loadedStrings.empty());
    EXPECT_TRUE(ChromeWindows::ViewOf(web)->navigations.empty());
    // Web pages take the dark style through a reload; the home page was regenerated instead.
    EXPECT_EQ(ChromeWindows::ViewOf(web)->reloads, 1);
    EXPECT_EQ(ChromeWindows::ViewOf(home)->reloads, 0);
    EXPECT_EQ(ChromeWindows::ViewOf(web)->profile->scheme,
              COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK);
    LOGBRUSH brush{};
    // The colour is read out of the GDI brush itself, so a brush left from the other theme fails
    // even when Settings is right. The global is read afresh after each command, as its handle may
    // have changed.
    ASSERT_TRUE(GetObjectW(AddressBarBrush, sizeof brush, &brush));
    EXPECT_EQ(brush.lbColor, RGB(0x35, 0x36, 0x3A));

    Command(IDM_THEME_LIGHT);
    EXPECT_EQ(Settings.theme, 0);
    ASSERT_TRUE(GetObjectW(AddressBarBrush, sizeof brush, &brush));
    EXPECT_EQ(brush.lbColor, RGB(0xF1, 0xF3, 0xF4));
}

TEST_F(MainCommands, ExitPostsClose) {
    Command(IDM_EXIT);
    EXPECT_TRUE(ClosePosted());
}

TEST_F(MainCommands, AboutShowsTheVersionInAnInformationBox) {
    struct Shown {
        HWND owner;
        std::wstring text, title;
        UINT flags;
    };
    std::vector<Shown> shown;
    const auto previous = ShowMessageBox;
    ShowMessageBox = [&](HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
        shown.push_back({owner, text, title, flags});
        return IDOK;
    };
    Command(IDM_ABOUT);
    // Put back before the first ASSERT, which returns from the test when it fails; the lambda
    // refers to the local vector and must not outlive it.
    ShowMessageBox = previous;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, Main.window);
    EXPECT_EQ(shown[0].text, L"Quellis Browser v1.10");
    EXPECT_EQ(shown[0].title, L"About Quellis Browser");
    EXPECT_EQ(shown[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

} // namespace
