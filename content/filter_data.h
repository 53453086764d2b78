// The lists the build embeds: EasyList, EasyPrivacy and the public suffix list, as Debian
// ships them (the paths are the build's configuration).
#pragma once

#include <string>
#include <string_view>

std::string_view EmbeddedEasyList();
std::string_view EmbeddedEasyPrivacy();
std::string_view EmbeddedPublicSuffixList();

// The same bytes read from the program's file instead of its mapped image, so that reading a
// list once leaves none of its pages resident; the mapped bytes when the file cannot be read.
std::string ReadEmbedded(std::string_view embedded);
