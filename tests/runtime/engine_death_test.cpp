// An engine that dies under its environment: the host hears of it once, later, and a new
// environment on the same folder brings a working engine back. A released environment is no
// death.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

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

        ASSERT_TRUE(KillBrowserOn(folder.Path()));
        ASSERT_TRUE(PumpUntil([&] { return deaths.count > 0; }, 20000));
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
