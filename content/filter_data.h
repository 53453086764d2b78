// The lists the build embeds: EasyList, EasyPrivacy and the public suffix list, as Debian
// ships them (the paths are the build's configuration).
#pragma once

#include <string_view>

std::string_view EmbeddedEasyList();
std::string_view EmbeddedEasyPrivacy();
std::string_view EmbeddedPublicSuffixList();
