// The home page as a user meets it on the real runtime: its search box opens what the address
// bar would open and searches the rest, and showing it again (a theme, a shortcut, coming back
// to its tab) leaves the tab's history as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "live_browser.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/shortcut_edits.h"
#include "tabs/tab_views.h"

namespace live_test {
namespace {

constexpr wchar_t kBackground[] = L"getComputedStyle(document.body).backgroundColor";
constexpr char kDarkBackground[] = "\"rgb(32, 33, 36)\"";
constexpr char kLightBackground[] = "\"rgba(0, 0, 0, 0)\"";

class HomePageLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        server->Add("/before", "<title>Before</title><p>The page before the home page</p>");
        server->Add("/page.html", "<title>Typed</title><p>A page typed in</p>");
    }

    // Waits until the tab shows a home page with its search box.
    static bool WaitShowsHome(const std::shared_ptr<Tab>& tab) {
        return qbtest::PumpUntil(
            [&] {
                return tab->webview && !tab->loading && tab->isHome &&
                       Evaluate(tab, L"document.readyState === 'complete' && "
                                     L"!!document.querySelector('form.search input')") == "true";
            },
            60000);
    }

    static std::shared_ptr<Tab> OpenHomeTab() {
        CreateNewTab(HomeUrl, true, false);
        auto tab = TabList.back();
        EXPECT_TRUE(WaitShowsHome(tab));
        return tab;
    }

    // Types into the home page's search box as a person does, Enter included, and returns the
    // address of the navigation that follows (empty when none starts).
    static std::wstring NavigationAfterTyping(const std::shared_ptr<Tab>& tab,
                                              const std::wstring& text) {
        // The engine keeps the handler as long as the view lives: it holds what it fills.
        auto started = std::make_shared<std::vector<std::wstring>>();
        tab->webview->add_NavigationStarting(
            qbtest::Handler<ICoreWebView2NavigationStartingEventHandler>(
                [started](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                    LPWSTR uri = nullptr;
                    if (SUCCEEDED(args->get_Uri(&uri)) && uri)
                        started->push_back(uri);
                    CoTaskMemFree(uri);
                    return S_OK;
                })
                .Get(),
            nullptr);
        const std::string at =
            Evaluate(tab, L"(function () { var r = document.querySelector('form.search input')"
                          L".getBoundingClientRect(); return Math.round(r.left + 30) + ',' + "
                          L"Math.round(r.top + r.height / 2); })()");
        int x = 0, y = 0;
        if (std::sscanf(at.c_str(), "\"%d,%d\"", &x, &y) == 2) {
            ClickPage(x, y);
            EXPECT_TRUE(qbtest::PumpUntil([&] {
                return Evaluate(tab, L"document.activeElement === "
                                     L"document.querySelector('form.search input')") == "true";
            }));
            TypeInPageAndPressEnter(text);
            qbtest::PumpUntil([&] { return !started->empty(); });
        } else {
            ADD_FAILURE() << "no search box: " << at;
        }
        return started->empty() ? std::wstring() : started->front();
    }
};

TEST_F(HomePageLive, TheSearchBoxOpensWhatTheAddressBarWouldAndSearchesTheRest) {
    const std::wstring typedPage = Url("page.test", "/page.html");
    struct Case {
        std::wstring typed;
        // What the address bar's Enter rule makes of it, or else the search form's own results
        // address (a form encodes spaces as "+").
        std::wstring expected;
    } cases[] = {
        {typedPage, ResolveAddressInput(typedPage)},
        {L"example.org/docs", ResolveAddressInput(L"example.org/docs")},
        {L"  example.org/Path?q=1  ", ResolveAddressInput(L"  example.org/Path?q=1  ")},
        {L"weather", L"https://www.google.com/search?q=weather"},
        {L"what is 2.5", L"https://www.google.com/search?q=what+is+2.5"},
        {L"localhost:8080", L"https://www.google.com/search?q=localhost%3A8080"},
    };
    // The rule as the address bar applies it, for the cases above.
    EXPECT_EQ(ResolveAddressInput(L"example.org/docs"), L"https://example.org/docs");
    EXPECT_EQ(ResolveAddressInput(L"weather"), SearchResultsUrl(L"weather"));
    for (const Case& c : cases) {
        SCOPED_TRACE(qbtest::Utf8(c.typed));
        auto tab = OpenHomeTab();
        EXPECT_EQ(qbtest::Utf8(NavigationAfterTyping(tab, c.typed)), qbtest::Utf8(c.expected));
    }
}

TEST_F(HomePageLive, ShowingItAgainReplacesItInPlaceAndBackLeavesIt) {
    const std::wstring before = Url("before.test", "/before");
    auto tab = OpenTab(before);
    NavigateTo(HomeUrl);
    ASSERT_TRUE(WaitShowsHome(tab));
    EXPECT_EQ(Evaluate(tab, kBackground), kLightBackground);
    const std::string entries = Evaluate(tab, L"history.length");
    const std::wstring tiles = L"document.querySelectorAll('.tile[data-idx]').length";
    const std::string tilesBefore = Evaluate(tab, tiles);
    const auto dark = [&] {
        return WaitForValue(tab, std::wstring(kBackground) + L" === 'rgb(32, 33, 36)' || null");
    };

    // The theme, the shortcuts and the tab coming to the front each show the page again.
    Settings.theme = 1;
    ApplyTheme();
    EXPECT_EQ(dark(), "true");
    DeleteShortcutAt(0);
    EXPECT_EQ(WaitForValue(tab, tiles + L" < " +
                                    std::wstring(tilesBefore.begin(), tilesBefore.end()) +
                                    L" || null"),
              "true");
    SwitchToTab(static_cast<int>(TabList.size()) - 1);
    qbtest::PumpFor(500);
    EXPECT_EQ(Evaluate(tab, kBackground), kDarkBackground);
    EXPECT_EQ(Evaluate(tab, L"history.length"), entries);
    // Still the home page to the chrome: no address, the home tab's title.
    EXPECT_TRUE(tab->isHome);
    EXPECT_TRUE(IsInternalUrl(tab->url)) << qbtest::Utf8(tab->url);
    EXPECT_EQ(TabTitle(*tab), L"New Tab");
    wchar_t address[256] = {};
    GetWindowTextW(Main.addressBar, address, 256);
    EXPECT_STREQ(address, L"");

    // Reloading it shows it as it is now, not as it was first loaded.
    tab->webview->Reload();
    qbtest::PumpFor(300);
    ASSERT_TRUE(WaitShowsHome(tab));
    EXPECT_EQ(dark(), "true");

    // Back goes to the page before the home page; Forward comes back to the home page as it is.
    tab->webview->GoBack();
    EXPECT_TRUE(WaitShows(tab, before)) << qbtest::Utf8(tab->url).substr(0, 60);
    EXPECT_FALSE(tab->isHome);
    tab->webview->GoForward();
    ASSERT_TRUE(WaitShowsHome(tab));
    EXPECT_EQ(dark(), "true");

    // The page shown in place still answers its search box.
    const std::wstring typedPage = Url("page.test", "/page.html");
    EXPECT_EQ(qbtest::Utf8(NavigationAfterTyping(tab, typedPage)), qbtest::Utf8(typedPage));
}

} // namespace
} // namespace live_test
