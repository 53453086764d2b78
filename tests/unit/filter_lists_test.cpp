#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "content/filter_data.h"
#include "content/filter_lists.h"
#include "content/filter_page_script.h"
#include "store/data_folder.h"
#include "store/site_protection.h"
#include "temp_data_folder.h"

namespace {

const char kPage[] = "https://news.example.com/";
const FilterRequest kListedAd{"https://pagead2.googlesyndication.com/pagead/show_ads.js", kPage,
                              RequestKind::Script};
const FilterRequest kUserListed{"https://cdn.example.org/own-rule/banner.js", kPage,
                                RequestKind::Script};

std::unique_ptr<FilterEngine> Load(const std::wstring& folder, bool* fromCache) {
    LoadedFilters loaded = LoadFilterEngine(folder);
    *fromCache = loaded.fromCache;
    return std::unique_ptr<FilterEngine>(loaded.engine);
}

} // namespace

TEST(FilterLists, TheCompactFormIsReusedUntilAListChangesAndADamagedOneIsReplaced) {
    TempDataFolder data;
    DataFolder(); // made, as at every start
    bool fromCache = true;
    auto first = Load(data.path(), &fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(first->ShouldBlock(kListedAd));
    EXPECT_FALSE(first->ShouldBlock(kUserListed));

    auto second = Load(data.path(), &fromCache);
    EXPECT_TRUE(fromCache);
    EXPECT_TRUE(second->ShouldBlock(kListedAd));

    // A list of the user's own joins the defaults, and the compact form is made again.
    CreateDirectoryW(FilterListsFolder(data.path()).c_str(), nullptr);
    ASSERT_TRUE(WriteFileAtomically(FilterListsFolder(data.path()) + L"\\mine.txt",
                                    "! my rules\n/own-rule/*\n"));
    auto third = Load(data.path(), &fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(third->ShouldBlock(kUserListed));
    EXPECT_TRUE(third->ShouldBlock(kListedAd));
    Load(data.path(), &fromCache);
    EXPECT_TRUE(fromCache);

    // A damaged compact form is read past: the lists decide as before, and a good one replaces it.
    // (Engines read the form in place, which keeps others from writing over the file meanwhile.)
    first.reset();
    second.reset();
    third.reset();
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(FilterCachePath(data.path()), bytes));
    ASSERT_TRUE(
        WriteFileAtomically(FilterCachePath(data.path()), bytes.substr(0, bytes.size() / 3)));
    auto fourth = Load(data.path(), &fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_TRUE(fourth->ShouldBlock(kUserListed));
    Load(data.path(), &fromCache);
    EXPECT_TRUE(fromCache);
}

// A first start reads the built-in lists from the program's file rather than its image, in an
// engine of its own that is then handed over in its compact form: what the user gets must be
// what the embedded text says, element hiding by host included.
TEST(FilterLists, AFirstStartDecidesAndHidesAsTheEmbeddedTextSays) {
    for (std::string_view embedded :
         {EmbeddedEasyList(), EmbeddedEasyPrivacy(), EmbeddedPublicSuffixList()}) {
        const std::string read = ReadEmbedded(embedded);
        EXPECT_EQ(read.size(), embedded.size());
        EXPECT_TRUE(read == embedded); // not printed: megabytes
    }
    FilterEngine direct;
    direct.AddList(EmbeddedEasyList());
    direct.AddList(EmbeddedEasyPrivacy());
    direct.Build();

    TempDataFolder data;
    DataFolder();
    bool fromCache = true;
    auto loaded = Load(data.path(), &fromCache);
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(loaded->Counts().network, direct.Counts().network);
    EXPECT_EQ(loaded->Counts().hiding, direct.Counts().hiding);
    const auto disqus = direct.HiddenSelectors("https://disqus.com/embed/");
    EXPECT_NE(std::find(disqus.begin(), disqus.end(), ".ad__adh-wrapper"), disqus.end());
    // Hosts with rules of their own, a "name.*" rule, a parent domain's rules, and none.
    for (const char* page :
         {"https://disqus.com/embed/", "https://www.aerotime.aero/news", "https://perchance.org/x",
          "https://read.amazon.co.uk/", "https://sub.disqus.com/", "https://plain.example.net/"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(loaded->HiddenSelectors(page), direct.HiddenSelectors(page));
        EXPECT_EQ(loaded->HidingStyleSheet(page), direct.HidingStyleSheet(page));
    }
    const FilterRequest requests[] = {
        kListedAd,
        {"https://www.google-analytics.com/analytics.js", kPage, RequestKind::Script},
        {"https://news.example.com/styles/site.css", kPage, RequestKind::Stylesheet},
        {"https://cdn.example.org/ads/banner728.gif", kPage, RequestKind::Image},
    };
    for (const FilterRequest& request : requests) {
        SCOPED_TRACE(std::string(request.url));
        EXPECT_EQ(loaded->ShouldBlock(request), direct.ShouldBlock(request));
    }
}

TEST(SiteProtection, SitesSwitchedOffAreRememberedAndHostileLinesDropped) {
    TempDataFolder data;
    LoadUnprotectedSites();
    EXPECT_FALSE(IsProtectionOff("example.com"));
    ASSERT_TRUE(SetSiteProtection("Example.com", false));
    ASSERT_TRUE(SetSiteProtection("other.org", false));
    EXPECT_TRUE(IsProtectionOff("example.com"));
    LoadUnprotectedSites();
    EXPECT_TRUE(IsProtectionOff("example.com"));
    EXPECT_TRUE(IsProtectionOff("other.org"));
    ASSERT_TRUE(SetSiteProtection("example.com", true));
    LoadUnprotectedSites();
    EXPECT_FALSE(IsProtectionOff("example.com"));
    EXPECT_TRUE(IsProtectionOff("other.org"));
    // Not a host name: refused, and nothing is written.
    EXPECT_FALSE(SetSiteProtection("../evil", false));
    EXPECT_FALSE(SetSiteProtection("", false));

    const auto parsed = ParseUnprotectedSites("good.com\r\n\n../x\nBAD SITE\nfine.co.uk\n.dot\n" +
                                              std::string(300, 'a') + "\n");
    EXPECT_EQ(parsed, (std::set<std::string>{"fine.co.uk", "good.com"}));
}

TEST(ProtectionScript, CarriesTheSheetForItsHostOnlyAndEscapesIt) {
    EXPECT_EQ(ProtectionScript("a.example", "", L""), L"");
    const std::wstring script =
        ProtectionScript("a.example", "div[title=\"x\\y\"]</style>{display:none}", L"NOISE();");
    EXPECT_EQ(script.rfind(L"NOISE();", 0), 0u);
    EXPECT_NE(script.find(L"location.hostname!==\"a.example\""), std::wstring::npos);
    EXPECT_NE(script.find(L"div[title=\\\"x\\\\y\\\"]\\u003c/style>"), std::wstring::npos);
    EXPECT_EQ(ProtectionScript("a.example", "", L"NOISE();"), L"NOISE();");
}
