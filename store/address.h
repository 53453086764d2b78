// What a piece of text means as an address: typed input, searches, stored entry urls, and the
// url predicates used across the browser. Pure functions on UTF-16 text.
#pragma once

#include <string>

// The generated home page's internal address; never sent to the engine.
inline constexpr wchar_t HomeUrl[] = L"quellisbrowser://home";

struct SearchEngine {
    const wchar_t* name;        // display name
    const wchar_t* host;        // public web-search host
    const wchar_t* resultsPath; // appended to "https://" + host, then the encoded query
    const wchar_t* formPath;    // the home page form's action path
    const wchar_t* queryKey;    // the home page input's name
};
inline constexpr int SearchEngineCount = 4;
extern const SearchEngine SearchEngines[SearchEngineCount];

// The engine of Settings.search; index 0 for any value outside 0..3.
const SearchEngine& CurrentSearchEngine();

std::wstring Trim(const std::wstring& text);
std::wstring ToLower(const std::wstring& text);
// Text laid out over lines as one line: each run of white space and control characters is one
// space, and none is left at either end.
std::wstring OneLine(const std::wstring& text);
bool StartsWith(const std::wstring& text, const std::wstring& prefix);
// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(wchar_t c);

bool IsJavaScriptUrl(const std::wstring& text);
bool IsHttpUrl(const std::wstring& url);
// HomeUrl exactly, or a page loaded from a string ("data:text/html", any case): an address that
// is no web page's. Any page can have one; only IsHomePageAddress (home/) tells the browser's
// own home page.
bool IsInternalUrl(const std::wstring& url);
// Lowercased host without port; may be empty.
std::wstring UrlHost(const std::wstring& url);
// The site an http(s) address belongs to, as a permission names it: the lowercased scheme and
// host with the port when it is not the scheme's own ("https://example.org",
// "http://127.0.0.1:8080"). Empty for any other address: such a page cannot hold a permission.
std::wstring UrlOrigin(const std::wstring& url);
// Script text of a "javascript:" url; IsJavaScriptUrl(text) must hold.
std::wstring DecodeJavaScriptUrl(const std::wstring& text);

// The address bar's Enter rule: an address (no space, a dot) or a search. Never empty. The home
// page's search box applies the same rule in its own script (home/home_page.cpp).
std::wstring ResolveAddressInput(const std::wstring& typed);
// Percent-encodes the UTF-8 bytes except ASCII letters, digits and "-._~".
std::wstring EncodeQueryComponent(const std::wstring& text);
// Results url of the current search engine for a not yet encoded search text.
std::wstring SearchResultsUrl(const std::wstring& text);

// Url of a bookmark or shortcut before it is saved: "https://" added unless http(s) or
// javascript.
std::wstring NormalizeEntryUrl(const std::wstring& url);
// Name of a bookmark or shortcut saved without one.
std::wstring DefaultEntryName(const std::wstring& url);
