#include "content/filter_suffixes.h"

#include <vector>

#include "content/filter_data.h"

namespace {

bool IsIpAddress(std::string_view host) {
    if (!host.empty() && host.front() == '[')
        return true;
    for (char c : host) {
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;
    }
    return !host.empty();
}

} // namespace

PublicSuffixes::PublicSuffixes(std::string_view listText) {
    // Keep only the rules, one after another, so the sets can view stable characters.
    std::string rules;
    rules.reserve(listText.size() / 2);
    size_t pos = 0;
    struct Span {
        size_t begin, size;
        char kind;
    };
    std::vector<Span> spans;
    while (pos < listText.size()) {
        size_t end = listText.find('\n', pos);
        if (end == std::string_view::npos)
            end = listText.size();
        std::string_view line = listText.substr(pos, end - pos);
        pos = end + 1;
        // A rule ends at the first white space.
        const size_t space = line.find_first_of(" \t\r");
        if (space != std::string_view::npos)
            line = line.substr(0, space);
        if (line.empty() || line.starts_with("//"))
            continue;
        char kind = 'r';
        if (line.starts_with("*.")) {
            kind = 'w';
            line.remove_prefix(2);
        } else if (line.front() == '!') {
            kind = 'e';
            line.remove_prefix(1);
        }
        if (line.empty())
            continue;
        spans.push_back({rules.size(), line.size(), kind});
        for (char c : line)
            rules += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    text_ = std::move(rules);
    for (const Span& s : spans) {
        const std::string_view rule(text_.data() + s.begin, s.size);
        (s.kind == 'w' ? wildcards_ : s.kind == 'e' ? exceptions_ : rules_).insert(rule);
    }
}

std::string_view PublicSuffixes::RegistrableDomain(std::string_view host) const {
    if (host.ends_with('.'))
        host.remove_suffix(1);
    if (host.empty() || IsIpAddress(host))
        return host;
    // Walk the host's dot-suffixes from the longest; the first that is a public suffix is the
    // longest one (the implicit "*" rule makes the last label one when nothing else matches).
    size_t suffixStart = host.rfind('.');
    suffixStart = suffixStart == std::string_view::npos ? 0 : suffixStart + 1;
    for (size_t start = 0;;) {
        const std::string_view suffix = host.substr(start);
        const size_t dot = suffix.find('.');
        if (exceptions_.contains(suffix)) {
            // The exception's own first label is the registrable part.
            suffixStart = start + dot + 1;
            break;
        }
        if (rules_.contains(suffix)) {
            suffixStart = start;
            break;
        }
        if (dot != std::string_view::npos && wildcards_.contains(suffix.substr(dot + 1))) {
            suffixStart = start;
            break;
        }
        if (dot == std::string_view::npos)
            break;
        start += dot + 1;
    }
    if (suffixStart == 0)
        return host;
    const size_t labelStart = host.rfind('.', suffixStart - 2);
    return labelStart == std::string_view::npos ? host : host.substr(labelStart + 1);
}

const PublicSuffixes& BuiltInPublicSuffixes() {
    static const PublicSuffixes suffixes(EmbeddedPublicSuffixList());
    return suffixes;
}
