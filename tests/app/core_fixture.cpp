/*
 * Builds and dismantles the global browser state around each test: settings, hooks, environments,
 * tab list and main window. SetUp points the stores at a temporary folder and installs the fake
 * engine before it creates the window, and TearDown takes the window down before the state it
 * uses. OpenTab drives a tab through both halves of its creation, the request and the controller's
 * arrival, while tests that need the gap between them call CreateNewTab and answer the request in
 * normal_ themselves.
 */
#include "core_fixture.h"

#include <filesystem>

#include "app/main_window.h"
#include "engine/engine_host.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/tab_views.h"

namespace core_test {

namespace {

std::wstring MakeTempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    std::wstring folder = std::wstring(base) + L"qb-appcore-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(++counter);
    // Process ids are reused, so a folder of the same name may remain from an earlier run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Drops what the window left in the queue, the quit message of a shutdown included.
void DrainMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Both messages are removed but not dispatched, so the first-load message cannot make the
        // window act before a test begins.
        if (msg.message == WM_QUIT || msg.message == WM_QB_FIRST_LOAD)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

void BrowserTest::SetUp() {
    dataFolder_ = MakeTempFolder();
    // Must come before LoadSettings, which would otherwise read from a folder other than this
    // test's.
    OverrideDataFolder(dataFolder_);
    Settings = SettingsRecord{};
    LoadSettings();
    ShowMessageBox = [this](HWND, const wchar_t* text, const wchar_t* title, UINT flags) {
        messages_.push_back({text, title, flags});
        return messageAnswer_;
    };
    fake::Reset();
    EnvironmentFactory = fake::Factory;
    normal_.Attach(new fake::Environment(dataFolder_ + L"\\WebView2"));
    // The application and the fixture share this one environment, so requests made by CreateNewTab
    // show up in normal_->pending.
    NormalEnvironment = normal_;
    IncognitoEnvironment.Reset();
    DefaultUserAgent.clear();
    EngineHooks = WebViewHooks{};
    TabList.clear();
    ActiveIndex = -1;

    // Window classes are registered once per process, so later tests reuse the first result.
    static bool registered = RegisterWindowClasses(GetModuleHandleW(nullptr));
    ASSERT_TRUE(registered);
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
    // Left hidden: destroying a mapped window costs Wine seconds without a window manager.
    DrainMessages();
}

void BrowserTest::TearDown() {
    DestroyMainWindow();
    TabList.clear();
    ActiveIndex = -1;
    NormalEnvironment.Reset();
    IncognitoEnvironment.Reset();
    normal_.Reset();
    fake::Reset();
    EnvironmentFactory = nullptr;
    OverrideDataFolder(L"");
    // With an error code the removal does not throw when a file is still in use; the folder may
    // then remain.
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder_, ignored);
}

void BrowserTest::DestroyMainWindow() {
    // TearDown runs even when an assertion in SetUp has failed, so there may be no window.
    if (Main.window)
        DestroyWindow(Main.window);
    DrainMessages();
}

std::shared_ptr<Tab> BrowserTest::OpenTab(const std::wstring& url, bool incognito) {
    fake::Environment* env = normal_.Get();
    if (incognito) {
        // Installed up front so that CreateNewTab finds an environment and requests the controller
        // at once.
        if (!IncognitoEnvironment) {
            fake::ComPtr<fake::Environment> created;
            created.Attach(new fake::Environment(dataFolder_ + L"\\WebView2-Incognito"));
            IncognitoEnvironment = created;
        }
        env = static_cast<fake::Environment*>(IncognitoEnvironment.Get());
    }
    // Answered requests stay in the list, so the new one lands at the old size: after two earlier
    // tabs it is index 2.
    const size_t before = env->pending.size();
    CreateNewTab(url, true, incognito);
    EXPECT_EQ(env->pending.size(), before + 1);
    auto tab = TabList.back();
    env->CompleteController(before);
    return tab;
}

fake::WebView* BrowserTest::ViewOf(const std::shared_ptr<Tab>& tab) {
    return tab && tab->webview ? static_cast<fake::WebView*>(tab->webview.Get()) : nullptr;
}

fake::Controller* BrowserTest::ControllerOf(const std::shared_ptr<Tab>& tab) {
    return tab && tab->controller ? static_cast<fake::Controller*>(tab->controller.Get()) : nullptr;
}

std::wstring BrowserTest::AddressText() const {
    // Text beyond 4095 characters is cut off, as the last place holds the terminator.
    wchar_t buffer[4096] = {};
    GetWindowTextW(Main.addressBar, buffer, 4096);
    return buffer;
}

std::wstring BrowserTest::Caption() const {
    wchar_t buffer[512] = {};
    GetWindowTextW(Main.window, buffer, 512);
    return buffer;
}

} // namespace core_test
