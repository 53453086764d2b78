/*
 * Runs a script in a tab's page and turns what comes back into one line of text for the caller.
 * The script is wrapped in a function and handed to the newer of two execute calls when the engine
 * offers it, and its result or exception is described once the engine answers. That answer comes
 * after RunJavaScript has returned, so the callbacks carry their own copies and check the tab
 * again before they deliver.
 */
#include "tabs/run_javascript.h"

#include <algorithm>

#include "engine/ev_handler.h"
#include "store/address.h"
#include "tabs/tabs.h"

namespace {

// The line breaks at the two joins matter: the first puts the user's first line at 1 counting from
// 0, the second keeps a closing "//" comment in the script from swallowing the wrapper's end.
constexpr wchar_t kWrapperPrefix[] = L"(function(){try{\n";
constexpr wchar_t kWrapperSuffix[] =
    L"\n}catch(e){return 'Error: '+(e&&e.message?e.message:e);}})()";
constexpr size_t kMaxResultLength = 140;
// The page could not take the script (it is navigating, or its engine is gone).
constexpr wchar_t kNotRun[] = L"Error: the page did not run the script";

std::wstring UnquoteJsonString(const std::wstring& json) {
    std::wstring text;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        wchar_t c = json[i];
        // The bound leaves the closing quote alone. For "a\"b" the backslash is dropped and the
        // quote after it kept, giving a"b.
        if (c == L'\\' && i + 2 < json.size()) {
            const wchar_t next = json[++i];
            c = next == L'n' ? L'\n' : next == L'r' ? L'\r' : next == L't' ? L'\t' : next;
        }
        text += c;
    }
    return text;
}

} // namespace

std::wstring WrapUserScript(const std::wstring& script) {
    return kWrapperPrefix + script + kWrapperSuffix;
}

std::wstring DescribeScriptResult(const std::wstring& json) {
    std::wstring text = json;
    if (text.size() > 1 && text.front() == L'"' && text.back() == L'"')
        text = UnquoteJsonString(text);
    if (text.empty() || text == L"null")
        return L"JavaScript ran";
    // Cut before the prefix is added, so a long result comes to 150 characters: 8 for "Result: ",
    // 140 of text, the ellipsis and a space.
    if (text.size() > kMaxResultLength)
        text = text.substr(0, kMaxResultLength) + L"\u2026 ";
    return StartsWith(text, L"Error:") ? text : L"Result: " + text;
}

std::wstring DescribeScriptFailure(const std::wstring& name, const std::wstring& message,
                                   unsigned lineInWrapped) {
    std::wstring text = L"Error: ";
    if (!name.empty())
        text += name + L": ";
    text += message.empty() ? L"the script did not run" : message;
    if (text.size() > kMaxResultLength)
        text = text.substr(0, kMaxResultLength) + L"\u2026 ";
    // Added after the cut, so a long message cannot push the line number out; 0 stands for no
    // known line.
    if (lineInWrapped > 0)
        text += L" (line " + std::to_wstring(lineInWrapped) + L")";
    return text;
}

namespace {

// Reads one of the engine's strings and frees it; empty when the read failed.
template <typename Read> std::wstring ReadText(Read read) {
    LPWSTR text = nullptr;
    const HRESULT outcome = read(&text);
    std::wstring taken = SUCCEEDED(outcome) && text ? text : L"";
    // Runs whether or not the read succeeded: CoTaskMemFree accepts null, and the text has already
    // been copied.
    CoTaskMemFree(text);
    return taken;
}

// The engine that says whether the script ran tells syntax errors apart from scripts that
// returned nothing.
std::wstring DescribeOutcome(ICoreWebView2ExecuteScriptResult* result, unsigned lines) {
    BOOL succeeded = FALSE;
    if (!result || FAILED(result->get_Succeeded(&succeeded)))
        return kNotRun;
    if (succeeded)
        return DescribeScriptResult(
            ReadText([&](LPWSTR* json) { return result->get_ResultAsJson(json); }));
    Microsoft::WRL::ComPtr<ICoreWebView2ScriptException> exception;
    if (FAILED(result->get_Exception(&exception)) || !exception)
        return DescribeScriptFailure(L"", L"", 0);
    UINT32 line = 0;
    const std::wstring nameText = ReadText([&](LPWSTR* name) { return exception->get_Name(name); });
    const std::wstring messageText =
        ReadText([&](LPWSTR* message) { return exception->get_Message(message); });
    // A line that cannot be read becomes 0 and is not shown.
    if (FAILED(exception->get_LineNumber(&line)))
        line = 0;
    // A script cut short is found out at the wrapper's closing line, past the user's last.
    return DescribeScriptFailure(nameText, messageText, std::min<unsigned>(line, lines));
}

} // namespace

void RunJavaScript(const std::shared_ptr<Tab>& tab, const std::wstring& script,
                   ScriptResultHandler done) {
    // Here and for a blank script done is not called, so a caller cannot count on an answer.
    if (!tab || !tab->webview)
        return;
    if (Trim(script).empty())
        return;
    // The text reaches its handler only while its tab is still open.
    auto deliver = [weak = std::weak_ptr<Tab>(tab), done = std::move(done)](
                       const std::wstring& text) {
        auto live = weak.lock();
        if (live && live->alive && done)
            done(text);
    };
    Microsoft::WRL::ComPtr<ICoreWebView2> webview = tab->webview;
    Microsoft::WRL::ComPtr<ICoreWebView2_21> withResult;
    if (SUCCEEDED(webview.As(&withResult))) {
        // Two lines of script give 2, while the wrapper's closing line is 3; DescribeOutcome uses
        // this count to bring a 3 back to 2.
        const auto lines =
            static_cast<unsigned>(std::count(script.begin(), script.end(), L'\n')) + 1;
        WithHandler<ICoreWebView2ExecuteScriptWithResultCompletedHandler>(
            [deliver, lines](HRESULT outcome, ICoreWebView2ExecuteScriptResult* result) -> HRESULT {
                deliver(FAILED(outcome) ? std::wstring(kNotRun) : DescribeOutcome(result, lines));
                return S_OK;
            },
            [&](ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) {
                return withResult->ExecuteScriptWithResult(WrapUserScript(script).c_str(),
                                                           handler);
            });
        return;
    }
    // Without the newer interface only JSON comes back; exceptions the wrapper caught still show,
    // since it returns them as text.
    WithHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [deliver](HRESULT outcome, LPCWSTR json) -> HRESULT {
            deliver(FAILED(outcome) ? std::wstring(kNotRun)
                                    : DescribeScriptResult(json ? json : L""));
            return S_OK;
        },
        [&](ICoreWebView2ExecuteScriptCompletedHandler* handler) {
            return webview->ExecuteScript(WrapUserScript(script).c_str(), handler);
        });
}
