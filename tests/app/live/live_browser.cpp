/*
 * Runs the browser inside the test process against a loopback server. A suite shares one main
 * window, one engine and one data folder, while tabs last for a single test. The engine answers
 * through the thread's message queue, so every wait here pumps messages until a condition holds.
 * Page checks come down to evaluating a script and comparing its JSON text, and input is posted to
 * the visible page's window. The host mapping and data folder must be set before the engine
 * starts, and teardown lets go of tabs, then environments, then the window.
 */
#include "live_browser.h"

#include "app/main_window.h"
#include "content/content_protection.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/tab_views.h"

namespace live_test {

namespace {

// The runtime's child window that paints a tab's page; only the active tab's is visible.
HWND ActiveViewWindow() {
    // Passing the previous child makes each search continue after it, so hidden tabs' windows are
    // skipped one by one.
    for (HWND child = FindWindowExW(Main.window, nullptr, L"QuellisRuntimeView", nullptr); child;
         child = FindWindowExW(Main.window, child, L"QuellisRuntimeView", nullptr)) {
        if (IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

void CloseAllTabsQuietly() {
    // The list and the active index are emptied before the first release, so code that runs during
    // a release finds no open tabs. The local list keeps the records alive until the loop ends.
    const auto tabs = std::move(TabList);
    TabList.clear();
    ActiveIndex = -1;
    for (const auto& tab : tabs)
        ReleaseTabWebView(*tab);
}

} // namespace

void LiveBrowserTest::SetUpTestSuite() {
    server = new qbtest::HttpServer();
    folder = new qbtest::TempFolder();
    // WebView2 reads this variable when an environment is created. The rule changes only the host,
    // so addresses still need the server's port.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP * 127.0.0.1\"");
    OverrideDataFolder(folder->Path());
    // Clears what an earlier suite in the same process may have left before the settings are
    // loaded.
    Settings = SettingsRecord{};
    LoadSettings();
    // A message box would wait for a person.
    ShowMessageBox = [](HWND, const wchar_t* text, const wchar_t*, UINT) {
        ADD_FAILURE() << qbtest::Utf8(text);
        return IDOK;
    };
    EnvironmentFactory = qbtest::EnvironmentFactory();
    ASSERT_TRUE(EnvironmentFactory) << "WebView2Loader.dll beside the test";
    // A window class can be registered only once per process, so later suites reuse the first
    // result.
    static const bool registered = RegisterWindowClasses(GetModuleHandleW(nullptr));
    ASSERT_TRUE(registered);
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
    ShowWindow(Main.window, SW_SHOWNOACTIVATE);
    InstallContentProtection();
    EnsureEnvironment(false, nullptr);
    ASSERT_TRUE(qbtest::PumpUntil([] { return NormalEnvironment != nullptr; }, 60000));
}

void LiveBrowserTest::TearDownTestSuite() {
    CloseAllTabsQuietly();
    IncognitoEnvironment.Reset();
    NormalEnvironment.Reset();
    EnvironmentFactory = nullptr;
    // The window can be missing when the suite's setup stopped early.
    if (Main.window)
        DestroyWindow(Main.window);
    // Releasing the environments ends their Chromium.
    EXPECT_TRUE(
        qbtest::PumpUntil([] { return qbtest::CountBrowsersOn(folder->Path()) == 0; }, 20000));
    OverrideDataFolder(L"");
    delete folder;
    delete server;
    folder = nullptr;
    server = nullptr;
}

void LiveBrowserTest::SetUp() {
    ASSERT_TRUE(NormalEnvironment) << "no engine for the suite";
}

void LiveBrowserTest::TearDown() {
    CloseAllTabsQuietly();
    // The seed is the one setting carried over, so a value set by one test is still there in the
    // next.
    const std::int32_t seed = Settings.fp_seed;
    Settings = SettingsRecord{};
    Settings.fp_seed = seed;
    // Late events of the closed tabs land on released tabs and change nothing.
    qbtest::PumpFor(100);
}

std::wstring LiveBrowserTest::Url(const std::string& host, const std::string& path) {
    return server->Url(host, path);
}

std::shared_ptr<Tab> LiveBrowserTest::OpenTab(const std::wstring& url, bool incognito) {
    CreateNewTab(url, true, incognito);
    auto tab = TabList.back();
    EXPECT_TRUE(WaitShows(tab, url)) << qbtest::Utf8(url) << " shows " << qbtest::Utf8(tab->url)
                                     << (tab->loading ? " loading" : "");
    return tab;
}

bool LiveBrowserTest::WaitShows(const std::shared_ptr<Tab>& tab, const std::wstring& url) {
    return qbtest::PumpUntil(
        [&] {
            // The script runs only once the cheaper checks pass. Its result is JSON, hence the
            // quotes inside the string.
            return tab->webview && !tab->loading && tab->url == url &&
                   Evaluate(tab, L"document.readyState") == "\"complete\"";
        },
        60000);
}

std::string LiveBrowserTest::Evaluate(const std::shared_ptr<Tab>& tab, const std::wstring& script) {
    return tab && tab->webview ? qbtest::Evaluate(tab->webview.Get(), script) : std::string();
}

std::string LiveBrowserTest::WaitForValue(const std::shared_ptr<Tab>& tab,
                                          const std::wstring& script, int timeoutMs) {
    std::string value = "null";
    qbtest::PumpUntil(
        [&] {
            // An empty answer, as from a page that cannot reply yet, counts as "null" and is
            // retried. "false" is a value and ends the wait.
            value = Evaluate(tab, script);
            if (value.empty())
                value = "null";
            return value != "null";
        },
        timeoutMs);
    return value;
}

void LiveBrowserTest::ClickPage(int x, int y) {
    LayoutMainWindow();
    HWND view = ActiveViewWindow();
    ASSERT_TRUE(view) << "no visible page";
    // Coordinates count from the view's top left corner. The messages are only posted, so the
    // click happens when the caller next pumps.
    PostMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// The characters go to whatever has the focus in the page, so the caller must focus a field first.
void LiveBrowserTest::TypeInPageAndPressEnter(const std::wstring& text) {
    HWND view = ActiveViewWindow();
    ASSERT_TRUE(view) << "no visible page";
    for (wchar_t c : text)
        PostMessageW(view, WM_CHAR, c, 1);
    // The message loop translates the key into its "\r" character, as it does a real key.
    constexpr LPARAM kEnterScanCode = 0x1C << 16;
    // The low word is the repeat count and the scan code starts at bit 16, giving 0x1C0001. The
    // release below also sets bits 30 and 31, for a key that was down and is going up: 0xC01C0001.
    PostMessageW(view, WM_KEYDOWN, VK_RETURN, kEnterScanCode | 1);
    PostMessageW(view, WM_KEYUP, VK_RETURN, kEnterScanCode | 1 | (3u << 30));
}

} // namespace live_test
