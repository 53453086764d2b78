// Find in page against this machine's Chromium: what the view counts, which match is current,
// what the page shows highlighted, and what a hostile page cannot change about it.
#include "runtime_fixture.h"

#include "page/page.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// One find result, compared as a whole pair. The default index of -2 is neither a zero-based match
// nor the -1 these tests expect for no match, so a result that was never filled in equals no
// expectation here.
struct Found {
    UINT32 count = 0;
    INT32 index = -2;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found;
// otherwise a failed comparison prints raw bytes. The index is printed zero-based: the last of
// four matches reads "3 of 4".
void PrintTo(const Found& found, std::ostream* out) {
    *out << found.index << " of " << found.count;
}

// Find calls return only an HRESULT and their results come through an event. The handler set in
// SetUp appends each result to a list, and Call pumps messages until that list grows, so a test
// can compare Start, Next and Previous as if they returned the result themselves.
class FindInPage : public EngineSuite {
protected:
    // The base SetUp comes first because webView is used right after it. If the interface cannot
    // be had, the fatal failure makes GoogleTest skip the test body, so no test runs with a null
    // find.
    void SetUp() override {
        EngineSuite::SetUp();
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_17, reinterpret_cast<void**>(find.GetAddressOf())));
        // No registration token is taken, so nothing here removes the handler. It captures this,
        // which ties it to the life of the fixture and its result list.
        find->add_FindResultChanged(
            Handler<ICoreWebView2FindResultChangedEventHandler>(
                [this](ICoreWebView2* sender, ICoreWebView2FindResultChangedEventArgs* args) {
                    EXPECT_EQ(webView, sender);
                    Found found;
                    EXPECT_HRESULT_SUCCEEDED(args->get_MatchCount(&found.count));
                    EXPECT_HRESULT_SUCCEEDED(args->get_ActiveMatchIndex(&found.index));
                    results.push_back(found);
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
    // The page is added to the server before the navigation that fetches it. A failed ASSERT
    // leaves only this helper: the failure is recorded, but the calling test goes on to its next
    // line.
    void Open(const std::string& path, const std::string& html,
              const std::string& host = "find.test") {
        server->Add(path, html);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url(host, path)));
    }
    // Makes a call and waits for the result it raises.
    Found Call(const std::function<HRESULT()>& call) {
        // The length is read before the call because the result may be raised while the call is
        // still running. Read afterwards, it would already include that result and the wait would
        // run out.
        size_t before = results.size();
        EXPECT_HRESULT_SUCCEEDED(call());
        EXPECT_TRUE(PumpUntil([&] { return results.size() > before; }));
        // Any result that arrives ends the wait, and the newest one is returned. If none came, the
        // default pair is returned, so the caller's comparison fails too instead of reading an
        // empty list.
        return results.size() > before ? results.back() : Found{};
    }
    Found Start(const std::wstring& text) {
        return Call([&] { return find->StartFind(text.c_str()); });
    }
    Found Next() {
        return Call([&] { return find->FindNext(); });
    }
    Found Previous() {
        return Call([&] { return find->FindPrevious(); });
    }
    // The names of the highlights the page's document holds, as the page itself sees them (JSON).
    std::string Highlights(const std::wstring& document = L"document") {
        // The parameter is a script expression that yields a document, pasted into the expression
        // run in the page. The names are sorted so that the order of registration does not matter.
        // The answer keeps its JSON quotes: no highlights gives a pair of quotes with nothing
        // between them.
        return Evaluate(webView, L"[..." + document +
                                     L".defaultView.CSS.highlights.keys()].sort().join(' ')");
    }

    ComPtr<ICoreWebView2_17> find;
    // Results are only ever added. GoogleTest builds a new fixture for each test, so each one
    // starts with an empty list.
    std::vector<Found> results;
};

TEST_F(FindInPage, CountsMatchesWhateverTheirCaseAndStepsAroundThemBothWays) {
    // Four matches in document order: "apple", "APPLE", the bold "Apple" followed by an "s" from
    // another text node, and the end of "pineapple". Matching therefore ignores case and does not
    // ask for whole words.
    Open("/three", "<!doctype html><p>An apple.</p><p>APPLE pie and <b>Apple</b>s</p>"
                   "<p>pineapple</p>");
    EXPECT_EQ((Found{4, 0}), Start(L"aPPle"));
    EXPECT_EQ((Found{4, 1}), Next());
    EXPECT_EQ((Found{4, 2}), Next());
    EXPECT_EQ((Found{4, 3}), Next());
    EXPECT_EQ((Found{4, 0}), Next()) << "past the last match comes the first";
    EXPECT_EQ((Found{4, 3}), Previous()) << "before the first match comes the last";
    EXPECT_EQ((Found{4, 2}), Previous());
    // A new text replaces the search. The current match was number 2 of four, and the new search
    // starts again at 0 with the one place where "apple" is followed by " pie".
    EXPECT_EQ((Found{1, 0}), Start(L"apple pie"));
}

TEST_F(FindInPage, APageWithoutTheTextReportsNoMatchAndStepsStayAtNone) {
    Open("/none", "<!doctype html><p>Nothing to see here.</p>");
    EXPECT_EQ((Found{0, -1}), Start(L"absent"));
    // A step with nothing to step to still has to raise a result, because Next waits for one.
    EXPECT_EQ((Found{0, -1}), Next());
    EXPECT_EQ((Found{0, -1}), Previous());
    EXPECT_EQ((Found{0, -1}), Start(L"")) << "empty text finds nothing";
    EXPECT_EQ("\"\"", Highlights());
}

// Frames of other sites run in processes of their own, each a session of its own; the page's
// frames report what their documents highlight, which only they can see.
TEST_F(FindInPage, FindsInEveryFrameInFrameOrderAndStepsFromFrameToFrame) {
    // Each frame posts its highlight names to the top page every 30 milliseconds, as the top page
    // cannot read them across origins. What the top page knows can therefore lag a little behind,
    // and checks on it have to poll.
    const std::string report = "<script>setInterval(() => top.postMessage({who: NAME, keys: "
                               "[...CSS.highlights.keys()].sort().join(' ')}, '*'), 30);</script>";
    auto framePage = [&](const std::string& name, const std::string& body) {
        std::string page = "<!doctype html><body style='margin:0'>" + body;
        page += report;
        // Only the first NAME is replaced, so a frame's body must not contain that word itself.
        // For the frame "same" the script then posts {who: 'same', keys: ...}.
        page.replace(page.find("NAME"), 4, "'" + name + "'");
        return page;
    };
    server->Add("/same", framePage("same", "<p>kiwi in a frame, kiwi again</p>"));
    server->Add("/after", framePage("after", "<p>a last kiwi</p>"));
    server->Add("/deep", framePage("deep", "<p>kiwi deep down</p>"));
    // Frames the page does not show count nothing (their documents are not laid out).
    server->Add("/hidden", "<!doctype html><p>a kiwi no one sees</p>");
    server->Add("/sub", framePage("sub", "<p>kiwi of another origin of the same site</p>"));
    // This frame holds another one from a third site, so the search has to reach a frame nested
    // inside a frame that is itself foreign to the page.
    server->Add("/cross",
                framePage("cross", "<p>kiwi of another site</p><iframe id=deep src='" +
                                       Utf8(server->Url("third.test", "/deep")) + "'></iframe>"));
    // Seven matches are visible: one in the page, two in "same", and one each in "cross", "deep",
    // "after" and "sub". The 3000px block pushes "cross" out of view at first. The script's
    // current() joins the names of all documents that hold the current-match highlight, so two at
    // once would give something like "main,same".
    Open("/framed",
         "<!doctype html><p>kiwi outside</p><iframe id=same src='/same'></iframe>"
         "<div style='height:3000px'></div>"
         "<iframe id=cross style='height:200px' src='" +
             Utf8(server->Url("other.test", "/cross")) +
             "'></iframe><iframe style='display:none' src='/hidden'></iframe>"
             "<iframe style='display:none' src='" +
             Utf8(server->Url("other.test", "/hidden")) +
             "'></iframe><iframe id=after src='/after'></iframe><iframe src='" +
             Utf8(server->Url("sub.find.test", "/sub")) +
             "'></iframe><script>"
             "var seen = {};"
             "addEventListener('message', (e) => { seen[e.data.who] = e.data.keys; });"
             "var current = () => Object.entries({main: [...CSS.highlights.keys()].join(' '),"
             " ...seen}).filter(([k, v]) => v.includes('qb-find-current')).map(([k]) => k)"
             ".join(',');"
             "</script>");
    // Waiting for all five reports shows that each visible frame has loaded and runs its script
    // before the search starts; a frame still loading could be left out of the count. The names
    // are sorted because the reports come in any order.
    ASSERT_TRUE(PumpUntil([&] {
        return Evaluate(webView, L"Object.keys(seen).sort().join()") ==
               "\"after,cross,deep,same,sub\"";
    })) << "every frame reports";
    // The whole answer must equal one name, so this also fails if a frame the search has left
    // keeps its current-match highlight. It polls because the frames report on a timer.
    auto currentIn = [&](const std::string& where) {
        std::string quoted = "\"" + where + "\"";
        return PumpUntil([&] { return Evaluate(webView, L"current()") == quoted; }, 5000);
    };
    // The frame tree in order: the page, its first frame, the other site's frame and the frame
    // in it, a frame of the page's origin, one of another origin in the page's process.
    const char* order[] = {"main", "same", "same", "cross", "deep", "after", "sub"};
    EXPECT_EQ((Found{7, 0}), Start(L"Kiwi"));
    EXPECT_TRUE(currentIn("main"));
    for (INT32 i = 1; i < 7; ++i) {
        EXPECT_EQ((Found{7, i}), Next());
        EXPECT_TRUE(currentIn(order[i])) << "match " << i;
        // The frame lies below the 3000px block, so it can be in view only if the top page
        // scrolled as well. Its rectangle is measured in the top page, while the match itself is
        // in another site's document.
        if (std::string(order[i]) == "cross") {
            EXPECT_EQ("true",
                      Evaluate(webView, L"(() => { const r = document.getElementById("
                                        L"'cross').getBoundingClientRect();"
                                        L" return r.top >= 0 && r.bottom <= innerHeight; })()"))
                << "the other site's frame scrolled into view with its match";
        }
    }
    EXPECT_EQ((Found{7, 0}), Next()) << "past the last frame's match comes the page's first";
    EXPECT_TRUE(currentIn("main"));
    EXPECT_EQ((Found{7, 6}), Previous());
    EXPECT_TRUE(currentIn("sub"));
    EXPECT_EQ((Found{7, 5}), Previous());
    EXPECT_TRUE(currentIn("after"));
    EXPECT_EQ((Found{7, 4}), Previous());
    EXPECT_TRUE(currentIn("deep"));
    // The current match is now in "deep", so its parent frame keeps the general highlight for its
    // own match and has lost the current one.
    EXPECT_EQ("\"qb-find\"", Evaluate(webView, L"seen.cross")) << "highlighted, not current";

    // A frame that goes takes its matches, and the frame in it, along: the step before the
    // current match (in the frame that went) is the one before that frame.
    Evaluate(webView, L"document.getElementById('cross').remove();"
                      L" delete seen.cross; delete seen.deep; 1");
    // The current match was number 4, in "deep". Removing "cross" takes matches 3 and 4 away: 7 -
    // 2 = 5 remain, and the step back lands on 2, the second match of "same". The reports of both
    // lost frames were deleted as well, since nothing would update them and the old one from
    // "deep" would still claim the current match.
    EXPECT_EQ((Found{5, 2}), Previous());
    EXPECT_TRUE(currentIn("same"));

    EXPECT_HRESULT_SUCCEEDED(find->StopFind());
    // With no highlights in the page, its spread adds no element, and the three frames' empty
    // reports join to two commas. StopFind raises no result that is waited for here, so the
    // outcome is polled.
    EXPECT_TRUE(PumpUntil([&] {
        return Evaluate(webView,
                        L"[...CSS.highlights.keys(), seen.same, seen.after, seen.sub].join()") ==
               "\",,\"";
    })) << "Stop takes the highlights away in every frame";
}

TEST_F(FindInPage, HighlightsEveryMatchAndStopTakesThemAway) {
    Open("/stop", "<!doctype html><p>plum plum plum</p>");
    EXPECT_EQ((Found{3, 0}), Start(L"plum"));
    EXPECT_EQ("\"qb-find qb-find-current\"", Highlights());
    // The general highlight holds one range for each match, the current one included; the current
    // highlight is laid over it.
    EXPECT_EQ("3", Evaluate(webView, L"CSS.highlights.get('qb-find').size"));
    EXPECT_HRESULT_SUCCEEDED(find->StopFind());
    EXPECT_TRUE(PumpUntil([&] { return Highlights() == "\"\""; }));
    // Read once without polling, so the style sheet must already be gone when the highlights are.
    EXPECT_EQ("0", Evaluate(webView, L"document.adoptedStyleSheets.length"))
        << "the highlight style goes with the highlights";
    EXPECT_EQ("\"<p>plum plum plum</p>\"", Evaluate(webView, L"document.body.innerHTML"))
        << "the page's own DOM is never changed";
}

TEST_F(FindInPage, LeavesOutTextNoOneSees) {
    // The text stands in seven places: title, style, script, a plain paragraph, a hidden one, one
    // with hidden visibility, and noscript, which shows nothing while scripts run. Only the plain
    // paragraph counts.
    Open("/hidden", "<!doctype html><title>fig</title><style>.fig{}</style>"
                    "<script>var fig = 1;</script><p>fig</p><p hidden>fig</p>"
                    "<p style='visibility:hidden'>fig</p><noscript>fig</noscript>");
    EXPECT_EQ((Found{1, 0}), Start(L"fig"));
}

TEST_F(FindInPage, ScrollsTheCurrentMatchIntoView) {
    Open("/long", "<!doctype html><div style='height:5000px'>top</div><p id=far>mango</p>"
                  "<div style='height:5000px'></div><p>mango</p>");
    // Proves that the page starts at the top, so that the match coming into view below can only be
    // the work of the search.
    EXPECT_EQ("0", Evaluate(webView, L"scrollY"));
    EXPECT_EQ((Found{2, 0}), Start(L"mango"));
    // The position is read straight after the result, without polling, so the scroll has to be
    // done by the time the result is raised.
    std::string inView = Evaluate(
        webView, L"(() => { const r = document.getElementById('far').getBoundingClientRect();"
                 L" return r.top >= 0 && r.bottom <= innerHeight; })()");
    EXPECT_EQ("true", inView);
    EXPECT_EQ((Found{2, 1}), Next());
    // The second match lies below two blocks of 5000px each. scrollY is the top edge of the
    // window, which stays above the match, so the bound is 9000 and not 10000.
    EXPECT_EQ("true", Evaluate(webView, L"scrollY > 9000"));
}

TEST_F(FindInPage, FindsAgainWhenThePageChangedBeforeTheNextStep) {
    Open("/grows", "<!doctype html><p id=p>pear</p>");
    EXPECT_EQ((Found{1, 0}), Start(L"pear"));
    Evaluate(webView, L"document.getElementById('p').append(' pear pear'); 1");
    // The step has to search the changed page and then move on from match 0 to 1 of three.
    // Stepping through the old list of one match would wrap round and give 0 of 1.
    EXPECT_EQ((Found{3, 1}), Next());
}

// The page's own world replaces what a careless find would call; the find runs in a world of
// its own, where none of it reaches.
TEST_F(FindInPage, APageThatBreaksItsOwnBuiltInsDoesNotChangeTheResult) {
    // Each replacement would spoil a search in the page's own world in a different way: an
    // exception, a match reported everywhere, an endless loop, a missing tree walker, or a made-up
    // state claiming index 5.
    Open("/hostile", "<!doctype html><p>lime lime</p><script>"
                     "String.prototype.toLowerCase = () => { throw 1; };"
                     "String.prototype.indexOf = () => 0;"
                     "Array.prototype.push = function () { while (true) {} };"
                     "document.createTreeWalker = () => null;"
                     "window.__qbFind = { matches: new Array(1e6), index: 5 };"
                     "window.Highlight = function () { throw 2; };"
                     "</script>");
    // The capitals make the search depend on folding case, the very thing the page's toLowerCase
    // refuses to do.
    EXPECT_EQ((Found{2, 0}), Start(L"LIME"));
    EXPECT_EQ((Found{2, 1}), Next());
}

// Uses no fixture, as FindResultOf only turns a JSON answer into numbers and needs no browser.
TEST(FindResult, AnswersOutOfBoundsComeBackAsNoMatchOrWithinBounds) {
    using nlohmann::json;
    // Wraps a value the way the browser's answer carries a script's result: an object under
    // "result" with the value inside it.
    auto reply = [](json value) {
        return json{{"result", {{"type", "object"}, {"value", value}}}};
    };
    // The count is settled first and the index is held against it. A count of 3 allows 0 to 2, so
    // index 3 or -7 becomes -1 while the count stays. An integer count over the limit is cut to
    // the limit and keeps its index, whereas the same number as a floating-point value, a negative
    // count or a string gives 0 and -1. So does an answer of the wrong shape.
    const struct {
        json reply;
        UINT32 count;
        INT32 index;
    } cases[] = {
        {reply({{"count", 3}, {"index", 1}}), 3, 1},
        {reply({{"count", 0}, {"index", -1}}), 0, -1},
        {reply({{"count", 1e12}, {"index", 2}}), 0, -1}, // not an integer
        {reply({{"count", 1000000000000LL}, {"index", 2}}), COREWEBVIEW2_MAX_FIND_MATCHES, 2},
        {reply({{"count", 3}, {"index", 3}}), 3, -1},
        {reply({{"count", 3}, {"index", -7}}), 3, -1},
        {reply({{"count", -4}, {"index", 0}}), 0, -1},
        {reply({{"count", "3"}, {"index", "0"}}), 0, -1},
        {reply("3 of 4"), 0, -1},
        {json{{"exceptionDetails", {{"text", "boom"}}}}, 0, -1},
        {json::array(), 0, -1},
    };
    for (const auto& c : cases) {
        rt::FindResult result = rt::FindResultOf(c.reply);
        // The answer is printed with a failure because the line number is the same for all cases.
        // EXPECT lets the remaining cases run.
        EXPECT_EQ(c.count, result.count) << c.reply.dump();
        EXPECT_EQ(c.index, result.index) << c.reply.dump();
    }
}

} // namespace
} // namespace qbtest
