// A profile's settings and data against this machine's Chromium: the preferred colour scheme
// reaches every page of the profile, frames and later views too, and clearing takes exactly the
// kinds asked for, from this profile and no other; in-private views keep theirs apart, in memory.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

using Profiles = EngineSuite;

// The profile is reached through a later version of the view's interface. If a step fails, the
// result is null.
ComPtr<ICoreWebView2Profile2> ProfileOf(ICoreWebView2* webView) {
    ComPtr<ICoreWebView2_13> webView13;
    ComPtr<ICoreWebView2Profile> profile;
    ComPtr<ICoreWebView2Profile2> profile2;
    if (SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView13))) &&
        SUCCEEDED(webView13->get_Profile(&profile))) {
        profile.As(&profile2);
    }
    return profile2;
}

// Clears kinds and pumps until the completion arrives; its result.
HRESULT Clear(ICoreWebView2* webView, int kinds) {
    // Stays E_PENDING if the completion never comes, so a comparison with S_OK fails instead of
    // passing by accident.
    HRESULT result = E_PENDING;
    bool called = false;
    HRESULT started = ProfileOf(webView)->ClearBrowsingData(
        static_cast<COREWEBVIEW2_BROWSING_DATA_KINDS>(kinds),
        Handler<ICoreWebView2ClearBrowsingDataCompletedHandler>([&](HRESULT hr) {
            result = hr;
            called = true;
            return S_OK;
        }).Get());
    // A call that did not start is reported at once, without pumping for a completion.
    if (FAILED(started)) {
        return started;
    }
    // The completion has to arrive from the message loop, never from within ClearBrowsingData
    // itself.
    EXPECT_FALSE(called) << "completed inside the call";
    PumpUntil([&] { return called; });
    return result;
}

TEST_F(Profiles, PagesFollowTheirProfilesColourSchemeInFramesAndLaterViewsToo) {
    int port = server->Port();
    // The frame tells its parent the scheme on load and again at each change, because the parent
    // cannot look into a frame of another origin.
    server->Add("/scheme-frame",
                "<script>const m = matchMedia('(prefers-color-scheme: dark)');"
                "const tell = () => parent.postMessage(m.matches ? 'dark' : 'light', '*');"
                "m.onchange = tell; tell();</script>");
    // The frame is served under other.test while the page is on a.test, which makes the two
    // different sites. The page keeps the last message in window.frame.
    server->Add("/scheme", "<script>addEventListener('message', e => window.frame = e.data);"
                           "</script><iframe src='http://other.test:" +
                               std::to_string(port) + "/scheme-frame'></iframe>");
    // The page and its out-of-process frame, as "page/frame".
    auto schemes = [](ICoreWebView2* target) {
        // Until the frame has reported, this reads "light/undefined", which is why the callers
        // pump for the value they want.
        return Evaluate(target, L"(matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : "
                                L"'light') + '/' + window.frame");
    };
    std::wstring page = server->Url("a.test", "/scheme");
    ASSERT_TRUE(NavigateAndWait(webView, page));
    EXPECT_TRUE(PumpUntil([&] { return schemes(webView) == "\"light/light\""; }))
        << schemes(webView);

    auto profile = ProfileOf(webView);
    ASSERT_TRUE(profile);
    ASSERT_HRESULT_SUCCEEDED(
        profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK));
    // The page is not loaded again: an open page and its frame must both follow the change.
    EXPECT_TRUE(PumpUntil([&] { return schemes(webView) == "\"dark/dark\""; })) << schemes(webView);

    // Made after the change and from the same environment, so it must start out dark without being
    // told.
    auto later = CreateView(environment);
    ASSERT_TRUE(later);
    ASSERT_TRUE(NavigateAndWait(later->webView.Get(), page));
    EXPECT_TRUE(PumpUntil([&] { return schemes(later->webView.Get()) == "\"dark/dark\""; }))
        << schemes(later->webView.Get());

    // Another profile keeps its own.
    TempFolder otherFolder;
    // A separate data folder gives a separate profile, whose pages must stay light.
    auto other = CreateEnvironmentOn(otherFolder.Path());
    ASSERT_TRUE(other);
    auto otherView = CreateView(other.Get());
    ASSERT_TRUE(otherView);
    ASSERT_TRUE(NavigateAndWait(otherView->webView.Get(), page));
    EXPECT_TRUE(PumpUntil([&] { return schemes(otherView->webView.Get()) == "\"light/light\""; }))
        << schemes(otherView->webView.Get());

    // Set through the first view's profile object, yet checked in the later view, since the
    // setting belongs to the profile they share.
    ASSERT_HRESULT_SUCCEEDED(
        profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT));
    EXPECT_TRUE(PumpUntil([&] { return schemes(later->webView.Get()) == "\"light/light\""; }));
    ASSERT_HRESULT_SUCCEEDED(
        profile->put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO));
    // 7 is outside the enumeration, which has three values from 0 to 2, and must be turned down.
    EXPECT_EQ(E_INVALIDARG, profile->put_PreferredColorScheme(
                                static_cast<COREWEBVIEW2_PREFERRED_COLOR_SCHEME>(7)));
}

TEST_F(Profiles, ClearingTakesEachKindFromThisProfileOnly) {
    server->Add("/data", "<title>data</title>");
    // The closing 'stored' is the script's value, so getting it back shows that both writes ran
    // without throwing. With max-age the cookie is a persistent one, not a session cookie.
    const wchar_t kStore[] = L"localStorage.setItem('k', 'v'); document.cookie = "
                             L"'c=1; max-age=3600'; 'stored'";
    // Gives storage and cookies in one string: "v|c=1" with both present, "-|c=1" with storage
    // gone, "-|" with neither.
    const wchar_t kRead[] = L"(localStorage.getItem('k') || '-') + '|' + document.cookie";
    std::wstring c = server->Url("c.test", "/data");
    std::wstring d = server->Url("d.test", "/data");
    // Loads the page anew before reading, so the answer comes from the profile and not from a
    // document opened before the clearing.
    auto read = [&](ICoreWebView2* target, const std::wstring& url) {
        NavigateAndWait(target, url);
        return Evaluate(target, kRead);
    };

    TempFolder otherFolder;
    auto other = CreateEnvironmentOn(otherFolder.Path());
    ASSERT_TRUE(other);
    auto otherView = CreateView(other.Get());
    ASSERT_TRUE(otherView);
    ICoreWebView2* elsewhere = otherView->webView.Get();
    // Two pages in each view, so each has a page to go back to: a view's history starts at its
    // first page, and loading the same address again replaces its entry.
    for (auto [target, url] :
         {std::pair{webView, d}, {webView, c}, {elsewhere, d}, {elsewhere, c}}) {
        ASSERT_TRUE(NavigateAndWait(target, url));
        ASSERT_EQ("\"stored\"", Evaluate(target, kStore));
    }

    // Storage of every origin goes; cookies stay.
    EXPECT_EQ(S_OK, Clear(webView, COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE));
    EXPECT_EQ("\"-|c=1\"", read(webView, c));
    EXPECT_EQ("\"-|c=1\"", read(webView, d));
    // The second profile holds the same data for the same addresses, so a clearing that reached
    // too far would show here.
    EXPECT_EQ("\"v|c=1\"", read(elsewhere, c));

    // Cookies go through the cookie manager, and as a kind of data.
    ComPtr<ICoreWebView2_2> webView2;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView2)));
    ComPtr<ICoreWebView2CookieManager> cookies;
    ASSERT_HRESULT_SUCCEEDED(webView2->get_CookieManager(&cookies));
    ASSERT_HRESULT_SUCCEEDED(cookies->DeleteAllCookies());
    // DeleteAllCookies reports no completion, so the page is read again until the cookie is gone.
    EXPECT_TRUE(PumpUntil([&] { return read(webView, c) == "\"-|\""; })) << read(webView, c);
    // Puts both kinds back, so that the next clearing can be seen to take the cookie and leave the
    // stored value.
    ASSERT_EQ("\"stored\"", Evaluate(webView, kStore));
    EXPECT_EQ(S_OK, Clear(webView, COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES));
    EXPECT_EQ("\"v|\"", read(webView, c));
    EXPECT_EQ("\"v|c=1\"", read(elsewhere, c));

    // History: the view forgets where it has been.
    BOOL canGoBack = FALSE;
    webView->get_CanGoBack(&canGoBack);
    // Without a page to go back to, the check after the clearing would pass for nothing.
    ASSERT_TRUE(canGoBack);
    EXPECT_EQ(S_OK, Clear(webView, COREWEBVIEW2_BROWSING_DATA_KINDS_BROWSING_HISTORY |
                                       COREWEBVIEW2_BROWSING_DATA_KINDS_DOWNLOAD_HISTORY));
    // Polled, so the test does not depend on the back state having changed by the time the
    // completion arrives.
    EXPECT_TRUE(PumpUntil([&] {
        webView->get_CanGoBack(&canGoBack);
        return !canGoBack;
    }));
    // The loop above left canGoBack false, so a true here can only come from this call.
    otherView->webView->get_CanGoBack(&canGoBack);
    EXPECT_TRUE(canGoBack);

    // Cache storage exists for trustworthy origins only: localhost is one.
    std::wstring local = server->Url("localhost", "/data");
    ASSERT_TRUE(NavigateAndWait(webView, local));
    // Although the null is written later in the text, it is set first: the then callback runs only
    // after the script has ended. An empty list joins to "", which differs from the null that
    // means no answer yet.
    const wchar_t kCaches[] = L"caches.keys().then(k => window.keys = k.join(','));"
                              L"window.keys = null; 'asked'";
    auto keys = [&] {
        Evaluate(webView, kCaches);
        std::string value;
        PumpUntil([&] { return (value = Evaluate(webView, L"window.keys")) != "null"; });
        return value;
    };
    Evaluate(webView, L"caches.open('kept').then(c => c.put('/x', new Response('x')))");
    // The script above does not wait for the cache to be made, so the names are asked for until it
    // appears.
    EXPECT_TRUE(PumpUntil([&] { return keys() == "\"kept\""; })) << keys();
    EXPECT_EQ(S_OK, Clear(webView, COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE |
                                       COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE));
    ASSERT_TRUE(NavigateAndWait(webView, local));
    // A quoted empty string means the question was answered and no cache is left; no answer at all
    // would read "null".
    EXPECT_EQ("\"\"", keys());
}

TEST_F(Profiles, InPrivateViewsShareTheirDataWithEachOtherAndWithNothingElse) {
    server->Add("/data", "<title>data</title>");
    const wchar_t kStore[] = L"localStorage.setItem('k', 'v'); document.cookie = "
                             L"'c=1; max-age=3600'; 'stored'";
    const wchar_t kRead[] = L"(localStorage.getItem('k') || '-') + '|' + document.cookie";
    // A host the other tests here do not use, so the profile on disk starts with nothing stored
    // for it, as the first read of webView below requires.
    std::wstring c = server->Url("private.test", "/data");
    auto read = [&](ICoreWebView2* target) {
        NavigateAndWait(target, c);
        return Evaluate(target, kRead);
    };
    // The last argument asks for an in-private view. Both come from the same environment as
    // webView, so only that flag separates their data from the profile's.
    auto first = CreateView(environment, 480, 360, true);
    auto second = CreateView(environment, 480, 360, true);
    ASSERT_TRUE(first && second);
    ICoreWebView2* inPrivate = first->webView.Get();

    ASSERT_TRUE(NavigateAndWait(inPrivate, c));
    ASSERT_EQ("\"stored\"", Evaluate(inPrivate, kStore));
    // The second view never stored anything itself; it sees what the first one wrote.
    EXPECT_EQ("\"v|c=1\"", read(second->webView.Get()));
    EXPECT_EQ("\"-|\"", read(webView)); // the profile on disk has none of it

    // What the profile's view stores stays there, and clearing the in-private cookies leaves
    // the profile's.
    ASSERT_TRUE(NavigateAndWait(webView, c));
    // A different value and a different cookie name, so a leak in either direction would show up
    // in the strings below.
    ASSERT_EQ("\"stored\"",
              Evaluate(webView, L"localStorage.setItem('k', 'disk'); document.cookie = "
                                L"'d=2; max-age=3600'; 'stored'"));
    EXPECT_EQ("\"v|c=1\"", read(inPrivate));
    ComPtr<ICoreWebView2_2> inPrivate2;
    ASSERT_HRESULT_SUCCEEDED(inPrivate->QueryInterface(IID_PPV_ARGS(&inPrivate2)));
    ComPtr<ICoreWebView2CookieManager> cookies;
    ASSERT_HRESULT_SUCCEEDED(inPrivate2->get_CookieManager(&cookies));
    ASSERT_HRESULT_SUCCEEDED(cookies->DeleteAllCookies());
    // Only the cookies went: the stored value is still there until the next step clears it.
    EXPECT_TRUE(PumpUntil([&] { return read(inPrivate) == "\"v|\""; })) << read(inPrivate);
    EXPECT_EQ(S_OK, Clear(inPrivate, COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE));
    EXPECT_EQ("\"-|\"", read(inPrivate));
    // Both clearings were made through the in-private view, and the profile on disk has kept its
    // storage and its cookie.
    EXPECT_EQ("\"disk|d=2\"", read(webView));
}

} // namespace
} // namespace qbtest
