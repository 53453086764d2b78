// An engine that dies under its environment: the host hears of it once, later, and a new
// environment on the same folder brings a working engine back. A released environment is no
// death, and a killed engine leaves no folder of its own in /tmp. A killed page process is its
// view's failure alone: the view reports it and a reload brings the page back.
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qbtest {
namespace {

struct Deaths {
    int count = 0;
    ICoreWebView2Environment* sender = nullptr;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(-1);
};

ComPtr<ICoreWebView2ProcessFailedEventHandler> CountDeaths(Deaths& deaths) {
    return Handler<ICoreWebView2ProcessFailedEventHandler>(
        [&deaths](ICoreWebView2Environment* sender, ICoreWebView2ProcessFailedEventArgs* args) {
            ++deaths.count;
            deaths.sender = sender;
            if (args) {
                args->get_ProcessFailedKind(&deaths.kind);
            }
            return S_OK;
        });
}

ComPtr<ICoreWebView2Environment2> Watchable(const ComPtr<ICoreWebView2Environment>& environment) {
    ComPtr<ICoreWebView2Environment2> watchable;
    environment.As(&watchable);
    return watchable;
}

// The folder under the system's /tmp that the engine on profile keeps its single-instance
// socket in, as the profile's socket link names it (empty without one). Other programs on the
// machine, other tests' engines among them, make such folders too, at any moment: only the link
// tells this engine's apart.
std::wstring EngineSocketFolder(const std::wstring& profile) {
    const std::wstring out = profile + L"\\socket-folder";
    const std::wstring script = L"s=$(readlink \"$0/SingletonSocket\"); "
                                L"printf %s \"${s%/SingletonSocket}\" > \"$0/socket-folder.part\"; "
                                L"mv \"$0/socket-folder.part\" \"$0/socket-folder\"";
    if (!StartUnixShell(script, rt::Widen(rt::NativePath(profile))) ||
        !PumpUntil([&] { return GetFileAttributesW(out.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   20000)) {
        return L"";
    }
    std::string native = ReadFileBytes(out);
    DeleteFileW(out.c_str());
    if (native.rfind("/tmp/org.chromium.Chromium.", 0) != 0) {
        return L"";
    }
    std::wstring folder = L"Z:" + rt::Widen(native);
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folder;
}

TEST(EngineDeath, AKilledEngineIsReportedOnceAndANewEnvironmentWorks) {
    HttpServer server;
    server.Add("/page", "<title>page</title><p>alive</p>");
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    TempFolder folder;
    const std::wstring url = server.Url("death.test", "/page");
    Deaths deaths;
    Deaths late;
    {
        auto environment = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(environment);
        auto watchable = Watchable(environment);
        ASSERT_TRUE(watchable);
        ASSERT_HRESULT_SUCCEEDED(watchable->add_ProcessFailed(CountDeaths(deaths).Get(), nullptr));
        auto view = CreateView(environment.Get());
        ASSERT_TRUE(view);
        ASSERT_TRUE(NavigateAndWait(view->webView.Get(), url));

        const std::wstring engineFolder = EngineSocketFolder(folder.Path());
        ASSERT_FALSE(engineFolder.empty());
        ASSERT_NE(GetFileAttributesW(engineFolder.c_str()), INVALID_FILE_ATTRIBUTES);

        ASSERT_TRUE(KillBrowserOn(folder.Path()));
        ASSERT_TRUE(PumpUntil([&] { return deaths.count > 0; }, 20000));
        // A killed engine leaves no folder of its own behind.
        EXPECT_TRUE(PumpUntil(
            [&] { return GetFileAttributesW(engineFolder.c_str()) == INVALID_FILE_ATTRIBUTES; },
            10000))
            << engineFolder;
        EXPECT_EQ(deaths.sender, environment.Get());
        EXPECT_EQ(deaths.kind, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        // The dead view's calls fail quietly and raise nothing more.
        EXPECT_EQ(Evaluate(view->webView.Get(), L"1"), "<failed>");
        // A handler added after the death is told too; the first is not told again.
        ASSERT_HRESULT_SUCCEEDED(watchable->add_ProcessFailed(CountDeaths(late).Get(), nullptr));
        EXPECT_TRUE(PumpUntil([&] { return late.count > 0; }, 5000));
        EXPECT_EQ(deaths.count, 1);

        // A new environment on the same folder starts a new engine that serves pages.
        auto again = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(again);
        EXPECT_NE(again.Get(), environment.Get());
        auto fresh = CreateView(again.Get());
        ASSERT_TRUE(fresh);
        bool success = false;
        ASSERT_TRUE(NavigateAndWait(fresh->webView.Get(), url, &success));
        EXPECT_TRUE(success);
        EXPECT_EQ(Evaluate(fresh->webView.Get(), L"document.title"), "\"page\"");
    }
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
    EXPECT_EQ(deaths.count, 1);
    EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
}

// An engine killed together with the script that watched it leaves its profile's lock links
// pointing at a process that is gone, and its socket's folder in /tmp: the next start on the
// profile removes that folder.
TEST(EngineDeath, TheNextStartRemovesTheTempFolderOfAnEngineKilledWithItsScript) {
    TempFolder folder;
    const std::string profile = rt::NativePath(folder.Path());
    // No process has the pid 2147483647 (it is past any system's limit).
    std::wstring script =
        L"d=$(mktemp -d /tmp/org.chromium.Chromium.XXXXXX) && : > \"$d/SingletonSocket\" && "
        L"ln -s \"$d/SingletonSocket\" \"$0/SingletonSocket\" && "
        L"ln -s \"$(uname -n)-2147483647\" \"$0/SingletonLock\" && "
        L"ln -s 1 \"$0/SingletonCookie\" && printf %s \"$d\" > \"$0/stale\"";
    ASSERT_TRUE(StartUnixShell(script, rt::Widen(profile)));
    const std::wstring marker = folder.Path() + L"\\stale";
    ASSERT_TRUE(PumpUntil(
        [&] { return GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
    Sleep(200); // the marker is written last, in one go
    std::wstring stale;
    {
        HANDLE file = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char text[512] = {};
        DWORD got = 0;
        ReadFile(file, text, sizeof(text) - 1, &got, nullptr);
        CloseHandle(file);
        stale = L"Z:" + rt::Widen(text);
        std::replace(stale.begin(), stale.end(), L'/', L'\\');
    }
    ASSERT_NE(GetFileAttributesW(stale.c_str()), INVALID_FILE_ATTRIBUTES) << stale;

    auto environment = CreateEnvironmentOn(folder.Path());
    ASSERT_TRUE(environment);
    EXPECT_TRUE(PumpUntil(
        [&] { return GetFileAttributesW(stale.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10000))
        << stale;
    auto view = CreateView(environment.Get());
    ASSERT_TRUE(view);
    EXPECT_EQ(Evaluate(view->webView.Get(), L"1 + 1"), "2");
}

TEST(EngineDeath, AKilledRendererIsTheViewsFailureAndAReloadBringsThePageBack) {
    HttpServer server;
    server.Add("/page", "<title>page</title><p>alive</p>");
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    TempFolder folder;
    Deaths engineDeaths;
    {
        auto environment = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(environment);
        auto watchable = Watchable(environment);
        ASSERT_TRUE(watchable);
        watchable->add_ProcessFailed(CountDeaths(engineDeaths).Get(), nullptr);
        auto view = CreateView(environment.Get());
        ASSERT_TRUE(view);
        ASSERT_TRUE(NavigateAndWait(view->webView.Get(), server.Url("crash.test", "/page")));
        ComPtr<ICoreWebView2_16> failing;
        ASSERT_HRESULT_SUCCEEDED(view->webView.As(&failing));
        int failures = 0;
        ICoreWebView2* sender = nullptr;
        auto kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(-1);
        ASSERT_HRESULT_SUCCEEDED(failing->add_ProcessFailed(
            Handler<ICoreWebView2RenderProcessFailedEventHandler>(
                [&](ICoreWebView2* from, ICoreWebView2ProcessFailedEventArgs* args) {
                    ++failures;
                    sender = from;
                    args->get_ProcessFailedKind(&kind);
                    return S_OK;
                })
                .Get(),
            nullptr));

        ASSERT_GT(KillRenderersOn(folder.Path()), 0);
        ASSERT_TRUE(PumpUntil([&] { return failures > 0; }, 20000));
        EXPECT_EQ(sender, view->webView.Get());
        EXPECT_EQ(kind, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);

        // The view itself lives on: a reload shows the page again in a new renderer.
        bool completed = false, success = false;
        view->webView->add_NavigationCompleted(
            Handler<ICoreWebView2NavigationCompletedEventHandler>(
                [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                    BOOL ok = FALSE;
                    args->get_IsSuccess(&ok);
                    completed = true;
                    success = ok != FALSE;
                    return S_OK;
                })
                .Get(),
            nullptr);
        ASSERT_HRESULT_SUCCEEDED(view->webView->Reload());
        ASSERT_TRUE(PumpUntil([&] { return completed; }, 20000));
        EXPECT_TRUE(success);
        EXPECT_EQ(Evaluate(view->webView.Get(), L"document.title"), "\"page\"");
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(engineDeaths.count, 0);
    }
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
}

TEST(EngineDeath, ReleasingTheEnvironmentIsNoDeath) {
    TempFolder folder;
    Deaths deaths;
    auto handler = CountDeaths(deaths);
    {
        auto environment = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(environment);
        auto watchable = Watchable(environment);
        ASSERT_TRUE(watchable);
        watchable->add_ProcessFailed(handler.Get(), nullptr);
        auto view = CreateView(environment.Get());
        ASSERT_TRUE(view);
    }
    EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
    PumpFor(500);
    EXPECT_EQ(deaths.count, 0);
}

} // namespace
} // namespace qbtest
