// New windows against this machine's Chromium: a page opens one after a real click, and the
// test, as a browser would, hands it another web view (at once or later through a deferral), or
// none. Host names *.test map to a loopback server.
#include "../fakes/held_keys.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

std::wstring SourceOf(ICoreWebView2* webView) {
    LPWSTR source = nullptr;
    webView->get_Source(&source);
    return TakeString(source);
}

// `back` starts as TRUE so that a failed call reads as "can go back" and fails the tests that
// expect an empty history.
bool CanGoBack(ICoreWebView2* webView) {
    BOOL back = TRUE;
    webView->get_CanGoBack(&back);
    return back;
}

// The opener: one click anywhere on the page runs `onclick`; ping() answers while it is alive.
std::string OpenerPage(const std::string& onclick, const std::string& body = {}) {
    // The click code is placed inside a double-quoted attribute, so it must use single quotes
    // itself. `body` comes after the covering div, so a fixed element in it lies on top and gets
    // the click. window.opened starts as 'not yet', which differs from both outcomes of
    // window.open.
    return "<!doctype html><title>opener</title><body style='margin:0'>"
           "<div id=hit style='position:fixed;inset:0' onclick=\"" +
           onclick + "\"></div>" + body +
           "<script>window.ping = () => 'pong'; window.opened = 'not yet';</script></body>";
}

// The suite shares one server and one environment, while each test gets its own opener view and
// list of requested addresses. A test normally calls OpenOpener, then Click, and then waits with
// Shows or OpenerSays. SetUp replaces the base class's version and does not call it, so these
// tests work with `opener` and the views they create themselves.
class NewWindows : public EngineSuite {
protected:
    // The base must run first, because the server is used right after it. These pages stay the
    // same for the whole suite, unlike /opener, which OpenOpener sets for each test.
    static void SetUpTestSuite() {
        EngineSuite::SetUpTestSuite();
        server->Add("/popup", "<!doctype html><title>popup</title>"
                              "<body style='margin:0;background:rgb(0,160,0)'>popup</body>");
        server->Add("/posted", "<!doctype html><title>posted</title><p>posted</p>");
        server->Add("/elsewhere", "<!doctype html><title>elsewhere</title>");
    }
    void SetUp() override {
        ASSERT_TRUE(environment);
        opener = CreateView(environment);
        ASSERT_TRUE(opener);
    }

    // Opens the opener page and registers the test's handler for its new windows.
    void OpenOpener(const std::string& page,
                    std::function<void(ICoreWebView2NewWindowRequestedEventArgs*)> onRequest) {
        // The page is loaded before the handler is registered, so a window it opens during this
        // first load is not reported. A test that needs such a request must load the page again.
        server->Add("/opener", page);
        ASSERT_TRUE(NavigateAndWait(opener->webView.Get(), server->Url("a.test", "/opener")));
        // onRequest is captured by value because the handler outlives this call. The address is
        // noted first, so requestedUris already holds the current request when the test's own code
        // runs.
        opener->webView->add_NewWindowRequested(
            Handler<ICoreWebView2NewWindowRequestedEventHandler>(
                [this, onRequest](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                    LPWSTR uri = nullptr;
                    args->get_Uri(&uri);
                    requestedUris.push_back(TakeString(uri));
                    onRequest(args);
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
    // A real click: a user gesture, so Chromium's pop-up blocker lets the window open.
    void Click(int x = 100, int y = 100) {
        // The messages are posted, so Click can return before they have been handled and callers
        // must wait for the effect. The coordinates are relative to the view's window, and the
        // default point lies on the element that covers the page.
        HWND target = opener->ViewWindow();
        PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // The window.open of the click has returned (the opener runs again) with this text.
    bool OpenerSays(const std::string& json) {
        // `json` is the JSON form of the text, quotes included: "\"true\"" for a window that
        // opened.
        return PumpUntil([&] { return Evaluate(opener->webView.Get(), L"window.opened") == json; });
    }
    // Both conditions are needed: the source can change before the new document has loaded, and
    // the readyState alone could still be that of the page before.
    bool Shows(ICoreWebView2* webView, const std::string& path) {
        std::wstring url = server->Url("a.test", path);
        return PumpUntil([&] {
            return SourceOf(webView) == url &&
                   Evaluate(webView, L"document.readyState") == "\"complete\"";
        });
    }

    std::unique_ptr<View> opener;
    std::vector<std::wstring> requestedUris;
};

// window.open returns null when it is refused, so `opened` becomes 'true' or 'false'. The window
// is kept in window.w for later checks of its title and of whether it has closed.
const char kOpenPopup[] =
    "window.w = window.open('/popup', '_blank'); window.opened = String(!!window.w);";

TEST_F(NewWindows, AWindowOpenedByAClickShowsInTheHandedOverViewWithItsOpener) {
    auto second = CreateView(environment);
    ASSERT_TRUE(second);
    // The view is handed over inside the handler, so no deferral is needed.
    OpenOpener(OpenerPage(kOpenPopup), [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
        EXPECT_HRESULT_SUCCEEDED(args->put_NewWindow(second->webView.Get()));
        EXPECT_HRESULT_SUCCEEDED(args->put_Handled(TRUE));
    });
    Click();
    ASSERT_TRUE(Shows(second->webView.Get(), "/popup"));
    ASSERT_EQ(1u, requestedUris.size());
    EXPECT_EQ(server->Url("a.test", "/popup"), requestedUris[0]);
    EXPECT_TRUE(OpenerSays("\"true\""));
    // Both ends of the relation work: the pop-up reaches its opener and the opener the pop-up.
    EXPECT_EQ("\"pong\"", Evaluate(second->webView.Get(), L"window.opener.ping()"));
    EXPECT_EQ("\"popup\"", Evaluate(opener->webView.Get(), L"window.w.document.title"));
    // The view paints the pop-up and names it, and its history starts there.
    EXPECT_TRUE(PumpUntil([&] {
        LPWSTR title = nullptr;
        second->webView->get_DocumentTitle(&title);
        return TakeString(title) == L"popup";
    }));
    // The view existed before the pop-up, but no earlier page may remain to go back to.
    EXPECT_FALSE(CanGoBack(second->webView.Get()));
    HWND target = second->ViewWindow();
    // RedrawWindow forces a paint before the pixel is read, and the wait allows for a frame that
    // comes late. The limits leave room around the page's rgb(0,160,0). A failed GetPixel returns
    // CLR_INVALID, whose red part is 255, so it counts as not painted yet.
    EXPECT_TRUE(PumpUntil([&] {
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(target);
        COLORREF pixel = GetPixel(dc, 200, 150);
        ReleaseDC(target, dc);
        return GetRValue(pixel) < 40 && GetGValue(pixel) > 130 && GetBValue(pixel) < 40;
    }));
}

TEST_F(NewWindows, AnOpenerShownAgainAfterItsPopUpIsVisibleAndPaints) {
    auto second = CreateView(environment);
    ASSERT_TRUE(second);
    OpenOpener(OpenerPage(kOpenPopup), [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_NewWindow(second->webView.Get());
        args->put_Handled(TRUE);
    });
    Click();
    ASSERT_TRUE(Shows(second->webView.Get(), "/popup"));
    // As a browser switching from the pop-up's tab back to its opener's.
    second->controller->put_IsVisible(FALSE);
    // The opener is hidden first so that showing it is a real change of state.
    opener->controller->put_IsVisible(FALSE);
    opener->controller->put_IsVisible(TRUE);
    EXPECT_TRUE(PumpUntil([&] {
        return Evaluate(opener->webView.Get(), L"document.visibilityState") == "\"visible\"";
    }));
    // The colour is changed only after the opener is shown again, so an old picture of the page
    // cannot satisfy the pixel check below. Blue 200 passes the limit of 160.
    Evaluate(opener->webView.Get(), L"document.body.style.background = 'rgb(0, 0, 200)'");
    HWND target = opener->ViewWindow();
    EXPECT_TRUE(PumpUntil([&] {
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(target);
        COLORREF pixel = GetPixel(dc, 200, 150);
        ReleaseDC(target, dc);
        return GetRValue(pixel) < 40 && GetGValue(pixel) < 40 && GetBValue(pixel) > 160;
    })) << "the opener's view shows its page as it is now";
}

TEST_F(NewWindows, AViewHandedOverLaterThroughTheDeferralTakesTheWindow) {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> pending;
    ComPtr<ICoreWebView2Deferral> deferral;
    OpenOpener(OpenerPage(kOpenPopup), [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
        // The reference keeps the arguments usable after the handler has returned, and the
        // deferral keeps the request undecided until then.
        pending = args;
        EXPECT_HRESULT_SUCCEEDED(args->GetDeferral(&deferral));
        args->put_Handled(TRUE);
    });
    Click();
    ASSERT_TRUE(PumpUntil([&] { return deferral != nullptr; }));
    // As a browser does: a new tab's view is created and starts loading a page of its own...
    auto second = CreateView(environment);
    ASSERT_TRUE(second);
    // This load is deliberately not awaited: the view may still be busy with /elsewhere when it
    // receives the pop-up. The history check at the end shows that /elsewhere leaves no entry to
    // go back to.
    ASSERT_HRESULT_SUCCEEDED(
        second->webView->Navigate(server->Url("a.test", "/elsewhere").c_str()));
    // ...and is handed over, its scripts registered first.
    bool scriptAdded = false;
    // The script is registered before the handover but its completion is awaited only afterwards,
    // so the pop-up must get it even if the registration was still pending.
    second->webView->AddScriptToExecuteOnDocumentCreated(
        L"window.fromHost = 'set up';",
        Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT hr,
                                                                                      LPCWSTR) {
            EXPECT_HRESULT_SUCCEEDED(hr);
            scriptAdded = true;
            return S_OK;
        }).Get());
    // The view must be set before Complete, which settles the request. After that another
    // put_NewWindow is refused.
    ASSERT_HRESULT_SUCCEEDED(pending->put_NewWindow(second->webView.Get()));
    ASSERT_HRESULT_SUCCEEDED(deferral->Complete());
    EXPECT_HRESULT_FAILED(pending->put_NewWindow(nullptr)); // decided now
    ASSERT_TRUE(Shows(second->webView.Get(), "/popup"));
    EXPECT_TRUE(PumpUntil([&] { return scriptAdded; }));
    EXPECT_EQ("\"set up\"", Evaluate(second->webView.Get(), L"window.fromHost"));
    EXPECT_EQ("\"pong\"", Evaluate(second->webView.Get(), L"window.opener.ping()"));
    EXPECT_TRUE(OpenerSays("\"true\""));
    EXPECT_FALSE(CanGoBack(second->webView.Get()));
}

TEST_F(NewWindows, LinksAndFormsWithATargetOpenTheirPageInTheHandedOverView) {
    // Link and button are stretched over the whole page so that the default click hits them. The
    // form covers the case of a window whose first request is a POST.
    const struct {
        const char* name;
        const char* body;
        const char* path;
    } cases[] = {
        {"link", "<a href='/popup' target=_blank style='position:fixed;inset:0'>open</a>",
         "/popup"},
        {"form",
         "<form method=post action='/posted' target=_blank><input type=hidden name=q "
         "value=1><button style='position:fixed;inset:0'>send</button></form>",
         "/posted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = CreateView(environment);
        ASSERT_TRUE(second);
        // Each round starts with an empty list and a new opener. The previous opener's handler
        // refers to that round's `second`, which no longer exists.
        requestedUris.clear();
        opener = CreateView(environment);
        ASSERT_TRUE(opener);
        OpenOpener(std::string("<!doctype html><body style='margin:0'>") + c.body,
                   [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
                       args->put_NewWindow(second->webView.Get());
                       args->put_Handled(TRUE);
                   });
        Click();
        EXPECT_TRUE(Shows(second->webView.Get(), c.path));
        EXPECT_EQ(1u, requestedUris.size());
        // The opener stays where it was.
        EXPECT_EQ(server->Url("a.test", "/opener"), SourceOf(opener->webView.Get()));
    }
}

TEST_F(NewWindows, ARequestNobodyTakesOpensNothingAndFreesTheOpener) {
    // The request is marked as handled but given no view.
    OpenOpener(OpenerPage(kOpenPopup),
               [](ICoreWebView2NewWindowRequestedEventArgs* args) { args->put_Handled(TRUE); });
    Click();
    // The opener still gets a window object, unlike with a blocked pop-up, where window.open
    // returns null. That window must then report itself closed.
    ASSERT_TRUE(OpenerSays("\"true\""));
    EXPECT_EQ(1u, requestedUris.size());
    EXPECT_TRUE(
        PumpUntil([&] { return Evaluate(opener->webView.Get(), L"window.w.closed") == "true"; }));
}

TEST_F(NewWindows, ADeferralDroppedWithItsViewReleasedLeavesTheOpenerResponsive) {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs> pending;
    ComPtr<ICoreWebView2Deferral> deferral;
    OpenOpener(OpenerPage(kOpenPopup), [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
        pending = args;
        args->GetDeferral(&deferral);
        args->put_Handled(TRUE);
    });
    Click();
    ASSERT_TRUE(PumpUntil([&] { return deferral != nullptr; }));
    auto second = CreateView(environment);
    ASSERT_TRUE(second);
    // The view is named but Complete is not called, so the request is still open when the view
    // goes.
    ASSERT_HRESULT_SUCCEEDED(pending->put_NewWindow(second->webView.Get()));
    // The tab closes before the new window was delivered; its request goes unanswered.
    second.reset();
    // Dropping the last references without Complete must settle the request as if nobody had taken
    // it. Otherwise the opener would stay stuck in its window.open call.
    pending.Reset();
    deferral.Reset();
    EXPECT_TRUE(OpenerSays("\"true\""));
    EXPECT_TRUE(
        PumpUntil([&] { return Evaluate(opener->webView.Get(), L"window.w.closed") == "true"; }));
    // The opener's scripts must still run after the abandoned request.
    EXPECT_EQ("\"pong\"", Evaluate(opener->webView.Get(), L"window.ping()"));
}

TEST_F(NewWindows, APageCannotOpenAWindowWithoutAUserGesture) {
    OpenOpener(OpenerPage("", "<script>window.w = window.open('/popup');</script>"),
               [](ICoreWebView2NewWindowRequestedEventArgs*) {});
    // The first load took place before the handler was registered. Loading again runs the page's
    // script with the handler in place, so an empty requestedUris means something.
    ASSERT_TRUE(NavigateAndWait(opener->webView.Get(), server->Url("a.test", "/opener")));
    EXPECT_EQ("null", Evaluate(opener->webView.Get(), L"window.w"));
    // Gives a request that arrives late time to be recorded.
    PumpFor(500);
    EXPECT_TRUE(requestedUris.empty());
}

TEST_F(NewWindows, ALinkMiddleClickedOrCtrlClickedAsksForABackgroundTabWithoutAnOpener) {
    std::unique_ptr<View> tabs[] = {CreateView(environment), CreateView(environment)};
    // Counts successful navigations for each tab, so that the end of the test can tell a single
    // load from several.
    int completed[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        // `i` is captured by value because the loop variable is gone by the time the event
        // arrives.
        tabs[i]->webView->add_NavigationCompleted(
            Handler<ICoreWebView2NavigationCompletedEventHandler>(
                [&completed, i](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                    BOOL success = FALSE;
                    args->get_IsSuccess(&success);
                    completed[i] += success ? 1 : 0;
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
    size_t requests = 0;
    std::vector<BOOL> background;
    OpenOpener(
        OpenerPage("", "<a href='/popup' style='position:fixed;inset:0'>popup</a>"),
        [&](ICoreWebView2NewWindowRequestedEventArgs* args) {
            ComPtr<ICoreWebView2NewWindowRequestedEventArgs2> args2;
            BOOL isBackground = FALSE;
            // The background flag belongs to the second version of the interface. Without that
            // version isBackground stays FALSE and the comparison with {TRUE, TRUE} fails.
            if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                               reinterpret_cast<void**>(args2.GetAddressOf()))))
                args2->get_IsBackgroundTab(&isBackground);
            background.push_back(isBackground);
            // The first request gets tabs[0] and the second tabs[1]. A further one gets no view,
            // which keeps the index within the array, but it is still recorded. The count goes up
            // last, so a waiting test sees it only after the view was handed over.
            if (requests < 2)
                args->put_NewWindow(tabs[requests]->webView.Get());
            ++requests;
        });
    HWND target = opener->ViewWindow();
    SendMessageW(target, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(100, 100));
    SendMessageW(target, WM_MBUTTONUP, 0, MAKELPARAM(100, 100));
    // The first request must be in before the next click, or the tabs could not be matched to
    // their clicks.
    ASSERT_TRUE(PumpUntil([&] { return requests == 1; }));
    EXPECT_TRUE(Shows(tabs[0]->webView.Get(), "/popup")) << Utf8(SourceOf(tabs[0]->webView.Get()));
    {
        // Control is held only for this click, and the block ends before the waits. The messages
        // carry MK_CONTROL as well, so the key state and the message agree.
        HeldKeys ctrl({VK_CONTROL});
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(100, 100));
        SendMessageW(target, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(100, 100));
    }
    ASSERT_TRUE(PumpUntil([&] { return requests == 2; }));
    EXPECT_TRUE(Shows(tabs[1]->webView.Get(), "/popup")) << Utf8(SourceOf(tabs[1]->webView.Get()));

    const std::wstring popup = server->Url("a.test", "/popup");
    EXPECT_EQ(requestedUris, (std::vector<std::wstring>{popup, popup}));
    EXPECT_EQ(background, (std::vector<BOOL>{TRUE, TRUE}));
    // Each view loads the link as its own navigation, in its own window, which it paints (the
    // tab Chromium made for the link would sit unseen behind the opener), names and scripts.
    for (int i = 0; i < 2; ++i) {
        // Exactly one successful navigation: the link's page and nothing before it.
        EXPECT_TRUE(PumpUntil([&] { return completed[i] == 1; })) << i;
        LPWSTR title = nullptr;
        tabs[i]->webView->get_DocumentTitle(&title);
        EXPECT_EQ(L"popup", TakeString(title)) << i;
        // The host's message bridge must be present in the page, as in a view that navigated by
        // itself.
        EXPECT_EQ("\"function\"",
                  Evaluate(tabs[i]->webView.Get(), L"typeof window.chrome.webview.postMessage"));
        HWND window = tabs[i]->ViewWindow();
        EXPECT_TRUE(PumpUntil([&] {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            HDC dc = GetDC(window);
            COLORREF pixel = GetPixel(dc, 200, 150);
            ReleaseDC(window, dc);
            return GetRValue(pixel) < 40 && GetGValue(pixel) > 130 && GetBValue(pixel) < 40;
        })) << i;
    }
    // The link's page is a tab of its own, and the page it came from stays where it was.
    EXPECT_EQ("true", Evaluate(tabs[1]->webView.Get(), L"window.opener === null"));
    // A click with either modifier must not also follow the link in the opener.
    EXPECT_EQ(server->Url("a.test", "/opener"), SourceOf(opener->webView.Get()));
}

} // namespace
} // namespace qbtest
