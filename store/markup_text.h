// Text written into markup: the generated home page (HTML) and what a voice is given to speak
// (speech XML). Pure functions on UTF-16 text.
#pragma once

#include <string>

// The text with '"', '&', '<' and '>' written as entities, in one pass, and '\'' too ("&#39;")
// when apostrophes is set (attribute values that may be single-quoted). A NUL becomes U+FFFD:
// the markup travels as a C string, which a NUL would end there, and a parser would take it for
// the replacement character anyway.
std::wstring EscapeMarkup(const std::wstring& text, bool apostrophes);
