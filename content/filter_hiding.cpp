// Element hiding: which selectors a page's style sheet hides, from the generic rules, the rules
// of the page's host and its parent domains, and the exceptions to either.
#include <algorithm>
#include <unordered_set>

#include "content/filter_engine.h"
#include "content/filter_internal.h"

using namespace filter;

namespace {

// A few selectors a rule: one the engine cannot parse voids only its own rule's neighbours,
// while a rule per selector would double the sheet.
constexpr size_t kSelectorsPerRule = 8;

// Appends to whatever sheet already holds, keeping the selectors' order: 17 of them become three
// rules of 8, 8 and 1. An empty vector adds nothing, not even an empty rule.
void AppendSheet(std::string& sheet, const std::vector<std::string_view>& selectors) {
    for (size_t i = 0; i < selectors.size(); i += kSelectorsPerRule) {
        for (size_t k = i; k < std::min(selectors.size(), i + kSelectorsPerRule); ++k) {
            if (k > i)
                sheet += ',';
            sheet += selectors[k];
        }
        sheet += "{display:none!important}\n";
    }
}

} // namespace

// Sorts the ids of hiding_ into the groups HiddenSelectors reads: rules for every page, rules
// indexed by a domain or a "name.*" form, and rules that only name domains to leave out. It also
// writes the generic sheet, so genericHiding_ and genericSheet_ describe the same selectors in the
// same order, and HidingStyleSheet depends on that.
void FilterEngine::BuildHiding() {
    genericHiding_.clear();
    negatedHiding_.clear();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byDomain, byEntity;
    std::unordered_set<std::string_view> unhiddenEverywhere;
    // A pass of its own, because an exception may come after the generic rule it cancels.
    for (const HidingRule& rule : hiding_) {
        if (rule.exception && rule.domainCount == 0)
            unhiddenEverywhere.insert(Text(rule.selector, rule.selectorSize));
    }
    std::unordered_set<std::string_view> seen;
    for (std::uint32_t id = 0; id < hiding_.size(); ++id) {
        const HidingRule& rule = hiding_[id];
        const std::string_view selector = Text(rule.selector, rule.selectorSize);
        if (rule.domainCount == 0) {
            // Of several rules with one selector the lowest id stays, so the list has no
            // duplicates and its ids ascend.
            if (!rule.exception && !unhiddenEverywhere.contains(selector) &&
                seen.insert(selector).second)
                genericHiding_.push_back(id);
            continue;
        }
        bool named = false;
        for (std::uint32_t i = rule.domains; i < rule.domains + rule.domainCount; ++i) {
            const DomainEntry& e = domains_[i];
            // A negated domain gets no index entry: "a.com,~b.a.com" is filed under a.com alone,
            // and DomainsAllow turns b.a.com away later.
            if (e.negated)
                continue;
            named = true;
            (e.entity ? byEntity : byDomain).push_back({TokenHash(Text(e.text, e.size)), id});
        }
        // With nothing but negated domains there is no name to look the rule up by, so it becomes
        // a candidate on every page.
        if (!named)
            negatedHiding_.push_back(id);
    }
    for (auto* pairs : {&byDomain, &byEntity}) {
        // BuildTokenIndex needs the pairs sorted by hash; the stable sort keeps the ids under one
        // hash ascending.
        std::stable_sort(pairs->begin(), pairs->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    BuildTokenIndex(hidingByDomain_, byDomain);
    BuildTokenIndex(hidingByEntity_, byEntity);
    std::vector<std::string_view> selectors;
    for (std::uint32_t id : genericHiding_)
        selectors.push_back(Text(hiding_[id].selector, hiding_[id].selectorSize));
    std::string sheet;
    AppendSheet(sheet, selectors);
    genericSheet_.assign(sheet.begin(), sheet.end());
}

bool FilterEngine::HidingDomainsMatch(const HidingRule& rule, std::string_view host,
                                      std::string_view suffix, bool*) const {
    return DomainsAllow(rule.domains, rule.domainCount, host, suffix);
}

// The views returned point into the engine's own text, not into pageUrl, so they last only as long
// as that text does.
std::vector<std::string_view> FilterEngine::HiddenSelectors(std::string_view pageUrl) const {
    std::vector<std::string_view> out;
    if (!built_ || WholePageExcepted(pageUrl, kNoHiding) || WholePageExcepted(pageUrl, kWholePage))
        return out;
    const bool noGeneric = WholePageExcepted(pageUrl, kNoGenericHiding);
    std::string lower(pageUrl);
    for (char& ch : lower)
        ch = Lower(ch);
    const UrlParts parts = ReadUrl(lower);
    const std::string_view host =
        std::string_view(lower).substr(parts.hostBegin, parts.hostEnd - parts.hostBegin);
    const std::string_view site = suffixes_->RegistrableDomain(host);
    // A site of "example.co.uk" gives the suffix "co.uk"; a site without a dot gives none, and the
    // "name.*" rules are then not looked up.
    const size_t dot = site.find('.');
    const std::string_view suffix =
        dot == std::string_view::npos ? std::string_view() : site.substr(dot + 1);

    // The rules naming the host or a parent domain, then those naming "name.*" forms of it.
    std::vector<std::uint32_t> candidates;
    // Looks up the name and then each shorter form: "a.b.com", "b.com", "com". The callback
    // returns false so that every id under a hash is taken. Two names may share a hash, so these
    // are only candidates until DomainsAllow compares the text.
    auto collect = [&](const TokenIndex& index, std::string_view name) {
        for (;;) {
            ForEachUnderHash(index, TokenHash(name), [&](std::uint32_t id) {
                candidates.push_back(id);
                return false;
            });
            const size_t next = name.find('.');
            if (next == std::string_view::npos)
                break;
            name.remove_prefix(next + 1);
        }
    };
    if (!host.empty()) {
        collect(hidingByDomain_, host);
        if (!suffix.empty() && host.size() > suffix.size() + 1)
            collect(hidingByEntity_, host.substr(0, host.size() - suffix.size() - 1));
    }
    candidates.insert(candidates.end(), negatedHiding_.begin(), negatedHiding_.end());
    // A rule can be found through several names; sorting lets unique drop the repeats and puts the
    // rules back in id order.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::unordered_set<std::string_view> unhidden;
    std::vector<std::uint32_t> specific;
    // Exceptions are gathered in full before any selector is written out, since one may have a
    // higher id than the rule it undoes.
    for (std::uint32_t id : candidates) {
        const HidingRule& rule = hiding_[id];
        if (!DomainsAllow(rule.domains, rule.domainCount, host, suffix))
            continue;
        if (rule.exception)
            unhidden.insert(Text(rule.selector, rule.selectorSize));
        else
            specific.push_back(id);
    }
    // Shared by both loops, so a specific rule does not repeat a generic selector. The generic
    // ones must come first and in genericHiding_ order, or HidingStyleSheet could not reuse its
    // ready sheet.
    std::unordered_set<std::string_view> seen;
    if (!noGeneric) {
        for (std::uint32_t id : genericHiding_) {
            const std::string_view selector = Text(hiding_[id].selector, hiding_[id].selectorSize);
            if (!unhidden.contains(selector) && seen.insert(selector).second)
                out.push_back(selector);
        }
    }
    for (std::uint32_t id : specific) {
        const std::string_view selector = Text(hiding_[id].selector, hiding_[id].selectorSize);
        if (!unhidden.contains(selector) && seen.insert(selector).second)
            out.push_back(selector);
    }
    return out;
}

std::string FilterEngine::HidingStyleSheet(std::string_view pageUrl) const {
    // Most pages are named by no rule, or only add selectors of their own: the generic part is
    // the sheet built once, and only the host's selectors are written out.
    const std::vector<std::string_view> selectors = HiddenSelectors(pageUrl);
    const size_t generic = genericHiding_.size();
    bool genericWhole = selectors.size() >= generic;
    // Compares addresses, not characters: the list must begin with the very selectors of the
    // generic rules. If the second of three is unhidden, the third moves into its place, the test
    // fails and the sheet is written out in full.
    for (size_t i = 0; genericWhole && i < generic; ++i)
        genericWhole = selectors[i].data() == text_.data() + hiding_[genericHiding_[i]].selector;
    std::string sheet;
    if (!genericWhole) {
        AppendSheet(sheet, selectors);
        return sheet;
    }
    sheet.assign(genericSheet_.data(), genericSheet_.size());
    AppendSheet(sheet,
                std::vector<std::string_view>(
                    selectors.begin() + static_cast<std::ptrdiff_t>(generic), selectors.end()));
    return sheet;
}
