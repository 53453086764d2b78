#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/domain_lists.h"
#include "content/request_filter.h"
#include "store/data_folder.h"

namespace {

struct Case {
    const wchar_t* uri;
    const wchar_t* page;
    bool blocked;
};

// Runs the fast decision and the walk on each case: both must give the expected answer.
void ExpectDecisions(const RequestFilter& filter, std::initializer_list<Case> cases,
                     bool adblock = true) {
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(std::wstring(c.uri) + L" on " + c.page));
        EXPECT_EQ(filter.ShouldBlock(c.uri, c.page, adblock), c.blocked);
        EXPECT_EQ(filter.ShouldBlockByWalk(c.uri, c.page, adblock), c.blocked);
    }
}

const wchar_t kNews[] = L"https://news.example/story";

} // namespace

TEST(RequestFilter, MatchesListedDomainsAndTheirSubdomainsOnly) {
    const RequestFilter filter(BuiltInFilterLists());
    ExpectDecisions(filter,
                    {
                        {L"https://doubleclick.net/ad.js", kNews, true},
                        {L"https://static.ads.doubleclick.net/pixel.gif", kNews, true},
                        // The letters of an entry without a dot before them are another domain.
                        {L"https://notdoubleclick.net/x", kNews, false},
                        {L"https://doubleclick.net.example/x", kNews, false},
                        {L"https://doubleclick.com/x", kNews, false},
                        // Case and port play no part.
                        {L"HTTPS://Ads.DoubleClick.NET/x", kNews, true},
                        {L"https://doubleclick.net:8443/x", kNews, true},
                        // A bare "host/path" takes its host from the start.
                        {L"doubleclick.net/x?y", kNews, true},
                        {L"googletagmanager.com", kNews, true},
                        {L"news.example/doubleclick.net", kNews, false},
                        // No host: nothing to match.
                        {L"https:///doubleclick.net", kNews, false},
                        {L"", kNews, false},
                        // Entries from further down the list.
                        {L"https://amazon-adsystem.com/e", kNews, true},
                        {L"https://c.valueclick.com/x", kNews, true},
                        {L"https://news.example/logo.png", kNews, false},
                    });
}

TEST(RequestFilter, NeverBlocksTheDocumentTheViewShows) {
    const RequestFilter filter(BuiltInFilterLists());
    ExpectDecisions(filter,
                    {
                        {L"https://doubleclick.net/", L"https://doubleclick.net/", false},
                        // The same host for a frame or a sub-resource is blocked.
                        {L"https://doubleclick.net/frame", L"https://doubleclick.net/", true},
                        // The comparison is of whole addresses, case included.
                        {L"https://DoubleClick.net/", L"https://doubleclick.net/", true},
                        // An unreadable source turns the rule off and leaves the page host empty.
                        {L"https://doubleclick.net/", L"", true},
                    });
}

TEST(RequestFilter, SameFamilyExemptionOnlyBetweenMetaServices) {
    const RequestFilter filter(BuiltInFilterLists());
    ExpectDecisions(
        filter,
        {
            {L"https://connect.facebook.net/sdk.js", L"https://www.facebook.com/", false},
            {L"https://connect.facebook.net/sdk.js", L"https://www.Instagram.com/p/1", false},
            {L"https://facebook.net/x", L"https://fbcdn.net:443/", false},
            {L"https://connect.facebook.net/sdk.js", kNews, true},
            {L"https://connect.facebook.net/sdk.js", L"https://notfacebook.com/", true},
            // Meta's pages get no pass for other listed hosts.
            {L"https://doubleclick.net/x", L"https://www.facebook.com/", true},
        });
    EXPECT_TRUE(IsMetaHost(L"WWW.FaceBook.com"));
    EXPECT_TRUE(IsMetaHost(L"fb.watch"));
    EXPECT_FALSE(IsMetaHost(L"notfacebook.com"));
    EXPECT_FALSE(IsMetaHost(L""));
}

TEST(RequestFilter, SignInHostsPassBeforeTheBlockedDomains) {
    // Lists whose blocked domains are parents of the sign-in hosts show the order of the rules.
    const std::string_view blocked[] = {"googleapis.com", "google.com", "firebaseapp.com"};
    const std::string_view meta[] = {"facebook.com"};
    const RequestFilter filter(
        {blocked, meta, std::span(SignInHosts), std::string_view(SignInSuffix)});
    ExpectDecisions(filter,
                    {
                        {L"https://accounts.google.com/signin", kNews, false},
                        {L"https://Identitytoolkit.googleapis.com:443/v1", kNews, false},
                        {L"https://securetoken.googleapis.com/v1/token", kNews, false},
                        {L"https://apis.google.com/js/api.js", kNews, false},
                        {L"https://www.google.com/recaptcha/api.js", kNews, false},
                        {L"https://my-app.firebaseapp.com/__/auth", kNews, false},
                        // Sign-in hosts are exact; the suffix needs something before its dot.
                        {L"https://ads.accounts.google.com/x", kNews, true},
                        {L"https://firebaseapp.com/x", kNews, true},
                        {L"https://maps.googleapis.com/x", kNews, true},
                        {L"https://google.com/x", kNews, true},
                    });
}

TEST(RequestFilter, AdBlockingOffLetsEverythingThrough) {
    const RequestFilter filter(BuiltInFilterLists());
    ExpectDecisions(filter,
                    {
                        {L"https://doubleclick.net/ad.js", kNews, false},
                        {L"https://connect.facebook.net/sdk.js", kNews, false},
                    },
                    false);
}

TEST(RequestFilter, FastDecisionAgreesWithTheWalkOnEveryListedDomain) {
    const RequestFilter filter(BuiltInFilterLists());
    const wchar_t* pages[] = {kNews, L"https://m.facebook.com/", L""};
    for (std::string_view entry : BlockedDomains) {
        const std::wstring domain(entry.begin(), entry.end());
        const std::wstring hosts[] = {
            domain, L"a." + domain, L"x" + domain, domain + L".org", L"A.B." + domain + L":80",
            domain.substr(1), domain.substr(domain.find(L'.') + 1),
            // Beyond ASCII the walk's lower-casing decides; the fast form must defer to it.
            L"\u00e9." + domain, L"\u0130" + domain};
        for (const auto& host : hosts) {
            for (const wchar_t* page : pages) {
                const std::wstring uri = L"https://" + host + L"/p?q=1";
                EXPECT_EQ(filter.ShouldBlock(uri, page, true),
                          filter.ShouldBlockByWalk(uri, page, true))
                    << ToUtf8(uri) << " on " << ToUtf8(page);
            }
        }
    }
}

TEST(DomainLists, KindsAndCountsHold) {
    const std::set<std::string_view> blocked(std::begin(BlockedDomains), std::end(BlockedDomains));
    EXPECT_EQ(blocked.size(), 81u) << "an entry is listed twice";
    const std::set<std::string_view> meta(std::begin(MetaDomains), std::end(MetaDomains));
    EXPECT_EQ(meta.size(), 7u);
    // The SDK and pixel domain is blocked everywhere but on Meta's own pages.
    EXPECT_EQ(MetaDomains[6], "facebook.net");
    EXPECT_TRUE(blocked.count("facebook.net"));
    EXPECT_EQ(SignInSuffix.front(), '.');
}
