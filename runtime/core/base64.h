#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Decodes standard base64 (the '+' '/' alphabet, as DevTools sends binary data). Padding is
// optional and line breaks are skipped; any other character, a dangling single character or
// data after the padding makes the whole text invalid (nullopt).
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
// Encodes bytes as standard base64 with padding.
std::string EncodeBase64(const std::string& bytes);

} // namespace rt
