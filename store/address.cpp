#include "store/address.h"

#include <algorithm>
#include <cwctype>

#include "store/data_folder.h"
#include "store/settings.h"

const SearchEngine SearchEngines[SearchEngineCount] = {
    {L"Google", L"www.google.com", L"/search?q=", L"/search", L"q"},
    {L"Bing", L"www.bing.com", L"/search?q=", L"/search", L"q"},
    {L"DuckDuckGo", L"duckduckgo.com", L"/?q=", L"/", L"q"},
    {L"Yahoo", L"search.yahoo.com", L"/search?p=", L"/search", L"p"},
};

const SearchEngine& CurrentSearchEngine() {
    int index = Settings.search;
    // The index comes from the settings, so it is checked before it reaches the array: -1 or 4
    // selects entry 0.
    return SearchEngines[index >= 0 && index < SearchEngineCount ? index : 0];
}

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The bound is tested before the character is read. Text of only white space moves begin up to
    // end, and the result is empty.
    while (begin < end && iswspace(text[begin])) {
        ++begin;
    }
    while (end > begin && iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::wstring ToLower(const std::wstring& text) {
    std::wstring lower = text;
    for (wchar_t& c : lower) {
        // Converts one code unit at a time, so the length is unchanged and surrogate pairs are not
        // mapped as one character.
        c = static_cast<wchar_t>(towlower(c));
    }
    return lower;
}

std::wstring OneLine(const std::wstring& text) {
    std::wstring words;
    bool space = false;
    for (wchar_t c : text) {
        if (std::iswspace(c) || c < 0x20) {
            space = !words.empty();
            continue;
        }
        if (space)
            words += L' ';
        space = false;
        words += c;
    }
    return words;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsJavaScriptUrl(const std::wstring& text) {
    return StartsWith(ToLower(Trim(text)), L"javascript:");
}

bool IsHttpUrl(const std::wstring& url) {
    std::wstring lower = ToLower(url);
    return StartsWith(lower, L"http://") || StartsWith(lower, L"https://");
}

bool IsInternalUrl(const std::wstring& url) {
    return url == HomeUrl || StartsWith(ToLower(url), L"data:text/html");
}

std::wstring UrlHost(const std::wstring& url) {
    size_t scheme = url.find(L"://");
    // Without "://" the host starts at the first character, so "Example.org:8080/a" gives
    // "example.org".
    size_t begin = scheme == std::wstring::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of(L"/?#", begin);
    std::wstring host =
        url.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    // User information before an "@" is not recognised: such a url yields the user name.
    size_t colon = host.find(L':');
    if (colon != std::wstring::npos) {
        host.resize(colon);
    }
    return ToLower(host);
}

std::wstring UrlOrigin(const std::wstring& url) {
    if (!IsHttpUrl(url))
        return {};
    // Every position below is taken from this copy, and the result is built from it, so spellings
    // that differ only in case yield the same origin.
    const std::wstring lower = ToLower(url);
    const std::wstring scheme = lower.substr(0, lower.find(L"://"));
    const size_t begin = scheme.size() + 3;
    const size_t end = lower.find_first_of(L"/?#", begin);
    std::wstring authority =
        lower.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    // User information is not part of the site.
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos)
        authority.erase(0, at + 1);
    // The port follows the last colon, except inside a bracketed IPv6 host.
    const size_t colon = authority.rfind(L':');
    const size_t bracket = authority.rfind(L']');
    // In "[::1]" the last colon (2) lies before the bracket (4) and belongs to the host; in
    // "[::1]:8080" the colon at 5 starts the port.
    if (colon != std::wstring::npos && (bracket == std::wstring::npos || colon > bracket)) {
        const std::wstring port = authority.substr(colon + 1);
        if (port.empty() || (scheme == L"http" && port == L"80") ||
            (scheme == L"https" && port == L"443"))
            authority.resize(colon);
    }
    if (authority.empty())
        return {};
    return scheme + L"://" + authority;
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

std::wstring DecodeJavaScriptUrl(const std::wstring& text) {
    const size_t schemeLength = 11; // "javascript:"
    std::wstring body = Trim(text);
    body.erase(0, std::min(schemeLength, body.size()));
    std::wstring script;
    script.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        // Each escape is one code unit of that value: UTF-8 sequences are not combined.
        if (body[i] == L'%' && i + 2 < body.size() && HexDigitValue(body[i + 1]) >= 0 &&
            HexDigitValue(body[i + 2]) >= 0) {
            script +=
                static_cast<wchar_t>(HexDigitValue(body[i + 1]) * 16 + HexDigitValue(body[i + 2]));
            i += 2;
        } else {
            script += body[i];
        }
    }
    return script;
}

std::wstring EncodeQueryComponent(const std::wstring& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::wstring encoded;
    // The bytes are taken as unsigned, since a negative char shifted right would index outside
    // digits. U+00E9 is the bytes C3 A9 and becomes "%C3%A9".
    for (unsigned char byte : ToUtf8(text)) {
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~';
        if (unreserved) {
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(digits[byte >> 4]);
            encoded += static_cast<wchar_t>(digits[byte & 0xF]);
        }
    }
    return encoded;
}

std::wstring SearchResultsUrl(const std::wstring& text) {
    const SearchEngine& engine = CurrentSearchEngine();
    return std::wstring(L"https://") + engine.host + engine.resultsPath +
           EncodeQueryComponent(text);
}

std::wstring ResolveAddressInput(const std::wstring& typed) {
    std::wstring t = Trim(typed);
    // Only U+0020 makes a search: other inner white space does not count.
    bool looksLikeAddress =
        t.find(L' ') == std::wstring::npos && t.find(L'.') != std::wstring::npos;
    // "example.org" is an address, while "localhost" and "what is example.org" are searches. Empty
    // input also lands here and gives a results url with an empty query.
    if (!looksLikeAddress) {
        return SearchResultsUrl(t);
    }
    return IsHttpUrl(t) ? t : L"https://" + t;
}

std::wstring NormalizeEntryUrl(const std::wstring& url) {
    if (IsJavaScriptUrl(url) || IsHttpUrl(url)) {
        return url;
    }
    return L"https://" + url;
}

std::wstring DefaultEntryName(const std::wstring& url) {
    if (IsJavaScriptUrl(url)) {
        return L"JavaScript";
    }
    std::wstring host = UrlHost(url);
    // A url that starts with "/" has no host, so the url itself serves as the name.
    return host.empty() ? url : host;
}
