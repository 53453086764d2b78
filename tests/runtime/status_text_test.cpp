// Where a link goes, against this machine's Chromium: the pointer over a link in the view raises
// StatusBarTextChanged with the link's address, and leaving it (or the view, or the document)
// raises it again with nothing. Host names *.test map to a loopback server.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// Links in fixed places of a 480x360 view: a band of the page per target.
std::string Bands(const std::string& top, const std::string& middle, const std::string& bottom) {
    auto band = [](int y, const std::string& inner) {
        return "<div style='position:fixed;left:0;width:480px;height:100px;top:" +
               std::to_string(y) + "px'>" + inner + "</div>";
    };
    return "<!doctype html><title>links</title><body style='margin:0;font:20px sans-serif'>" +
           band(0, top) + band(120, middle) + band(240, bottom) + "</body>";
}
// A block filling its band.
std::string Fill(const std::string& tag, const std::string& attributes,
                 const std::string& text = "x") {
    return "<" + tag + " " + attributes + " style='display:block;width:100%;height:100%'>" + text +
           "</" + tag + ">";
}

class StatusText : public EngineSuite {
protected:
    void SetUp() override {
        EngineSuite::SetUp();
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_12, reinterpret_cast<void**>(status.GetAddressOf())));
        status->add_StatusBarTextChanged(
            Handler<ICoreWebView2StatusBarTextChangedEventHandler>([this](ICoreWebView2* sender,
                                                                          IUnknown*) {
                EXPECT_EQ(webView, sender);
                texts.push_back(Utf8(Current()));
                return S_OK;
            }).Get(),
            nullptr);
    }
    void Open(const std::string& path, const std::string& html,
              const std::string& host = "links.test") {
        server->Add(path, html);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url(host, path)));
        texts.clear();
    }
    std::wstring Current() {
        LPWSTR text = nullptr;
        EXPECT_HRESULT_SUCCEEDED(status->get_StatusBarText(&text));
        return TakeString(text);
    }
    void MoveTo(int x, int y) {
        SendMessageW(view->ViewWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    // Moves the pointer and waits for the status text to become expected.
    bool HoverShows(int x, int y, const std::string& expected) {
        MoveTo(x, y);
        return PumpUntil([&] { return Utf8(Current()) == expected; }, 5000);
    }
    // A marker the page sets once every event before it went through: the status text's changes
    // raised so far are all there is.
    void Settle() {
        Evaluate(webView, L"new Promise(r => requestAnimationFrame(() => setTimeout(r, 50)))");
        PumpFor(200);
    }
    std::string Url(const std::string& path, const std::string& host = "links.test") {
        return Utf8(server->Url(host, path));
    }

    ComPtr<ICoreWebView2_12> status;
    std::vector<std::string> texts;
};

TEST_F(StatusText, TheLinkUnderThePointerIsTheStatusTextAndOnlyChangesAreRaised) {
    Open("/page",
         Bands(Fill("a", "href='/first?q=1#top'"), Fill("p", ""), Fill("a", "href='second.html'")));
    EXPECT_TRUE(HoverShows(100, 50, Url("/first?q=1#top"))) << "addresses are absolute";
    // Moving within the same link says nothing new.
    MoveTo(200, 60);
    MoveTo(300, 70);
    EXPECT_TRUE(HoverShows(100, 170, ""));
    EXPECT_TRUE(HoverShows(100, 290, Url("/second.html")));
    EXPECT_TRUE(HoverShows(100, 30, Url("/first?q=1#top")));
    Settle();
    EXPECT_EQ((std::vector<std::string>{Url("/first?q=1#top"), "", Url("/second.html"),
                                        Url("/first?q=1#top")}),
              texts);
}

TEST_F(StatusText, WhatCountsAsALink) {
    struct Case {
        const char* name;
        std::string band; // fills the top band
        std::string expected;
    };
    const Case cases[] = {
        {"text inside a link",
         "<a href='/in'><span style='display:block;height:100px'>in</span></a>", Url("/in")},
        {"an anchor without an address", Fill("a", "name=here"), ""},
        {"an image map's area",
         "<img usemap='#m' src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' "
         "style='width:480px;height:100px'><map name=m><area shape=rect coords='0,0,480,100' "
         "href='/area'></map>",
         Url("/area")},
        {"an SVG link",
         "<svg width=480 height=100><a href='/drawn'><rect width=480 height=100 fill=red>"
         "</rect></a></svg>",
         Url("/drawn")},
        {"a link inside a shadow tree",
         "<div id=host style='height:100px'></div><script>host.attachShadow({mode:'open'})"
         ".innerHTML=\"<a href='/shadow' style='display:block;height:100px'>s</a>\"</script>",
         Url("/shadow")},
        {"a script's address", Fill("a", "href='javascript:void(0)'"), "javascript:void(0)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open("/kind" + std::to_string(n++), Bands(c.band, "", ""));
        MoveTo(100, 200); // off any link first
        MoveTo(100, 50);
        Settle();
        EXPECT_EQ(c.expected, Utf8(Current()));
    }
}

TEST_F(StatusText, LeavingTheViewOrLoadingAnotherPageClearsIt) {
    Open("/leave", Bands(Fill("a", "href='/away'"), "", ""));
    ASSERT_TRUE(HoverShows(100, 50, Url("/away")));
    // The pointer goes to the browser's chrome: the view hears it leave.
    SendMessageW(view->ViewWindow(), WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return Current().empty(); }, 5000)) << Utf8(Current());
    ASSERT_TRUE(HoverShows(100, 50, Url("/away"))) << "coming back shows it again";

    server->Add("/next", Bands("", "", ""));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("links.test", "/next")));
    EXPECT_EQ(L"", Current()) << "a new document starts with no link under the pointer";
    EXPECT_EQ("", texts.back());
}

TEST_F(StatusText, FramesOfTheSameOriginTellTheirLinksOthersDoNot) {
    server->Add("/inner", "<!doctype html><body style='margin:0'><a href='/framed-link' "
                          "style='display:block;height:100px'>x</a></body>");
    std::string same = "<iframe src='/inner' style='border:0;width:480px;height:100px'></iframe>";
    // Another origin of the same site shares the page's renderer, and its frame's helper runs.
    std::string other = "<iframe src='" + Url("/inner", "other.links.test") +
                        "' style='border:0;width:480px;height:100px'></iframe>";
    Open("/frames", Bands(same, "", other));
    PumpUntil([&] {
        return Evaluate(webView, L"frames.length === 2 && "
                                 L"frames[0].document?.readyState === 'complete'") == "true";
    });
    PumpFor(500); // the other origin's frame loads too, to show it is left out
    EXPECT_TRUE(HoverShows(100, 50, Url("/framed-link")));
    EXPECT_TRUE(HoverShows(100, 170, "")) << "leaving the frame leaves its link";
    MoveTo(100, 290);
    Settle();
    EXPECT_EQ(L"", Current()) << "a frame of another origin says nothing of its links";
}

TEST_F(StatusText, APageCannotFakeIt) {
    Open("/fake",
         Bands(Fill("p", "id=p"), "", "") + "<a id=bait href='https://elsewhere.test/'>bait</a>");
    Evaluate(webView, L"p.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); "
                      L"bait.dispatchEvent(new MouseEvent('mouseover', {bubbles: true})); 1");
    Settle();
    EXPECT_EQ(L"", Current()) << "events a script makes are no pointer";
    EXPECT_TRUE(texts.empty());
}

} // namespace
} // namespace qbtest
