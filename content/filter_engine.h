// The filter engine for lists in the standard adblock syntax: network rules (patterns with
// anchors, wildcards and separators, their options and exceptions) and element-hiding rules.
// Pure: built from list texts, then asked about one request or one page at a time, from any
// thread once built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/filter_suffixes.h"
#include "content/filter_table.h"

// What a request fetches. Unknown is a request whose kind the engine host did not say: only
// rules that name no kind apply to it.
enum class RequestKind : std::uint8_t {
    Other,
    Script,
    Image,
    Stylesheet,
    XmlHttpRequest,
    Subdocument,
    Font,
    Media,
    WebSocket,
    Ping,
    Object,
    Document,
    Popup,
    Unknown,
};
// "script", "image", "xhr", … as in a rule's options; Unknown for anything else.
RequestKind RequestKindByName(std::string_view name);

struct FilterRequest {
    std::string_view url;     // absolute, as requested
    std::string_view pageUrl; // the document the tab shows; may be empty
    RequestKind kind = RequestKind::Unknown;
};

// How the rules of a list were taken.
struct FilterCounts {
    size_t network = 0;     // blocking rules kept
    size_t exceptions = 0;  // "@@" rules kept
    size_t hiding = 0;      // element-hiding rules kept (exceptions included)
    size_t regex = 0;       // regular-expression rules, skipped
    size_t unsupported = 0; // rules of a kind or with an option the engine does not apply
    size_t untokened = 0;   // network rules with no token, looked at for every request
};

class FilterEngine {
public:
    FilterEngine();
    explicit FilterEngine(const PublicSuffixes* suffixes);

    // Adds every rule of a list's text (one rule a line). Call Build() before deciding.
    void AddList(std::string_view text);
    void Build();

    // Whether a blocking rule matches the request and no exception lets it through (an
    // "important" rule wins over exceptions, except a whole-page exception of the page).
    bool ShouldBlock(const FilterRequest& request) const;

    // The style sheet hiding what the rules hide on pages of the host (generic rules and the
    // host's own, less the exceptions); empty when nothing is hidden there.
    std::string HidingStyleSheet(std::string_view pageUrl) const;
    // The selectors of that sheet, in list order (for tests).
    std::vector<std::string_view> HiddenSelectors(std::string_view pageUrl) const;

    const FilterCounts& Counts() const { return counts_; }
    // Bytes the engine holds (rules, index, selectors), a close estimate; with the bytes it
    // reads in place.
    size_t MemoryBytes() const;

    // The built engine in a compact binary form, and back: false (the engine left empty) for
    // bytes another build wrote or that are damaged.
    std::string Serialize() const;
    bool Deserialize(std::string_view bytes);
    // As Deserialize, but the engine reads its rules and indexes where the bytes lie instead of
    // copying them; backing keeps the bytes alive and unchanged for as long as the engine (or a
    // copy of it) lives. With checked false the bytes are taken for ones Deserialize accepted
    // (the same bytes, looked at again through another mapping): only the arrays' sizes are
    // read, so that the pages no decision needs are never brought into memory.
    bool ReadInPlace(std::string_view bytes, std::shared_ptr<const void> backing, bool checked);

    // Sixteen bytes: the lists hold a hundred thousand of them.
    struct NetworkRule {
        std::uint32_t pattern = 0; // offset in text_
        std::uint32_t domains = 0; // first entry in domains_
        std::uint16_t patternSize = 0;
        std::uint16_t domainCount = 0;
        std::uint16_t flags = 0;
        std::uint16_t kinds = 0; // bit per RequestKind
    };
    struct DomainEntry {
        std::uint32_t text = 0; // offset in text_
        std::uint16_t size = 0;
        std::uint8_t negated = 0;
        std::uint8_t entity = 0; // "name.*": any public suffix
    };
    struct HidingRule {
        std::uint32_t selector = 0;
        std::uint32_t selectorSize = 0;
        std::uint32_t domains = 0;
        std::uint16_t domainCount = 0;
        std::uint16_t exception = 0;
    };

    // An open-addressing table from token hash to a run of rule indices. The runs lie in ids in
    // slot order, so one offset per slot (and one past the last) bounds them all.
    struct TokenIndex {
        FilterTable<std::uint32_t> keys;   // 0 = empty slot
        FilterTable<std::uint32_t> starts; // slot's run: [starts[slot], starts[slot + 1])
        FilterTable<std::uint32_t> ids;
        FilterTable<std::uint32_t> untokened;
        size_t mask = 0;
    };

private:
    void AddLine(std::string_view line);
    bool AddNetwork(std::string_view line);
    bool AddHiding(std::string_view domains, std::string_view selector, bool exception);
    std::uint32_t AddText(std::string_view text);
    std::string_view Text(std::uint32_t offset, size_t size) const {
        return {text_.data() + offset, size};
    }
    bool DomainsAllow(std::uint32_t first, std::uint16_t count, std::string_view host,
                      std::string_view suffix) const;
    void BuildHiding();
    // Whether a page exception with the flag (whole page, generic hiding, all hiding) names
    // the page.
    bool WholePageExcepted(std::string_view pageUrl, std::uint16_t flag) const;
    bool Read(std::string_view bytes, bool inPlace, bool checked);
    bool Valid() const;
    // Every table, in the compact form's order.
    template <class Engine, class F> static void ForEachTable(Engine& engine, F f) {
        f(engine.text_);
        f(engine.rules_);
        f(engine.domains_);
        f(engine.hiding_);
        for (auto* index :
             {&engine.blocking_, &engine.important_, &engine.exceptions_, &engine.pageExceptions_,
              &engine.hidingByDomain_, &engine.hidingByEntity_}) {
            f(index->keys);
            f(index->starts);
            f(index->ids);
            f(index->untokened);
        }
        f(engine.genericHiding_);
        f(engine.negatedHiding_);
        f(engine.genericSheet_);
    }
    bool HidingDomainsMatch(const HidingRule& rule, std::string_view host, std::string_view suffix,
                            bool* specific) const;

    const PublicSuffixes* suffixes_;
    FilterTable<char> text_;
    FilterTable<NetworkRule> rules_;
    FilterTable<DomainEntry> domains_;
    FilterTable<HidingRule> hiding_;
    // Built by Build():
    TokenIndex blocking_, important_, exceptions_, pageExceptions_;
    FilterTable<std::uint32_t> genericHiding_; // hiding rules without a domain
    FilterTable<std::uint32_t> negatedHiding_; // rules naming only domains they skip
    // Hiding rules by the hash of a domain they name (and of a "name.*" name): a few flat
    // arrays instead of a node and an array per name. Two names of one hash only bring a
    // candidate more, which the rule's own domain check then turns down.
    TokenIndex hidingByDomain_, hidingByEntity_;
    FilterTable<char> genericSheet_;      // for hosts with no exception to a generic selector
    std::shared_ptr<const void> backing_; // the bytes the tables read in place, if any
    bool built_ = false;
    FilterCounts counts_;

    friend struct FilterEngineAccess;
};
