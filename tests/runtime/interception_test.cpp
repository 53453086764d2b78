// Request interception against this machine's Chromium: the handler answers every request to one
// host with its own empty response, in the page, its out-of-process frame and its worker, and
// whatever the handler does no request stays paused.
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qbtest {
namespace {

// A 1x1 transparent GIF: an image that loads.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04"
                       "\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44"
                       "\x01\x00\x3b",
                       43);

using Interception = EngineSuite;

// Gives an empty string when the request cannot be had, which matches no host in HostIs.
std::wstring UriOf(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request) {
        return {};
    }
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    return TakeString(uri);
}

bool HostIs(const std::wstring& uri, const std::wstring& host) {
    return uri.rfind(L"http://" + host + L":", 0) == 0;
}

TEST_F(Interception, AHandlersResponseKeepsRequestsFromTheServerEverywhereElseTheyPass) {
    int port = server->Port();
    std::string ads = "http://ads.test:" + std::to_string(port);
    server->Add("/own.gif", Route{kGif, "image/gif"});
    server->Add("/own.js", Route{"window.ownScript = true;", "text/javascript"});
    // The worker posts status, reason and body joined by colons, or "failed" with the error, so a
    // request that goes wrong still produces a message and shows up in the result.
    server->Add("/worker.js",
                Route{"fetch('" + ads +
                          "/from-worker').then(r => r.text().then(t => "
                          "postMessage(r.status + ':' + r.statusText + ':' + t)), e => "
                          "postMessage('failed ' + e));",
                      "text/javascript"});
    // The load event also fires when a picture could not be decoded. The width sent to the parent
    // tells the difference: 0 means there was no picture.
    server->Add("/frame", "<img id=img src='" + ads +
                              "/in-frame.gif'>"
                              "<script>addEventListener('load', () => parent.postMessage("
                              "'frame:' + document.getElementById('img').naturalWidth, '*'));"
                              "</script>");
    // Requests for ads.test leave this page in many ways: style sheet, script, picture, fetch, a
    // picture in another site's frame, and a fetch in a worker. The last three report into
    // window.results on their own, in any order.
    server->Add("/mixed", "<!doctype html><title>mixed</title>"
                          "<link rel=stylesheet href='" +
                              ads +
                              "/style.css'>"
                              "<script src='" +
                              ads +
                              "/ad.js'></script><script src='/own.js'></script>"
                              "<img id=own src='/own.gif'><img id=ad src='" +
                              ads +
                              "/ad.gif'>"
                              "<iframe src='http://other.test:" +
                              std::to_string(port) +
                              "/frame'></iframe>"
                              "<script>"
                              "window.results = {};"
                              "addEventListener('message', e => results.frame = e.data);"
                              "new Worker('/worker.js').onmessage = e => results.worker = e.data;"
                              "fetch('" +
                              ads +
                              "/data').then(r => r.text().then(t => results.fetch = "
                              "[r.status, r.statusText, r.headers.get('X-Blocked'), t].join('|')),"
                              "e => results.fetch = 'failed ' + e);"
                              "</script>");

    std::vector<std::wstring> seen;
    // The event is raised only for requests that match a filter, so the handler sees nothing
    // without this call.
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                std::wstring uri = UriOf(args);
                // Noted before the host is checked, so the list holds the requests that pass as
                // well as those answered here.
                seen.push_back(uri);
                if (!HostIs(uri, L"ads.test")) {
                    // Returning without a response lets the request go on to the server.
                    return S_OK;
                }
                ComPtr<ICoreWebView2WebResourceResponse> response;
                // A null stream means an empty body. The page and the worker belong to another
                // origin than ads.test, so without the Allow-Origin header their fetches would be
                // rejected, and without Expose-Headers the page would read X-Blocked as null.
                HRESULT hr = environment->CreateWebResourceResponse(
                    nullptr, 200, L"Blocked here",
                    L"Content-Type: text/plain\r\nX-Blocked: yes\r\n"
                    L"Access-Control-Allow-Origin: *\r\n"
                    L"Access-Control-Expose-Headers: X-Blocked",
                    &response);
                EXPECT_HRESULT_SUCCEEDED(hr);
                return args->put_Response(response.Get());
            })
            .Get(),
        nullptr);

    bool success = false;
    std::wstring page = server->Url("a.test", "/mixed");
    ASSERT_TRUE(NavigateAndWait(webView, page, &success));
    EXPECT_TRUE(success);
    std::string results;
    // The three reports arrive after the load in no fixed order. "frame:" with its colon inside
    // the text appears only in the value the frame posts; in the key a quote comes before the
    // colon.
    EXPECT_TRUE(PumpUntil([&] {
        results = Evaluate(webView, L"JSON.stringify(results)");
        return results.find("frame:") != std::string::npos &&
               results.find("worker") != std::string::npos &&
               results.find("fetch") != std::string::npos;
    })) << results;
    // Exactly the handler's response: status, reason, headers and an empty body.
    EXPECT_NE(std::string::npos, results.find("200|Blocked here|yes|")) << results;
    // The worker's report, in its own form with colons; nothing follows the last colon because the
    // body is empty.
    EXPECT_NE(std::string::npos, results.find("200:Blocked here:")) << results;
    // An empty body is no picture, in the frame as in the page.
    EXPECT_NE(std::string::npos, results.find("frame:0")) << results;
    // The page's own picture is 1 pixel wide and its own script ran, so requests the handler left
    // alone arrived unharmed, while the answered picture has no width.
    EXPECT_EQ("[1,0,true]", Evaluate(webView, L"[document.getElementById('own').naturalWidth,"
                                              L"document.getElementById('ad').naturalWidth,"
                                              L"window.ownScript]"));

    // The server must not have seen a single request for this host. That alone would also be true
    // if none had been made, which is why the handler's own list is checked further down.
    EXPECT_EQ(std::vector<std::string>{}, SeenFor("ads.test"));
    auto own = SeenFor("a.test");
    for (const char* path : {"/mixed", "/own.js", "/own.gif", "/worker.js"}) {
        EXPECT_NE(own.end(), std::find(own.begin(), own.end(), path)) << path;
    }
    EXPECT_FALSE(SeenFor("other.test").empty());
    // The handler saw the document itself and the frame's own picture request.
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), page));
    // The frame on other.test and the worker make their requests outside the page itself, so
    // finding both addresses shows that interception reaches there too.
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), rt::Widen(ads + "/in-frame.gif")));
    EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), rt::Widen(ads + "/from-worker")));
}

TEST_F(Interception, FiltersNameTheRequestsTheHandlerSees) {
    server->Add("/pic.gif", Route{kGif, "image/gif"});
    server->Add("/code.js", Route{"window.code = 1;", "text/javascript"});
    server->Add("/filtered", "<img src='/pic.gif'><script src='/code.js'></script>");
    std::vector<std::wstring> seen;
    // Address pattern and context must both fit: this filter takes pictures whose address ends in
    // .gif.
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*.gif", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE));
    // One '?' for each digit of the port.
    std::wstring script =
        L"http://a.test:" + std::wstring(std::to_string(server->Port()).size(), L'?') + L"/code.js";
    ASSERT_HRESULT_SUCCEEDED(webView->AddWebResourceRequestedFilter(
        script.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT));
    // An undefined context is refused. Had the call still added its pattern "*", more requests
    // than the two expected at the end could turn up.
    EXPECT_EQ(E_INVALIDARG, webView->AddWebResourceRequestedFilter(
                                L"*", static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(99)));
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                seen.push_back(UriOf(args));
                return S_OK;
            })
            .Get(),
        nullptr);
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/filtered")));
    // Waits for both requests, then sorts them, as the picture and the script may be asked for in
    // either order. The page's own address fits neither pattern, so an exact comparison is
    // possible.
    EXPECT_TRUE(PumpUntil([&] { return seen.size() >= 2; }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::wstring>{server->Url("a.test", "/code.js"),
                                         server->Url("a.test", "/pic.gif")}),
              seen);
}

// The handler reports failure for every request, including the page itself. What decides is
// whether a response was put: without one the request goes to the server, with one that response
// stands in spite of the error.
TEST_F(Interception, AFailingHandlerLetsEveryRequestThroughUnlessItPutAResponse) {
    server->Add("/fails.gif", Route{kGif, "image/gif"});
    server->Add("/kept.gif", Route{kGif, "image/gif"});
    server->Add("/failing", "<img id=a src='/fails.gif'><img id=b src='/kept.gif'>");
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    int calls = 0;
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                ++calls;
                if (UriOf(args).find(L"/kept.gif") != std::wstring::npos) {
                    ComPtr<ICoreWebView2WebResourceResponse> response;
                    environment->CreateWebResourceResponse(nullptr, 404, L"Not here", L"",
                                                           &response);
                    args->put_Response(response.Get());
                }
                return E_FAIL;
            })
            .Get(),
        nullptr);
    bool success = false;
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/failing"), &success));
    EXPECT_TRUE(success);
    // At least three calls: the document and its two pictures. It is a lower bound because the
    // browser may ask for more on its own.
    EXPECT_GE(calls, 3);
    // Both pictures exist on the server, so a width of 0 for the second can only come from the
    // empty 404 response.
    EXPECT_EQ("[1,0]", Evaluate(webView, L"[document.getElementById('a').naturalWidth,"
                                         L"document.getElementById('b').naturalWidth]"));
    auto own = SeenFor("a.test");
    EXPECT_NE(own.end(), std::find(own.begin(), own.end(), "/fails.gif"));
    // The answered picture never reached the server, so the failure code did not also send the
    // request on.
    EXPECT_EQ(own.end(), std::find(own.begin(), own.end(), "/kept.gif"));
}

TEST_F(Interception, AViewReleasedByItsHandlerMidLoadLeavesTheEngineServing) {
    std::string images;
    // Twenty pictures make it likely that more requests are under way when the view goes at the
    // first of them.
    for (int i = 0; i < 20; ++i) {
        server->Add("/many-" + std::to_string(i) + ".gif", Route{kGif, "image/gif"});
        images += "<img src='/many-" + std::to_string(i) + ".gif'>";
    }
    server->Add("/many", images);
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    bool released = false;
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                // The flag is set before the release so that the view is let go only once. Waiting
                // for a .gif lets the document itself through first, which puts the release in the
                // middle of the load.
                if (!released && UriOf(args).find(L".gif") != std::wstring::npos) {
                    released = true;
                    // The tab closes from inside the handler, as a close command would.
                    webView = nullptr;
                    view.reset();
                }
                return S_OK;
            })
            .Get(),
        nullptr);
    // Only started, not waited for: the view is gone before this load could report its end.
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(server->Url("a.test", "/many").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return released; }));
    // Gives what is still under way for the closed view time to arrive before the engine is used
    // again.
    PumpFor(500);

    // Another view of the same engine, intercepted the same way, loads the same page whole.
    view = CreateView(environment);
    ASSERT_TRUE(view);
    // The fixture's webView was cleared in the handler and has to follow the new view, as
    // everything below goes through it.
    webView = view->webView.Get();
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    int calls = 0;
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*) {
                ++calls;
                return S_OK;
            })
            .Get(),
        nullptr);
    bool success = false;
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/many"), &success));
    EXPECT_TRUE(success);
    // The document and twenty pictures make at least 21 calls, so every request of the page went
    // through the new view's handler.
    EXPECT_GE(calls, 21);
    // Counts pictures that are finished and have their real width. One request left paused would
    // keep the number below 20.
    EXPECT_EQ("20", Evaluate(webView, L"[...document.images].filter(i => i.complete && "
                                      L"i.naturalWidth == 1).length"));
}

} // namespace
} // namespace qbtest

namespace qbtest {
namespace {

// The filter lists decide by what a request fetches, and never block the view's own document.
TEST_F(Interception, EachRequestSaysWhatItFetches) {
    server->Add("/kinds.gif", Route{kGif, "image/gif"});
    // The script makes the request for the JSON file, so that one starts only after the script has
    // arrived and run.
    server->Add("/kinds.js", Route{"fetch('/kinds.json');", "text/javascript"});
    server->Add("/kinds.css", Route{"p{color:red}", "text/css"});
    server->Add("/kinds.json", Route{"{}", "application/json"});
    server->Add("/kinds-frame", "<p>frame</p>");
    server->Add("/kinds", "<link rel=stylesheet href='/kinds.css'><img src='/kinds.gif'>"
                          "<script src='/kinds.js'></script><iframe src='/kinds-frame'></iframe>");
    ASSERT_HRESULT_SUCCEEDED(
        webView->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
    std::map<std::wstring, COREWEBVIEW2_WEB_RESOURCE_KIND> kinds;
    webView->add_WebResourceRequested(
        Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                ComPtr<ICoreWebView2WebResourceRequestedEventArgs2> args2;
                // Starts as OTHER, a value none of the expected entries has. If the newer
                // interface or its getter fails, the comparison at the end fails as well.
                COREWEBVIEW2_WEB_RESOURCE_KIND kind = COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER;
                if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2WebResourceRequestedEventArgs2,
                                                   reinterpret_cast<void**>(args2.GetAddressOf()))))
                    args2->get_ResourceKind(&kind);
                const std::wstring uri = UriOf(args);
                kinds[uri.substr(uri.rfind(L'/'))] = kind;
                return S_OK;
            })
            .Get(),
        nullptr);
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/kinds")));
    EXPECT_TRUE(PumpUntil([&] { return kinds.size() >= 6; }));
    // The top document and the frame's document are told apart although both are HTML pages, and a
    // fetch counts as an XMLHttpRequest.
    const std::map<std::wstring, COREWEBVIEW2_WEB_RESOURCE_KIND> expected = {
        {L"/kinds", COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT},
        {L"/kinds-frame", COREWEBVIEW2_WEB_RESOURCE_KIND_FRAME_DOCUMENT},
        {L"/kinds.css", COREWEBVIEW2_WEB_RESOURCE_KIND_STYLESHEET},
        {L"/kinds.gif", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE},
        {L"/kinds.js", COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT},
        {L"/kinds.json", COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST},
    };
    // Goes through the expected paths only, so a further request the browser makes by itself does
    // no harm here.
    for (const auto& [path, kind] : expected) {
        // Checked before the lookup because operator[] would insert a missing path with a zero
        // kind and hide that the request was never seen. The path is copied letter by letter for
        // the message, which is enough for plain ASCII.
        ASSERT_TRUE(kinds.contains(path)) << std::string(path.begin(), path.end());
        EXPECT_EQ(kinds[path], kind) << std::string(path.begin(), path.end());
    }
}

} // namespace
} // namespace qbtest
