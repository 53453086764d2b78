// RunJavaScript: the wrapper, the result text, and completions that arrive after their tab.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "tabs/run_javascript.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

// Checks how a script is wrapped, how its outcome becomes a message, and what happens when it
// finishes late. The wrapper catches what the script throws and returns it as a string starting
// with "Error: ", which the message shows without the "Result: " prefix. A script that cannot be
// parsed does not reach the wrapper's try, so failures with a name, message and line are described
// separately.
TEST(ScriptResultText, FollowsTheJsonResult) {
    struct Case {
        std::wstring json, expected;
    } cases[] = {
        {L"", L"JavaScript ran"},
        {L"null", L"JavaScript ran"},
        {L"\"\"", L"JavaScript ran"},
        {L"2", L"Result: 2"},
        {L"\"a\\nb\\t\\\"c\\\\\"", L"Result: a\nb\t\"c\\"},
        {L"\"Error: boom\"", L"Error: boom"},
        {L"\"" + std::wstring(150, L'x') + L"\"",
         L"Result: " + std::wstring(140, L'x') + L"\u2026 "},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DescribeScriptResult(k.json), k.expected) << k.json;
}

TEST(ScriptResultText, SaysWhatStoppedAScriptAndOnWhichLine) {
    struct Case {
        std::wstring name, message;
        unsigned line;
        std::wstring expected;
    } cases[] = {
        {L"SyntaxError", L"Unexpected token ')'", 2, L"Error: SyntaxError: Unexpected token ')' (line 2)"},
        {L"", L"Uncaught", 1, L"Error: Uncaught (line 1)"},
        {L"", L"", 0, L"Error: the script did not run"},
        {L"TypeError", std::wstring(200, L'm'), 3,
         L"Error: TypeError: " + std::wstring(140 - 18, L'm') + L"\u2026  (line 3)"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DescribeScriptFailure(k.name, k.message, k.line), k.expected) << k.message;
}

class RunScripts : public BrowserTest {};

TEST_F(RunScripts, WrapsTheCodeAndSkipsBlankScripts) {
    auto tab = OpenTab(L"https://a.test/");
    RunJavaScript(tab, L"   \n\t ");
    RunJavaScript(nullptr, L"return 1");
    EXPECT_TRUE(ViewOf(tab)->executed.empty());
    RunJavaScript(tab, L" return 1+1 ");
    ASSERT_EQ(ViewOf(tab)->executed.size(), 1u);
    EXPECT_EQ(ViewOf(tab)->executed[0].script, WrapUserScript(L" return 1+1 "));
    // The line breaks around the code keep a // comment at its end from swallowing the wrapper's
    // closing part.
    EXPECT_EQ(WrapUserScript(L"x"),
              L"(function(){try{\nx\n}catch(e){return 'Error: '+(e&&e.message?e.message:e);}})()");
}

TEST_F(RunScripts, ACompletionAfterTheTabClosedTouchesNothing) {
    auto first = OpenTab(L"https://a.test/");
    auto closing = OpenTab(L"https://b.test/");
    // Keeps the pending completion past the close, so that it can arrive late.
    ControllerOf(closing)->dropHandlersOnClose = false;
    // Holds the view beyond its tab, because the late completion is fired on it.
    fake::ComPtr<fake::WebView> view = ViewOf(closing);
    RunJavaScript(closing, L"return document.title");
    std::weak_ptr<Tab> watch = closing;
    CloseTab(1);
    closing.reset();
    EXPECT_TRUE(watch.expired()); // the pending completion holds the tab only weakly
    view->CompleteScript(0, S_OK, L"\"late\"");
    EXPECT_EQ(GetActiveTab(), first);
    EXPECT_EQ(TabList.size(), 1u);
}

} // namespace
} // namespace core_test
