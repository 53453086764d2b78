// The main window: layout geometry, popup centring, the close confirmation and the shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/main_window.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

// Checks the main window at two levels. The layout and popup functions are called with plain
// numbers and their rectangles compared, with no window needed. The other tests drive the real
// window with messages such as WM_CLOSE, while the fixture records each message box in messages_
// and answers it with messageAnswer_. That answer must be set before the message is sent, because
// SendMessageW returns only when the close has been handled. The shutdown and first-load tests
// also look at the profile folders on disk.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
::testing::AssertionResult RectIs(const RECT& r, LONG l, LONG t, LONG w, LONG h) {
    // Callers give a width and a height while RECT holds edges, so 4, 44, 36, 36 becomes {4, 44,
    // 40, 80}.
    const RECT expected{l, t, l + w, t + h};
    if (Same(r, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got {" << r.left << "," << r.top << " " << r.right - r.left << "x"
           << r.bottom - r.top << "}, want {" << l << "," << t << " " << w << "x" << h << "}";
}

TEST(MainLayoutGeometry, PlacesEveryChild) {
    // The rows stack downwards: tabs to 40, buttons from 44 to 80, the progress bar from 84 to 87,
    // and the page below it. The menu button hangs on the right edge, 1084 - 44 = 1040, and the
    // address bar takes what is left between the buttons.
    const MainLayout l = ComputeMainLayout(1084, 721);
    EXPECT_TRUE(RectIs(l.tabStrip, 0, 0, 1084, 40));
    EXPECT_TRUE(RectIs(l.backButton, 4, 44, 36, 36));
    EXPECT_TRUE(RectIs(l.forwardButton, 42, 44, 36, 36));
    EXPECT_TRUE(RectIs(l.reloadButton, 80, 44, 36, 36));
    EXPECT_TRUE(RectIs(l.menuButton, 1040, 44, 36, 36));
    EXPECT_TRUE(RectIs(l.addressBar, 120, 46, 916, 32));
    EXPECT_TRUE(RectIs(l.progressBar, 0, 84, 1084, 3));
    EXPECT_TRUE(RectIs(l.webView, 0, 87, 1084, 721 - 87));
}

TEST(MainLayoutGeometry, FullScreenGivesThePageTheWholeWindow) {
    const MainLayout l = ComputeMainLayout(1280, 900, true);
    EXPECT_TRUE(RectIs(l.webView, 0, 0, 1280, 900));
    for (const RECT& chrome : {l.tabStrip, l.backButton, l.addressBar, l.menuButton, l.progressBar})
        EXPECT_TRUE(IsRectEmpty(&chrome));
}

// At a width of 200 the address bar would get 200 - 168 = 32 pixels and is raised to 60. It then
// ends at 180, while the menu button starts at 156.
TEST(MainLayoutGeometry, NarrowAndShortWindows) {
    // The address bar keeps 60 pixels and then overlaps the menu button.
    EXPECT_TRUE(RectIs(ComputeMainLayout(200, 500).addressBar, 120, 46, 60, 32));
    // A client height of 80 gives a view of zero height at y 87.
    EXPECT_TRUE(RectIs(ComputeMainLayout(500, 80).webView, 0, 87, 500, 0));
    // 86 - 87 is -1, which is held at 0 so that the view never gets a negative height; 88 is the
    // first height that leaves it a pixel.
    EXPECT_TRUE(RectIs(ComputeMainLayout(500, 86).webView, 0, 87, 500, 0));
    EXPECT_TRUE(RectIs(ComputeMainLayout(500, 88).webView, 0, 87, 500, 1));
}

TEST(CenterOverMainGeometry, StaysInsideTheWorkArea) {
    const RECT work{0, 0, 1280, 1000};
    // The size is limited first, then centred, then moved into the work area. In the third case
    // the window is 90 x 100; less 16 that is 74 x 84, raised to 200 x 150. Centred on 1245, 950
    // it would start at 1145, 875 and pass the right and bottom edges, so it moves back to 1080,
    // 850.
    struct Case {
        const char* what;
        RECT main;
        int w, h;
        RECT expected;
    } cases[] = {
        {"centred over a large window", {100, 100, 1200, 860}, 520, 460, {390, 250, 910, 710}},
        {"clamped to the window less 16", {100, 100, 500, 400}, 520, 460, {108, 108, 492, 392}},
        {"at least 200 x 150, kept off the right edge",
         {1200, 900, 1290, 1000},
         520,
         460,
         {1080, 850, 1280, 1000}},
        {"never left of the work area", {-300, 0, -100, 300}, 300, 200, {0, 50, 200, 250}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const RECT r = CenteredPopupRect(k.main, work, k.w, k.h);
        EXPECT_TRUE(RectIs(r, k.expected.left, k.expected.top, k.expected.right - k.expected.left,
                           k.expected.bottom - k.expected.top));
    }
}

class MainWindow : public BrowserTest {};

TEST_F(MainWindow, LayoutGivesEveryViewTheSameBoundsAndShowsOnlyTheActive) {
    auto a = OpenTab(L"https://a.test/");
    auto b = OpenTab(L"https://b.test/");
    // This is the outer size, so the client area is read back below instead of being taken as 900
    // x 600. The hidden tab must follow the resize too, or it would show at its old size when
    // switched to.
    SetWindowPos(Main.window, nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOMOVE);
    RECT client;
    GetClientRect(Main.window, &client);
    const RECT expected{0, 87, client.right, client.bottom};
    for (const auto& tab : {a, b})
        EXPECT_TRUE(Same(ControllerOf(tab)->bounds, expected));
    EXPECT_FALSE(ControllerOf(a)->visible);
    EXPECT_TRUE(ControllerOf(b)->visible);

    RECT bar;
    GetWindowRect(Main.addressBar, &bar);
    // 168 is the 120 pixels before the bar plus 48 after it: a gap of 4, the menu button's 36 and
    // a margin of 8.
    EXPECT_EQ(bar.right - bar.left, std::max(60L, client.right - 168));
}

TEST_F(MainWindow, AnsweringNoToTheCloseQuestionChangesNothing) {
    auto tab = OpenTab(L"https://a.test/");
    messageAnswer_ = IDNO;
    SendMessageW(Main.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, L"Close Quellis Browser?");
    EXPECT_EQ(messages_[0].title, L"Exit");
    EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(IsWindow(Main.window));
    EXPECT_TRUE(tab->alive);
    EXPECT_EQ(TabList.size(), 1u);
}

TEST_F(MainWindow, ShutdownReleasesTabsAndRemovesOnlyTheIncognitoProfile) {
    auto normal = OpenTab(L"https://a.test/");
    auto incognito = OpenTab(HomeUrl, true);
    std::filesystem::create_directories(DataPath(L"WebView2-Incognito\\Default"));
    std::filesystem::create_directories(DataPath(L"WebView2\\Default"));
    auto* incognitoView = ViewOf(incognito);
    auto* normalController = ControllerOf(normal);
    Settings.zoom = 125;

    // The clean-up takes seconds with a real engine: the window is off the screen before it
    // starts, and so is every other window of the browser.
    HWND panel = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"panel", WS_POPUP | WS_VISIBLE, 0, 0,
                                 50, 50, Main.window, nullptr, nullptr, nullptr);
    std::vector<bool> visibleDuringCleanUp;
    // This hook runs in the middle of the shutdown, so it serves as a probe: it notes what is
    // visible at that moment.
    MainHooks.stopSpeechWorker = [&] {
        visibleDuringCleanUp = {IsWindowVisible(Main.window) != FALSE,
                                IsWindow(panel) && IsWindowVisible(panel)};
    };
    // The window has to be visible before the close, or finding it hidden during the clean-up
    // would prove nothing.
    ShowWindow(Main.window, SW_SHOWNOACTIVATE);
    const bool normalVisibleAtClose = IsWindowVisible(Main.window);

    messageAnswer_ = IDYES;
    // The handle is copied so that the later IsWindow asks about this same window, whatever the
    // shutdown does to Main.window.
    HWND window = Main.window;
    SendMessageW(window, WM_CLOSE, 0, 0);
    // The hook refers to locals of this test, so it must not outlive them.
    MainHooks.stopSpeechWorker = nullptr;

    EXPECT_TRUE(normalVisibleAtClose);
    EXPECT_EQ(visibleDuringCleanUp, (std::vector<bool>{false, false}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(TabList.empty());
    EXPECT_EQ(ActiveIndex, -1);
    EXPECT_FALSE(normal->alive);
    EXPECT_TRUE(normalController->closed);
    EXPECT_EQ(incognitoView->cookies->deleteAllCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(DataPath(L"WebView2-Incognito")));
    EXPECT_TRUE(std::filesystem::exists(DataPath(L"WebView2")));
    // The settings were saved on the way out.
    Settings.zoom = 100;
    // The value in memory was put back to 100, so 125 can only come from the file.
    LoadSettings();
    EXPECT_EQ(Settings.zoom, 125);
    // The loop is told to end.
    MSG msg;
    // Taking the quit message off the queue also keeps it from ending a message loop in a later
    // test.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MainWindow, TheFirstLoadRemovesAnIncognitoProfileThatAKilledBrowserLeft) {
    std::filesystem::create_directories(DataPath(L"WebView2-Incognito\\Default\\Local Storage"));
    // The stream is a temporary and closes at the end of the statement, so no open handle keeps
    // FirstLoad from deleting the file.
    std::ofstream(std::filesystem::path(DataPath(L"WebView2-Incognito\\Default\\History")))
        << "https://private.test/";
    std::filesystem::create_directories(DataPath(L"WebView2\\Default"));
    FirstLoad(); // the test executable carries no loader: the load itself fails
    EXPECT_FALSE(std::filesystem::exists(DataPath(L"WebView2-Incognito")));
    EXPECT_TRUE(std::filesystem::exists(DataPath(L"WebView2\\Default")));
}

TEST_F(MainWindow, AMissingLoaderIsReportedAndTheCloseQuestionFollows) {
    // Without the fake factory and the environment the browser is as it was before any engine was
    // loaded, so FirstLoad has to look for a loader.
    EnvironmentFactory = nullptr;
    NormalEnvironment.Reset();
    // The test executable carries no loader resource, and the data folder has no loader.
    EXPECT_FALSE(FirstLoad());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text,
              L"The browser engine could not be started.\nPlease reinstall Quellis Browser.");
    EXPECT_EQ(messages_[0].title, L"Quellis Browser");
    EXPECT_EQ(messages_[0].flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    MSG msg;
    // The close is posted, not sent, so it is still waiting here. Removing it keeps the window
    // open for the rest of the test.
    ASSERT_TRUE(PeekMessageW(&msg, Main.window, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    // No tab can be created without the engine, and nothing breaks trying.
    CreateNewTab(L"https://a.test/", true, true);
    // The tab joins the list although it can get no view, so code that walks TabList must expect a
    // null webview.
    EXPECT_EQ(TabList.size(), 1u);
    EXPECT_FALSE(TabList[0]->webview);
}

} // namespace
} // namespace core_test
