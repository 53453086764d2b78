// The built-in home page: an HTML document generated from the shortcuts and settings.
#pragma once

#include <cstdint>
#include <string>

// The whole document for a tab: light or dark by Settings.theme, or the incognito variant.
// Reads the shortcuts (which writes the defaults when no file exists) and nothing else.
std::wstring BuildHomePage(bool incognito);

// Escapes " & ' < > for text and attribute values.
std::wstring HtmlEscape(const std::wstring& text);

// Colour of a tile as 0xRRGGBB: a hash of name + url into a ten-colour palette.
std::uint32_t TileColor(const std::wstring& name, const std::wstring& url);

// The favicon image address for a tile, or empty when there is none (javascript: urls, no host).
std::wstring FaviconUrl(const std::wstring& url);
