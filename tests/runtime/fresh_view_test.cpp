// What a new view starts with against this machine's Chromium: no speech objects of the
// engine's own, and a history that begins at its first page.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

using FreshViews = EngineSuite;

// A script function in parentheses that is not called yet: callers append the window to look at,
// such as "(window)". typeof yields "undefined" for a missing name instead of throwing, so the
// answer always has four words joined by commas.
const wchar_t kSpeechTypes[] =
    L"(w => [typeof w.speechSynthesis, typeof w.SpeechSynthesisUtterance, "
    L"typeof w.SpeechRecognition, typeof w.webkitSpeechRecognition].join())";

TEST_F(FreshViews, PagesSeeNoNativeSpeechObjectsButADocumentScriptCanDefineThem) {
    server->Add("/frame", "<p>frame</p>");
    // The page's first script stores what it finds while the document is still being parsed. The
    // later question about window.early thus tells what a page script sees from the start, not
    // what is there after loading.
    server->Add("/speech", "<script>window.early = " + Utf8(kSpeechTypes) +
                               "(window);</script><iframe src='/frame'></iframe>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/speech")));
    const char kNone[] = "\"undefined,undefined,undefined,undefined\"";
    EXPECT_EQ(kNone, Evaluate(webView, L"window.early"));
    // The frame comes from the page's own origin, so the page may look into its window directly.
    EXPECT_TRUE(PumpUntil([&] {
        return Evaluate(webView, std::wstring(kSpeechTypes) +
                                     L"(document.querySelector('iframe').contentWindow)") == kNone;
    }));

    // The script is registered asynchronously. The navigation below has to wait for the completion
    // handler, or the new document could be created before the script is in place.
    bool added = false;
    webView->AddScriptToExecuteOnDocumentCreated(
        L"window.speechSynthesis = {speak() {}};"
        L"window.SpeechSynthesisUtterance = function (text) { this.text = text; };"
        L"window.SpeechRecognition = window.webkitSpeechRecognition = function () {};",
        Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT,
                                                                                      LPCWSTR) {
            added = true;
            return S_OK;
        }).Get());
    ASSERT_TRUE(PumpUntil([&] { return added; }));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/speech")));
    // The same page now finds one object and three functions. As its own first script did the
    // looking, the added script must have run before it.
    EXPECT_EQ("\"object,function,function,function\"", Evaluate(webView, L"window.early"));
}

TEST_F(FreshViews, TheFirstPageOfAViewHasNoWayBack) {
    auto back = [&] {
        // Starts as TRUE, so a getter that writes nothing makes the check for "no way back" fail
        // instead of passing by accident.
        BOOL can = TRUE;
        webView->get_CanGoBack(&can);
        return can;
    };
    auto source = [&] {
        LPWSTR text = nullptr;
        webView->get_Source(&text);
        return TakeString(text);
    };
    server->Add("/first", "<title>first</title>");
    server->Add("/second", "<title>second</title>");
    std::wstring first = server->Url("a.test", "/first");
    ASSERT_TRUE(NavigateAndWait(webView, first));
    EXPECT_FALSE(back());
    // The page's own view of history has to agree with the host's: one entry, with no blank page
    // before it.
    EXPECT_EQ("1", Evaluate(webView, L"history.length"));
    // Going back with nowhere to go counts as success and changes nothing, so the call may not
    // return an error here.
    ASSERT_HRESULT_SUCCEEDED(webView->GoBack());
    // No event announces that nothing happened. The fixed pause gives an unwanted navigation time
    // to show before the address is compared.
    PumpFor(500);
    EXPECT_EQ(first, source());
    // The page's script is a second way to ask for the same step, and it must not leave the first
    // page either.
    Evaluate(webView, L"history.back()");
    PumpFor(500);
    EXPECT_EQ(first, source());

    // The counter-check: with a second page in the history the same calls do work, so the results
    // above do not come from a going back that is dead altogether.
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/second")));
    EXPECT_TRUE(back());
    ASSERT_HRESULT_SUCCEEDED(webView->GoBack());
    ASSERT_TRUE(PumpUntil([&] { return source() == first; }));
    // Polled separately from the address, since the flag need not change at the same moment.
    EXPECT_TRUE(PumpUntil([&] { return !back(); }));
}

TEST_F(FreshViews, AFirstPageLoadedFromTextHasNoWayBackEither) {
    ASSERT_HRESULT_SUCCEEDED(webView->NavigateToString(L"<title>home</title>"));
    BOOL back = TRUE;
    // A page loaded from text has no server address to wait for, so its title serves as the sign
    // that it is there.
    ASSERT_TRUE(PumpUntil([&] {
        webView->get_CanGoBack(&back);
        return Evaluate(webView, L"document.title") == "\"home\"";
    }));
    // The title alone does not prove that the history has settled. The flag is read again after a
    // pause, and only that last value is judged.
    PumpFor(300);
    webView->get_CanGoBack(&back);
    EXPECT_FALSE(back);
}

// The list a host may read and keep: the view's pages with their titles, oldest first, the
// current one marked, and nothing of the runtime's own entries before the first page.
TEST_F(FreshViews, TheViewsListNamesItsPagesAndTheCurrentOne) {
    Microsoft::WRL::ComPtr<ICoreWebView2NavigationEntries> list;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
        IID_ICoreWebView2NavigationEntries, reinterpret_cast<void**>(list.GetAddressOf())));
    // Returns the list as UTF-8 JSON text. The tests compare that text exactly, so the order of
    // the keys and the spacing count too.
    auto read = [&] {
        LPWSTR text = nullptr;
        EXPECT_HRESULT_SUCCEEDED(list->get_NavigationEntries(&text));
        return Utf8(TakeString(text));
    };
    server->Add("/first", "<title>first</title>");
    // The two bytes are the UTF-8 form of one accented letter. They must come back the same in the
    // list, neither escaped nor replaced.
    server->Add("/second", "<title>second \xc3\xa9</title>");
    server->Add("/third", "<title>third</title>");
    const std::string first = Utf8(server->Url("a.test", "/first"));
    const std::string second = Utf8(server->Url("a.test", "/second"));
    const std::string third = Utf8(server->Url("a.test", "/third"));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/first")));
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/second")));
    // Stops right after "index": so that each check can add its own number and the closing brace:
    // "1}" on the second page, "0}" after going back.
    const std::string both = R"({"entries":[{"title":"first","url":")" + first +
                             R"("},{"title":"second )" + std::string("\xc3\xa9") + R"(","url":")" +
                             second + R"("}],"index":)";
    EXPECT_TRUE(PumpUntil([&] { return read() == both + "1}"; })) << read();

    // Going back only moves the index from 1 to 0. The second page stays in the list as the way
    // forward.
    ASSERT_HRESULT_SUCCEEDED(webView->GoBack());
    EXPECT_TRUE(PumpUntil([&] { return read() == both + "0}"; })) << read();

    // A page put in place of the current entry takes its place in the list.
    Evaluate(webView, L"location.replace('/third')");
    // Entry 0 changes from "first" to "third" while the index stays 0 and "second" still follows.
    // An ordinary navigation from here would have dropped "second" and added an entry instead.
    EXPECT_TRUE(PumpUntil([&] {
        return read() == R"({"entries":[{"title":"third","url":")" + third +
                             R"("},{"title":"second )" + std::string("\xc3\xa9") + R"(","url":")" +
                             second + R"("}],"index":0})";
    })) << read();
}

} // namespace
} // namespace qbtest
