/*
 * Checks the filter engine, loaded with the built-in EasyList and EasyPrivacy, against a fixed
 * table of requests and expected decisions. Both lists go into one engine, which is built once and
 * then asked about each row in turn. The rows do not depend on each other, so they can be added or
 * reordered freely. The expectations do depend on the content of the lists: a row can start to
 * fail after a list is updated although the engine is unchanged.
 */
#include <gtest/gtest.h>

#include <memory>

#include "content/filter_data.h"
#include "content/filter_engine.h"

namespace {

constexpr RequestKind S = RequestKind::Script;
constexpr RequestKind I = RequestKind::Image;
constexpr RequestKind F = RequestKind::Font;
constexpr RequestKind D = RequestKind::Subdocument;
constexpr RequestKind X = RequestKind::XmlHttpRequest;

// Rows are filled by position, and the address and the page are both plain strings, so swapping
// them still compiles. The page is a full URL, not just a host.
struct Case {
    const char* url;
    RequestKind kind;
    const char* page;
    bool blocked;
};

// Everyday requests (ad and tracker services, their exceptions for the sites that need them,
// rules limited to some pages, ordinary content) with the decision the reference engine gives on
// the same EasyList and EasyPrivacy. The benchmark compares the two on a large corpus; this table
// keeps the agreement without node.
const Case kCases[] = {
    {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js", S,
     "https://www.example.com/article", true},
    {"https://securepubads.g.doubleclick.net/tag/js/gpt.js", S, "https://news.example.co.uk/",
     true},
    {"https://www.google-analytics.com/analytics.js", S, "https://shop.example.org/", true},
    {"https://www.googletagmanager.com/gtag/js?id=G-1", S, "https://blog.example.net/post", true},
    {"https://connect.facebook.net/en_US/fbevents.js", S, "https://www.example.com/", true},
    {"https://static.doubleclick.net/instream/ad_status.js", S, "https://www.youtube.com/watch?v=1",
     true},
    {"https://cdn.jsdelivr.net/npm/jquery@3/dist/jquery.min.js", S, "https://www.example.com/",
     false},
    {"https://fonts.gstatic.com/s/roboto/v30/font.woff2", F, "https://www.example.com/", false},
    {"https://upload.wikimedia.org/wikipedia/commons/a/a9/Example.jpg", I,
     "https://en.wikipedia.org/wiki/Example", false},
    {"https://www.example.com/ads?zone=top", S, "https://www.example.com/", true},
    {"https://www.example.com/pixel.gif?event=view", I, "https://www.example.com/", true},
    {"https://www.example.com/images/logo.png", I, "https://www.example.com/", false},
    {"https://ads.adthrive.com/sites/abc/ads.min.js", S, "https://www.mediaite.com/", false},
    {"https://ads.adthrive.com/sites/abc/ads.min.js", S, "https://www.example.com/", true},
    {"https://www.google.com/recaptcha/api2/anchor?k=x", D, "https://www.example.com/", false},
    {"https://awfonts.com/fonts.js", S, "https://www.example.com/", true},
    {"https://awfonts.com/fonts.js", I, "https://www.example.com/", false},
    {"https://www.example.com/media/sponsorad.png", I, "https://www.example.com/", true},
    {"https://www.example.com/media/sponsorad.png", I, "https://www.hmassoc.org/", false},
    {"https://fwcdn3.com/js/embed-feed.js", S, "https://www.eonline.com/", true},
    {"https://fwcdn3.com/js/embed-feed.js", S, "https://www.example.com/", false},
    {"https://dcdirtylaundry.com/cdn-cgi/challenge-platform/h/b/orchestrate/jsch/v1", S,
     "https://dcdirtylaundry.com/", false},
    {"https://bat.bing.com/bat.js", S, "https://www.example.com/", true},
    {"https://sb.scorecardresearch.com/beacon.js", S, "https://www.example.com/", true},
    {"https://api.example.com/v1/items?page=2", X, "https://www.example.com/", false},
    {"https://www.amazon-adsystem.com/aax2/apstag.js", S, "https://www.example.com/", true},
    {"https://c.amazon-adsystem.com/aax2/apstag.js", S, "https://www.amazon.com/", true},
    {"https://example.com/wp-content/plugins/ad-inserter/js/ad-inserter.js", S,
     "https://example.com/", false},
    {"https://cdn.taboola.com/libtrc/site/loader.js", S, "https://www.example.com/", true},
    {"https://stats.wp.com/e-202401.js", S, "https://blog.example.com/", true},
    {"https://www.example.com/static/js/app.1234.js", S, "https://www.example.com/", false},
    {"https://i.ytimg.com/vi/abc/hqdefault.jpg", I, "https://www.youtube.com/", false},
    {"https://www.youtube.com/api/stats/ads?ver=2", I, "https://www.youtube.com/", true},
    {"https://www.youtube.com/pagead/viewthroughconversion/123/", I, "https://www.youtube.com/",
     true},
    {"https://tpc.googlesyndication.com/simgad/123", I, "https://www.example.com/", true},
    {"https://www.example.com/banner/ad-300x250.gif", I, "https://www.example.com/", false},
};

} // namespace

TEST(FilterAgreement, TheBuiltInListsDecideEverydayRequestsAsTheReferenceEngineDoes) {
    auto engine = std::make_unique<FilterEngine>();
    engine->AddList(EmbeddedEasyList());
    engine->AddList(EmbeddedEasyPrivacy());
    // Build comes after both lists are added and before the first question; one build serves the
    // whole table.
    engine->Build();
    // The request takes the page before the kind, the other way round from the table. The failure
    // message leaves the kind out, so the two awfonts.com/fonts.js rows, blocked as a script and
    // allowed as an image, print the same text; the expected value tells them apart.
    for (const Case& c : kCases)
        EXPECT_EQ(engine->ShouldBlock({c.url, c.page, c.kind}), c.blocked)
            << c.url << " on " << c.page;
}
