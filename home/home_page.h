// The built-in home page: an HTML document generated from the shortcuts and settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "webview_api.h"

// The most the home page may weigh, in bytes of UTF-8: well inside what the engine takes
// (COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES), because Chromium needs seconds per megabyte of a
// string document before it shows it, and a quarter megabyte is still far more tiles than a
// window shows.
inline constexpr size_t kHomePageMaxBytes = 256 * 1024;
static_assert(kHomePageMaxBytes <= COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES);

// The whole document for a tab: light or dark by Settings.theme, or the incognito variant.
// Reads the shortcuts (which writes the defaults when no file exists) and nothing else. Holds
// the first shortcuts' tiles that fit in maxBytes of UTF-8.
std::wstring BuildHomePage(bool incognito, size_t maxBytes = kHomePageMaxBytes);

// Whether an address the engine reports is that of a document BuildHomePage made in this run of
// the browser: a data address (base64 or plain, as the engine reports a document loaded from a
// string) whose document begins with the home page's mark. The mark holds a secret drawn once a
// run, so a page loaded from any other string (typed, bookmarked, restored, dropped or opened from
// a link) is never taken for the home page: it shows its address and gets none of its powers.
bool IsHomePageAddress(const std::wstring& url);

// A script that writes html over the document a tab shows, keeping its history entry: the
// engine adds an entry for every navigation, but not for a document that rewrites itself. With
// onlyOverHomePage, a document that is not a home page of BuildHomePage's is left as it is.
std::wstring ReplaceDocumentScript(const std::wstring& html, bool onlyOverHomePage);

// Escapes " & ' < > for text and attribute values; a NUL becomes U+FFFD.
std::wstring HtmlEscape(const std::wstring& text);

// Colour of a tile as 0xRRGGBB: a hash of name + url into a ten-colour palette.
std::uint32_t TileColor(const std::wstring& name, const std::wstring& url);

// The favicon image address for a tile, or empty when there is none (javascript: urls, no host).
std::wstring FaviconUrl(const std::wstring& url);
