// What the filter engine's parts share: rule flags, kind bits, tokens and URL reading.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "content/filter_engine.h"

namespace filter {

enum Flag : std::uint16_t {
    kException = 1 << 0,
    kImportant = 1 << 1,
    kMatchCase = 1 << 2,
    kLeftAnchor = 1 << 3,  // "|" at the start: the URL's start
    kHostAnchor = 1 << 4,  // "||": the start of the host or of one of its labels
    kRightAnchor = 1 << 5, // "|" at the end: the URL's end
    kFirstParty = 1 << 6,  // applies to requests of the page's own site
    kThirdParty = 1 << 7,  // applies to requests of other sites
    kWholePage = 1 << 8,   // "@@…$document": nothing is blocked or hidden on the page
    kNoGenericHiding = 1 << 9,
    kNoHiding = 1 << 10,
};

constexpr std::uint32_t KindBit(RequestKind kind) {
    return 1u << static_cast<unsigned>(kind);
}
// Rules that name no kind apply to every kind but whole documents and pop-ups.
constexpr std::uint32_t kDefaultKinds =
    ((1u << (static_cast<unsigned>(RequestKind::Unknown) + 1)) - 1) &
    ~KindBit(RequestKind::Document) & ~KindBit(RequestKind::Popup);
constexpr std::uint32_t kAllKinds = (1u << (static_cast<unsigned>(RequestKind::Unknown) + 1)) - 1;

inline bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%' || (c >= 'A' && c <= 'Z');
}
// What "^" stands for: anything but a letter, a digit or one of "_-.%" (the URL's end too).
inline bool IsSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '_' || c == '-' || c == '.' || c == '%' || u >= 0x80);
}
inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr std::uint32_t kHashStart = 2166136261u;
inline std::uint32_t HashStep(std::uint32_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(Lower(c))) * 16777619u;
}
// Zero marks an empty slot of the token index.
inline std::uint32_t FinishHash(std::uint32_t hash) {
    return hash == 0 ? 1 : hash;
}
inline std::uint32_t TokenHash(std::string_view token) {
    std::uint32_t hash = kHashStart;
    for (char c : token)
        hash = HashStep(hash, c);
    return FinishHash(hash);
}

// Fills an index from (token hash or 0 for none, id) pairs sorted by hash, each hash's ids in
// the order given.
void BuildTokenIndex(FilterEngine::TokenIndex& index,
                     const std::vector<std::pair<std::uint32_t, std::uint32_t>>& byToken);

// The ids the index holds under hash, in order; f returns true to stop.
template <class F> bool ForEachUnderHash(const FilterEngine::TokenIndex& index, std::uint32_t hash,
                                         F f) {
    if (index.keys.empty())
        return false;
    for (size_t slot = hash & index.mask; index.keys[slot] != 0; slot = (slot + 1) & index.mask) {
        if (index.keys[slot] != hash)
            continue;
        for (std::uint32_t k = index.starts[slot]; k < index.starts[slot + 1]; ++k) {
            if (f(index.ids[k]))
                return true;
        }
        break;
    }
    return false;
}

// The host of an absolute URL: after "scheme://" and any "user@", up to the port or path.
struct UrlParts {
    size_t hostBegin = 0;
    size_t hostEnd = 0;
};
UrlParts ReadUrl(std::string_view url);

// Whether pattern ("*" any run, "^" a separator or the end) matches text from start on; with
// anchoredEnd the match must reach the end of text, with floating it may begin anywhere from
// start on.
bool MatchPattern(std::string_view pattern, std::string_view text, size_t start, bool anchoredEnd,
                  bool floating);

// host equals domain or ends with "." followed by it.
inline bool IsDomainOf(std::string_view host, std::string_view domain) {
    return host.size() >= domain.size() && host.ends_with(domain) &&
           (host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.');
}

} // namespace filter
