// The context menu request against this machine's Chromium: a right-click (or the context-menu
// key) in the view raises ContextMenuRequested with what lies under the pointer, unless the page
// takes the request for itself. Host names *.test map to a loopback server.
#include "../fakes/held_keys.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qbtest {
namespace {

// What one raised event said.
struct Request {
    // The fields start as a plain page with nothing under the pointer; Read overwrites them from
    // the event.
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    bool editable = false;
    std::wstring page, link, source, selection;
    // Kept apart from the strings because the interface reports them apart; the tests check that
    // flag and string agree.
    bool hasLink = false, hasSource = false, hasSelection = false;
    // In pixels of the view, the same coordinates RightClick and LeftClick take, also when the
    // pointer is over a frame.
    POINT location{};
};

// A page whose whole view is one element.
std::string FullPage(const std::string& body) {
    // Without the margin the body starts at the view's corner, so page coordinates equal view
    // pixels as long as nothing is scrolled.
    return "<!doctype html><title>menu</title><body style='margin:0'>" + body + "</body>";
}

// Loads a page, sends input to the view's window and gathers the requests that come back. Input is
// only sent here; the request arrives while the test pumps messages, so each test waits for it
// with PumpUntil.
class ContextMenu : public EngineSuite {
protected:
    // A failed ASSERT in here leaves only this method, not the test that called it.
    void Open(const std::string& path, const std::string& page) {
        server->Add(path, page);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", path)));
        // A test opens several pages in one view. A second registration would record each request
        // twice and break the checks for exactly one.
        if (listening)
            return;
        listening = true;
        ComPtr<ICoreWebView2_11> webView11;
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_11, reinterpret_cast<void**>(webView11.GetAddressOf())));
        webView11->add_ContextMenuRequested(
            Handler<ICoreWebView2ContextMenuRequestedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) {
                    // Recorded before picking, and both happen in one handler call. A test that
                    // sees the request knows that its command has been picked too.
                    requests.push_back(Read(args));
                    if (!pick.empty())
                        Pick(args, pick);
                    return S_OK;
                })
                .Get(),
            nullptr);
    }

    // Copies everything out of the event's objects, so that a test can look at the request after
    // the handler has returned.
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
        // One pointer serves all the getters, so each string has to be taken before the next call
        // overwrites it.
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

    // Moves the pointer first so that the press lands where the view believes the pointer is. The
    // release carries no button flag, since that state describes the buttons still down
    // afterwards.
    void RightClick(int x, int y) {
        HWND target = view->ViewWindow();
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        SendMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // Picks the engine's command of that name, as a host that shows its own menu does.
    static void Pick(ICoreWebView2ContextMenuRequestedEventArgs* args, const std::wstring& name) {
        ComPtr<ICoreWebView2ContextMenuRequestedEventArgs2> args2;
        ComPtr<ICoreWebView2ContextMenuItemCollection> items;
        UINT32 count = 0;
        ASSERT_HRESULT_SUCCEEDED(
            args->QueryInterface(IID_ICoreWebView2ContextMenuRequestedEventArgs2,
                                 reinterpret_cast<void**>(args2.GetAddressOf())));
        ASSERT_HRESULT_SUCCEEDED(args2->get_MenuItems(items.GetAddressOf()));
        ASSERT_HRESULT_SUCCEEDED(items->get_Count(&count));
        // Goes by the command's name, which unlike its id is known to the test. The first match is
        // selected and ends the search.
        for (UINT32 i = 0; i < count; ++i) {
            ComPtr<ICoreWebView2ContextMenuItem> item;
            items->GetValueAtIndex(i, item.GetAddressOf());
            LPWSTR text = nullptr;
            item->get_Name(&text);
            if (TakeString(text) != name)
                continue;
            BOOL enabled = FALSE;
            item->get_IsEnabled(&enabled);
            EXPECT_TRUE(enabled);
            INT32 id = -1;
            item->get_CommandId(&id);
            args2->put_SelectedCommandId(id);
            return;
        }
        // Reached only when no item has the name, which fails the test at once instead of letting
        // it time out over an unchanged field.
        ADD_FAILURE() << "no engine command " << Utf8(name);
    }

    // Gives the clipboard a known text, so that a later read tells a command that wrote to it from
    // one that did not.
    void SetClipboard(const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(view->window));
        EmptyClipboard();
        // The clipboard takes only movable global memory. The extra character is the terminating
        // null: "before" needs 7 characters.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        // From here the memory belongs to the system, which is why it is not freed.
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }

    // Gives an empty string when the clipboard cannot be opened or holds no text. A caller waiting
    // for another program to let go of it can simply ask again.
    std::wstring ClipboardText() {
        std::wstring text;
        if (!OpenClipboard(view->window))
            return text;
        // The handle stays the clipboard's property: the text is copied while it is locked, and
        // nothing is freed.
        if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(GlobalLock(memory));
            GlobalUnlock(memory);
        }
        CloseClipboard();
        return text;
    }

    void LeftClick(int x, int y) {
        HWND target = view->ViewWindow();
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // Sends the key alone. A modifier has to be put into the thread's keyboard state by a HeldKeys
    // around the call. The last argument says one repeat, and for the release also that the key
    // was down and is going up.
    void PressKey(UINT vk) {
        HWND target = view->ViewWindow();
        SendMessageW(target, WM_KEYDOWN, vk, 0x00000001);
        SendMessageW(target, WM_KEYUP, vk, 0xC0000001);
    }

    // Filled by the handler in order of arrival. Tests that open several pages clear it before
    // each one, or the wait would end on an old request.
    std::vector<Request> requests;
    bool listening = false;
    std::wstring pick; // the engine command each request picks; "" for none
};

// An iframe of src whose viewport starts at (100, 50) of the page's: a 5 px border around it.
// scrolled: the page is scrolled 250 px down, where its frame starts 250 px lower.
// extra: more of the page, before the frame.
std::string FramedAt100x50(const std::wstring& src, bool scrolled = false,
                           const std::string& extra = {}) {
    // The viewport starts inside the border: 95 + 5 = 100 across and 45 + 5 = 50 down. Scrolled,
    // it is 295 + 5 - 250 = 50, so the same click hits it; the tall div only makes room to scroll.
    // Extra comes before the frame, so a listener in it exists before the frame can send anything.
    return FullPage(extra +
                    std::string(scrolled ? "<div style='height:3000px'></div><script>onload = "
                                           "() => scrollTo(0, 250)</script>"
                                         : "") +
                    "<iframe src='" + Utf8(src) +
                    "' style='position:absolute;left:95px;top:" + (scrolled ? "295" : "45") +
                    "px;width:300px;height:200px;border:5px solid #888;padding:0'></iframe>");
}

TEST_F(ContextMenu, ARightClickReportsWhatLiesUnderThePointer) {
    // Link and source are paths on the page's host. An empty string means the request must report
    // none, with its flag off.
    struct Case {
        const char* name;
        std::string body;
        COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind;
        std::string link, source, selection;
        bool editable;
    };
    // Each body puts its element under (30, 20), the point clicked below. A link or an unselected
    // text field leaves the kind at page and shows only in the link or in editable; an image and a
    // selection have kinds of their own.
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
        requests.clear();
        // A path of its own for each case, so the page address in the request proves that it came
        // from this case.
        const std::string path = "/case" + std::to_string(n++);
        Open(path, FullPage(c.body));
        RightClick(30, 20);
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        // Goes on pumping after the first request so that a second one for the same click would be
        // counted.
        PumpFor(300);
        ASSERT_EQ(requests.size(), 1u);
        const Request& r = requests[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.editable, c.editable);
        EXPECT_EQ(r.page, server->Url("a.test", path));
        EXPECT_EQ(r.hasLink, !c.link.empty());
        // The page writes a relative address, but the request has to give the resolved one:
        // "/next?q=1" becomes the full address on a.test.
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
        // The range from 4 up to but not including 7 of "one two three" is "two". The script also
        // focuses the field, as the keyboard request goes by focus and not by the pointer.
        Open("/field" + std::to_string(n++),
             FullPage("<input id=f value='one two three' style='position:fixed;left:0;"
                      "top:0;width:400px;height:60px;font:30px monospace'>"
                      "<script>f.focus(); f.setSelectionRange(4, 7)</script>"));
        HWND target = view->ViewWindow();
        {
            // The list needs an entry even when no key is held, so VK_NONAME stands in. The scope
            // ends before the wait below, which puts the keyboard state back first.
            HeldKeys held({c.heldKey ? c.heldKey : VK_NONAME});
            // The held key is sent as messages as well as set in the keyboard state, and it goes
            // down before and up after the main key, as on a real keyboard.
            if (c.heldKey)
                SendMessageW(target, WM_KEYDOWN, c.heldKey, 0x002A0001);
            SendMessageW(target, WM_KEYDOWN, c.vk, 0x00000001);
            SendMessageW(target, WM_KEYUP, c.vk, 0xC0000001);
            if (c.heldKey)
                SendMessageW(target, WM_KEYUP, c.heldKey, 0xC02A0001);
        }
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        EXPECT_TRUE(requests[0].editable);
        // The selected part decides the kind even in an editable field; the text field without a
        // selection in the test above reports page.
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
    // Waits for the page's own count first. Without it, an empty request list could just mean that
    // the click had not arrived yet.
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(webView, L"window.seen") == "1"; }, 10000));
    // A contextmenu event the page makes itself is no request of the user's.
    Evaluate(webView, L"document.body.dispatchEvent(new MouseEvent('contextmenu', "
                      L"{bubbles: true, clientX: 5, clientY: 5})), window.seen");
    // Nothing signals that a request will not come, so the test allows it a second to show up.
    PumpFor(1000);
    EXPECT_TRUE(requests.empty());
}

// Frames of the page's own origin run in its process; frames of another site run in processes of
// their own. Either way the request says what is under the pointer in the frame, and where, in
// the view's pixels.
TEST_F(ContextMenu, ARightClickInAFrameReportsWhatLiesUnderThePointerThereAtTheViewsPoint) {
    struct Case {
        const char* name;
        std::string frameHost;  // the frame's host: a.test is the page's own
        std::string innerHost;  // a frame inside that frame at (20, 10) of it; "" for none
        bool scrolledPage;      // the page is scrolled, its frame is where it shows
        std::string targetBody; // the innermost document's body
        std::string link;       // path of the link under the pointer ("" for none)
        bool editable;
    };
    // Link and field each fill the innermost viewport, so the click hits them wherever in that
    // frame it lands.
    const std::string link = "<a href='/framed-next' style='position:fixed;inset:0'>next</a>";
    const std::string field = "<textarea style='position:fixed;inset:0'>typed</textarea>";
    const Case cases[] = {
        {"link, same origin", "a.test", "", false, link, "/framed-next", false},
        {"link, another site", "b.test", "", false, link, "/framed-next", false},
        {"text field, same origin", "a.test", "", false, field, "", true},
        {"text field, another site", "b.test", "", false, field, "", true},
        {"link in a frame in a frame, same origin", "a.test", "a.test", false, link, "/framed-next",
         false},
        {"link in a frame of the other site's frame", "b.test", "b.test", false, link,
         "/framed-next", false},
        {"link in another site's frame in a frame", "a.test", "b.test", false, link, "/framed-next",
         false},
        {"link in a third site's frame in another site's frame", "b.test", "c.test", false, link,
         "/framed-next", false},
        {"link in a frame of a scrolled page", "b.test", "", true, link, "/framed-next", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        const std::string id = std::to_string(n++);
        // The innermost document's host, against which its relative link resolves. For b.test
        // holding c.test the link must be on c.test.
        const std::string targetHost = c.innerHost.empty() ? c.frameHost : c.innerHost;
        server->Add("/target" + id, FullPage(c.targetBody));
        std::wstring frameUrl = server->Url(targetHost, "/target" + id);
        if (!c.innerHost.empty()) {
            // The middle frame is scrolled too: its inner frame starts 100 px lower than it shows.
            server->Add("/middle" + id,
                        FullPage("<div style='height:2000px'></div><iframe src='" + Utf8(frameUrl) +
                                 "' style='position:absolute;left:20px;top:110px;width:250px;"
                                 "height:150px;border:0'></iframe><script>onload = () => "
                                 "scrollTo(0, 100)</script>"));
            // The page now frames the middle document, which in turn frames the target.
            frameUrl = server->Url(c.frameHost, "/middle" + id);
        }
        const std::string path = "/framed" + id;
        Open(path, FramedAt100x50(frameUrl, c.scrolledPage));
        // Leaves time for the frames to load and for the scroll scripts to run before the click
        // depends on their positions.
        PumpFor(500);
        // In the frame this is (130 - 100, 80 - 50) = (30, 30). An inner frame shows at (20, 110 -
        // 100) = (20, 10) of it, so there the same click is at (10, 20).
        RightClick(130, 80);
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        PumpFor(300);
        ASSERT_EQ(requests.size(), 1u);
        const Request& r = requests[0];
        // The page is the top document whatever frame was clicked; only the link goes by the
        // frame's own address.
        EXPECT_EQ(r.page, server->Url("a.test", path));
        EXPECT_EQ(r.editable, c.editable);
        EXPECT_EQ(r.hasLink, !c.link.empty());
        EXPECT_EQ(r.link, c.link.empty() ? L"" : server->Url(targetHost, c.link));
        // The view's point as clicked, not the (30, 30) the frame itself sees.
        EXPECT_EQ(r.location.x, 130);
        EXPECT_EQ(r.location.y, 80);
    }
}

TEST_F(ContextMenu, TheKeyboardInAFrameAsksForItsFocusedFieldsMenuWhereTheFieldIs) {
    struct Case {
        std::string host; // the frame's; a.test is the page's own
        bool shiftF10;    // Shift+F10 rather than the context-menu key
    };
    const Case cases[] = {{"a.test", false}, {"b.test", false}, {"b.test", true}};
    for (const Case& c : cases) {
        // Keeps the paths of the two b.test cases apart. The address still uses c.host, as the
        // suffixed name is no host.
        const std::string host = c.host + (c.shiftF10 ? "-shift" : "");
        SCOPED_TRACE(host);
        requests.clear();
        server->Add("/field-in-" + host,
                    FullPage("<input id=f value='one two three' style='position:fixed;left:0;"
                             "top:0;width:280px;height:60px;font:30px monospace'>"
                             "<script>f.onclick = () => f.setSelectionRange(4, 7)</script>"));
        Open("/keyboard-" + host, FramedAt100x50(server->Url(c.host, "/field-in-" + host)));
        PumpFor(500);
        // A click puts the focus in the frame's field, as a user would.
        LeftClick(150, 70);
        PumpFor(300);
        if (c.shiftF10) {
            // Shift is needed in the keyboard state and as messages, both around the F10 press.
            HeldKeys held({VK_SHIFT});
            SendMessageW(view->ViewWindow(), WM_KEYDOWN, VK_SHIFT, 0x002A0001);
            PressKey(VK_F10);
            SendMessageW(view->ViewWindow(), WM_KEYUP, VK_SHIFT, 0xC02A0001);
        } else {
            PressKey(VK_APPS);
        }
        ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
        const Request& r = requests[0];
        EXPECT_TRUE(r.editable);
        EXPECT_EQ(Utf8(r.selection), "two");
        // Somewhere on the field, which the view shows from (100, 50) to (380, 110).
        EXPECT_GE(r.location.x, 100);
        EXPECT_LE(r.location.x, 380);
        EXPECT_GE(r.location.y, 50);
        EXPECT_LE(r.location.y, 110);
    }
}

TEST_F(ContextMenu, AFrameThatTakesTheRequestKeepsItsOwnMenu) {
    for (const std::string host : {"a.test", "b.test"}) {
        SCOPED_TRACE(host);
        requests.clear();
        // Only the paragraph refuses the menu, so one frame can show both outcomes.
        server->Add("/own-in-" + host,
                    FullPage("<p id=p style='font:40px sans-serif;margin:0'>own menu</p><script>"
                             "p.addEventListener('contextmenu', (e) => e.preventDefault());"
                             "</script>"));
        Open("/own-framed-" + host, FramedAt100x50(server->Url(host, "/own-in-" + host)));
        PumpFor(500);
        RightClick(130, 70);
        // Long enough for a request to cross from another process, if one were wrongly raised.
        PumpFor(1500);
        EXPECT_TRUE(requests.empty());
        // Below its own menu's paragraph the frame gets the browser's menu.
        RightClick(130, 200);
        EXPECT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
    }
}

// A host that shows its own menu has the engine carry out the text field's commands: they act
// on the field of the frame the menu was asked in, through the Windows clipboard.
TEST_F(ContextMenu, TheEnginesEditingCommandsActOnTheFieldOfTheFrameTheMenuWasAskedIn) {
    struct Case {
        const wchar_t* command;
        std::wstring clipboardBefore;
        std::string value; // the field's text after the command
        int start, end;    // its selected part after
        std::wstring clipboardAfter;
    };
    // Each case starts with "two" selected, 4 to 7. Cut leaves both spaces and the caret at 4.
    // Paste puts six characters there, so the caret ends at 4 + 6 = 10. Select all covers the 13
    // characters and must leave the clipboard alone.
    const Case cases[] = {
        {L"cut", L"before", "one  three", 4, 4, L"two"},
        {L"paste", L"PASTED", "one PASTED three", 10, 10, L"PASTED"},
        {L"selectAll", L"before", "one two three", 0, 13, L"before"},
    };
    // Counts across both loops, so no two runs share a path.
    int n = 0;
    for (const std::string host : {"a.test", "b.test"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(host + " " + Utf8(c.command));
            requests.clear();
            const std::string id = std::to_string(n++);
            // The frame tells the page what its field holds, as it changes.
            server->Add("/edit" + id,
                        FullPage("<input id=f value='one two three' style='position:fixed;"
                                 "left:0;top:0;width:280px;height:60px;font:30px monospace'>"
                                 "<script>f.onclick = () => f.setSelectionRange(4, 7);"
                                 "const tell = () => parent.postMessage(JSON.stringify([f.value,"
                                 " f.selectionStart, f.selectionEnd]), '*');"
                                 "f.addEventListener('input', tell);"
                                 "document.addEventListener('selectionchange', tell);</script>"));
            // The page keeps the last message from the frame in seen, which lets the test read a
            // field that belongs to another site. Selection changes are reported besides input
            // because select all alters no text.
            Open("/editing" + id,
                 FramedAt100x50(server->Url(host, "/edit" + id), false,
                                "<script>window.seen = ''; addEventListener('message', (e) => "
                                "{ seen = e.data; });</script>"));
            PumpFor(500);
            LeftClick(150, 70);
            PumpFor(300);
            SetClipboard(c.clipboardBefore);
            // Set only after the page is ready and cleared once the request is in, so no other
            // request picks a command.
            pick = c.command;
            PressKey(VK_APPS);
            ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }, 10000));
            pick.clear();
            // The frame sends JSON text and Evaluate encodes it as JSON once more, hence the
            // escaped quotes. After cut it reads "[\"one  three\",4,4]" including the outer
            // quotes.
            const std::string expected = "\"[\\\"" + c.value + "\\\"," + std::to_string(c.start) +
                                         "," + std::to_string(c.end) + "]\"";
            // Polled because the change travels from the engine to the field and then by message
            // to the page. Interim reports are overwritten until the last one matches.
            EXPECT_TRUE(PumpUntil([&] { return Evaluate(webView, L"seen") == expected; }, 5000))
                << Evaluate(webView, L"seen");
            EXPECT_EQ(ClipboardText(), c.clipboardAfter);
        }
    }
}

// Ctrl+C and Ctrl+X typed while the keyboard is in a frame's field take that field's selected
// part, whatever the page around it has selected, in a frame of the page's origin, of another
// origin of its site and of another site; and in the page's own field ("" for no frame).
TEST_F(ContextMenu, CopyAndCutKeysTakeTheSelectionOfTheFocusedFrame) {
    struct Case {
        UINT key;
        std::string value; // the field's text after the key
    };
    // Letter keys have their capital's character code as virtual key code. Cutting "two" leaves
    // the spaces on both sides of it.
    const Case cases[] = {{'C', "one two three"}, {'X', "one  three"}};
    int n = 0;
    for (const std::string host : {"a.test", "sub.a.test", "b.test", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(host + " " + static_cast<char>(c.key));
            const std::string id = std::to_string(n++);
            // Used in the framing page and in the field's own document. With no frame, parent is
            // the window itself, so the field's message comes back to its own page.
            const std::string listen = "window.seen = ''; addEventListener('message', (e) => "
                                       "{ seen = e.data; });";
            const std::string field =
                FullPage("<input id=f value='one two three' style='position:fixed;left:0;top:0;"
                         "width:280px;height:60px;font:30px monospace'><script>f.onclick = () "
                         "=> f.setSelectionRange(4, 7); f.addEventListener('input', () => "
                         "parent.postMessage(f.value, '*'));" +
                         listen + "</script>");
            if (host.empty()) {
                Open("/keys-own" + id, field);
            } else {
                server->Add("/keys" + id, field);
                // The page selects words of its own below the frame. If a key acted on the page
                // instead of the focused frame, the clipboard would hold "page words".
                Open("/keys-framed" + id,
                     FramedAt100x50(server->Url(host, "/keys" + id), false,
                                    "<p id=m style='margin:300px 0 0'>page words</p><script>"
                                    "getSelection().selectAllChildren(m);" +
                                        listen + "</script>"));
            }
            PumpFor(500);
            // The same spot of the field both times: (150 - 100, 70 - 50) = (50, 20).
            LeftClick(host.empty() ? 50 : 150, host.empty() ? 20 : 70);
            PumpFor(300);
            // Replaces the "two" left by the previous case, which would otherwise satisfy the wait
            // below at once.
            SetClipboard(L"before");
            {
                // Control is only set in the keyboard state; no message is sent for it. It must be
                // held while the letter is sent, and the scope lifts it before the wait.
                HeldKeys held({VK_CONTROL});
                PressKey(c.key);
            }
            EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == L"two"; }, 5000))
                << Utf8(ClipboardText());
            // Only cut changes the text and makes the field report. After a copy seen stays empty,
            // so there is nothing to wait for.
            if (c.key == 'X') {
                EXPECT_TRUE(PumpUntil(
                    [&] { return Evaluate(webView, L"seen") == "\"" + c.value + "\""; }, 5000))
                    << Evaluate(webView, L"seen");
            }
        }
    }
}

} // namespace
} // namespace qbtest
