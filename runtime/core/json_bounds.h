// Bounds on JSON the runtime takes from outside (a page's messages, Chromium's events about
// pages). Parsing is iterative, but writing a value back out and copying it recurse once per
// level: a message nested deeply enough ends the process with a stack overflow. Text past these
// bounds is refused before anything walks it; no real message comes near them.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

inline constexpr size_t kMostJsonDepth = 256;

// Whether text, read as JSON, nests arrays and objects at most maxDepth deep. It looks at each
// character once and skips strings (escapes included), so it holds for any text whatever it is.
bool JsonDepthWithin(std::string_view text, size_t maxDepth = kMostJsonDepth);

} // namespace rt
