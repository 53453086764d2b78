/*
 * Puts together the script text for one page: the noise script as given, then, if there is a
 * hiding sheet, a function that adopts it when the document's host is the expected one. Host and
 * sheet both pass through JavaScriptString, so a quote or backslash in a selector can't break out
 * of its literal.
 */
#include "content/filter_page_script.h"

#include "store/data_folder.h"

std::wstring JavaScriptString(std::string_view utf8) {
    const std::wstring text = FromUtf8(std::string(utf8));
    std::wstring out = L"\"";
    out.reserve(text.size() + 16);
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20 || c == 0x2028 || c == 0x2029 || c == L'<') {
            wchar_t escape[8];
            static const wchar_t kHex[] = L"0123456789abcdef";
            escape[0] = L'\\';
            escape[1] = L'u';
            for (int i = 0; i < 4; ++i)
                escape[2 + i] = kHex[(c >> (12 - 4 * i)) & 0xf];
            out.append(escape, 6);
        } else {
            out += c;
        }
    }
    out += L'"';
    return out;
}

std::wstring ProtectionScript(std::string_view host, std::string_view hidingSheet,
                              const std::wstring& noiseScript) {
    if (hidingSheet.empty() && noiseScript.empty())
        return {};
    std::wstring script = noiseScript;
    // The sheet is added to those already adopted, and an error leaves the page without it.
    if (!hidingSheet.empty()) {
        // A constructed sheet needs no root element yet, so it is in place before any paint.
        script += L"\n(function(){if(location.hostname!==" + JavaScriptString(host) +
                  L")return;try{var s=new CSSStyleSheet();s.replaceSync(" +
                  JavaScriptString(hidingSheet) +
                  L");document.adoptedStyleSheets=document.adoptedStyleSheets.concat([s]);}"
                  L"catch(e){}})();";
    }
    return script;
}
