// Chromium sends nothing of its own: with every host name and port mapped to one loopback
// server, a minute of browsing brings it the pages' own requests and nothing else.
#include "runtime_fixture.h"

#include "browser/quiet_profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace qbtest {
namespace {

// Preferences are merged, not replaced: the switches are forced off and other entries survive.
// Text that is no JSON object counts as having no preferences, so a damaged file still ends with
// the services off.
TEST(QuietProfile, PreferencesTurnTheServicesOffAndKeepTheRest) {
    // parse throws on malformed text, so each call also checks that the result is valid JSON.
    auto quiet = [](const std::string& text) {
        return nlohmann::json::parse(rt::QuietPreferencesText(text));
    };
    const char* damaged[] = {"", "{not json", "[1, 2]", "null"};
    for (const char* text : damaged) {
        auto preferences = quiet(text);
        EXPECT_EQ(false, preferences["alternate_error_pages"]["enabled"]) << text;
        EXPECT_EQ(false, preferences["safebrowsing"]["enabled"]) << text;
        EXPECT_EQ(false, preferences["search"]["suggest_enabled"]) << text;
    }
    // Three cases in one: an unrelated section stays, a section with a switch turned on loses only
    // that switch and keeps its neighbour, and "search", a number here, gives way to an object.
    auto kept = quiet(R"({"intl": {"accept_languages": "de"}, "safebrowsing": {"enabled": true,
                          "scout": 1}, "search": 5})");
    EXPECT_EQ("de", kept["intl"]["accept_languages"]);
    EXPECT_EQ(false, kept["safebrowsing"]["enabled"]);
    EXPECT_EQ(1, kept["safebrowsing"]["scout"]);
    EXPECT_EQ(false, kept["search"]["suggest_enabled"]);
}

// Each test gets its own server, folder and Chromium. Members are destroyed in reverse order, so
// the folder is deleted while the server still runs, after TearDown has waited for the browser to
// end.
class QuietBrowser : public testing::Test {
protected:
    void SetUp() override {
        // The value contains spaces, so it is quoted to remain one argument when the variable is
        // split.
        std::wstring rule =
            L"--host-resolver-rules=\"MAP * 127.0.0.1:" + std::to_wstring(server.Port()) + L"\"";
        SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", rule.c_str());
        // Taken before the browser starts, so the wait at the end of the test covers Chromium's
        // whole life.
        started = GetTickCount();
        environment = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(environment);
    }
    void TearDown() override {
        // Dropping the last reference lets Chromium end. The folder can be deleted properly only
        // once no process uses it.
        environment.Reset();
        EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
    }

    HttpServer server;
    TempFolder folder;
    DWORD started = 0;
    ComPtr<ICoreWebView2Environment> environment;
};

TEST_F(QuietBrowser, AMinuteOfBrowsingReachesTheNetworkOnlyForThePagesOwnRequests) {
    // The link covers the whole window through its fixed position, so a click at any point follows
    // it.
    server.Add("/", "<title>start</title><img src='/picture.svg'><script src='/app.js'></script>"
                    "<iframe src='http://frame.test/inner'></iframe>"
                    "<a href='http://other.test/next' style='position:fixed;inset:0'>next</a>");
    server.Add("/picture.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    server.Add("/app.js", "fetch('/data').then(r => r.text()).then(t => document.title = t);");
    server.Add("/data", "fetched");
    server.Add("/inner", "<p>inner</p>");
    server.Add("/next", "<title>next</title><form action='/search'><input name=q></form>");
    server.Add("/search", "<title>found</title>");
    // The server records host and path without port or query: the submitted form appears as
    // other.test/search. Icons are listed because the browser asks for them on behalf of a page.
    const std::set<std::string> pages = {
        "start.test/",           "start.test/picture.svg", "start.test/app.js",
        "start.test/data",       "frame.test/inner",       "other.test/next",
        "other.test/search",     "start.test/favicon.ico", "other.test/favicon.ico",
        "frame.test/favicon.ico"};

    auto view = CreateView(environment.Get());
    ASSERT_TRUE(view);
    ICoreWebView2* webView = view->webView.Get();
    ASSERT_TRUE(NavigateAndWait(webView, L"http://start.test/"));
    // Leaves time for the script's fetch and the frame before the click leaves the page.
    PumpFor(2000);
    // A user's clicks and typing: a link, a form, back.
    HWND target = view->ViewWindow();
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    // Each step must have navigated, or the minute would only watch an idle page.
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"next\""; }))
        << "the click did not follow the link";
    Evaluate(webView, L"document.querySelector('input').value = 'words';"
                      L"document.forms[0].submit()");
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"found\""; }))
        << "the form was not sent";
    webView->GoBack();
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"next\""; }))
        << "back did not return to the form's page";
    // Chromium's services start at their own pace, some a minute after start-up.
    while (GetTickCount() - started < 65000) {
        // Keeps dispatching messages while waiting, so the view goes on working as it would in a
        // live program.
        PumpFor(1000);
    }

    std::vector<std::string> strays;
    // Attempted TLS connections are recorded with a " (tls)" suffix, which no entry in the list
    // has, so they count as strays too.
    for (const auto& request : server.Requests()) {
        if (!pages.count(request)) {
            strays.push_back(request);
        }
    }
    EXPECT_TRUE(strays.empty()) << testing::PrintToString(strays);
    // Without this, a browser that never reached the server would pass.
    EXPECT_FALSE(server.Requests().empty());
}

} // namespace
} // namespace qbtest
