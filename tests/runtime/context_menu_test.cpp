// The context menu request against this machine's Chromium: a right-click (or the context-menu
// key) in the view raises ContextMenuRequested with what lies under the pointer, unless the page
// takes the request for itself. Host names *.test map to a loopback server.
#include "../fakes/held_keys.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// What one raised event said.
struct Request {
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    bool editable = false;
    // Each text is kept beside its own flag below, so a test can check that the two agree: without
    // a link, hasLink is false and link is empty.
    std::wstring page, link, source, selection;
    bool hasLink = false, hasSource = false, hasSelection = false;
    // Where the request was made, in the same view coordinates that RightClick takes.
    POINT location{};
};

// A page whose whole view is one element.
std::string FullPage(const std::string& body) {
    // Without the body's default margin the element starts at the view's corner, so a click near
    // the top left lands on it.
    return "<!doctype html><title>menu</title><body style='margin:0'>" + body + "</body>";
}

class ContextMenu : public EngineSuite {
protected:
    // Serves the page, loads it and, on the first call, starts recording requests. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    void Open(const std::string& path, const std::string& page) {
        server->Add(path, page);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", path)));
        // A test may open several pages in the same view. A second handler would record each
        // request twice and break the check for exactly one.
        if (listening)
            return;
        listening = true;
        ComPtr<ICoreWebView2_11> webView11;
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_11, reinterpret_cast<void**>(webView11.GetAddressOf())));
        webView11->add_ContextMenuRequested(
            Handler<ICoreWebView2ContextMenuRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
                    // Copied into plain values during the event, so the tests can examine the
                    // request after the handler has returned.
                    requests.push_back(Read(args));
                    return S_OK;
                })
                .Get(),
            nullptr);
    }

    static Request Read(ICoreWebView2ContextMenuRequestedEventArgs* args) {
        Request r;
        ComPtr<ICoreWebView2ContextMenuTarget> target;
        args->get_ContextMenuTarget(target.GetAddressOf());
        args->get_Location(&r.location);
        BOOL flag = FALSE;
        target->get_Kind(&r.kind);
        target->get_IsEditable(&flag);
        r.editable = flag;
        target->get_HasLinkUri(&flag);
        r.hasLink = flag;
        target->get_HasSourceUri(&flag);
        r.hasSource = flag;
        target->get_HasSelection(&flag);
        r.hasSelection = flag;
        // The caller owns the strings these getters return, so each goes through TakeString before
        // the pointer is reused for the next one.
        LPWSTR text = nullptr;
        target->get_PageUri(&text);
        r.page = TakeString(text);
        target->get_LinkUri(&text);
        r.link = TakeString(text);
        target->get_SourceUri(&text);
        r.source = TakeString(text);
        target->get_SelectionText(&text);
        r.selection = TakeString(text);
        return r;
    }

    // Takes client coordinates of the view's window. SendMessageW returns once the window has
    // handled each message, but the page decides later whether a request follows, so callers must
    // pump messages before checking.
    void RightClick(int x, int y) {
        HWND target = view->ViewWindow();
        // The move comes first so that the pointer is already over the spot when the button goes
        // down.
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        SendMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    }

    std::vector<Request> requests;
    bool listening = false;
};

TEST_F(ContextMenu, ARightClickReportsWhatLiesUnderThePointer) {
    struct Case {
        const char* name;
        std::string body;
        COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind;
        // Link and source are paths on the test server, made absolute before comparing. An empty
        // string means the request must report none.
        std::string link, source, selection;
        bool editable;
    };
    // The image case expects both addresses, since a picture inside a link has its own source and
    // the link's target. The text field is still of the page kind: being editable is a separate
    // flag, and nothing in it is selected.
    const Case cases[] = {
        {"link", "<a href='/next?q=1' style='position:fixed;inset:0'>next</a>",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, "/next?q=1", "", "", false},
        {"image in a link",
         "<a href='/big'><img src='/pic.png' style='position:fixed;left:0;top:0;width:400px;"
         "height:300px'></a>",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE, "/big", "/pic.png", "", false},
        {"selection",
         "<p id=p style='font:40px sans-serif;margin:0'>Selected words here</p>"
         "<script>getSelection().selectAllChildren(p)</script>",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT, "", "", "Selected words here", false},
        {"text field", "<textarea style='position:fixed;inset:0'>typed</textarea>",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, "", "", "", true},
        {"plain page", "<p>nothing here</p>", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, "", "",
         "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, as the wait below ends as soon as the list holds anything.
        requests.clear();
        // A new path each time ("/case0", "/case1" and so on), so a page address left over from
        // the previous case cannot pass the check.
        const std::string path = "/case" + std::to_string(n++);
        Open(path, FullPage(c.body));
        // This point lies within the 400 by 300 picture and on the 40px line of selected text.
        RightClick(30, 20);
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        // Pumps on after the first request, so that a second one for the same click would arrive
        // and fail the count.
        PumpFor(300);
        ASSERT_EQ(requests.size(), 1u);
        const Request& r = requests[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.editable, c.editable);
        EXPECT_EQ(r.page, server->Url("a.test", path));
        EXPECT_EQ(r.hasLink, !c.link.empty());
        // For "/next?q=1" this expects the full address on a.test, query included, though the page
        // wrote only the path.
        EXPECT_EQ(r.link, c.link.empty() ? L"" : server->Url("a.test", c.link));
        EXPECT_EQ(r.hasSource, !c.source.empty());
        EXPECT_EQ(r.source, c.source.empty() ? L"" : server->Url("a.test", c.source));
        EXPECT_EQ(r.hasSelection, !c.selection.empty());
        EXPECT_EQ(Utf8(r.selection), c.selection);
        EXPECT_EQ(r.location.x, 30);
        EXPECT_EQ(r.location.y, 20);
    }
}

TEST_F(ContextMenu, TheKeyboardAsksForTheFocusedFieldsMenuWithItsSelectedPart) {
    struct Case {
        const char* name;
        UINT vk;
        int heldKey; // 0: none
    };
    const Case cases[] = {{"context-menu key", VK_APPS, 0}, {"Shift+F10", VK_F10, VK_SHIFT}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        // The range 4 to 7 leaves out its end: in "one two three" it covers offsets 4, 5 and 6,
        // which is "two". The field has to be focused, because a key press carries no position to
        // say which element is meant.
        Open("/field" + std::to_string(n++),
             FullPage("<input id=f value='one two three' style='position:fixed;left:0;"
                      "top:0;width:400px;height:60px;font:30px monospace'>"
                      "<script>f.focus(); f.setSelectionRange(4, 7)</script>"));
        HWND target = view->ViewWindow();
        {
            // Sent key messages do not change the key state that GetKeyState reports, so Shift is
            // held here as well as sent. VK_NONAME fills the list when a case needs no held key.
            // The block ends the hold before the waiting starts.
            HeldKeys held({c.heldKey ? c.heldKey : VK_NONAME});
            if (c.heldKey)
                SendMessageW(target, WM_KEYDOWN, c.heldKey, 0x002A0001);
            // The order is that of a real keyboard: Shift goes down before the key and comes up
            // after it.
            SendMessageW(target, WM_KEYDOWN, c.vk, 0x00000001);
            SendMessageW(target, WM_KEYUP, c.vk, 0xC0000001);
            if (c.heldKey)
                SendMessageW(target, WM_KEYUP, c.heldKey, 0xC02A0001);
        }
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        EXPECT_TRUE(requests[0].editable);
        // Unlike the text field under the right-click, this one has a selection, so the kind is
        // selected text while the editable flag stays set.
        EXPECT_EQ(requests[0].kind, COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT);
        EXPECT_EQ(Utf8(requests[0].selection), "two");
    }
}

TEST_F(ContextMenu, APageThatTakesTheRequestOrFakesOneGetsNoMenu) {
    Open("/own", FullPage("<p style='font:40px sans-serif'>own menu</p><script>"
                          "window.seen = 0;"
                          "addEventListener('contextmenu', (e) => { seen++; e.preventDefault(); });"
                          "</script>"));
    RightClick(30, 20);
    // Waits for the page's own counter, since no request is expected. A count of 1 proves the
    // click reached the page; without it an empty list would mean nothing.
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(webView, L"window.seen") == "1"; }, 10000));
    // A contextmenu event the page makes itself is no request of the user's.
    Evaluate(webView, L"document.body.dispatchEvent(new MouseEvent('contextmenu', "
                      L"{bubbles: true, clientX: 5, clientY: 5})), window.seen");
    // An event that should not come cannot be waited for, so this leaves time for a wrong request
    // to arrive. The check after it covers both the click and the event made by script.
    PumpFor(1000);
    EXPECT_TRUE(requests.empty());
}

} // namespace
} // namespace qbtest
