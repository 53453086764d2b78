#include "tabs/run_javascript.h"

#include "engine/ev_handler.h"
#include "store/address.h"
#include "tabs/tabs.h"

namespace {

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
    if (text.size() > kMaxResultLength)
        text = text.substr(0, kMaxResultLength) + L"\u2026 ";
    return StartsWith(text, L"Error:") ? text : L"Result: " + text;
}

void RunJavaScript(const std::shared_ptr<Tab>& tab, const std::wstring& script,
                   ScriptResultHandler done) {
    if (!tab || !tab->webview)
        return;
    if (Trim(script).empty())
        return;
    Microsoft::WRL::ComPtr<ICoreWebView2> webview = tab->webview;
    WithHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [weak = std::weak_ptr<Tab>(tab), done = std::move(done)](HRESULT result,
                                                                 LPCWSTR json) -> HRESULT {
            auto live = weak.lock();
            if (!live || !live->alive)
                return S_OK;
            const std::wstring text =
                FAILED(result) ? std::wstring(kNotRun) : DescribeScriptResult(json ? json : L"");
            if (done)
                done(text);
            return S_OK;
        },
        [&](ICoreWebView2ExecuteScriptCompletedHandler* handler) {
            return webview->ExecuteScript(WrapUserScript(script).c_str(), handler);
        });
}
