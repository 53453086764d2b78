// Content protection as pages meet it, on the real runtime and Chromium: the request filter,
// the fingerprint noise and the dark theme on pages.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "content/dark_mode.h"
#include "engine/engine_host.h"
#include "live_browser.h"
#include "store/settings.h"

namespace live_test {
namespace {

using Json = nlohmann::json;

// ---- Request filter ------------------------------------------------------------------------

class RequestFilterLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        const std::string port = std::to_string(server->Port());
        // Built as a narrow string because it goes into page source. Each host resolves to the
        // loopback server, so the server's port must be spelled out.
        auto on = [&](const std::string& host, const std::string& path) {
            return "http://" + host + ":" + port + path;
        };
        // Listed hosts are tried as a script, an image, a frame and an image created by script.
        // The script from cdn.test is the control that has to get through.
        server->Add("/news", "<title>News</title><h1>News</h1>"
                             "<script src='" +
                                 on("ads.doubleclick.net", "/banner.js") +
                                 "'></script>"
                                 "<script src='" +
                                 on("cdn.test", "/app.js") +
                                 "'></script>"
                                 "<img src='" +
                                 on("pagead2.googlesyndication.com", "/ad.png") +
                                 "'>"
                                 "<iframe src='" +
                                 on("tpc.googlesyndication.com", "/frame") +
                                 "'></iframe>"
                                 "<script>new Image().src = '" +
                                 on("stats.g.doubleclick.net", "/collect") + "';</script>");
        qbtest::Route script;
        script.contentType = "text/javascript";
        script.body = "window.bannerLoaded = true;";
        server->Add("/banner.js", script);
        script.body = "window.appLoaded = true;";
        server->Add("/app.js", script);
        server->Add("/frame", "<p>ad frame</p>");
    }

    // Requests that reached the server for hosts of the blocked lists.
    static size_t AdRequests() {
        // Taken once, so that begin and end belong to the same list.
        const auto requests = server->Requests();
        return std::count_if(requests.begin(), requests.end(), [](const std::string& r) {
            return r.find("doubleclick.net") != std::string::npos ||
                   r.find("googlesyndication.com") != std::string::npos;
        });
    }
    // Matches a whole entry, host and path without scheme or port, such as "cdn.test/app.js".
    static bool Reached(const std::string& hostAndPath) {
        const auto requests = server->Requests();
        return std::find(requests.begin(), requests.end(), hostAndPath) != requests.end();
    }
};

TEST_F(RequestFilterLive, ListedHostsNeverReachTheServerAndThePageStillLoads) {
    // The suite's tests share one server, so the check is that this count does not grow, not that
    // it is zero.
    const size_t before = AdRequests();
    auto tab = OpenTab(Url("news.test", "/news"));
    EXPECT_EQ(Evaluate(tab, L"document.title"), "\"News\"");
    EXPECT_EQ(Evaluate(tab, L"window.appLoaded === true"), "true");
    // The blocked script was answered with an empty body: it ran and did nothing.
    EXPECT_EQ(Evaluate(tab, L"window.bannerLoaded === undefined"), "true");
    // The image created by script may still be on its way when the page is complete. Without this
    // pause a request that slipped through could arrive after the count.
    qbtest::PumpFor(500);
    EXPECT_TRUE(Reached("cdn.test/app.js"));
    EXPECT_EQ(AdRequests(), before);

    // Switched off, the filter lets the same page's next request through at once.
    Settings.adblock = false;
    // The closing "1" makes the script's result a plain number instead of the element that
    // appendChild returns.
    Evaluate(tab, L"var s = document.createElement('script'); s.src = '" +
                      Url("ads.doubleclick.net", "/banner.js") +
                      L"'; document.head.appendChild(s); 1");
    // "|| null" turns undefined into null, which WaitForValue takes as "not yet", so it polls
    // until the script has run.
    EXPECT_EQ(WaitForValue(tab, L"window.bannerLoaded || null"), "true");
    EXPECT_TRUE(Reached("ads.doubleclick.net/banner.js"));
}

TEST_F(RequestFilterLive, AnIncognitoTabIsAnsweredFromTheIncognitoEnvironment) {
    // With the normal environment out of reach, only the incognito one can answer.
    auto normal = std::move(NormalEnvironment);
    const size_t before = AdRequests();
    auto tab = OpenTab(Url("news.test", "/news"), true);
    EXPECT_TRUE(tab->incognito);
    EXPECT_EQ(Evaluate(tab, L"window.appLoaded === true"), "true");
    qbtest::PumpFor(500);
    EXPECT_EQ(AdRequests(), before);
    // The suite has one normal environment and SetUp asserts it, so later tests need it back. The
    // checks above are EXPECTs, which let a failing test still get here.
    NormalEnvironment = std::move(normal);
}

// ---- Fingerprint protection ----------------------------------------------------------------

const char kCanvasPage[] =
    "<title>Canvas</title><script>"
    "function canvas() {"
    "  var c = document.createElement('canvas'); c.width = 200; c.height = 100;"
    "  var x = c.getContext('2d'); var g = x.createLinearGradient(0, 0, 200, 100);"
    "  g.addColorStop(0, '#123456'); g.addColorStop(1, '#fedcba');"
    "  x.fillStyle = g; x.fillRect(0, 0, 200, 100);"
    "  x.fillStyle = 'rgba(250, 20, 60, 0.5)'; x.fillRect(20, 10, 80, 40);"
    "  x.fillStyle = '#000'; x.fillRect(150, 60, 30, 30); x.fillStyle = '#fff';"
    "  x.fillRect(120, 20, 20, 20); return c; }"
    "function pixels() { var c = canvas();"
    "  return Array.from(c.getContext('2d').getImageData(0, 0, 200, 100).data); }"
    "</script>";

// Compares the same drawing read with protection off, with it on, and under another seed. The page
// draws from fixed numbers, so differences between reads come from the noise.
class FingerprintLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        server->Add("/canvas", kCanvasPage);
    }
    // The settings are changed before the tab opens, so its page loads under them. They are global
    // and stay so for whatever the test opens next.
    std::shared_ptr<Tab> CanvasTab(bool fingerprint, std::int32_t seed) {
        Settings.fingerprint = fingerprint;
        Settings.fp_seed = seed;
        return OpenTab(Url("canvas.test", "/canvas"));
    }
    // Returns red, green, blue and alpha for each pixel in turn, row by row. An evaluation without
    // an answer gives an empty vector, which fails the size checks instead of throwing in the
    // parser.
    static std::vector<int> Pixels(const std::shared_ptr<Tab>& tab) {
        const std::string json = Evaluate(tab, L"pixels()");
        return json.empty() ? std::vector<int>{} : Json::parse(json).get<std::vector<int>>();
    }
};

TEST_F(FingerprintLive, CanvasReadsCarrySmallStableNoisePerSeed) {
    auto plain = CanvasTab(false, 1);
    const auto truth = Pixels(plain);
    // 80,000 values. Stopping here keeps an empty read from making the comparison below pass over
    // nothing.
    ASSERT_EQ(truth.size(), 200u * 100u * 4u);
    const std::string plainExport = Evaluate(plain, L"canvas().toDataURL()");

    auto tab = CanvasTab(true, 20240611);
    const auto first = Pixels(tab);
    // Each pixels() call draws on a new canvas element, so equality also shows that the noise does
    // not change from one element to the next.
    EXPECT_EQ(Pixels(tab), first) << "two reads of the same canvas agree";
    // The loop indexes both vectors by the positions of truth, so a shorter read must end the test
    // here.
    ASSERT_EQ(first.size(), truth.size());
    int changedPixels = 0;
    // Steps by whole pixels. If truth holds 18, 52, 86, 255 and the read gives 19, 52, 86, 255,
    // that is one changed pixel within the limit; a 20 in first place would fail the check.
    for (size_t p = 0; p < truth.size(); p += 4) {
        bool changed = false;
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(first[p + c] - truth[p + c]), 1) << "pixel " << p / 4;
            changed = changed || first[p + c] != truth[p + c];
        }
        EXPECT_EQ(first[p + 3], truth[p + 3]) << "alpha of pixel " << p / 4;
        changedPixels += changed ? 1 : 0;
    }
    // Zero would mean that the noise never ran. The upper bound keeps it to at most 256 of 20,000
    // pixels, about 1.3 percent.
    EXPECT_GT(changedPixels, 0);
    EXPECT_LE(changedPixels, 256);

    // Exports carry the same noise; another seed gives another export.
    const std::string noisyExport = Evaluate(tab, L"canvas().toDataURL()");
    EXPECT_EQ(Evaluate(tab, L"canvas().toDataURL()"), noisyExport);
    EXPECT_NE(noisyExport, plainExport);
    // The seed is a signed 32-bit number, so a negative one is covered too.
    auto other = CanvasTab(true, -7);
    EXPECT_NE(Evaluate(other, L"canvas().toDataURL()"), noisyExport);

    // WebGL names one fixed device, whatever the machine has.
    EXPECT_EQ(
        Evaluate(tab, L"var g = document.createElement('canvas').getContext('webgl');"
                      L"var get = WebGLRenderingContext.prototype.getParameter;"
                      L"[get.call(g, 37445), get.call(g, 37446)]"),
        R"json(["Google Inc. (Qualcomm)","ANGLE (Qualcomm, Adreno (TM) 640, OpenGL ES 3.2)"])json");
}

// ---- Dark theme on pages -------------------------------------------------------------------

class DarkThemeLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        // No head and no body in the source: the style must still find its place.
        server->Add("/plain", "<title>Plain</title><p>Some text</p>");
    }
    // The computed colour comes back as a JSON string, quotes included. A body with no background
    // rule gives "rgba(0, 0, 0, 0)".
    static std::string Background(const std::shared_ptr<Tab>& tab) {
        return Evaluate(tab, L"getComputedStyle(document.body).backgroundColor");
    }
    // Counts the style elements that contain the dark theme's rule, not just whether one exists,
    // so a style added twice shows as 2.
    static std::string DarkStyles(const std::shared_ptr<Tab>& tab) {
        return Evaluate(tab, L"Array.from(document.querySelectorAll('style')).filter(function (s)"
                             L" { return s.textContent.indexOf('#202124 !important') >= 0; })"
                             L".length");
    }
    // Switches the theme as the theme commands do, without waiting for the engine.
    static void SwitchTheme(unsigned char theme) {
        // No messages are pumped here, so calls made in a row all run before an engine callback
        // can be delivered in between.
        Settings.theme = theme;
        ApplyDarkModeToAllTabs();
    }
    // Lets the engine report the registrations, then reloads once more and waits for the page.
    static void Settle(const std::shared_ptr<Tab>& tab, const std::wstring& url) {
        qbtest::PumpFor(1500);
        // A new document shows what the registrations that are left do by themselves, apart from
        // what the switches did to the page already open.
        tab->webview->Reload();
        // Until the reload is reported, the tab still looks complete at the same address, and
        // WaitShows could accept the old document.
        qbtest::PumpFor(300);
        EXPECT_TRUE(WaitShows(tab, url));
    }
};

TEST_F(DarkThemeLive, WebPagesTurnDarkButPagesFromStringsDoNot) {
    Settings.theme = 1;
    auto web = OpenTab(Url("dark.test", "/plain"));
    // This is #202124 in decimal: 0x20 is 32, 0x21 is 33 and 0x24 is 36.
    EXPECT_EQ(Background(web), "\"rgb(32, 33, 36)\"");
    EXPECT_EQ(Evaluate(web, L"getComputedStyle(document.querySelector('p')).color"),
              "\"rgb(232, 234, 237)\"");
    // Pages with a dark design of their own follow this media query, so it has to agree with the
    // injected style.
    EXPECT_EQ(Evaluate(web, L"matchMedia('(prefers-color-scheme: dark)').matches"), "true");
    EXPECT_EQ(DarkStyles(web), "1");

    // The markup is percent-encoded, %3C for "<" and %3E for ">". OpenTab waits for the tab's
    // address to equal this string exactly.
    auto data = OpenTab(L"data:text/html,%3Ctitle%3EData%3C/title%3E%3Cp%3Etext%3C/p%3E");
    EXPECT_EQ(Background(data), "\"rgba(0, 0, 0, 0)\"");
    EXPECT_EQ(DarkStyles(data), "0");
}

TEST_F(DarkThemeLive, ThemeSwitchedQuicklyLeavesExactlyTheRegistrationItAsksFor) {
    const std::wstring url = Url("dark.test", "/plain");
    auto tab = OpenTab(url);
    EXPECT_EQ(DarkStyles(tab), "0");

    // Dark, light and dark again before the engine reports the first registration.
    SwitchTheme(1);
    SwitchTheme(0);
    SwitchTheme(1);
    Settle(tab, url);
    // Dark was asked for twice and light once. A count of 2 would mean the first registration
    // outlived the switch to light, and 0 that the last request was lost.
    EXPECT_EQ(DarkStyles(tab), "1");
    EXPECT_EQ(Background(tab), "\"rgb(32, 33, 36)\"");

    // Light and back to dark once the registration is known.
    SwitchTheme(0);
    SwitchTheme(1);
    Settle(tab, url);
    EXPECT_EQ(DarkStyles(tab), "1");

    // Light, dark and light again: nothing is left behind.
    SwitchTheme(0);
    // Settling here finishes the removal, so the next pair starts with no registration and tests
    // only a dark request withdrawn before the engine has answered it.
    Settle(tab, url);
    SwitchTheme(1);
    SwitchTheme(0);
    Settle(tab, url);
    // A registration reported after the switch to light must be taken back as well, or the
    // reloaded page would still carry its style.
    EXPECT_EQ(DarkStyles(tab), "0");
    EXPECT_EQ(Background(tab), "\"rgba(0, 0, 0, 0)\"");
    EXPECT_EQ(Evaluate(tab, L"matchMedia('(prefers-color-scheme: dark)').matches"), "false");
}

} // namespace
} // namespace live_test
