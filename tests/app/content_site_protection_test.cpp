// The filter lists and the per-site switch in the request handler, against the fake engine: the
// lists decide beside the built-in domain list, the view's own document is never blocked and
// starts the page's count and document-start script afresh, and a site switched off gets none
// of it.
#include <gtest/gtest.h>

#include <string>

#include "content/content_protection.h"
#include "content/filter_lists.h"
#include "core_fixture.h"
#include "fakes/fake_event_args.h"
#include "store/address.h"
#include "store/settings.h"
#include "store/site_protection.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

using fake::ComPtr;

// A request of a known kind, as the engine runtime reports it.
class KindedArgs final : public fake::Object<ICoreWebView2WebResourceRequestedEventArgs2> {
public:
    KindedArgs(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_KIND kind) : kind_(kind) {
        request.Attach(new fake::WebResourceRequest(uri));
    }
    ComPtr<fake::WebResourceRequest> request;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        return request.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        response = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceKind(COREWEBVIEW2_WEB_RESOURCE_KIND* kind) override {
        *kind = kind_;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2WebResourceRequestedEventArgs ||
               iid == IID_ICoreWebView2WebResourceRequestedEventArgs2;
    }

private:
    COREWEBVIEW2_WEB_RESOURCE_KIND kind_;
};

class SiteProtection : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        InstallContentProtection();
        Settings.adblock = true;
        Settings.fingerprint = true;
        engine_.AddList("/ads/*$script\n##.promo-box\n");
        engine_.Build();
        UseFilterEngine(&engine_);
    }
    void TearDown() override {
        UseFilterEngine(nullptr);
        BrowserTest::TearDown();
    }
    bool Answered(const std::shared_ptr<Tab>& tab, const std::wstring& uri,
                  COREWEBVIEW2_WEB_RESOURCE_KIND kind) {
        ComPtr<KindedArgs> args;
        args.Attach(new KindedArgs(uri, kind));
        OnWebResourceRequested(tab, ViewOf(tab), args.Get());
        return args->response != nullptr;
    }
    FilterEngine engine_;
};

TEST_F(SiteProtection, TheListsBlockByKindAndTheTabCountsWhatWasBlocked) {
    auto tab = OpenTab(L"https://news.example/");
    ViewOf(tab)->source = L"https://news.example/";
    struct Case {
        const wchar_t* uri;
        COREWEBVIEW2_WEB_RESOURCE_KIND kind;
        bool answered;
    } cases[] = {
        {L"https://news.example/ads/banner.js", COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT, true},
        // The rule names scripts: an image on the same path loads.
        {L"https://news.example/ads/banner.png", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE, false},
        // The built-in domain list stays the base beside the lists.
        {L"https://ads.doubleclick.net/x.gif", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE, true},
        {L"https://news.example/app.js", COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answered(tab, c.uri, c.kind), c.answered) << c.uri;
    EXPECT_EQ(tab->blockedRequests, 2u);

    // The view's own document is never blocked, whatever the rules say; a new page counts anew
    // and gets its hiding sheet and noise as its document starts.
    const size_t scripts = ViewOf(tab)->documentScripts.size();
    EXPECT_FALSE(Answered(tab, L"https://news.example/ads/page",
                          COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT));
    EXPECT_EQ(tab->blockedRequests, 0u);
    ASSERT_EQ(ViewOf(tab)->documentScripts.size(), scripts + 1);
    const std::wstring& script = ViewOf(tab)->documentScripts.back();
    EXPECT_NE(script.find(L".promo-box"), std::wstring::npos);
    EXPECT_NE(script.find(L"news.example"), std::wstring::npos);
}

TEST_F(SiteProtection, ASiteSwitchedOffGetsNoBlockingNoHidingAndNoNoise) {
    auto tab = OpenTab(L"https://www.news.example/");
    ViewOf(tab)->source = L"https://www.news.example/";
    ASSERT_TRUE(SetSiteProtection("news.example", false));
    EXPECT_FALSE(Answered(tab, L"https://www.news.example/ads/banner.js",
                          COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT));
    EXPECT_FALSE(
        Answered(tab, L"https://ads.doubleclick.net/x.gif", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE));
    EXPECT_EQ(tab->blockedRequests, 0u);
    // Its next document gets no script of protection's; the script of the page before goes.
    const size_t scripts = ViewOf(tab)->documentScripts.size();
    const size_t removed = ViewOf(tab)->removedScripts.size();
    tab->protectionScriptIds = {L"earlier"};
    EXPECT_FALSE(Answered(tab, L"https://www.news.example/next",
                          COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT));
    EXPECT_EQ(ViewOf(tab)->documentScripts.size(), scripts);
    ASSERT_EQ(ViewOf(tab)->removedScripts.size(), removed + 1);
    EXPECT_EQ(ViewOf(tab)->removedScripts.back(), L"earlier");

    // Another site keeps its protection.
    auto other = OpenTab(L"https://other.example/");
    ViewOf(other)->source = L"https://other.example/";
    EXPECT_TRUE(Answered(other, L"https://other.example/ads/banner.js",
                         COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT));
    ASSERT_TRUE(SetSiteProtection("news.example", true));
}

TEST_F(SiteProtection, TheBrowsersOwnHomePageIsNeverFiltered) {
    auto tab = OpenTab(HomeUrl);
    ViewOf(tab)->source = ViewOf(tab)->LoadedStringAddress();
    EXPECT_FALSE(Answered(tab, L"https://news.example/ads/banner.js",
                          COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT));
    EXPECT_FALSE(
        Answered(tab, L"https://ads.doubleclick.net/x.gif", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE));
    // Any other page loaded from a string is a page like any other.
    ViewOf(tab)->source = L"data:text/html,<p>home</p>";
    EXPECT_TRUE(
        Answered(tab, L"https://ads.doubleclick.net/x.gif", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE));
}

} // namespace
} // namespace core_test
