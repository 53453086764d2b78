// A page's own full-screen request, against this machine's Chromium: a click on a button that
// asks for full screen raises ContainsFullScreenElementChanged with the element in, the page's
// exit (or its document going) raises it again with none.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// Each change event adds the state of that moment to a list, so a test can check the exact series
// of changes as well as the present state.
class PageFullScreen : public EngineSuite {
protected:
    // The handler is registered before any page is loaded, so the list covers the whole test from
    // its first navigation on.
    void SetUp() override {
        EngineSuite::SetUp();
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_12, reinterpret_cast<void**>(view12.GetAddressOf())));
        view12->add_ContainsFullScreenElementChanged(
            Handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
                [this](ICoreWebView2* sender, IUnknown*) {
                    EXPECT_EQ(webView, sender);
                    // The event itself carries no state, so the handler asks for it. The property
                    // must therefore already have its new value when the event is raised, or the
                    // list would hold the old one.
                    seen.push_back(Contains());
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
    bool Contains() {
        BOOL contains = FALSE;
        EXPECT_HRESULT_SUCCEEDED(view12->get_ContainsFullScreenElement(&contains));
        return contains != FALSE;
    }
    // Browsers grant full screen only after a user's action, so the click goes in as mouse
    // messages to the view's window and not as a script call. SendMessageW returns once the window
    // has handled each message, which keeps move, press and release in order.
    void Click(int x, int y) {
        HWND target = view->ViewWindow();
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    ComPtr<ICoreWebView2_12> view12;
    std::vector<bool> seen;
};

TEST_F(PageFullScreen, ARequestAndTheExitAreBothTold) {
    // Without a body margin the 200 by 100 button fills the page's top left corner, so a click at
    // 50, 50 falls inside it.
    server->Add("/video", "<!doctype html><body style='margin:0'>"
                          "<div id=player style='width:480px;height:360px;background:#123'>"
                          "<button id=go style='width:200px;height:100px' "
                          "onclick='player.requestFullscreen()'>full</button></div>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("screen.test", "/video")));
    EXPECT_FALSE(Contains());

    Click(50, 50);
    ASSERT_TRUE(PumpUntil([&] { return Contains(); }, 5000));
    EXPECT_EQ("\"player\"", Evaluate(webView, L"document.fullscreenElement.id"));
    Evaluate(webView, L"document.exitFullscreen(); 1");
    EXPECT_TRUE(PumpUntil([&] { return !Contains(); }, 5000));

    // The same point works again because leaving full screen puts the button back where it was.
    Click(50, 50);
    ASSERT_TRUE(PumpUntil([&] { return Contains(); }, 5000));
    server->Add("/next", "<!doctype html><p>next");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("screen.test", "/next")));
    EXPECT_FALSE(Contains()) << "the element goes with its document";
    // Two rounds give exactly four events: in by click, out by script, in by click, out by
    // navigation. A repeated or missing event would change the list.
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), seen);
}

} // namespace
} // namespace qbtest
