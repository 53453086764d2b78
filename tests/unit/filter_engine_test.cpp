/*
 * Tests the filter engine on small rule texts, one feature at a time, and then on the full
 * built-in lists. The decision tests feed tables of cases to a helper that builds a new engine for
 * each row and compares its answer. Element hiding uses a single engine with all its rules
 * together, since the rules are meant to interact there. The public suffix list is tested by
 * itself because party checks and "example.*" rules rest on it. The last test saves a built
 * engine, loads it back in two ways and makes sure that damaged bytes are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/filter_data.h"
#include "content/filter_engine.h"
#include "content/filter_suffixes.h"

namespace {

// Filled by position: after the rules come address, page and kind, in the order the request itself
// takes them. Several rules in one case are separated by "\n".
struct Case {
    const char* rules; // one rule a line
    const char* url;
    const char* page;
    RequestKind kind;
    bool blocked;
};

// AddList has to come before Build, and Build before any question. The engine is returned by
// value, so it must stay movable or copyable.
FilterEngine EngineOf(const char* rules) {
    FilterEngine engine;
    engine.AddList(rules);
    engine.Build();
    return engine;
}

// Each case gets an engine of its own, so no rule can affect another row.
void ExpectDecisions(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // All rows fail at the same source line, so this trace is what tells which rule, address
        // and page were being tried.
        SCOPED_TRACE(std::string(c.rules) + " | " + c.url + " on " + c.page);
        const FilterEngine engine = EngineOf(c.rules);
        EXPECT_EQ(engine.ShouldBlock({c.url, c.page, c.kind}), c.blocked);
    }
}

constexpr RequestKind S = RequestKind::Script;
constexpr RequestKind I = RequestKind::Image;
constexpr RequestKind X = RequestKind::XmlHttpRequest;
// Many expectations hang on this address: its host is news.example.com and its registrable domain
// example.com. Another host here would turn rows such as those with "~news.example.com" or
// "third-party".
const char kPage[] = "https://news.example.com/story.html";

} // namespace

TEST(FilterEngine, PatternsAnchorsWildcardsAndSeparators) {
    ExpectDecisions({
        // A plain pattern matches anywhere in the URL.
        {"/banner/ad.", "https://cdn.example.org/img/banner/ad.png", kPage, I, true},
        {"/banner/ad.", "https://cdn.example.org/img/banner/adx", kPage, I, false},
        // "||" starts at the host or one of its labels, never inside a label or the path.
        {"||ads.example.net^", "https://ads.example.net/x.js", kPage, S, true},
        {"||ads.example.net^", "https://cdn.ads.example.net/x.js", kPage, S, true},
        {"||ads.example.net^", "https://badads.example.net/x.js", kPage, S, false},
        {"||ads.example.net^", "https://example.org/?u=ads.example.net/", kPage, S, false},
        // "^" is a separator or the URL's end, never a letter, digit or one of "_-.%".
        {"||ads.example.net^", "https://ads.example.net", kPage, S, true},
        {"||ads.example.net^", "https://ads.example.net:8080/a", kPage, S, true},
        {"||ads.example.net^", "https://ads.example.net.evil.org/a", kPage, S, false},
        {"||ads.example.net^", "https://ads.example.network/a", kPage, S, false},
        {"/track^id=", "https://t.example.org/track?id=1", kPage, S, true},
        {"/track^id=", "https://t.example.org/track_id=1", kPage, S, false},
        // "|" anchors at the URL's start or end.
        {"|https://ads.", "https://ads.example.org/a", kPage, S, true},
        {"|https://ads.", "https://x.org/?r=https://ads.example.org/", kPage, S, false},
        {".swf|", "https://x.org/movie.swf", kPage, RequestKind::Object, true},
        {".swf|", "https://x.org/movie.swf?x=1", kPage, RequestKind::Object, false},
        // "*" is any run, also an empty one.
        {"/ads/*/pixel.", "https://x.org/ads/a/b/pixel.gif", kPage, I, true},
        {"/ads/*/pixel.", "https://x.org/ads//pixel.gif", kPage, I, true},
        {"/ads/*/pixel.", "https://x.org/ads/pixel.gif", kPage, I, false},
        {"||x.org/*/ad_*.js", "https://x.org/a/b/ad_big.js", kPage, S, true},
        // Letters match in any case unless the rule says match-case.
        {"/BannerAd.", "https://x.org/static/bannerad.gif", kPage, I, true},
        {"/BannerAd.$match-case", "https://x.org/static/bannerad.gif", kPage, I, false},
        {"/BannerAd.$match-case", "https://x.org/static/BannerAd.gif", kPage, I, true},
        // Regular-expression rules are skipped, never misread as patterns.
        {"/ads\\d+/", "https://x.org/ads1/", kPage, I, false},
        {"/ads/", "https://x.org/ads/", kPage, I, false},
    });
}

TEST(FilterEngine, OptionsKindsPartyAndDomains) {
    ExpectDecisions({
        {"||t.example.org^$script", "https://t.example.org/a.js", kPage, S, true},
        {"||t.example.org^$script", "https://t.example.org/a.gif", kPage, I, false},
        {"||t.example.org^$~script", "https://t.example.org/a.gif", kPage, I, true},
        {"||t.example.org^$~script", "https://t.example.org/a.js", kPage, S, false},
        {"||t.example.org^$image,xmlhttprequest", "https://t.example.org/p", kPage, X, true},
        {"||t.example.org^$xhr", "https://t.example.org/p", kPage, X, true},
        {"||t.example.org^$subdocument", "https://t.example.org/f", kPage, RequestKind::Subdocument,
         true},
        {"||t.example.org^$stylesheet", "https://t.example.org/s.css", kPage,
         RequestKind::Stylesheet, true},
        {"||t.example.org^$font", "https://t.example.org/f.woff", kPage, RequestKind::Font, true},
        {"||t.example.org^$media", "https://t.example.org/v.mp4", kPage, RequestKind::Media, true},
        {"||t.example.org^$websocket", "wss://t.example.org/s", kPage, RequestKind::WebSocket,
         true},
        {"||t.example.org^$ping", "https://t.example.org/b", kPage, RequestKind::Ping, true},
        {"||t.example.org^$other", "https://t.example.org/b", kPage, RequestKind::Other, true},
        {"||t.example.org^$other", "https://t.example.org/b", kPage, S, false},
        // A request of an unknown kind meets only rules that name no kind.
        {"||t.example.org^$script", "https://t.example.org/a", kPage, RequestKind::Unknown, false},
        {"||t.example.org^", "https://t.example.org/a", kPage, RequestKind::Unknown, true},
        // Pop-up rules never meet a request.
        {"||t.example.org^$popup", "https://t.example.org/a", kPage, S, false},
        // Party by registrable domain: the two hosts of one site are first party.
        {"/pixel.$third-party", "https://img.example.com/pixel.gif", kPage, I, false},
        {"/pixel.$third-party", "https://img.other.com/pixel.gif", kPage, I, true},
        {"/pixel.$~third-party", "https://img.example.com/pixel.gif", kPage, I, true},
        {"/pixel.$~third-party", "https://img.other.com/pixel.gif", kPage, I, false},
        {"/pixel.$third-party", "https://b.example.co.uk/pixel.gif", "https://a.example.co.uk/", I,
         false},
        {"/pixel.$third-party", "https://b.other.co.uk/pixel.gif", "https://a.example.co.uk/", I,
         true},
        {"/pixel.$3p", "https://b.github.io/pixel.gif", "https://a.github.io/", I, true},
        // domain= names the page: its host or a parent domain; "~" keeps a domain out.
        {"/ad.js$domain=example.com", "https://cdn.org/ad.js", kPage, S, true},
        {"/ad.js$domain=example.com", "https://cdn.org/ad.js", "https://example.org/", S, false},
        {"/ad.js$domain=example.com|~news.example.com", "https://cdn.org/ad.js", kPage, S, false},
        {"/ad.js$domain=example.com|~news.example.com", "https://cdn.org/ad.js",
         "https://www.example.com/", S, true},
        {"/ad.js$domain=~example.com", "https://cdn.org/ad.js", kPage, S, false},
        {"/ad.js$domain=~example.com", "https://cdn.org/ad.js", "https://other.org/", S, true},
        {"/ad.js$domain=notexample.com", "https://cdn.org/ad.js", kPage, S, false},
        {"/ad.js$domain=example.*", "https://cdn.org/ad.js", "https://www.example.co.uk/", S, true},
        // An option the engine does not apply leaves the rule out rather than half applied.
        {"||t.example.org^$csp=script-src 'none'", "https://t.example.org/a", kPage, S, false},
        {"||t.example.org^$removeparam=utm", "https://t.example.org/a", kPage, S, false},
    });
}

TEST(FilterEngine, ExceptionsImportantAndBadFilter) {
    // The patterns end in "*" because a bare "/ads/" would be skipped as a regular expression. The
    // order of strength is ordinary rule, exception, important rule, page exception. A "$document"
    // exception is matched against the page and not the request: "||example.com^" lets
    // x.org/ads/a.js through on news.example.com, yet not on other.org.
    ExpectDecisions({
        {"/ads/*\n@@/ads/allowed/*", "https://x.org/ads/allowed/a.js", kPage, S, false},
        {"/ads/*\n@@/ads/allowed/*", "https://x.org/ads/other/a.js", kPage, S, true},
        // An exception limited by kind or page excepts only those.
        {"/ads/*\n@@/ads/*$image", "https://x.org/ads/a.js", kPage, S, true},
        {"/ads/*\n@@/ads/*$image", "https://x.org/ads/a.gif", kPage, I, false},
        {"/ads/*\n@@/ads/*$domain=example.com", "https://x.org/ads/a.js", kPage, S, false},
        {"/ads/*\n@@/ads/*$domain=example.com", "https://x.org/ads/a.js", "https://b.org/", S,
         true},
        // An important rule wins over an exception…
        {"/ads/*$important\n@@/ads/allowed/*", "https://x.org/ads/allowed/a.js", kPage, S, true},
        // …but not over an exception for the whole page.
        {"/ads/*$important\n@@||example.com^$document", "https://x.org/ads/a.js", kPage, S, false},
        {"/ads/*\n@@||example.com^$document", "https://x.org/ads/a.js", "https://other.org/", S,
         true},
        // An exception alone blocks nothing.
        {"@@/ads/*", "https://x.org/ads/a.js", kPage, S, false},
        // badfilter cancels the rule it repeats.
        {"||t.example.org^$script\n||t.example.org^$script,badfilter", "https://t.example.org/a",
         kPage, S, false},
    });
}

TEST(FilterEngine, ElementHidingByHost) {
    // A rule with no host, or with excluded hosts alone such as "~example.com##.not-here", is
    // generic and applies wherever it is not excluded. "#@#" lifts a selector for one host. The
    // "#?#" and "+js" lines are not plain selectors and must leave nothing behind. "generichide"
    // takes away the generic selectors but keeps those naming the host; "elemhide" takes away
    // both.
    const FilterEngine engine = EngineOf("##.ad-banner\n"
                                         "###sponsor\n"
                                         "example.com##.promo\n"
                                         "shop.example.com,~cart.shop.example.com##.deal\n"
                                         "news.example.com#@#.ad-banner\n"
                                         "example.*##.entity-ad\n"
                                         "~example.com##.not-here\n"
                                         "example.com#?#div:-abp-has(.x)\n"
                                         "example.com##+js(noop)\n"
                                         "@@||quiet.example.com^$generichide\n"
                                         "@@||bare.example.com^$elemhide\n");
    struct HostCase {
        const char* page;
        // Hosts inherit from their parent domains: cart.shop.example.com loses ".deal" through its
        // "~" entry but still gets ".promo" from example.com. On example.co.uk ".entity-ad"
        // applies, as "example.*" stands for example under any public suffix.
        std::vector<std::string_view> selectors;
    } cases[] = {
        {"https://other.org/", {".ad-banner", "#sponsor", ".not-here"}},
        {"https://www.example.com/", {".ad-banner", "#sponsor", ".promo", ".entity-ad"}},
        {"https://news.example.com/", {"#sponsor", ".promo", ".entity-ad"}},
        {"https://shop.example.com/", {".ad-banner", "#sponsor", ".promo", ".deal", ".entity-ad"}},
        {"https://cart.shop.example.com/", {".ad-banner", "#sponsor", ".promo", ".entity-ad"}},
        {"https://example.co.uk/", {".ad-banner", "#sponsor", ".entity-ad", ".not-here"}},
        {"https://quiet.example.com/", {".promo", ".entity-ad"}},
        {"https://bare.example.com/", {}},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.page);
        auto got = engine.HiddenSelectors(c.page);
        // A copy, because the case is const and its selectors are read again by the second loop.
        auto want = c.selectors;
        // Both sides are sorted so that the test does not depend on the order in which the engine
        // returns selectors.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // The sheet carries exactly the page's selectors, whether the generic part is the one built
    // in advance (a page that only adds rules) or written again (a page that excepts some).
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string sheet = engine.HidingStyleSheet(c.page);
        // All six selectors are looked up for each page, so one that should be absent is noticed
        // as well as one that is missing.
        for (std::string_view selector :
             {".ad-banner", "#sponsor", ".promo", ".deal", ".entity-ad", ".not-here"}) {
            const bool hidden =
                std::find(c.selectors.begin(), c.selectors.end(), selector) != c.selectors.end();
            // A selector counts as present when "," or "{" follows it directly; a longer selector
            // that merely begins with the same text is not mistaken for it.
            EXPECT_EQ(sheet.find(std::string(selector) + ",") != std::string::npos ||
                          sheet.find(std::string(selector) + "{") != std::string::npos,
                      hidden)
                << selector;
        }
    }
    EXPECT_NE(engine.HidingStyleSheet("https://www.example.com/").find("{display:none!important}"),
              std::string::npos);
    // With nothing to hide the sheet is an empty string, not a rule block without selectors.
    EXPECT_EQ(engine.HidingStyleSheet("https://bare.example.com/"), "");
}

TEST(PublicSuffixes, RegistrableDomainByTheList) {
    const PublicSuffixes& list = BuiltInPublicSuffixes();
    struct {
        const char* host;
        // A host with no registrable part comes back whole: "co.uk" is itself a suffix, and an IP
        // address must not be cut down to "1.10". For kawasaki.jp the wildcard makes y.kawasaki.jp
        // a suffix, so x.y.kawasaki.jp needs all its labels, whereas the exception makes
        // city.kawasaki.jp a site of its own.
        const char* site;
    } cases[] = {
        {"a.example.co.uk", "example.co.uk"},
        {"b.example.co.uk", "example.co.uk"},
        {"www.example.com", "example.com"},
        {"example.com", "example.com"},
        {"co.uk", "co.uk"},
        {"a.b.github.io", "b.github.io"},
        {"x.y.kawasaki.jp", "x.y.kawasaki.jp"},     // a wildcard rule
        {"a.city.kawasaki.jp", "city.kawasaki.jp"}, // its exception
        {"192.168.1.10", "192.168.1.10"},
        {"localhost", "localhost"},
        {"unknown.tld-that-is-not", "unknown.tld-that-is-not"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list.RegistrableDomain(c.host), c.site) << c.host;
}

// The built engine is the yardstick: each reloaded form has to give the same decisions and the
// same style sheet for the same page.
TEST(FilterEngine, CompactFormDecidesAsTheListsDoAndRefusesDamage) {
    FilterEngine engine;
    engine.AddList(EmbeddedEasyList());
    engine.AddList(EmbeddedEasyPrivacy());
    engine.Build();
    const std::string bytes = engine.Serialize();
    FilterEngine copy;
    ASSERT_TRUE(copy.Deserialize(bytes));
    const FilterRequest requests[] = {
        {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js", kPage, S},
        {"https://www.google-analytics.com/analytics.js", kPage, S},
        {"https://news.example.com/images/logo.png", kPage, I},
        {"https://cdn.example.org/jquery.min.js", kPage, S},
    };
    for (const FilterRequest& r : requests)
        EXPECT_EQ(copy.ShouldBlock(r), engine.ShouldBlock(r)) << r.url;
    // Comparing the engines alone would also succeed if they all blocked nothing, so three
    // decisions are pinned to fixed values.
    EXPECT_TRUE(engine.ShouldBlock(requests[0]));
    EXPECT_TRUE(engine.ShouldBlock(requests[1]));
    EXPECT_FALSE(engine.ShouldBlock(requests[2]));
    EXPECT_EQ(copy.HidingStyleSheet(kPage), engine.HidingStyleSheet(kPage));

    // Read where the bytes lie, as from the mapped file, which the engine then keeps alive.
    auto held = std::make_shared<const std::string>(bytes);
    FilterEngine inPlace;
    ASSERT_TRUE(inPlace.ReadInPlace(*held, held, true));
    // Drops the test's own reference. From here on the bytes exist only if the engine kept the
    // owner it was given, and the questions below read from them.
    held.reset();
    for (const FilterRequest& r : requests)
        EXPECT_EQ(inPlace.ShouldBlock(r), engine.ShouldBlock(r)) << r.url;
    EXPECT_EQ(inPlace.HidingStyleSheet(kPage), engine.HidingStyleSheet(kPage));

    FilterEngine damaged;
    // Half of the bytes, as a write cut short would leave them.
    EXPECT_FALSE(damaged.Deserialize(bytes.substr(0, bytes.size() / 2)));
    std::string flipped = bytes;
    // Flipping bits changes this byte whatever value it had, so the text is sure to differ from
    // the good one. The length stays the same, so a check of the size alone would not notice.
    flipped[20] = static_cast<char>(flipped[20] ^ 0x7f);
    flipped[flipped.size() - 9] = static_cast<char>(0xff);
    FilterEngine other;
    EXPECT_FALSE(other.Deserialize(flipped)); // a damaged form never passes for a good one
    EXPECT_FALSE(other.ReadInPlace(flipped, nullptr, true));
    // After a refused load the engine holds no rules, not some of them: this request is blocked by
    // the full lists and passes here.
    EXPECT_FALSE(damaged.ShouldBlock(requests[0]));
    EXPECT_FALSE(damaged.Deserialize("not a cache"));
}
