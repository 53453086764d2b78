#include <gtest/gtest.h>

#include "store/address.h"
#include "store/settings.h"

namespace {

// Sets the search engine index for one test and puts the default back.
struct SearchIndex {
    explicit SearchIndex(int index) { Settings.search = index; }
    ~SearchIndex() { Settings.search = 0; }
};

} // namespace

TEST(TextHelpers, TrimLowerAndStartsWith) {
    EXPECT_EQ(L"a b", Trim(L" \t\r\na b \n"));
    EXPECT_EQ(L"", Trim(L" \t "));
    EXPECT_EQ(L"", Trim(L""));
    // Beyond ASCII the runtime library's own mapping decides; only ASCII is relied on.
    EXPECT_EQ(L"abc-xyz", ToLower(L"AbC-XyZ"));
    EXPECT_TRUE(StartsWith(L"https://x", L"https://"));
    EXPECT_TRUE(StartsWith(L"abc", L""));
    EXPECT_FALSE(StartsWith(L"HTTPS://x", L"https://"));
    EXPECT_FALSE(StartsWith(L"ab", L"abc"));
}

TEST(UrlPredicates, ClassifyUrls) {
    EXPECT_TRUE(IsJavaScriptUrl(L"  JavaScript:alert(1)"));
    EXPECT_FALSE(IsJavaScriptUrl(L"javascript"));
    EXPECT_FALSE(IsJavaScriptUrl(L""));
    EXPECT_TRUE(IsHttpUrl(L"HTTP://x"));
    EXPECT_TRUE(IsHttpUrl(L"https://x"));
    EXPECT_FALSE(IsHttpUrl(L" https://x")); // no trimming
    EXPECT_FALSE(IsHttpUrl(L"ftp://x"));
    EXPECT_FALSE(IsHttpUrl(L""));
    EXPECT_TRUE(IsInternalUrl(L"quellisbrowser://home"));
    EXPECT_TRUE(IsInternalUrl(L"Data:Text/HTML,abc"));
    EXPECT_FALSE(IsInternalUrl(L"QuellisBrowser://home"));
    EXPECT_FALSE(IsInternalUrl(L"quellisbrowser://home/"));
    EXPECT_FALSE(IsInternalUrl(L""));
}

TEST(UrlHost, TakesLowercasedHostWithoutPort) {
    struct Case {
        const wchar_t* url;
        const wchar_t* host;
    } cases[] = {
        {L"https://Sub.Example.COM:8443/path?x#y", L"sub.example.com"},
        {L"example.com/x", L"example.com"},
        {L"javascript:alert(1)", L"javascript"},
        {L"https://example.org?q=1", L"example.org"},
        {L"https://example.org#top", L"example.org"},
        // User information is not recognised: the user name comes out.
        {L"https://user:secret@example.org/", L"user"},
        {L"https://user@example.org/", L"user@example.org"},
        {L"https:///path", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.host, UrlHost(c.url)) << c.url;
    }
}

TEST(UrlOrigin, NamesTheSiteOfWebAddressesOnly) {
    struct Case {
        const wchar_t* url;
        const wchar_t* origin;
    } cases[] = {
        {L"HTTPS://Sub.Example.COM/path?x#y", L"https://sub.example.com"},
        {L"https://example.org:8443/", L"https://example.org:8443"},
        {L"https://example.org:443/", L"https://example.org"},
        {L"http://example.org:80", L"http://example.org"},
        {L"http://example.org:443/", L"http://example.org:443"},
        {L"http://127.0.0.1:8080?q", L"http://127.0.0.1:8080"},
        {L"http://[::1]:8080/", L"http://[::1]:8080"},
        {L"http://[::1]/", L"http://[::1]"},
        {L"https://user:secret@example.org:444/", L"https://example.org:444"},
        {L"https:///path", L""},
        {L"data:text/html,<p>", L""},
        {L"quellisbrowser://home", L""},
        {L"file:///C:/page.html", L""},
        {L"about:blank", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.origin, UrlOrigin(c.url)) << c.url;
    }
}

TEST(DecodeJavaScriptUrl, DecodesEachEscapeToOneCodeUnit) {
    struct Case {
        const wchar_t* url;
        const wchar_t* script;
    } cases[] = {
        {L"  JavaScript:alert(%27hi%27)", L"alert('hi')"},
        {L"javascript:50%25", L"50%"},
        {L"javascript:100%", L"100%"},
        {L"javascript:a%2", L"a%2"},
        {L"javascript:%zz%4a%4A", L"%zzJJ"},
        {L"javascript:%C3%A9", L"\u00c3\u00a9"},
        {L"javascript:", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.script, DecodeJavaScriptUrl(c.url)) << c.url;
    }
}

TEST(EncodeQueryComponent, PercentEncodesUtf8BytesInUpperCase) {
    EXPECT_EQ(L"a%20b", EncodeQueryComponent(L"a b"));
    EXPECT_EQ(L"1%2B1", EncodeQueryComponent(L"1+1"));
    EXPECT_EQ(L"~user-name_1.0", EncodeQueryComponent(L"~user-name_1.0"));
    EXPECT_EQ(L"%C3%A4", EncodeQueryComponent(L"\u00e4"));
    EXPECT_EQ(L"%F0%9F%98%80%26%3D%2F%3F%23", EncodeQueryComponent(L"\U0001F600&=/?#"));
    EXPECT_EQ(L"", EncodeQueryComponent(L""));
}

TEST(ResolveAddressInput, AddressesGetHttpsAndEverythingElseIsASearch) {
    SearchIndex google(0);
    struct Case {
        const wchar_t* typed;
        const wchar_t* url;
    } cases[] = {
        {L"example.com", L"https://example.com"},
        {L"  example.com  ", L"https://example.com"},
        {L"HTTP://Example.com/A", L"HTTP://Example.com/A"},
        {L"https://Example.com/A", L"https://Example.com/A"},
        {L"Example.COM/Path", L"https://Example.COM/Path"},
        {L"10.0.0.1:8080", L"https://10.0.0.1:8080"},
        {L"ftp://host.example", L"https://ftp://host.example"},
        // Inner white space other than U+0020 does not make a search.
        {L"a\tb.c", L"https://a\tb.c"},
        {L"weather", L"https://www.google.com/search?q=weather"},
        {L"what is 2.5", L"https://www.google.com/search?q=what%20is%202.5"},
        {L"localhost:8080", L"https://www.google.com/search?q=localhost%3A8080"},
        {L"quellisbrowser://home", L"https://www.google.com/search?q=quellisbrowser%3A%2F%2Fhome"},
        {L"", L"https://www.google.com/search?q="},
        {L"   ", L"https://www.google.com/search?q="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.url, ResolveAddressInput(c.typed)) << c.typed;
    }
}

TEST(SearchResultsUrl, FollowsTheChosenEngineAndFallsBackToTheFirst) {
    struct Case {
        int index;
        const wchar_t* url;
    } cases[] = {
        {0, L"https://www.google.com/search?q=a%20b"},
        {1, L"https://www.bing.com/search?q=a%20b"},
        {2, L"https://duckduckgo.com/?q=a%20b"},
        {3, L"https://search.yahoo.com/search?p=a%20b"},
        {7, L"https://www.google.com/search?q=a%20b"},
        {-1, L"https://www.google.com/search?q=a%20b"},
    };
    for (const Case& c : cases) {
        SearchIndex index(c.index);
        EXPECT_EQ(c.url, SearchResultsUrl(L"a b")) << c.index;
    }
}

TEST(EntryUrls, NormaliseAndNameEntries) {
    EXPECT_EQ(L"https://example.com", NormalizeEntryUrl(L"example.com"));
    EXPECT_EQ(L"javascript:void(0)", NormalizeEntryUrl(L"javascript:void(0)"));
    EXPECT_EQ(L"HTTP://x.org", NormalizeEntryUrl(L"HTTP://x.org"));
    // No search is ever produced: spaces and missing dots are kept as they are.
    EXPECT_EQ(L"https://a b", NormalizeEntryUrl(L"a b"));
    EXPECT_EQ(L"news.example.org", DefaultEntryName(L"https://news.example.org/a"));
    EXPECT_EQ(L"JavaScript", DefaultEntryName(L"JAVASCRIPT:alert(1)"));
    EXPECT_EQ(L"https:///x", DefaultEntryName(L"https:///x"));
}
