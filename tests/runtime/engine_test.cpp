// The runtime against this machine's Chromium: pages served on loopback, host names *.test
// mapped to it, one environment for the suite and a view per test.
#include "../fakes/held_keys.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <thread>

namespace qbtest {
namespace {

// The server, the profile folder and the environment are shared by the suite, while SetUp makes a
// new view for each test. State held by a view, such as its history, zoom or settings, starts
// afresh; cookies, cache and served routes can carry over from one test to the next.
class Engine : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new HttpServer();
        // Set ahead of the environment, since the engine takes its arguments at its start.
        SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                                L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
        folder = new TempFolder();
        HRESULT result = E_FAIL;
        // Detach hands the reference over to the plain static pointer, which makes
        // TearDownTestSuite responsible for releasing it.
        environment = CreateEnvironmentOn(folder->Path(), &result).Detach();
        ASSERT_TRUE(environment) << std::hex << result;
    }
    static void TearDownTestSuite() {
        // The pointer is null when the suite's setup failed; the rest of the cleanup still has to
        // run.
        if (environment) {
            environment->Release();
            environment = nullptr;
        }
        // Releasing the environment ends its Chromium.
        EXPECT_TRUE(PumpUntil([] { return CountBrowsersOn(folder->Path()) == 0; }, 15000));
        // Deleted after the wait above, because a running browser keeps using the files of its
        // profile.
        delete folder;
        delete server;
    }
    void SetUp() override {
        // When the suite could not create its environment, the test stops here and not at a null
        // pointer later.
        ASSERT_TRUE(environment);
        view = CreateView(environment);
        ASSERT_TRUE(view);
        webView = view->webView.Get();
    }
    void TearDown() override { view.reset(); }

    static inline HttpServer* server = nullptr;
    static inline TempFolder* folder = nullptr;
    static inline ICoreWebView2Environment* environment = nullptr;
    std::unique_ptr<View> view;
    ICoreWebView2* webView = nullptr;
};

// Records the page events in the order they arrive.
struct EventLog {
    // One word per event, so a test can compare the whole sequence and thereby catch an extra
    // event as well as a wrong order.
    std::vector<std::string> events;
    BOOL success = FALSE;
    // UNKNOWN is also what a successful load reports, so the value means something only once
    // completions has moved.
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    std::wstring startUri;
    // The tests wait on this count. The success, status and address fields are overwritten by each
    // later navigation and describe the latest one.
    int completions = 0;

    // The handlers capture this object and are not removed again, so the log must neither move nor
    // go away while the view can still raise events. Attaching comes before the navigation that is
    // to be recorded.
    void Attach(ICoreWebView2* webView) {
        webView->add_NavigationStarting(
            Handler<ICoreWebView2NavigationStartingEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                    LPWSTR uri = nullptr;
                    args->get_Uri(&uri);
                    startUri = TakeString(uri);
                    events.push_back("starting");
                    return S_OK;
                })
                .Get(),
            nullptr);
        webView->add_SourceChanged(
            Handler<ICoreWebView2SourceChangedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*) {
                    events.push_back("source");
                    return S_OK;
                })
                .Get(),
            nullptr);
        webView->add_HistoryChanged(
            Handler<ICoreWebView2HistoryChangedEventHandler>([this](ICoreWebView2*, IUnknown*) {
                events.push_back("history");
                return S_OK;
            }).Get(),
            nullptr);
        webView->add_NavigationCompleted(
            Handler<ICoreWebView2NavigationCompletedEventHandler>(
                [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                    args->get_IsSuccess(&success);
                    args->get_WebErrorStatus(&status);
                    events.push_back("completed");
                    ++completions;
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
};

// Gives the address at the moment of the call. Handlers use it as well, to learn which page an
// event belongs to.
std::wstring SourceOf(ICoreWebView2* webView) {
    LPWSTR source = nullptr;
    webView->get_Source(&source);
    return TakeString(source);
}

TEST_F(Engine, APageLoadRaisesStartingSourceHistoryThenCompleted) {
    server->Add("/plain", "<!doctype html><title>Plain</title><p>hello</p>");
    EventLog log;
    log.Attach(webView);
    std::wstring url = server->Url("a.test", "/plain");
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(url.c_str()));
    // Nothing is raised inside the call that started the navigation.
    EXPECT_TRUE(log.events.empty());
    ASSERT_TRUE(PumpUntil([&] { return log.completions == 1; }));
    // The full list is compared, so a doubled or additional event fails the test like a wrong
    // order does.
    EXPECT_EQ((std::vector<std::string>{"starting", "source", "history", "completed"}), log.events);
    EXPECT_EQ(url, log.startUri);
    EXPECT_TRUE(log.success);
    EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, log.status);
    EXPECT_EQ(url, SourceOf(webView));
}

TEST_F(Engine, AFailedLoadStartsThenCompletesWithoutSuccess) {
    EventLog log;
    log.Attach(webView);
    // A port that was free a moment ago: nothing listens, the connection is refused.
    int closedPort = 0;
    {
        HttpServer probe;
        closedPort = probe.Port();
    }
    std::wstring url = L"http://down.test:" + std::to_wstring(closedPort) + L"/";
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(url.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return log.completions == 1; }));
    // front() and back() need at least one element, hence the stop here.
    ASSERT_FALSE(log.events.empty());
    // Just the two ends of the sequence are fixed; what a failed load raises in between is left
    // open.
    EXPECT_EQ("starting", log.events.front());
    EXPECT_EQ("completed", log.events.back());
    EXPECT_FALSE(log.success);
    EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, log.status);
    // The address the user asked for stays the source, not the error page's.
    EXPECT_EQ(url, SourceOf(webView));
}

TEST_F(Engine, NavigateToStringReportsADataUrlSource) {
    EventLog log;
    log.Attach(webView);
    ASSERT_HRESULT_SUCCEEDED(webView->NavigateToString(L"<title>Inline</title><p>\u00e4</p>"));
    ASSERT_TRUE(PumpUntil([&] { return log.completions == 1; }));
    EXPECT_TRUE(log.success);
    // rfind with position 0 looks at the very start and nowhere else: 0 means that the address
    // begins with this text, and otherwise the result is npos.
    EXPECT_EQ(0u, log.startUri.rfind(L"data:text/html", 0));
    EXPECT_EQ(log.startUri, SourceOf(webView));
    // The letter outside ASCII makes the whole trip, into the data address, through the page and
    // back as JSON in UTF-8.
    EXPECT_EQ("\"\u00e4\"", Evaluate(webView, L"document.querySelector('p').textContent"));
}

TEST_F(Engine, NavigateToStringTakesTheLargestDocumentItPromisesAndRefusesALargerOne) {
    // A document of exactly the limit must be one Chromium accepts: its address commits (a
    // longer one is refused before any commit). Its load is not awaited: Chromium needs many
    // seconds for a string page of that size.
    const std::wstring head = L"<title>Large</title><p>";
    const std::wstring tail = L"</p>";
    std::wstring html = head;
    // Head and tail take 23 and 4 characters, so the filler is the limit minus 27 and the document
    // comes out at exactly the limit.
    html.append(COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES - head.size() - tail.size(), L'x');
    html += tail;
    // One character more is refused by the call itself, before a log is attached, so the events
    // seen below belong to the accepted document.
    EXPECT_EQ(E_INVALIDARG, webView->NavigateToString((html + L" ").c_str()));
    EventLog log;
    log.Attach(webView);
    ASSERT_HRESULT_SUCCEEDED(webView->NavigateToString(html.c_str()));
    // Waits for the source event, the sign that the address has been committed, and not for a
    // completion.
    ASSERT_TRUE(PumpUntil([&] {
        return std::find(log.events.begin(), log.events.end(), "source") != log.events.end();
    }));
    EXPECT_EQ(0u, log.startUri.rfind(L"data:text/html", 0));
    EXPECT_EQ(log.startUri, SourceOf(webView));
}

TEST_F(Engine, ExecuteScriptReportsValuesAsJson) {
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/plain")));
    // A script that throws gives null here, just like undefined does; telling the two apart takes
    // ExecuteScriptWithResult, which the next test uses. Undefined has no form in JSON of its own,
    // so it shares null as well.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"6 * 7", "42"},
        {L"'a' + \"\\\"b\"", "\"a\\\"b\""},
        {L"undefined", "null"},
        {L"void 0", "null"},
        {L"null", "null"},
        {L"({n: 1, s: 'x', list: [true, null]})", "{\"list\":[true,null],\"n\":1,\"s\":\"x\"}"},
        {L"(function(){try{\nreturn 1+1\n}catch(e){return 'Error: '+e.message;}})()", "2"},
        {L"throw new Error('boom')", "null"},
    };
    for (const auto& [script, expected] : cases) {
        std::string json = Evaluate(webView, script);
        // With false as the last argument a malformed text gives a discarded value instead of an
        // exception, so the assertion can print what came back.
        auto parsed = nlohmann::json::parse(json, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << json;
        // Compared as values, not as text: the order of the keys in an object and the spacing do
        // not matter.
        EXPECT_EQ(nlohmann::json::parse(expected), parsed) << Utf8(script);
    }
}

// A script's outcome tells a value from a throw and from a script that does not parse, with the
// exception's kind, message and line; what a page throws is bounded.
TEST_F(Engine, ScriptsWithTheirOutcomeSayWhetherAndWhereTheyThrew) {
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/plain")));
    ComPtr<ICoreWebView2_21> withResult;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&withResult)));
    struct Outcome {
        bool done = false;
        BOOL succeeded = FALSE;
        std::wstring json, name, message;
        UINT32 line = 0;
    };
    // Turns the asynchronous call into a synchronous one by pumping messages until the handler has
    // stored its outcome. If the wait runs out, done is still false, and the callers have to look
    // at it before trusting the other fields.
    auto run = [&](const wchar_t* script) {
        Outcome outcome;
        withResult->ExecuteScriptWithResult(
            script, Handler<ICoreWebView2ExecuteScriptWithResultCompletedHandler>(
                        [&](HRESULT, ICoreWebView2ExecuteScriptResult* result) {
                            outcome.done = true;
                            // Without a result there is nothing to read; done is set, and the
                            // outcome counts as not succeeded.
                            if (!result)
                                return S_OK;
                            result->get_Succeeded(&outcome.succeeded);
                            LPWSTR text = nullptr;
                            result->get_ResultAsJson(&text);
                            outcome.json = TakeString(text);
                            ComPtr<ICoreWebView2ScriptException> exception;
                            // A script that succeeded has no exception to offer, and then name and
                            // message stay empty and the line stays 0, as the first two rows
                            // expect.
                            if (SUCCEEDED(result->get_Exception(&exception)) && exception) {
                                exception->get_Name(&text);
                                outcome.name = TakeString(text);
                                exception->get_Message(&text);
                                outcome.message = TakeString(text);
                                exception->get_LineNumber(&outcome.line);
                            }
                            return S_OK;
                        })
                        .Get());
        PumpUntil([&] { return outcome.done; });
        return outcome;
    };
    const struct {
        const wchar_t* script;
        bool succeeded;
        const wchar_t *json, *name, *message;
        UINT32 line;
    } cases[] = {
        {L"6 * 7", true, L"42", L"", L"", 0},
        {L"undefined", true, L"null", L"", L"", 0},
        {L"\n\nthrow new TypeError('bad thing')", false, L"null", L"TypeError", L"bad thing", 2},
        {L"let a = 1;\nlet b = ;", false, L"null", L"SyntaxError", L"Unexpected token ';'", 1},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.script);
        ASSERT_TRUE(outcome.done) << Utf8(c.script);
        EXPECT_EQ(c.succeeded, outcome.succeeded != FALSE) << Utf8(c.script);
        EXPECT_EQ(c.json, outcome.json) << Utf8(c.script);
        EXPECT_EQ(c.name, outcome.name) << Utf8(c.script);
        EXPECT_EQ(c.message, outcome.message) << Utf8(c.script);
        EXPECT_EQ(c.line, outcome.line) << Utf8(c.script);
    }
    // The page throws a message of a million characters, and at most 2000 of them may reach the
    // host.
    const Outcome huge = run(L"throw new Error('x'.repeat(1e6))");
    EXPECT_FALSE(huge.succeeded);
    EXPECT_LE(huge.message.size(), 2000u);
}

TEST_F(Engine, DocumentCreatedScriptsRunFirstInFramesTooUntilRemoved) {
    // Both pages note whether the injected variable was there when their own first script ran,
    // which proves the order. The comparison with true stores false when the variable is missing,
    // so the later check can expect a plain false.
    server->Add("/child", "<script>window.sawInjected = window.injected === true;</script>");
    server->Add("/parent", "<script>window.sawInjected = window.injected === true;</script>"
                           "<iframe src=\"/child\"></iframe>");
    bool added = false;
    std::wstring id;
    ASSERT_HRESULT_SUCCEEDED(webView->AddScriptToExecuteOnDocumentCreated(
        L"window.injected = true;",
        Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [&](HRESULT hr, LPCWSTR scriptId) {
                EXPECT_HRESULT_SUCCEEDED(hr);
                id = scriptId ? scriptId : L"";
                added = true;
                return S_OK;
            })
            .Get()));
    // The completion is delivered later from the message loop and not inside the call, so the id
    // is not known yet.
    EXPECT_FALSE(added);
    ASSERT_TRUE(PumpUntil([&] { return added; }));
    // The id is what the removal below needs, so an empty one ends the test.
    ASSERT_FALSE(id.empty());

    // Polls, because the frame's document may be ready later than the page around it. The last
    // answer is returned even when the time runs out, so a failure shows what the page really
    // said. The first value belongs to the page, the second to its frame.
    auto check = [&](const char* expected) {
        std::string json;
        PumpUntil(
            [&] {
                json = Evaluate(webView, L"[window.sawInjected, document.querySelector('iframe')"
                                         L".contentWindow.sawInjected]");
                return json == expected;
            },
            10000);
        return json;
    };
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/parent")));
    EXPECT_EQ("[true,true]", check("[true,true]"));

    // Removal concerns documents created from now on. The page is therefore loaded again, and both
    // of its documents must then report false.
    ASSERT_HRESULT_SUCCEEDED(webView->RemoveScriptToExecuteOnDocumentCreated(id.c_str()));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/parent")));
    EXPECT_EQ("[false,false]", check("[false,false]"));
}

TEST_F(Engine, PostMessageFromThePageArrivesAsJsonWithThePagesAddress) {
    struct Received {
        std::wstring json, source;
    };
    std::vector<Received> messages;
    webView->add_WebMessageReceived(
        Handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR json = nullptr;
                args->get_WebMessageAsJson(&json);
                LPWSTR source = nullptr;
                args->get_Source(&source);
                messages.push_back({TakeString(json), TakeString(source)});
                return S_OK;
            })
            .Get(),
        nullptr);
    // The frame's own binding call is no message of the page: only the top document posts.
    server->Add("/framed", "<script>chrome.webview.postMessage({from: 'frame'});</script>");
    server->Add("/post", "<script>chrome.webview.postMessage({type: 'qb-test', n: 1});"
                         "chrome.webview.postMessage('text \u00e4');</script>"
                         "<iframe src='http://b.test/framed'></iframe>");
    const std::wstring url = server->Url("a.test", "/post");
    ASSERT_TRUE(NavigateAndWait(webView, url));
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 2; }));
    // The message is written anew on its way to the host, with its keys in alphabetical order: the
    // page posted type before n.
    EXPECT_EQ(L"{\"n\":1,\"type\":\"qb-test\"}", messages[0].json);
    // A posted string arrives as a JSON string, with its quotes.
    EXPECT_EQ(L"\"text \u00e4\"", messages[1].json);
    EXPECT_EQ(url, messages[0].source);
    EXPECT_EQ(url, messages[1].source);

    ASSERT_HRESULT_SUCCEEDED(
        webView->NavigateToString(L"<script>chrome.webview.postMessage({home: 1});</script>"));
    ASSERT_TRUE(PumpUntil([&] { return messages.size() == 3; }));
    // A page without a server address reports the data address that the view itself shows as its
    // source.
    EXPECT_EQ(SourceOf(webView), messages[2].source);
    EXPECT_EQ(0u, messages[2].source.rfind(L"data:text/html", 0));
    // Counted once more at the end, so that a stray message from the earlier page would be
    // noticed.
    EXPECT_EQ(3u, messages.size());
}

// A page's message or script value nested past any real one once overflowed the runtime's stack
// and ended the whole process: it is dropped whole, and the page goes on being served.
TEST_F(Engine, MessagesAndValuesNestedTooDeeplyAreRefusedWholeAndThePageGoesOn) {
    std::vector<std::wstring> messages;
    webView->add_WebMessageReceived(
        Handler<ICoreWebView2WebMessageReceivedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR json = nullptr;
                args->get_WebMessageAsJson(&json);
                messages.push_back(TakeString(json));
                return S_OK;
            })
            .Get(),
        nullptr);
    // Builds 20000 arrays inside one another and posts them, followed by a small message. The
    // small one serves as a marker: once it has arrived, the deep one before it has been dealt
    // with.
    server->Add("/deep", "<script>let d = '1'; for (let i = 0; i < 20000; i++) d = '[' + d + ']';"
                         "window.deep = JSON.parse(d); chrome.webview.postMessage(window.deep);"
                         "chrome.webview.postMessage({after: 'deep'});</script>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/deep")));
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    // A single entry shows that the deep message was left out entirely and not passed on empty or
    // cut short.
    EXPECT_EQ(std::vector<std::wstring>{L"{\"after\":\"deep\"}"}, messages);

    // A script's value comes back through the same reader: its caller hears a failure.
    std::string deep = Evaluate(webView, L"window.deep");
    // Eight brackets in a row are enough to recognise the nested value, and the failure text is
    // limited to 80 characters because the value itself would be huge.
    EXPECT_EQ(std::string::npos, deep.find("[[[[[[[[")) << deep.substr(0, 80);
    // The same view still runs scripts, so the refused value did not take the connection to the
    // page with it.
    EXPECT_EQ("2", Evaluate(webView, L"1 + 1"));
}

TEST_F(Engine, TitleChangesArriveAsEvents) {
    std::vector<std::wstring> titles;
    webView->add_DocumentTitleChanged(
        Handler<ICoreWebView2DocumentTitleChangedEventHandler>([&](ICoreWebView2* sender,
                                                                   IUnknown*) {
            LPWSTR title = nullptr;
            sender->get_DocumentTitle(&title);
            titles.push_back(TakeString(title));
            return S_OK;
        }).Get(),
        nullptr);
    server->Add("/titled", "<title>First</title><p>x</p>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/titled")));
    // back() needs an element, so emptiness is tested first. Just the latest title counts, since
    // other titles may be reported on the way to it.
    ASSERT_TRUE(PumpUntil([&] { return !titles.empty() && titles.back() == L"First"; }));
    Evaluate(webView, L"document.title = 'Second \u00e4'");
    // At least one title is known to be there after the wait above, so back() is valid without
    // another test.
    ASSERT_TRUE(PumpUntil([&] { return titles.back() == L"Second \u00e4"; }));
    LPWSTR title = nullptr;
    webView->get_DocumentTitle(&title);
    // The getter has to agree with the event, not just the event with the page.
    EXPECT_EQ(L"Second \u00e4", TakeString(title));
}

// The host records a visit when its navigation completes: the page's title must be known by then,
// also for pages that Back and Forward bring back from the engine's cache without a new document.
TEST_F(Engine, EachCompletedNavigationAlreadyHasItsPagesTitle) {
    std::vector<std::wstring> titlesAtCompletion;
    webView->add_NavigationCompleted(
        Handler<ICoreWebView2NavigationCompletedEventHandler>(
            [&](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs*) {
                LPWSTR title = nullptr;
                sender->get_DocumentTitle(&title);
                // Read inside the event on purpose: a title fetched after the wait could have
                // arrived later than the completion.
                titlesAtCompletion.push_back(TakeString(title));
                return S_OK;
            })
            .Get(),
        nullptr);
    // Page, path and title share one name, so the address alone tells which title belongs to it.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        server->Add(std::string("/") + name,
                    std::string("<title>") + name + "</title><p>" + name + "</p>");
    }
    // The host keys a title to the address shown with it: each title must come with its own page.
    std::vector<std::wstring> titlesOfOtherPages;
    webView->add_DocumentTitleChanged(
        Handler<ICoreWebView2DocumentTitleChangedEventHandler>([&](ICoreWebView2* sender,
                                                                   IUnknown*) {
            LPWSTR title = nullptr;
            sender->get_DocumentTitle(&title);
            std::wstring text = TakeString(title);
            std::wstring source = SourceOf(sender);
            // An empty title says nothing about its page and is passed over. A title such as
            // "Alpha" reported while the source ends in "/Beta" is recorded as a mismatch.
            if (!text.empty() && !source.ends_with(L"/" + text)) {
                titlesOfOtherPages.push_back(text + L" at " + source);
            }
            return S_OK;
        }).Get(),
        nullptr);
    // Each on a site of its own, so that each load changes renderer as well.
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        // The first letter in lower case gives the host: Alpha is served from a.test, Beta from
        // b.test and Gamma from g.test.
        std::string host = std::string(1, static_cast<char>(std::tolower(name[0]))) + ".test";
        ASSERT_TRUE(NavigateAndWait(webView, server->Url(host, std::string("/") + name)));
    }
    // Takes GoBack or GoForward as a pointer to a member and waits until one more navigation has
    // completed, so that the next step starts from a settled page.
    auto travel = [&](HRESULT (STDMETHODCALLTYPE ICoreWebView2::*go)()) {
        size_t before = titlesAtCompletion.size();
        EXPECT_HRESULT_SUCCEEDED((webView->*go)());
        EXPECT_TRUE(PumpUntil([&] { return titlesAtCompletion.size() > before; }));
    };
    travel(&ICoreWebView2::GoBack);
    travel(&ICoreWebView2::GoBack);
    travel(&ICoreWebView2::GoForward);
    // Three loads, then back from Gamma to Beta and to Alpha, then forward to Beta. That makes six
    // completions, each with the title of the page arrived at.
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma", L"Beta", L"Alpha", L"Beta"}),
              titlesAtCompletion);
    LPWSTR title = nullptr;
    webView->get_DocumentTitle(&title);
    EXPECT_EQ(L"Beta", TakeString(title));
    EXPECT_EQ(std::vector<std::wstring>{}, titlesOfOtherPages);
}

// A host may go back the moment it shows a new page's address, before the runtime has read the
// history that holds it: Back must then start from the new page, not from the one before it.
TEST_F(Engine, BackAsSoonAsANewPageShowsReturnsToThePageBefore) {
    for (const char* name : {"one", "two", "three"}) {
        server->Add(std::string("/") + name, std::string("<title>") + name + "</title>");
    }
    std::wstring two = server->Url("a.test", "/two");
    std::wstring three = server->Url("a.test", "/three");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/one")));
    ASSERT_TRUE(NavigateAndWait(webView, two));
    // Going back changes the source again, so the flag keeps the handler from acting a second
    // time.
    bool wentBack = false;
    webView->add_SourceChanged(
        Handler<ICoreWebView2SourceChangedEventHandler>(
            [&](ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs*) {
                // The call is made from within the event, the earliest moment at which a host can
                // know the new address.
                if (!wentBack && SourceOf(sender) == three) {
                    wentBack = true;
                    sender->GoBack();
                }
                return S_OK;
            })
            .Get(),
        nullptr);
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(three.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return wentBack; }));
    // Its result is not used: the two checks below decide, and they print the values actually
    // found when the wait runs out.
    PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"two\""; });
    EXPECT_EQ(two, SourceOf(webView));
    EXPECT_EQ("\"two\"", Evaluate(webView, L"document.title"));
}

TEST_F(Engine, BackAndForwardFlagsFollowTheHistory) {
    // Packs both flags into two characters, B for back and F for forward, with a dash for a
    // direction that is not available.
    auto flags = [&] {
        BOOL back = FALSE, forward = FALSE;
        webView->get_CanGoBack(&back);
        webView->get_CanGoForward(&forward);
        return std::string(back ? "B" : "-") + (forward ? "F" : "-");
    };
    server->Add("/one", "<title>one</title>");
    server->Add("/two", "<title>two</title>");
    std::wstring one = server->Url("a.test", "/one");
    std::wstring two = server->Url("a.test", "/two");
    ASSERT_TRUE(NavigateAndWait(webView, one));
    ASSERT_TRUE(NavigateAndWait(webView, two));
    EXPECT_EQ("B-", flags());

    // Counting begins after the two loads, so the first event counted comes from going back.
    int histories = 0;
    webView->add_HistoryChanged(
        Handler<ICoreWebView2HistoryChangedEventHandler>([&](ICoreWebView2*, IUnknown*) {
            ++histories;
            return S_OK;
        }).Get(),
        nullptr);
    ASSERT_HRESULT_SUCCEEDED(webView->GoBack());
    // Waits for the history event in addition to the address, because the flags are read right
    // after it and follow from the history.
    ASSERT_TRUE(PumpUntil([&] { return histories > 0 && SourceOf(webView) == one; }));
    EXPECT_EQ("-F", flags()); // the view's first page
    ASSERT_HRESULT_SUCCEEDED(webView->GoForward());
    // Here the flags are part of the condition: the new address may show before they have caught
    // up.
    ASSERT_TRUE(PumpUntil([&] { return SourceOf(webView) == two && flags() == "B-"; }));
}

TEST_F(Engine, ClicksAndTypingReachThePage) {
    // Fixed positions and a margin of zero make page coordinates equal to window coordinates. The
    // box spans 20 to 140 across and 20 to 80 down, so the click at 50,40 hits it, and 60,130 lies
    // in the field that starts at 20,120.
    server->Add("/input",
                "<body style='margin:0'>"
                "<div id=box style='position:absolute;left:20px;top:20px;width:120px;height:60px;"
                "background:#ccc' onclick='window.clicked = event.clientX + \",\" + event.clientY'>"
                "</div><input id=field style='position:absolute;left:20px;top:120px;width:200px'>"
                "</body>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/input")));
    HWND target = view->ViewWindow();
    ASSERT_TRUE(target);
    // The messages are posted, so they are handled in order when the next wait pumps the queue.
    auto click = [&](int x, int y) {
        PostMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    click(50, 40);
    std::string clicked;
    EXPECT_TRUE(PumpUntil([&] {
        clicked = Evaluate(webView, L"window.clicked");
        return clicked == "\"50,40\"";
    }));
    EXPECT_EQ("\"50,40\"", clicked);

    click(60, 130);
    // The characters go to whatever has the focus, so typing must not begin until the click has
    // put it into the field.
    ASSERT_TRUE(PumpUntil([&] {
        return Evaluate(webView, L"document.activeElement && document.activeElement.id") ==
               "\"field\"";
    }));
    // One message per character with a repeat count of 1; the last one lies outside ASCII.
    for (wchar_t c : std::wstring(L"Hi \u00e4")) {
        PostMessageW(target, WM_CHAR, c, 1);
    }
    std::string value;
    EXPECT_TRUE(PumpUntil([&] {
        value = Evaluate(webView, L"document.getElementById('field').value");
        return value == "\"Hi \u00e4\"";
    }));
    EXPECT_EQ("\"Hi \u00e4\"", value);
}

TEST_F(Engine, AKeyTheHostHandlesNeverReachesThePageAndEveryOtherKeyDoes) {
    // The page keeps its own record: a key pressed with Ctrl is marked by "^", and a release
    // starts with "up".
    server->Add("/keys",
                "<script>window.keys = [];"
                "addEventListener('keydown', e => keys.push(e.key + (e.ctrlKey ? '^' : '')));"
                "addEventListener('keyup', e => keys.push('up ' + e.key));</script>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/keys")));
    std::vector<std::string> offered;
    view->controller->add_AcceleratorKeyPressed(
        Handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [&](ICoreWebView2Controller* sender,
                ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                COREWEBVIEW2_KEY_EVENT_KIND kind;
                UINT vk = 0;
                args->get_KeyEventKind(&kind);
                args->get_VirtualKey(&vk);
                // Written as kind and key code, so "0:84" is T going down and "1:66" is B coming
                // up.
                offered.push_back(std::to_string(kind) + ":" + std::to_string(vk));
                if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && vk == 'T')
                    args->put_Handled(TRUE);
                // Closing the tab by its shortcut closes the controller under the event.
                if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && vk == 'W') {
                    sender->Close();
                    args->put_Handled(TRUE);
                }
                return S_OK;
            })
            .Get(),
        nullptr);
    HWND target = view->ViewWindow();
    // The last parameter holds a repeat count of 1 and, from bit 16, the scan code; a release also
    // sets bits 30 and 31, for a key that was down and is now let go. SendMessage returns after
    // the window has handled the key, so the keys are dealt with while Ctrl still counts as held.
    auto press = [&](int vk, UINT scan) {
        SendMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
        SendMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30));
    };
    {
        HeldKeys ctrl({VK_CONTROL});
        press('T', 0x14);
        press('B', 0x30);
    }
    // Pressed outside the block, hence without Ctrl: an ordinary typing key that has to reach the
    // page without being offered to the host.
    press('X', 0x2D);
    std::string keys;
    EXPECT_TRUE(PumpUntil([&] {
        keys = Evaluate(webView, L"keys.join()");
        // B arrives with its Ctrl mark and X without one, both with their releases. T is absent,
        // press and release alike, because the host handled it.
        return keys == "\"b^,up b,x,up x\"";
    })) << keys;
    // Typing keys are not offered; the released T was not offered once its press was used.
    const std::vector<std::string> expected = {"0:84", "0:66", "1:66"};
    // T is offered going down and is used up there; B is offered in both directions because nobody
    // handled it; X does not appear.
    EXPECT_EQ(offered, expected);

    {
        HeldKeys ctrl({VK_CONTROL});
        // Sent and not posted, so the controller is closed while its own window is still handling
        // the message, and that window has to survive the return from it.
        SendMessageW(target, WM_KEYDOWN, 'W', 1 | (0x11 << 16));
    }
    EXPECT_FALSE(IsWindow(target));
    // The web view can outlive its controller, and its calls then have to report failure.
    EXPECT_HRESULT_FAILED(webView->Navigate(L"http://a.test/"));
}

TEST_F(Engine, FocusZoomAndAReloadThatBypassesTheCache) {
    ASSERT_HRESULT_SUCCEEDED(
        view->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
    EXPECT_EQ(GetFocus(), view->ViewWindow());
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_ZoomFactor(1.25));
    double zoom = 0;
    ASSERT_HRESULT_SUCCEEDED(view->controller->get_ZoomFactor(&zoom));
    // 1.25 has an exact binary form, so comparing for equality is fine here.
    EXPECT_EQ(zoom, 1.25);

    // Session storage survives a reload in the same view, so it can count how often the page's
    // script ran. The first load finds nothing and stores 1, and the reload stores 2. Stored
    // values are strings, which is why the answer comes in quotes.
    server->Add("/count", "<script>sessionStorage.loads = +(sessionStorage.loads || 0) + 1;"
                          "</script>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/count")));
    ComPtr<ICoreWebView2_15> webView15;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
        IID_ICoreWebView2_15, reinterpret_cast<void**>(webView15.GetAddressOf())));
    ASSERT_HRESULT_SUCCEEDED(webView15->ReloadIgnoringCache());
    EXPECT_TRUE(PumpUntil([&] { return Evaluate(webView, L"sessionStorage.loads") == "\"2\""; }));
}

TEST_F(Engine, TheViewPaintsThePage) {
    server->Add("/green", "<body style='margin:0;background:rgb(0,160,0)'></body>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/green")));
    HWND target = view->ViewWindow();
    ASSERT_TRUE(target);
    COLORREF pixel = 0;
    // Allows 131 to 189 around the 160 the page asks for, and little of the other two colours.
    // GetPixel gives CLR_INVALID when it cannot read the point, and that is not taken for a
    // colour.
    auto isGreen = [&] {
        HDC dc = GetDC(target);
        pixel = GetPixel(dc, 200, 150);
        ReleaseDC(target, dc);
        return pixel != CLR_INVALID && GetRValue(pixel) < 40 && GetGValue(pixel) > 130 &&
               GetGValue(pixel) < 190 && GetBValue(pixel) < 40;
    };
    EXPECT_TRUE(PumpUntil([&] {
        // Makes the window paint before the pixel is read. The picture can arrive later than the
        // completed navigation, so this is repeated until the colour is right.
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return isGreen();
    })) << std::hex
        << pixel;
}

// Chromium sends only a few frames that were not acknowledged: a view that stopped
// acknowledging would freeze on the third picture of a page that keeps changing.
TEST_F(Engine, TheViewKeepsFollowingAPageThatKeepsChanging) {
    // The page swaps red and blue every 100 milliseconds, which keeps new pictures coming without
    // any input.
    server->Add("/blink", "<body style='margin:0;background:rgb(200,0,0)'><script>let n=0;"
                          "setInterval(()=>{n++;document.body.style.background=n%2?"
                          "'rgb(0,0,200)':'rgb(200,0,0)';},100);</script></body>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/blink")));
    HWND target = view->ViewWindow();
    ASSERT_TRUE(target);
    int switches = 0;
    // The page begins in red, so the first red picture is not counted as a change.
    bool lastRed = true;
    EXPECT_TRUE(PumpUntil([&] {
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(target);
        COLORREF pixel = GetPixel(dc, 200, 150);
        ReleaseDC(target, dc);
        if (pixel != CLR_INVALID) {
            const bool red = GetRValue(pixel) > 150 && GetBValue(pixel) < 60;
            const bool blue = GetBValue(pixel) > 150 && GetRValue(pixel) < 60;
            // A pixel that is clearly neither colour is ignored, and a repeated colour is no
            // change, so the count rises just when a different picture has really been painted.
            if ((red || blue) && red != lastRed) {
                lastRed = red;
                ++switches;
            }
        }
        // Ten changes are well beyond the few pictures Chromium sends without acknowledgement.
        return switches >= 10;
    })) << switches
        << " colour changes seen";
}

TEST_F(Engine, SettingsKeepTheUserAgentFreeOfHeadless) {
    ComPtr<ICoreWebView2Settings> settings;
    ASSERT_HRESULT_SUCCEEDED(webView->get_Settings(&settings));
    ComPtr<ICoreWebView2Settings2> settings2;
    ASSERT_HRESULT_SUCCEEDED(settings.As(&settings2));
    LPWSTR agent = nullptr;
    ASSERT_HRESULT_SUCCEEDED(settings2->get_UserAgent(&agent));
    std::wstring userAgent = TakeString(agent);
    EXPECT_NE(std::wstring::npos, userAgent.find(L"Chrome/"));
    EXPECT_EQ(std::wstring::npos, userAgent.find(L"Headless"));
    server->Add("/ua", "<p>ua</p>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/ua")));
    // The page must see exactly the text the settings report; the quotes are there because the
    // script's value is JSON.
    EXPECT_EQ(Utf8(L"\"" + userAgent + L"\""), Evaluate(webView, L"navigator.userAgent"));
    // Client hints exist only for trustworthy origins: localhost is one.
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("localhost", "/ua")));
    // The page already turns the list into text, which is then encoded as JSON once more. The
    // checks therefore search for words and do not compare the whole.
    std::string brands = Evaluate(webView, L"JSON.stringify(navigator.userAgentData.brands)");
    EXPECT_NE(std::string::npos, brands.find("Chromium")) << brands;
    EXPECT_EQ(std::string::npos, brands.find("Headless")) << brands;

    ASSERT_HRESULT_SUCCEEDED(settings2->put_UserAgent(L"QuellisTest/1.0"));
    // Loads the page anew, so the changed agent is read from a document created after the change.
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/ua")));
    EXPECT_EQ("\"QuellisTest/1.0\"", Evaluate(webView, L"navigator.userAgent"));

    // Scripts off: the page's own scripts stop running.
    server->Add("/scripted", "<script>document.title = 'ran'</script>");
    ASSERT_HRESULT_SUCCEEDED(settings->put_IsScriptEnabled(FALSE));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/scripted")));
    // Switched on again after the load has completed, when the page's own script has missed its
    // turn. Had it run, the title would be "ran"; the page sets no other title, so it is empty.
    ASSERT_HRESULT_SUCCEEDED(settings->put_IsScriptEnabled(TRUE));
    EXPECT_EQ("\"\"", Evaluate(webView, L"document.title"));
}

TEST_F(Engine, ZoomLaysThePageOutAtTheZoomedSize) {
    server->Add("/wide", "<p>wide</p>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/wide")));
    // Gives -1 for an answer that does not begin with a digit, such as a failed script, because
    // std::stoi would throw on it.
    auto innerWidth = [&] {
        std::string text = Evaluate(webView, L"window.innerWidth");
        return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? std::stoi(text)
                                                                                  : -1;
    };
    int width = innerWidth();
    // A width above 100 also keeps the -1 of a failed reading from ever passing as half of it.
    ASSERT_GT(width, 100);
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_ZoomFactor(2.0));
    // Twice the zoom leaves half the width for layout. The tolerance of 1 covers rounding: a width
    // of 801 is halved to 400 by the integer division, while the page may report 401.
    EXPECT_TRUE(PumpUntil([&] { return std::abs(innerWidth() - width / 2) <= 1; }));
    ASSERT_HRESULT_SUCCEEDED(view->controller->put_ZoomFactor(1.0));
    // Back at the normal zoom the width has to be the original one again, with no tolerance.
    EXPECT_TRUE(PumpUntil([&] { return innerWidth() == width; }));
}

TEST_F(Engine, AClosedControllerFailsCallsQuietly) {
    ASSERT_HRESULT_SUCCEEDED(view->controller->Close());
    // The web view pointer is still valid after the close, as the view keeps its reference; calls
    // that would need the page return an error.
    EXPECT_HRESULT_FAILED(webView->Navigate(L"http://a.test/"));
    EXPECT_HRESULT_FAILED(view->controller->put_IsVisible(TRUE));
    LPWSTR source = nullptr;
    // Reading the address still succeeds on a closed view, unlike the calls above.
    EXPECT_HRESULT_SUCCEEDED(webView->get_Source(&source));
    // The caller owns the returned string. CoTaskMemFree accepts null, so no check is needed.
    CoTaskMemFree(source);
}

} // namespace
} // namespace qbtest
