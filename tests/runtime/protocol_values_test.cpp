// Pure rules of the runtime: command lines, error statuses, script results as JSON, the data URL
// of NavigateToString and the client hints.
#include "browser/launcher.h"
#include "cdp/methods.h"
#include "core/json_bounds.h"
#include "page/page.h"

#include <gtest/gtest.h>

namespace {

// Quotes the arguments one by one, joins them with spaces and splits the line again, so the
// comparison covers their number, order and content. The empty string has to come back as an
// argument of its own. Backslashes before a quote or at the end are the hard cases, because
// Windows command lines give a backslash special meaning only in front of a quote.
TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
    const std::vector<std::wstring> arguments = {L"plain",
                                                 L"with space",
                                                 L"",
                                                 L"quote\"inside",
                                                 L"trailing\\",
                                                 L"C:\\Program Files\\x\\",
                                                 L"--host-resolver-rules=MAP *.test 127.0.0.1",
                                                 L"a\\\\\"b",
                                                 L"$(id -u) \"$@\""};
    std::wstring line;
    for (const auto& argument : arguments) {
        // The last argument is followed by a space too, so the splitter must not make an empty
        // argument out of trailing space.
        line += rt::QuoteArgument(argument) + L" ";
    }
    EXPECT_EQ(arguments, rt::SplitArguments(line));
}

// The limit is inclusive: two nested arrays fit a limit of 2 and break a limit of 1. The object
// case nests two objects and an array, which is 3 against a limit of 2.
TEST(JsonBounds, DepthCountsArraysAndObjectsOutsideStrings) {
    const struct {
        std::string text;
        size_t maxDepth;
        bool within;
    } cases[] = {
        {"1", 0, true},
        {"[[1]]", 2, true},
        {"[[1]]", 1, false},
        {"{\"a\": {\"b\": [1]}}", 2, false},
        {"\"[[[[\"", 0, true},                // brackets in a string
        {"[\"\\\"[[[\"]", 1, true},            // after an escaped quote, still in the string
        {"[\"\\\\\"[[[]", 1, false},          // an escaped backslash ends before the quote
        {"]]]][[", 2, true},                  // unbalanced closers do not count below zero
        {std::string(20000, '[') + std::string(20000, ']'), rt::kMostJsonDepth, false},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters go into the failure message, because the last case is 40000
        // brackets long.
        EXPECT_EQ(c.within, rt::JsonDepthWithin(c.text, c.maxDepth)) << c.text.substr(0, 40);
    }
}

// Wine starts a Unix program without handles to it: the process handle comes back null and the
// thread handle is whatever was in memory, here another live handle of ours.
TEST(CommandLine, AProgramStartedWithoutAProcessHandleLeavesEveryOtherHandleOpen) {
    // An event is enough here: the test needs some valid kernel handle, not a real thread.
    HANDLE unrelated = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(unrelated);
    PROCESS_INFORMATION unixProgram{};
    // hProcess stays null from the initialisation above. That null is the only sign that hThread
    // must not be closed.
    unixProgram.hThread = unrelated;
    rt::CloseStartedProcessHandles(unixProgram);
    DWORD flags = 0;
    // GetHandleInformation fails for a handle that is not open, which makes it a probe that leaves
    // the handle as it was.
    EXPECT_TRUE(GetHandleInformation(unrelated, &flags)) << "a handle of ours was closed";
    CloseHandle(unrelated);

    // A program with handles has both closed.
    PROCESS_INFORMATION windowsProgram{};
    // CloseHandle takes events as well as processes and threads, so no program has to be started
    // for this half.
    windowsProgram.hProcess = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    windowsProgram.hThread = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    rt::CloseStartedProcessHandles(windowsProgram);
    EXPECT_FALSE(GetHandleInformation(windowsProgram.hProcess, &flags));
    EXPECT_FALSE(GetHandleInformation(windowsProgram.hThread, &flags));
}

// The list holds unquoted arguments: the folder with a space in it is one element, without quotes
// around it.
TEST(CommandLine, ChromiumArgumentsNameTheFolderAndAppendExtraOnes) {
    // The extra arguments arrive as a single string and must be split by the quoting rules. This
    // one gives two elements, --a=1 and --b=x y.
    auto arguments = rt::BrowserArguments("/tmp/profile one", L"--a=1 \"--b=x y\"");
    // Compares whole elements, so a switch with a value is found only when the value is given too.
    auto has = [&](const std::wstring& text) {
        return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
    };
    EXPECT_TRUE(has(L"--headless"));
    // DevTools over the pipe only: a port would be open to every local user.
    EXPECT_TRUE(has(L"--remote-debugging-pipe"));
    for (const auto& argument : arguments) {
        // Searches inside each argument, since this switch would carry a value and a whole
        // comparison would miss it.
        EXPECT_EQ(std::wstring::npos, argument.find(L"--remote-debugging-port")) << argument;
    }
    EXPECT_TRUE(has(L"--user-data-dir=/tmp/profile one"));
    EXPECT_TRUE(has(L"--a=1"));
    EXPECT_TRUE(has(L"--b=x y"));
    // The sandbox is given up only where Chromium cannot run sandboxed, decided at start.
    EXPECT_FALSE(has(L"--no-sandbox"));
    // The start page stays last, behind the extra arguments.
    EXPECT_EQ(L"about:blank", arguments.back());
}

// Three kinds of input: a known error name has its own status, an empty text is UNKNOWN, and a
// name missing from the mapping is UNEXPECTED_ERROR, not UNKNOWN.
TEST(NavigationErrors, NetworkErrorsMapToWebErrorStatuses) {
    const std::pair<const char*, COREWEBVIEW2_WEB_ERROR_STATUS> cases[] = {
        {"", COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN},
        {"net::ERR_CONNECTION_REFUSED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
        {"net::ERR_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
        {"net::ERR_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {"net::ERR_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
        {"net::ERR_CERT_DATE_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED},
        {"net::ERR_CERT_AUTHORITY_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID},
        {"net::ERR_SOMETHING_NEW", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR},
    };
    for (const auto& [text, status] : cases) {
        EXPECT_EQ(status, rt::WebErrorStatusOf(text)) << text;
    }
}

// A reply carries the value under "result", and the outcome is that value written as JSON text.
// Whatever JSON cannot express, such as undefined or NaN, becomes null, and so do a script that
// threw and a reply without a result. Minus zero, which also arrives as unserializableValue,
// becomes 0.
TEST(ScriptResults, EvaluationRepliesBecomeJson) {
    using nlohmann::json;
    const std::pair<json, const char*> cases[] = {
        {{{"result", {{"type", "number"}, {"value", 42}}}}, "42"},
        {{{"result", {{"type", "string"}, {"value", "a\"b"}}}}, "\"a\\\"b\""},
        {{{"result", {{"type", "undefined"}}}}, "null"},
        {{{"result", {{"type", "object"}, {"subtype", "null"}, {"value", nullptr}}}}, "null"},
        {{{"result", {{"type", "object"}, {"value", {{"a", 1}}}}}}, "{\"a\":1}"},
        {{{"result", {{"type", "number"}, {"unserializableValue", "NaN"}}}}, "null"},
        {{{"result", {{"type", "number"}, {"unserializableValue", "-0"}}}}, "0"},
        {{{"result", {{"type", "object"}}}, {"exceptionDetails", {{"text", "x"}}}}, "null"},
        {json::object(), "null"},
    };
    for (const auto& [reply, expected] : cases) {
        EXPECT_EQ(expected, rt::EvaluationResultJson(reply)) << reply.dump();
    }
}

// The nine UTF-8 bytes, two of them for the one non-ASCII letter, make twelve base64 characters
// without padding. An empty page still gives a complete URL prefix.
TEST(NavigateToString, HtmlBecomesABase64DataUrl) {
    EXPECT_EQ("data:text/html;charset=utf-8;base64,PGI+w6Q8L2I+",
              rt::HtmlDataUrl("<b>\xc3\xa4</b>"));
    EXPECT_EQ("data:text/html;charset=utf-8;base64,", rt::HtmlDataUrl(""));
}

// The platform follows the agent string the page sees, while the versions come from the engine's
// own string: an agent claiming 150 still reports 156. An agent that names no system gives Linux.
TEST(ClientHints, NameTheEngineVersionOnTheAgentsPlatformAndNeverHeadless) {
    const std::string engine = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like "
                               "Gecko) Chrome/156.0.8078.73 Safari/537.36";
    const struct {
        std::string userAgent;
        const char* platform;
    } cases[] = {
        {engine, "Linux"},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/150.0.0.0",
         "Windows"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) Chrome/150.0.0.0", "macOS"},
        {"QuellisTest/1.0", "Linux"},
    };
    for (const auto& c : cases) {
        auto hints = rt::cdp::UserAgentMetadata(c.userAgent, engine);
        EXPECT_EQ(c.platform, hints["platform"]) << c.userAgent;
        EXPECT_EQ("156.0.8078.73", hints["fullVersion"]) << c.userAgent;
        // Brands carry the major version only, the part of 156.0.8078.73 before the first dot.
        EXPECT_EQ("156", hints["brands"][0]["version"]) << c.userAgent;
        // Searches the whole serialised object, so the word is caught in whichever field it might
        // appear.
        EXPECT_EQ(std::string::npos, hints.dump().find("Headless")) << c.userAgent;
    }
    // An engine string without a version still gives a well-formed version of four zeros.
    EXPECT_EQ("0.0.0.0", rt::cdp::UserAgentMetadata("x", "no version")["fullVersion"]);
}

} // namespace
