// Reading lists into rules, and building the token index the decisions look rules up by.
#include "content/filter_engine.h"

#include <algorithm>
#include <unordered_set>

#include "content/filter_internal.h"

using namespace filter;

namespace {

// Several option names can stand for one kind: "css" and "stylesheet" both give Stylesheet,
// "beacon" and "ping" both give Ping. A new alias only needs a new row in the table below.
struct KindName {
    std::string_view name;
    RequestKind kind;
};
constexpr KindName kKindNames[] = {
    {"script", RequestKind::Script},
    {"image", RequestKind::Image},
    {"stylesheet", RequestKind::Stylesheet},
    {"css", RequestKind::Stylesheet},
    {"xmlhttprequest", RequestKind::XmlHttpRequest},
    {"xhr", RequestKind::XmlHttpRequest},
    {"subdocument", RequestKind::Subdocument},
    {"frame", RequestKind::Subdocument},
    {"font", RequestKind::Font},
    {"media", RequestKind::Media},
    {"websocket", RequestKind::WebSocket},
    {"ping", RequestKind::Ping},
    {"beacon", RequestKind::Ping},
    {"other", RequestKind::Other},
    {"object", RequestKind::Object},
    {"object-subrequest", RequestKind::Object},
    {"document", RequestKind::Document},
    {"doc", RequestKind::Document},
    {"popup", RequestKind::Popup},
};

// Cuts blanks from both ends without copying, so the result lives only as long as the text it
// views. "\r" goes from the back only, for lists with CRLF line ends; "\n" is not handled because
// callers have already split the text at it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Selectors that only a script could apply (text matching, climbing the tree, styles): a
// style sheet must never see them, one bad selector would void its neighbours.
bool IsProceduralSelector(std::string_view selector) {
    // A plain substring test, whatever the place in the selector. "{" is listed because it would
    // end the selector and open a rule body in the style sheet; one inside a quoted attribute
    // value turns the selector down as well.
    constexpr std::string_view kProcedural[] = {
        ":-abp-",       ":has-text(", ":xpath(",        ":upward(",
        ":style(",      ":remove(",   ":matches-",      ":min-text-length(",
        ":watch-attr(", ":others(",   ":remove-attr(",  ":remove-class(",
        ":if(",         ":if-not(",   ":nth-ancestor(", ":spath(",
        ":contains(",   "{",
    };
    for (std::string_view p : kProcedural) {
        if (selector.find(p) != std::string_view::npos)
            return true;
    }
    return false;
}

// Where the element-hiding separator of a line is: "##" or "#@#" after a domain list that
// holds none of the characters a URL pattern would. npos for a network rule.
size_t HidingSeparator(std::string_view line, size_t* markerSize, bool* exception, bool* other) {
    // Walks to the first "#" that starts a marker. "example.com##.ad" gives 11 with a marker size
    // of 2; "##.ad" gives 0, an empty domain list. The out parameters mean something only when the
    // result is not npos, and other is set for markers whose rules the engine does not apply.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        // These characters belong to URL patterns, so meeting one before any marker settles that
        // the line is a network rule. "@@" exceptions stop here at their first character, while
        // "#@#" is still found because its "#" comes first.
        if (c == '/' || c == '|' || c == '@' || c == '"' || c == '!' || c == '$' || c == '^')
            return std::string_view::npos;
        if (c != '#')
            continue;
        std::string_view rest = line.substr(i);
        *exception = false;
        *other = false;
        if (rest.starts_with("##")) {
            *markerSize = 2;
        } else if (rest.starts_with("#@#")) {
            *markerSize = 3;
            *exception = true;
        } else if (rest.starts_with("#?#") || rest.starts_with("#$#") || rest.starts_with("#%#")) {
            *markerSize = 3;
            *other = true;
        } else if (rest.starts_with("#@?#") || rest.starts_with("#@$#") ||
                   rest.starts_with("#@%#")) {
            *markerSize = 4;
            *other = true;
        } else {
            continue;
        }
        return i;
    }
    return std::string_view::npos;
}

// The tokens of a pattern that a matching URL must hold as whole tokens: runs of token
// characters with a literal non-token character (or an anchor) on both sides.
template <class F> void ForEachPatternToken(std::string_view pattern, std::uint16_t flags, F f) {
    size_t i = 0;
    while (i < pattern.size()) {
        if (!IsTokenChar(pattern[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < pattern.size() && IsTokenChar(pattern[end]))
            ++end;
        // Without an anchor, a run at the very start or end of the pattern may be only part of a
        // longer token in the URL: "foo" also matches a URL holding "xfoo". The same goes for a
        // run beside "*". Indexing a rule under such a partial token would make lookups miss it.
        const bool startOk =
            i == 0 ? (flags & (kLeftAnchor | kHostAnchor)) != 0 : pattern[i - 1] != '*';
        const bool endOk =
            end == pattern.size() ? (flags & kRightAnchor) != 0 : pattern[end] != '*';
        if (startOk && endOk)
            f(pattern.substr(i, end - i));
        i = end;
    }
}

// Tokens every URL holds: an index under them would be looked at for every request.
bool IsCommonToken(std::string_view token) {
    constexpr std::string_view kCommon[] = {"http", "https", "www", "com", "net", "org",
                                            "js",   "html",  "php", "jpg", "png", "gif"};
    return std::find(std::begin(kCommon), std::end(kCommon), token) != std::end(kCommon);
}

// A badfilter rule's target: the same text with that one option taken out.
std::string WithoutBadFilter(std::string_view line) {
    // "||ads.example^$script,badfilter" becomes "||ads.example^$script", and with badfilter as the
    // only option the "$" goes too. The other options keep their order and spelling, since AddList
    // compares the result with whole lines as text.
    const size_t dollar = line.rfind('$');
    if (dollar == std::string_view::npos)
        return std::string(line);
    std::string options;
    std::string_view rest = line.substr(dollar + 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view option = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (option == "badfilter")
            continue;
        if (!options.empty())
            options += ',';
        options += option;
    }
    std::string out(line.substr(0, dollar));
    if (!options.empty())
        out += "$" + options;
    return out;
}

} // namespace

// A linear, case-sensitive search. AddNetwork relies on Unknown to tell an option it does not
// support from a request kind.
RequestKind RequestKindByName(std::string_view name) {
    for (const KindName& k : kKindNames) {
        if (k.name == name)
            return k.kind;
    }
    return RequestKind::Unknown;
}

FilterEngine::FilterEngine() : FilterEngine(&BuiltInPublicSuffixes()) {}
// Only the pointer is kept, so the suffix table must outlive the engine.
FilterEngine::FilterEngine(const PublicSuffixes* suffixes) : suffixes_(suffixes) {}

// Rules hold offsets into text_ rather than pointers, so they stay right when the buffer moves as
// it grows. No terminator is written and repeated text is not shared: the caller must store the
// size beside the offset.
std::uint32_t FilterEngine::AddText(std::string_view text) {
    const auto offset = static_cast<std::uint32_t>(text_.size());
    text_.append(text.data(), text.size());
    return offset;
}

void FilterEngine::AddList(std::string_view text) {
    built_ = false;
    // Rules a "badfilter" rule cancels are known before any is added.
    std::unordered_set<std::string> cancelled;
    // A first pass over the whole text, because a badfilter rule may stand after the rule it
    // cancels. The set lives for this call only, so a list cancels nothing in a list added by
    // another call.
    for (size_t at = text.find("badfilter"); at != std::string_view::npos;
         at = text.find("badfilter", at + 1)) {
        const size_t begin = text.rfind('\n', at);
        const size_t end = text.find('\n', at);
        const std::string_view line =
            Trim(text.substr(begin == std::string_view::npos ? 0 : begin + 1,
                             (end == std::string_view::npos ? text.size() : end) -
                                 (begin == std::string_view::npos ? 0 : begin + 1)));
        cancelled.insert(WithoutBadFilter(line));
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // The whole trimmed line must equal the target's text. The badfilter rule itself usually
        // differs from it and goes on to AddNetwork, which does not know the option and counts the
        // rule as unsupported.
        if (!cancelled.empty() && cancelled.contains(std::string(line))) {
            ++counts_.unsupported;
            continue;
        }
        AddLine(line);
    }
}

void FilterEngine::AddLine(std::string_view line) {
    // Besides blank lines, this passes over "!" comments and "[...]" headers without counting
    // them.
    if (line.empty() || line.front() == '!' || line.front() == '[')
        return;
    size_t markerSize = 0;
    bool exception = false, other = false;
    // Looked for before the line is taken as a network rule, because a selector may hold "$" or
    // "|", which AddNetwork would read as pattern syntax.
    const size_t separator = HidingSeparator(line, &markerSize, &exception, &other);
    if (separator != std::string_view::npos) {
        const std::string_view selector = Trim(line.substr(separator + markerSize));
        // The order matters: AddHiding comes last, so it stores nothing for a selector that an
        // earlier test turned down. It counts the rules it keeps, while its failures are counted
        // here; AddNetwork does all its own counting, so its result is not needed.
        if (other || selector.empty() || selector.starts_with("+js(") ||
            selector.starts_with('^') || IsProceduralSelector(selector) ||
            !AddHiding(line.substr(0, separator), selector, exception))
            ++counts_.unsupported;
        return;
    }
    AddNetwork(line);
}

bool FilterEngine::AddHiding(std::string_view domains, std::string_view selector, bool exception) {
    HidingRule rule;
    // The index of the first entry is taken now and the entries are appended together after the
    // loop. Nothing else may append to domains_ in between, or the rule would point at another
    // rule's entries. Gathering them in a local vector also means a rejected rule adds none.
    rule.domains = static_cast<std::uint32_t>(domains_.size());
    std::vector<DomainEntry> entries;
    while (!domains.empty()) {
        const size_t comma = domains.find(',');
        std::string_view entry = Trim(domains.substr(0, comma));
        domains = comma == std::string_view::npos ? std::string_view() : domains.substr(comma + 1);
        if (entry.empty())
            continue;
        DomainEntry e;
        if (entry.front() == '~') {
            e.negated = 1;
            entry.remove_prefix(1);
        }
        // "~google.*" ends up as the text "google" with both negated and entity set. The "~" has
        // to be taken off first, so that the stored name is bare.
        if (entry.ends_with(".*")) {
            e.entity = 1;
            entry.remove_suffix(2);
        }
        // A slash, or a "*" other than the final ".*", has no form in DomainEntry, so the whole
        // rule is dropped rather than kept with fewer domains, which would change where it
        // applies.
        if (entry.empty() || entry.find_first_of("/*") != std::string_view::npos)
            return false;
        std::string lower(entry);
        std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
        e.text = AddText(lower);
        e.size = static_cast<std::uint16_t>(lower.size());
        entries.push_back(e);
    }
    domains_.append(entries.data(), entries.size());
    rule.domainCount = static_cast<std::uint16_t>(entries.size());
    rule.selector = AddText(selector);
    rule.selectorSize = static_cast<std::uint32_t>(selector.size());
    rule.exception = exception;
    hiding_.push_back(rule);
    ++counts_.hiding;
    return true;
}

bool FilterEngine::AddNetwork(std::string_view line) {
    std::uint16_t flags = 0;
    if (line.starts_with("@@")) {
        flags |= kException;
        line.remove_prefix(2);
    }
    std::string_view pattern = line;
    std::string_view options;
    const size_t dollar = line.rfind('$');
    if (dollar != std::string_view::npos) {
        // A "$" inside a regular expression ends no pattern.
        const size_t lastSlash = line.rfind('/');
        // The last "$" normally starts the options. In "/ads$/" a slash follows it, so the line
        // stays whole and is then skipped as a regular expression; in "/ads/$script" the last
        // slash comes before the "$", so the options are split off.
        if (!(line.front() == '/' && lastSlash != std::string_view::npos && lastSlash > dollar)) {
            pattern = line.substr(0, dollar);
            options = line.substr(dollar + 1);
        }
    }
    // Any pattern between two slashes is taken for a regular expression, even a plain path such as
    // "/banner/". It is counted under regex, not under unsupported.
    if (pattern.size() > 1 && pattern.front() == '/' && pattern.back() == '/') {
        ++counts_.regex;
        return false;
    }

    std::uint32_t kinds = 0, notKinds = 0;
    bool party1 = true, party3 = true;
    std::vector<DomainEntry> entries;
    while (!options.empty()) {
        const size_t comma = options.find(',');
        std::string_view option = Trim(options.substr(0, comma));
        options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
        const bool negated = option.starts_with('~');
        if (negated)
            option.remove_prefix(1);
        // Each party option rules out the other side: "third-party" clears party1 and
        // "~third-party" clears party3. With neither option both stay true, and the rule gets both
        // party flags.
        if (option == "third-party" || option == "3p") {
            (negated ? party3 : party1) = false;
        } else if (option == "first-party" || option == "1p") {
            (negated ? party1 : party3) = false;
        } else if (option == "match-case") {
            flags |= kMatchCase;
        } else if (option == "important") {
            flags |= kImportant;
        } else if (option == "all" && !negated) {
            kinds |= kAllKinds;
        } else if (option.starts_with("domain=") || option.starts_with("from=")) {
            std::string_view list = option.substr(option.find('=') + 1);
            // Domains are separated by "|" here because "," already separates the options. Unlike
            // in AddHiding, an empty entry, as in "a.com||b.com", rejects the whole rule.
            while (!list.empty()) {
                const size_t bar = list.find('|');
                std::string_view entry = list.substr(0, bar);
                list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
                DomainEntry e;
                if (entry.starts_with('~')) {
                    e.negated = 1;
                    entry.remove_prefix(1);
                }
                if (entry.ends_with(".*")) {
                    e.entity = 1;
                    entry.remove_suffix(2);
                }
                if (entry.empty() || entry.find_first_of("/*") != std::string_view::npos) {
                    ++counts_.unsupported;
                    return false;
                }
                std::string lower(entry);
                std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
                e.text = AddText(lower);
                e.size = static_cast<std::uint16_t>(lower.size());
                entries.push_back(e);
            }
        } else if ((option == "generichide" || option == "ghide") && (flags & kException)) {
            flags |= kNoGenericHiding;
            kinds |= KindBit(RequestKind::Document);
        } else if ((option == "elemhide" || option == "ehide") && (flags & kException)) {
            flags |= kNoHiding;
            kinds |= KindBit(RequestKind::Document);
        } else if (option.starts_with("redirect=") || option.starts_with("rewrite=")) {
            // Blocked here: the engine answers with an empty response, never a substitute.
        } else if ((option == "document" || option == "doc") && !negated && (flags & kException)) {
            flags |= kWholePage;
            kinds |= KindBit(RequestKind::Document);
        } else if (const RequestKind kind = RequestKindByName(option);
                   kind != RequestKind::Unknown) {
            (negated ? notKinds : kinds) |= KindBit(kind);
        } else {
            ++counts_.unsupported;
            return false;
        }
    }
    // "third-party,first-party" clears both sides, so the rule could match no request.
    if (!party1 && !party3) {
        ++counts_.unsupported;
        return false;
    }
    // The default set is filled in before the negated kinds are taken out. With "~script" alone,
    // kinds is still 0 here, so the rule gets the default kinds less Script.
    if (kinds == 0)
        kinds = kDefaultKinds;
    kinds &= ~notKinds;
    // A rule that can only meet pop-ups never meets a request.
    if ((kinds & ~KindBit(RequestKind::Popup)) == 0) {
        ++counts_.unsupported;
        return false;
    }
    if (party1)
        flags |= kFirstParty;
    if (party3)
        flags |= kThirdParty;

    // "||" is tested before "|", since the shorter test would match both and leave a stray bar in
    // the pattern.
    if (pattern.starts_with("||")) {
        flags |= kHostAnchor;
        pattern.remove_prefix(2);
    } else if (pattern.starts_with('|')) {
        flags |= kLeftAnchor;
        pattern.remove_prefix(1);
    }
    if (pattern.ends_with('|')) {
        flags |= kRightAnchor;
        pattern.remove_suffix(1);
    }
    // A wildcard at an edge cancels the anchor there: "||*ads" means the same as "ads" anywhere.
    // The flag must go with the star, or ForEachPatternToken would take "ads" for a whole token
    // and the index would miss URLs holding "myads".
    if (pattern.starts_with('*')) {
        flags &= ~(kLeftAnchor | kHostAnchor);
        while (pattern.starts_with('*'))
            pattern.remove_prefix(1);
    }
    if (pattern.ends_with('*')) {
        flags &= ~kRightAnchor;
        while (pattern.ends_with('*'))
            pattern.remove_suffix(1);
    }

    static_assert(kAllKinds <= UINT16_MAX, "a rule's kinds are kept in sixteen bits");
    // patternSize has sixteen bits, so a longer pattern would be cut short in the cast. The test
    // stands before anything is appended for the pattern.
    if (pattern.size() > UINT16_MAX) {
        ++counts_.unsupported;
        return false;
    }
    NetworkRule rule;
    rule.flags = flags;
    rule.kinds = static_cast<std::uint16_t>(kinds);
    rule.domains = static_cast<std::uint32_t>(domains_.size());
    rule.domainCount = static_cast<std::uint16_t>(entries.size());
    domains_.append(entries.data(), entries.size());
    std::string text(pattern);
    // Unless match-case is set, the pattern is stored in lower case once here, so that it need not
    // be folded at each comparison.
    if (!(flags & kMatchCase))
        std::transform(text.begin(), text.end(), text.begin(), Lower);
    rule.pattern = AddText(text);
    rule.patternSize = static_cast<std::uint16_t>(text.size());
    rules_.push_back(rule);
    ++((flags & kException) ? counts_.exceptions : counts_.network);
    return true;
}

void filter::BuildTokenIndex(FilterEngine::TokenIndex& index,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& byToken) {
    // byToken: (token hash or 0, rule) sorted by hash.
    size_t distinct = 0;
    // byToken is sorted, so a hash is new exactly when it differs from the one before it. Hash 0
    // means "no token" and takes no slot.
    for (size_t i = 0; i < byToken.size(); ++i) {
        if (byToken[i].first != 0 && (i == 0 || byToken[i].first != byToken[i - 1].first))
            ++distinct;
    }
    // Filled to at most seven tenths: probe runs stay short, and the table stays small.
    size_t slots = 16;
    // With 11 distinct hashes, 16 slots do, as 112 is not below 110; with 12, 112 is below 120 and
    // the table doubles to 32. The size must stay a power of two for the mask to work, and the
    // slots left empty are what ends a probe for an absent hash.
    while (slots * 7 < distinct * 10)
        slots *= 2;
    index.keys.assign(slots, 0);
    index.starts.assign(slots + 1, 0);
    index.mask = slots - 1;
    index.untokened.clear();
    auto slotOf = [&](std::uint32_t hash) {
        // Linear probing, wrapping round at the end of the table. It returns the slot holding the
        // hash or else the first empty one, so the same function serves to insert and, once all
        // keys are in, to find.
        size_t slot = hash & index.mask;
        while (index.keys[slot] != 0 && index.keys[slot] != hash)
            slot = (slot + 1) & index.mask;
        return slot;
    };
    // Each hash takes its slot and counts its run there, the counts become offsets, then the
    // runs are written where their offsets say.
    for (size_t i = 0; i < byToken.size();) {
        const std::uint32_t hash = byToken[i].first;
        size_t j = i;
        while (j < byToken.size() && byToken[j].first == hash)
            ++j;
        if (hash == 0) {
            // Hash 0 marks an empty slot in keys, so these rules cannot be stored in the table and
            // get their own list.
            for (size_t k = i; k < j; ++k)
                index.untokened.push_back(byToken[k].second);
        } else {
            const size_t slot = slotOf(hash);
            index.keys[slot] = hash;
            // The count goes one place past its slot, so that the running sum below turns it into
            // the run's end. With 3 rules in slot 2 and 1 in slot 5, starts becomes 0 up to slot
            // 2, 3 for slots 3 to 5 and 4 from slot 6 on: the runs are [0, 3) and [3, 4).
            index.starts[slot + 1] = static_cast<std::uint32_t>(j - i);
        }
        i = j;
    }
    for (size_t slot = 0; slot < slots; ++slot)
        index.starts[slot + 1] += index.starts[slot];
    index.ids.assign(index.starts[slots], 0);
    for (size_t i = 0; i < byToken.size();) {
        const std::uint32_t hash = byToken[i].first;
        size_t j = i;
        while (j < byToken.size() && byToken[j].first == hash)
            ++j;
        if (hash != 0) {
            // Every key is in place by now, so slotOf finds the slot the first pass chose. Writing
            // before the sums were complete would put the runs on top of each other.
            std::uint32_t at = index.starts[slotOf(hash)];
            for (size_t k = i; k < j; ++k)
                index.ids[at++] = byToken[k].second;
        }
        i = j;
    }
}

void FilterEngine::Build() {
    text_.shrink_to_fit();
    rules_.shrink_to_fit();
    domains_.shrink_to_fit();
    hiding_.shrink_to_fit();
    // Each rule goes under its rarest token, so that a URL's tokens bring few candidates.
    // The tokens' counts from one sorted array: a map of a node per token would leave its
    // many small blocks behind in the heap once the index is built.
    std::vector<std::uint32_t> all;
    // The tokens of all the rules are counted together before any rule is placed, as a token's
    // rarity is known only once every rule has been seen.
    for (const NetworkRule& rule : rules_) {
        ForEachPatternToken(Text(rule.pattern, rule.patternSize), rule.flags,
                            [&](std::string_view token) { all.push_back(TokenHash(token)); });
    }
    std::sort(all.begin(), all.end());
    auto frequencyOf = [&](std::uint32_t hash) {
        // Needs the array sorted. The width of the equal range is how often the hash occurs among
        // all the patterns' tokens.
        const auto range = std::equal_range(all.begin(), all.end(), hash);
        return static_cast<std::uint32_t>(range.second - range.first);
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byIndex[4];
    // Reset because Build counts every rule again, including those of an earlier call; the other
    // counts grow as lists are added.
    counts_.untokened = 0;
    for (std::uint32_t id = 0; id < rules_.size(); ++id) {
        const NetworkRule& rule = rules_[id];
        std::uint32_t best = 0, bestScore = UINT32_MAX;
        ForEachPatternToken(Text(rule.pattern, rule.patternSize), rule.flags,
                            [&](std::string_view token) {
                                const std::uint32_t hash = TokenHash(token);
                                std::uint32_t score = frequencyOf(hash);
                                // The penalty of 1048576 makes a common or one-character token a
                                // last resort: "com" seen 500 times scores 1049076 and loses to a
                                // token seen 3 times. It is still taken when the pattern has
                                // nothing better, which beats looking at the rule for every
                                // request.
                                if (IsCommonToken(token) || token.size() < 2)
                                    score += 1u << 20;
                                // The strict comparison keeps the first of equally rare tokens. If
                                // no token qualifies, best stays 0 and the rule goes to the
                                // untokened list.
                                if (score < bestScore) {
                                    bestScore = score;
                                    best = hash;
                                }
                            });
        if (best == 0)
            ++counts_.untokened;
        // Tested from the most special case down. Page exceptions also carry kException, so they
        // must be picked out first, and an exception marked important lands with the exceptions,
        // not with the important blocking rules.
        const int which = (rule.flags & kWholePage) || (rule.flags & (kNoGenericHiding | kNoHiding))
                              ? 3
                          : (rule.flags & kException) ? 2
                          : (rule.flags & kImportant) ? 1
                                                      : 0;
        byIndex[which].push_back({best, id});
        // A whole-page exception that also names request kinds excepts those requests too.
        if (which == 3 && (rule.kinds & ~KindBit(RequestKind::Document) & kDefaultKinds) &&
            !(rule.flags & (kNoGenericHiding | kNoHiding)))
            byIndex[2].push_back({best, id});
    }
    TokenIndex* indexes[4] = {&blocking_, &important_, &exceptions_, &pageExceptions_};
    for (int i = 0; i < 4; ++i) {
        // Only the hashes are compared, so the stable sort is what keeps the rules of one token in
        // the order they were added. BuildTokenIndex needs equal hashes side by side, with 0
        // grouped like any other.
        std::stable_sort(byIndex[i].begin(), byIndex[i].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        BuildTokenIndex(*indexes[i], byIndex[i]);
    }
    BuildHiding();
    built_ = true;
}
