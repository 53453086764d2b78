// Deciding a request: the URL's tokens bring the candidate rules of each index, and a candidate
// decides only when its kind, party, page domains and pattern all agree.
#include <cstring>
#include <vector>

#include "content/filter_engine.h"
#include "content/filter_internal.h"

using namespace filter;

namespace filter {

UrlParts ReadUrl(std::string_view url) {
    UrlParts parts;
    const size_t scheme = url.find("://");
    size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("/?#", begin);
    if (end == std::string_view::npos)
        end = url.size();
    const size_t at = url.rfind('@', end);
    if (at != std::string_view::npos && at >= begin)
        begin = at + 1;
    size_t hostEnd = end;
    // Colons inside brackets belong to the address: "[::1]:80" gives "[::1]", brackets included.
    if (begin < end && url[begin] == '[') {
        const size_t close = url.find(']', begin);
        hostEnd = close == std::string_view::npos || close > end ? end : close + 1;
    } else {
        const size_t colon = url.find(':', begin);
        if (colon != std::string_view::npos && colon < end)
            hostEnd = colon;
    }
    parts.hostBegin = begin;
    parts.hostEnd = hostEnd;
    return parts;
}

bool MatchPattern(std::string_view pattern, std::string_view text, size_t start, bool anchoredEnd,
                  bool floating) {
    // The classic wildcard walk with one backtracking point: a later "*" supersedes an earlier
    // one, since everything before it already matched.
    size_t p = 0, t = start;
    // Floating acts as a "*" before the pattern: a mismatch starts again one character further on.
    size_t starP = floating ? 0 : std::string_view::npos, starT = start;
    const size_t n = text.size(), m = pattern.size();
    while (true) {
        // A used-up pattern with text left over is not yet a failure when the end is anchored:
        // "ad*js" on "ad.jsx.js" first matches the "js" at 3, then goes back and finds the one at
        // 7, which reaches the end.
        if (p == m) {
            if (!anchoredEnd || t == n)
                return true;
        } else {
            const char c = pattern[p];
            if (c == '*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (t < n && (c == '^' ? IsSeparator(text[t]) : c == text[t])) {
                ++p;
                ++t;
                continue;
            }
            // At the end of the text "^" matches without using a character, so t stays.
            if (c == '^' && t == n) {
                ++p;
                continue;
            }
        }
        // Each retry lets the last "*" take one more character; with none left to take, or no "*"
        // at all, the match fails. As starT only grows, the loop ends.
        if (starP == std::string_view::npos || starT >= n)
            return false;
        p = starP;
        t = ++starT;
    }
}

} // namespace filter

namespace {

// What every candidate rule is checked against, read once per request.
struct Context {
    // The views here borrow from the caller's buffers, which must stay unchanged while the context
    // is in use.
    std::string_view url;   // as given
    std::string_view lower; // lower-cased
    UrlParts parts;
    std::string_view pageHost;
    std::uint32_t kindBit = 0;
    const PublicSuffixes* suffixes = nullptr;
    std::vector<std::uint32_t>* tokens = nullptr; // the URL's token hashes

    // Asked only of the rules that need them: most rules name no party and no page.
    std::string_view PageSite() {
        if (!pageSiteRead) {
            pageSite = SiteOf(pageHost, 0);
            pageSiteRead = true;
        }
        return pageSite;
    }
    std::string_view PageSuffix() {
        const std::string_view site = PageSite();
        const size_t dot = site.find('.');
        return dot == std::string_view::npos ? std::string_view() : site.substr(dot + 1);
    }
    bool ThirdParty() {
        if (thirdParty < 0) {
            const std::string_view host =
                lower.substr(parts.hostBegin, parts.hostEnd - parts.hostBegin);
            thirdParty = !pageHost.empty() && SiteOf(host, 1) != PageSite();
        }
        return thirdParty > 0;
    }

private:
    // A page's requests keep asking about the same few hosts: the last host of each role and
    // the length of its registrable domain (a suffix of the host) are kept.
    std::string_view SiteOf(std::string_view host, int role) {
        // The page (0) and the request (1) have separate entries so that they don't push each
        // other out, and each thread has its own.
        thread_local std::string lastHost[2];
        thread_local size_t lastSiteSize[2] = {0, 0};
        if (host != lastHost[role]) {
            lastHost[role].assign(host);
            lastSiteSize[role] = suffixes->RegistrableDomain(host).size();
        }
        // Cut from the argument, not from the stored copy, so a later call with another host
        // leaves this view intact.
        return host.substr(host.size() - lastSiteSize[role]);
    }

    std::string_view pageSite;
    bool pageSiteRead = false;
    int thirdParty = -1;
};

thread_local std::string LowerBuffer;
thread_local std::string PageBuffer;
thread_local std::vector<std::uint32_t> TokenBuffer;

void ReadTokens(std::string_view url, std::vector<std::uint32_t>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < url.size()) {
        if (!IsTokenChar(url[i])) {
            ++i;
            continue;
        }
        std::uint32_t hash = kHashStart;
        while (i < url.size() && IsTokenChar(url[i]))
            hash = HashStep(hash, url[i++]);
        tokens.push_back(FinishHash(hash));
    }
}

bool PatternMatches(const FilterEngine::NetworkRule& rule, std::string_view pattern,
                    const Context& c) {
    // parts was read from the lower-cased text but holds for either, since lowering changes no
    // lengths.
    const std::string_view text = (rule.flags & kMatchCase) ? c.url : c.lower;
    const bool anchoredEnd = (rule.flags & kRightAnchor) != 0;
    if (rule.flags & kHostAnchor) {
        // At the host's start or after any of its dots.
        for (size_t s = c.parts.hostBegin; s < c.parts.hostEnd; ++s) {
            if ((s == c.parts.hostBegin || text[s - 1] == '.') &&
                MatchPattern(pattern, text, s, anchoredEnd, false))
                return true;
        }
        return false;
    }
    if (rule.flags & kLeftAnchor)
        return MatchPattern(pattern, text, 0, anchoredEnd, false);
    if (pattern.empty())
        return true;
    // A literal start is found with memchr-speed search before the walk.
    if (pattern[0] != '^' && pattern.find_first_of("*^") == std::string_view::npos) {
        if (anchoredEnd)
            return text.ends_with(pattern);
        return text.find(pattern) != std::string_view::npos;
    }
    return MatchPattern(pattern, text, 0, anchoredEnd, true);
}

} // namespace

// A negated match refuses at once; otherwise one named domain must match, if there are any.
// "a.com,~b.a.com" allows x.a.com and refuses b.a.com and c.com, while "~a.com" alone allows every
// host outside a.com.
bool FilterEngine::DomainsAllow(std::uint32_t first, std::uint16_t count, std::string_view host,
                                std::string_view suffix) const {
    if (count == 0)
        return true;
    bool anyIncluded = false, included = false;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const DomainEntry& e = domains_[i];
        std::string_view name = Text(e.text, e.size);
        bool hit;
        if (e.entity) {
            // "name.*": the name right before the host's public suffix, at a label boundary.
            hit = !suffix.empty() && host.size() > suffix.size() + 1 && host.ends_with(suffix) &&
                  host[host.size() - suffix.size() - 1] == '.' &&
                  IsDomainOf(host.substr(0, host.size() - suffix.size() - 1), name);
        } else {
            hit = IsDomainOf(host, name);
        }
        if (e.negated) {
            if (hit)
                return false;
        } else {
            anyIncluded = true;
            // No early return on a match, because a negated entry further on may still refuse the
            // host.
            included = included || hit;
        }
    }
    return !anyIncluded || included;
}

namespace {

template <class Test>
bool AnyCandidate(const FilterEngine::TokenIndex& index, Context& c, const Test& test) {
    // Rules filed under no token can't be found through the URL, so they are tried on every call.
    for (std::uint32_t id : index.untokened) {
        if (test(id))
            return true;
    }
    if (index.ids.empty())
        return false;
    for (const std::uint32_t hash : *c.tokens) {
        if (ForEachUnderHash(index, hash, test))
            return true;
    }
    return false;
}

} // namespace

// Searches the exceptions only once a blocking rule has matched. An important rule overrides the
// ordinary exceptions but not one for the whole page.
bool FilterEngine::ShouldBlock(const FilterRequest& request) const {
    if (!built_ || request.url.empty())
        return false;
    Context c;
    c.url = request.url;
    LowerBuffer.assign(request.url);
    for (char& ch : LowerBuffer)
        ch = Lower(ch);
    c.lower = LowerBuffer;
    c.parts = ReadUrl(c.lower);
    PageBuffer.assign(request.pageUrl);
    for (char& ch : PageBuffer)
        ch = Lower(ch);
    const UrlParts pageParts = ReadUrl(PageBuffer);
    c.pageHost = std::string_view(PageBuffer)
                     .substr(pageParts.hostBegin, pageParts.hostEnd - pageParts.hostBegin);
    c.kindBit = KindBit(request.kind);
    c.suffixes = suffixes_;
    ReadTokens(c.lower, TokenBuffer);
    c.tokens = &TokenBuffer;

    constexpr std::uint16_t kBothParties = kFirstParty | kThirdParty;
    // Runs from the cheapest test to the dearest, as it is called for each candidate.
    auto matches = [&](std::uint32_t id) {
        const NetworkRule& rule = rules_[id];
        if (!(rule.kinds & c.kindBit))
            return false;
        // A rule with both party flags skips the party question and its domain lookups; one with
        // neither matches nothing.
        if ((rule.flags & kBothParties) != kBothParties &&
            !(rule.flags & (c.ThirdParty() ? kThirdParty : kFirstParty)))
            return false;
        // DomainsAllow accepts a count of zero too, but testing it here avoids working out
        // PageSuffix for rules that name no domain.
        return (rule.domainCount == 0 ||
                DomainsAllow(rule.domains, rule.domainCount, c.pageHost, c.PageSuffix())) &&
               PatternMatches(rule, Text(rule.pattern, rule.patternSize), c);
    };
    const bool important = AnyCandidate(important_, c, matches);
    if (!important && !AnyCandidate(blocking_, c, matches))
        return false;
    if (WholePageExcepted(request.pageUrl, kWholePage))
        return false;
    return important || !AnyCandidate(exceptions_, c, matches);
}

// Treats the page's address as both the request and the page, so a rule must allow first-party use
// to apply. flag picks the kind of exception asked about.
bool FilterEngine::WholePageExcepted(std::string_view pageUrl, std::uint16_t flag) const {
    if (pageUrl.empty() || (pageExceptions_.ids.empty() && pageExceptions_.untokened.empty()))
        return false;
    // Local copies, not the thread's buffers: ShouldBlock calls this halfway through and still
    // reads its own URL and tokens from those afterwards.
    std::string lower(pageUrl);
    for (char& ch : lower)
        ch = Lower(ch);
    Context c;
    c.url = pageUrl;
    c.lower = lower;
    c.parts = ReadUrl(lower);
    c.pageHost =
        std::string_view(lower).substr(c.parts.hostBegin, c.parts.hostEnd - c.parts.hostBegin);
    c.suffixes = suffixes_;
    std::vector<std::uint32_t> tokens;
    ReadTokens(c.lower, tokens);
    c.tokens = &tokens;
    return AnyCandidate(pageExceptions_, c, [&](std::uint32_t id) {
        const NetworkRule& rule = rules_[id];
        return (rule.flags & flag) && (rule.flags & kFirstParty) &&
               DomainsAllow(rule.domains, rule.domainCount, c.pageHost, c.PageSuffix()) &&
               PatternMatches(rule, Text(rule.pattern, rule.patternSize), c);
    });
}
