// The filter's lists as data: one host per line, grouped by kind. The blocked domains are those
// that the widely used ad and tracker blocklists put first for each kind.
#include "content/domain_lists.h"

constexpr std::string_view BlockedDomains[BlockedDomainCount] = {
    // Google's advertising, ad serving, tag and analytics domains, and two ad-service hosts
    "doubleclick.net",
    "googlesyndication.com",
    "googleadservices.com",
    "google-analytics.com",
    "googletagmanager.com",
    "googletagservices.com",
    "adservice.google.com",
    "pagead2.googlesyndication.com",

    // Amazon's advertising system
    "amazon-adsystem.com",

    // Programmatic exchanges, supply- and demand-side platforms
    "adnxs.com",
    "rubiconproject.com",
    "pubmatic.com",
    "openx.net",

    // Native advertising and content recommendation
    "taboola.com",
    "outbrain.com",

    // Pop-under, push and adult ad networks
    "popads.net",
    "popcash.net",
    "propellerads.com",
    "adsterra.com",
    "exoclick.com",
    "juicyads.com",
    "trafficjunky.net",
    "hilltopads.net",
    "clickadu.com",
    "onclickads.net",
    "adcash.com",
    "trafficstars.com",

    // Further native and content recommendation networks
    "revcontent.com",
    "mgid.com",
    "zergnet.com",
    "nativo.com",

    // Audience measurement and ad verification
    "scorecardresearch.com",
    "quantserve.com",
    "moatads.com",
    "doubleverify.com",
    "adsafeprotected.com",

    // Further programmatic exchanges and ad servers
    "criteo.com",
    "criteo.net",
    "casalemedia.com",
    "adsrvr.org",
    "bidswitch.net",
    "smartadserver.com",
    "adform.net",
    "teads.tv",
    "3lift.com",
    "sharethrough.com",
    "33across.com",
    "indexww.com",
    "contextweb.com",
    "lijit.com",
    "sovrn.com",
    "yieldmo.com",
    "spotxchange.com",
    "gumgum.com",
    "adroll.com",
    "serving-sys.com",

    // Contextual and affiliate-link networks
    "media.net",
    "skimresources.com",
    "viglink.com",
    "infolinks.com",

    // Product analytics, visitor recording and performance monitoring
    "hotjar.com",
    "mixpanel.com",
    "fullstory.com",
    "mouseflow.com",
    "crazyegg.com",
    "amplitude.com",
    "nr-data.net",
    "clarity.ms",

    // Social networks' and search engines' tracking pixels and ad endpoints
    "facebook.net",
    "connect.facebook.net",
    "analytics.twitter.com",
    "ads-twitter.com",
    "ads.linkedin.com",
    "snap.licdn.com",
    "bat.bing.com",
    "ads.yahoo.com",

    // Older display ad networks
    "zedo.com",
    "tribalfusion.com",
    "adbrite.com",
    "burstnet.com",
    "valueclick.com",
};

constexpr std::string_view MetaDomains[MetaDomainCount] = {
    // Meta's video links, corporate site, the four main services, their content delivery and
    // their SDK and pixel domain
    "fb.watch",     "meta.com",  "facebook.com", "instagram.com",
    "whatsapp.com", "fbcdn.net", "facebook.net",
};

constexpr std::string_view SignInHosts[SignInHostCount] = {
    // Google's identity toolkit, secure token, JavaScript API, accounts and main web hosts
    "identitytoolkit.googleapis.com",
    "securetoken.googleapis.com",
    "apis.google.com",
    "accounts.google.com",
    "www.google.com",
};

// Firebase's app hosting
constexpr std::string_view SignInSuffix = ".firebaseapp.com";

namespace {

// A list shorter than its declared size would leave empty entries, and an empty entry or an
// upper-case letter would never match a lower-cased host.
template <int N> constexpr bool WellFormed(const std::string_view (&list)[N]) {
    for (std::string_view entry : list) {
        if (entry.empty() || entry.front() == '.' || entry.back() == '.')
            return false;
        for (char c : entry) {
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
            if (!ok)
                return false;
        }
    }
    return true;
}

static_assert(WellFormed(BlockedDomains));
static_assert(WellFormed(MetaDomains));
static_assert(WellFormed(SignInHosts));

} // namespace
