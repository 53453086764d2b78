#include <gtest/gtest.h>

#include <memory>
#include <string>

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
