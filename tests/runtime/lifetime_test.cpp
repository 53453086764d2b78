// Environments as processes: separate profiles, failures when no browser can be started, and
// no Chromium left behind however the host ends.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

TEST(Lifetime, TwoEnvironmentsKeepSeparateCookies) {
    HttpServer server;
    server.Add("/cookie", "<p>cookie</p>");
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    TempFolder normalFolder;
    TempFolder otherFolder;
    {
        auto normal = CreateEnvironmentOn(normalFolder.Path());
        auto other = CreateEnvironmentOn(otherFolder.Path());
        ASSERT_TRUE(normal && other);
        auto first = CreateView(normal.Get());
        auto second = CreateView(other.Get());
        ASSERT_TRUE(first && second);
        std::wstring url = server.Url("c.test", "/cookie");
        ASSERT_TRUE(NavigateAndWait(first->webView.Get(), url));
        ASSERT_TRUE(NavigateAndWait(second->webView.Get(), url));
        Evaluate(first->webView.Get(), L"document.cookie = 'who=first; max-age=3600'");
        EXPECT_EQ("\"who=first\"", Evaluate(first->webView.Get(), L"document.cookie"));
        EXPECT_EQ("\"\"", Evaluate(second->webView.Get(), L"document.cookie"));

        // A second environment on the same folder shares the running profile.
        auto again = CreateEnvironmentOn(normalFolder.Path());
        ASSERT_TRUE(again);
        auto third = CreateView(again.Get());
        ASSERT_TRUE(third);
        ASSERT_TRUE(NavigateAndWait(third->webView.Get(), url));
        EXPECT_EQ("\"who=first\"", Evaluate(third->webView.Get(), L"document.cookie"));
        EXPECT_EQ(1, CountBrowsersOn(normalFolder.Path()) > 0 ? 1 : 0);
    }
    // Every reference released: both Chromium processes end.
    EXPECT_TRUE(PumpUntil(
        [&] {
            return CountBrowsersOn(normalFolder.Path()) == 0 &&
                   CountBrowsersOn(otherFolder.Path()) == 0;
        },
        15000));
}

TEST(Lifetime, NoBrowserMeansAFailedCompletionLater) {
    TempFolder folder;
    TempFolder emptyBrowserFolder;
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                            emptyBrowserFolder.Path().c_str());
    bool called = false;
    HRESULT result = S_OK;
    auto handler = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Environment* environment) {
            called = true;
            result = hr;
            EXPECT_EQ(nullptr, environment);
            return S_OK;
        });
    HRESULT started = EnvironmentFactory()(nullptr, folder.Path().c_str(), nullptr, handler.Get());
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    ASSERT_HRESULT_SUCCEEDED(started);
    EXPECT_FALSE(called);
    ASSERT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_HRESULT_FAILED(result);
}

// Starts this test program in one of its child roles (see main.cpp) on folder.
bool StartChild(const wchar_t* role, const std::wstring& folder, PROCESS_INFORMATION* process) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(exe) + L"\" " + role + folder;
    STARTUPINFOW startup{sizeof(startup)};
    return CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, process);
}

TEST(Lifetime, AKilledHostLeavesNoChromiumBehind) {
    TempFolder folder;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartChild(L"--qb-child-environment=", folder.Path(), &process));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The child had its Chromium running (it only kills itself once the environment is up).
    ASSERT_EQ(0u, code);
    EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
}

// A crashed host can be kept alive by the system's crash handler, sockets and all: its engine
// must end all the same, and at once.
TEST(Lifetime, ACrashedHostThatIsKeptAliveLeavesNoChromiumBehind) {
    TempFolder folder;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartChild(L"--qb-crashing-child=", folder.Path(), &process));
    const std::wstring crashing = folder.Path() + L"\\crashing";
    bool crashed = PumpUntil(
        [&] { return GetFileAttributesW(crashing.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    bool ended = crashed && PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 5000);
    bool keptAlive = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(crashed) << "the child never had its engine";
    EXPECT_TRUE(keptAlive) << "the stand-in crash handler did not hold the child";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
}

} // namespace
} // namespace qbtest
