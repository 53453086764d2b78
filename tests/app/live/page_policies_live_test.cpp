// The page policies as pages meet them, on the real runtime and Chromium: pop-ups open in new
// tabs, capabilities are refused, and certificate errors show the engine's error page.
#include <gtest/gtest.h>

#include "content/content_protection.h"
#include "engine/engine_host.h"
#include "live_browser.h"
#include "runtime/self_signed_server.h"
#include "store/settings.h"
#include "tabs/tab_views.h"

namespace live_test {
namespace {

// Where the opener page takes its clicks: the top half is a link with a target (links with a
// target get no opener unless they ask for one, rel=opener), the bottom half calls window.open.
constexpr int kLinkY = 60;
constexpr int kWindowOpenY = 500;

class PagePoliciesLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        server->Add(
            "/opener",
            "<title>Opener</title><body style='margin:0'>"
            "<a target='_blank' rel='opener' href='/popup' style='position:fixed;left:0;top:0;"
            "width:100%;height:50%;display:block;background:#3a7'>link</a>"
            "<div style='position:fixed;left:0;top:50%;width:100%;height:50%'"
            " onclick=\"window.opened = window.open('/popup?open', '_blank')\"></div>");
        server->Add("/popup", "<title>Popup</title><p>The pop-up</p>");
        server->Add("/start", "<title>Start</title><p>A custom home page</p>");
        server->Add("/ask", "<title>Ask</title><script>window.results = {};"
                            "navigator.mediaDevices.getUserMedia({video: true}).then("
                            "  function () { results.camera = 'granted'; },"
                            "  function (e) { results.camera = e.name; });"
                            "navigator.geolocation.getCurrentPosition("
                            "  function () { results.geolocation = 'granted'; },"
                            "  function (e) { results.geolocation = e.code; });"
                            "</script>");
    }

    void TearDown() override {
        // A case that wrapped a handler leaves the browser's own behind.
        InstallContentProtection();
        LiveBrowserTest::TearDown();
    }

    // Clicks in the opener and waits for the pop-up's tab to show the pop-up's page.
    static std::shared_ptr<Tab> OpenPopUp(const std::shared_ptr<Tab>& opener, int y,
                                          const std::string& path) {
        const size_t before = TabList.size();
        ClickPage(200, y);
        EXPECT_TRUE(qbtest::PumpUntil([&] { return TabList.size() == before + 1; }));
        if (TabList.size() != before + 1)
            return nullptr;
        auto popup = TabList.back();
        EXPECT_EQ(GetActiveTab(), popup) << "the pop-up's tab is the active one";
        EXPECT_NE(popup, opener);
        EXPECT_TRUE(WaitShows(popup, Url("popup.test", path)))
            << "the pop-up's tab shows " << qbtest::Utf8(popup->url);
        return popup;
    }
};

TEST_F(PagePoliciesLive, LinksWithATargetAndWindowOpenShowThePopUpInANewActiveTab) {
    struct Case {
        const char* name;
        bool incognito;
        bool customHomePage; // the pop-up's tab first starts loading it, then gives way
        bool dark;           // the pop-up's page replaces its blank one in the same window
    };
    for (const Case& c :
         {Case{"normal", false, false, false}, Case{"incognito", true, false, false},
          Case{"custom home page", false, true, false}, Case{"dark theme", false, false, true}}) {
        SCOPED_TRACE(c.name);
        Settings.homepage = c.customHomePage ? Url("home.test", "/start") : L"";
        Settings.theme = c.dark ? 1 : 0;
        auto opener = OpenTab(Url("popup.test", "/opener"), c.incognito);
        for (auto [y, path] :
             {std::pair{kLinkY, "/popup"}, std::pair{kWindowOpenY, "/popup?open"}}) {
            auto popup = OpenPopUp(opener, y, path);
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->incognito, c.incognito);
            EXPECT_FALSE(popup->isHome);
            EXPECT_EQ(Evaluate(popup, L"document.title"), "\"Popup\"");
            EXPECT_EQ(Evaluate(popup, L"window.opener !== null && window.opener.document.title"),
                      "\"Opener\"");
            EXPECT_EQ(Evaluate(popup, L"getComputedStyle(document.body).backgroundColor"),
                      c.dark ? "\"rgb(32, 33, 36)\"" : "\"rgba(0, 0, 0, 0)\"");
            // Nothing loads over the pop-up afterwards.
            qbtest::PumpFor(1000);
            EXPECT_EQ(popup->url, Url("popup.test", path));
            EXPECT_EQ(Evaluate(popup, L"document.title"), "\"Popup\"");
            // Back in the opener's tab, its page is in front again and draws (the pop-up had
            // hidden it).
            SwitchToTab(static_cast<int>(TabList.size()) - 2);
            ASSERT_EQ(GetActiveTab(), opener);
            EXPECT_EQ(WaitForValue(opener, L"document.visibilityState == 'visible' || null"),
                      "true");
            CloseTab(static_cast<int>(TabList.size()) - 1);
            ASSERT_TRUE(qbtest::PumpUntil([&] { return GetActiveTab() == opener; }));
        }
        // The window.open call returned in the opener with the pop-up's window.
        EXPECT_EQ(Evaluate(opener, L"!!window.opened"), "true");
        CloseTab(0);
    }
}

TEST_F(PagePoliciesLive, AnOpenerGoesOnWhenThePopUpsTabClosesBeforeItsViewExists) {
    auto opener = OpenTab(Url("popup.test", "/opener"));
    // The pop-up's tab is closed at once, still waiting for its view; something else (a row of
    // the tabs panel, say) keeps the closed tab's record alive.
    std::shared_ptr<Tab> closed;
    EngineHooks.newWindowRequested = [&](const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                                         ICoreWebView2NewWindowRequestedEventArgs* args) {
        OnNewWindowRequested(tab, sender, args);
        closed = TabList.back();
        CloseTab(static_cast<int>(TabList.size()) - 1);
    };
    ClickPage(200, kWindowOpenY);
    ASSERT_TRUE(qbtest::PumpUntil([&] { return closed != nullptr; }));
    EXPECT_NE(closed, opener);
    EXPECT_FALSE(closed->webview);
    EXPECT_EQ(TabList.size(), 1u);
    EXPECT_EQ(GetActiveTab(), opener);

    // The page's window is refused and closed, and the opener answers as before.
    EXPECT_EQ(WaitForValue(opener, L"window.opened && window.opened.closed ? 'closed' : null"),
              "\"closed\"");
    EXPECT_EQ(Evaluate(opener, L"document.title"), "\"Opener\"");
    EXPECT_FALSE(closed->webview) << "the late view went to the closed tab";
}

TEST_F(PagePoliciesLive, CameraAndGeolocationAreRefusedWithoutAPrompt) {
    // A secure context, where pages may ask at all.
    auto tab = OpenTab(Url("127.0.0.1", "/ask"));
    const std::string results = WaitForValue(
        tab, L"results.camera !== undefined && results.geolocation !== undefined ? results : null");
    // 1 is the geolocation error PERMISSION_DENIED.
    EXPECT_EQ(results, R"({"camera":"NotAllowedError","geolocation":1})");
}

TEST_F(PagePoliciesLive, ASelfSignedSiteShowsTheEnginesCertificateErrorPage) {
    qbtest::SelfSignedServer bad;
    ASSERT_TRUE(bad.Ready());
    int errors = 0;
    EngineHooks.serverCertificateErrorDetected =
        [&](const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
            ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
            ++errors;
            OnServerCertificateError(tab, sender, args);
        };
    const std::wstring site = bad.Url("bad.test");
    CreateNewTab(site, true, false);
    auto tab = TabList.back();
    const std::string text =
        WaitForValue(tab, L"document.body && document.body.innerText.indexOf('ERR_CERT_') >= 0"
                          L" ? document.body.innerText : null");
    EXPECT_NE(text.find("ERR_CERT_AUTHORITY_INVALID"), std::string::npos) << text;
    EXPECT_EQ(errors, 1);
    // The tab stays on the site's address, as a person typed it.
    EXPECT_TRUE(qbtest::PumpUntil([&] { return !tab->loading && tab->url == site; }))
        << qbtest::Utf8(tab->url);
}

} // namespace
} // namespace live_test
