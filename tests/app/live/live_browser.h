// The browser's own code (main window, tabs, engine host and what plugs into it) on the real
// runtime and this machine's Chromium, one engine per test suite. Pages come from a loopback
// server, and every host name maps to it, so ad hosts, "*.test" and real site names all land
// there (the port is the server's).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/runtime_fixture.h"
#include "tabs/tabs.h"

namespace live_test {

class LiveBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override; // closes every tab; settings go back to their defaults

    // "http://<host>:<port><path>" on the loopback server.
    static std::wstring Url(const std::string& host, const std::string& path);
    // Opens a tab as the browser's commands do and waits until it shows url completely; the
    // tab is returned either way, so the test's checks say what went wrong.
    static std::shared_ptr<Tab> OpenTab(const std::wstring& url, bool incognito = false);
    // Waits until the tab shows url, loaded to the end.
    static bool WaitShows(const std::shared_ptr<Tab>& tab, const std::wstring& url);
    // The JSON value of a script in the tab's page ("" when it gives none in time).
    static std::string Evaluate(const std::shared_ptr<Tab>& tab, const std::wstring& script);
    // Evaluates until the result is not "null"; returns it ("null" on timeout).
    static std::string WaitForValue(const std::shared_ptr<Tab>& tab, const std::wstring& script,
                                    int timeoutMs = 20000);
    // A real click at a point of the active tab's page: a user gesture for the page.
    static void ClickPage(int x, int y);
    // Real keys in the active tab's page: each character typed, then Enter.
    static void TypeInPageAndPressEnter(const std::wstring& text);

    static inline qbtest::HttpServer* server = nullptr;
    static inline qbtest::TempFolder* folder = nullptr;
};

} // namespace live_test
