// Tab operations and their index rules, against the fake engine.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

// Drives the tab operations and checks that the two globals they share, TabList and ActiveIndex,
// stay in step, along with what the fake views and controllers were asked to do. Tabs from OpenTab
// have their view at once. A tab that the browser opens itself waits in normal_->pending until the
// test completes its controller, and only then can its navigations be read. Views and controllers
// that are checked after a close are fetched before it, because the closed tab lets go of them.
class TabOperations : public BrowserTest {
protected:
    // Opens tabs named by their addresses and makes `active` the active one.
    void OpenTabs(const std::vector<std::wstring>& urls, int active) {
        for (const auto& url : urls)
            ViewOf(OpenTab(url))->FireNavigationStarting(url);
        // Opening a tab can make it the active one, so the switch comes after the last tab is
        // open.
        SwitchToTab(active);
    }
    std::vector<std::wstring> Urls() const {
        std::vector<std::wstring> urls;
        for (const auto& tab : TabList)
            urls.push_back(tab->url);
        return urls;
    }
    std::wstring ActiveUrl() const { return GetActiveTab() ? GetActiveTab()->url : L"<none>"; }
};

TEST_F(TabOperations, ClosingATabKeepsTheRightTabActive) {
    const std::wstring a = L"https://a.test/", b = L"https://b.test/", c = L"https://c.test/";
    // Closing a tab before the active one lowers the index by one: c moves from 2 to 1. Closing
    // the active tab keeps the index if another tab slides into it, as c does at 1, and otherwise
    // falls back to the new last tab, from 2 to 1.
    struct Case {
        const char* what;
        int active;
        int close;
        std::wstring expectedActive;
        int expectedIndex;
    } cases[] = {
        {"closing a tab before the active one keeps the same tab active", 2, 0, c, 1},
        {"closing the active last tab activates the new last tab", 2, 2, b, 1},
        {"closing a tab after the active one keeps the active one", 0, 1, a, 0},
        {"closing the active middle tab activates the tab that moved into its place", 1, 1, c, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The list is emptied directly, because closing the last tab through CloseTab would open a
        // new one in its place.
        TabList.clear();
        OpenTabs({a, b, c}, k.active);
        CloseTab(k.close);
        ASSERT_EQ(TabList.size(), 2u);
        EXPECT_EQ(ActiveIndex, k.expectedIndex);
        EXPECT_EQ(ActiveUrl(), k.expectedActive);
        // Only the active tab's view is visible.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ControllerOf(TabList[i])->visible, i == ActiveIndex ? TRUE : FALSE);
    }
}

TEST_F(TabOperations, IndexesOutsideTheListAreIgnored) {
    OpenTabs({L"https://a.test/", L"https://b.test/"}, 1);
    // One index below the list, one just past the end of two tabs, and one far beyond it.
    for (int index : {-1, 2, 99}) {
        SwitchToTab(index);
        CloseTab(index);
    }
    EXPECT_EQ(TabList.size(), 2u);
    EXPECT_EQ(ActiveIndex, 1);
}

TEST_F(TabOperations, ClosingTheOnlyTabLeavesOneNewTab) {
    Settings.homepage = L"https://start.test/";
    auto only = OpenTab(L"https://a.test/");
    auto* oldController = ControllerOf(only);
    CloseTab(0);
    EXPECT_TRUE(oldController->closed);
    EXPECT_FALSE(only->alive);
    ASSERT_EQ(TabList.size(), 1u);
    // The count is 1 before and after, so comparing the pointers is what shows that the tab was
    // replaced. The test still holds the old tab, so the new one cannot have the same address by
    // chance.
    EXPECT_NE(TabList[0], only);
    EXPECT_EQ(ActiveIndex, 0);
    // The new tab's controller is on its way with the home page setting as its address.
    normal_->CompleteController(normal_->pending.size() - 1);
    ASSERT_TRUE(ViewOf(TabList[0]));
    EXPECT_EQ(ViewOf(TabList[0])->navigations, std::vector<std::wstring>{L"https://start.test/"});
}

TEST_F(TabOperations, CloseAllLeavesOneNormalTab) {
    OpenTab(L"https://a.test/");
    auto incognito = OpenTab(L"https://b.test/", true);
    OpenTab(L"https://c.test/");
    OpenTab(HomeUrl, true);
    OpenTab(L"https://e.test/");
    auto* incognitoView = ViewOf(incognito);
    // This extra reference keeps the view alive after CloseAllTabs has dropped the tab, so that
    // its records can be read; the Release at the end gives it back.
    incognitoView->AddRef();

    CloseAllTabs();

    ASSERT_EQ(TabList.size(), 1u);
    EXPECT_EQ(ActiveIndex, 0);
    EXPECT_FALSE(TabList[0]->incognito);
    // The incognito tab lost its cookies and storage before its view went.
    EXPECT_EQ(incognitoView->cookies->deleteAllCalls, 1);
    ASSERT_FALSE(incognitoView->executed.empty());
    // The last script is the one checked, because a page script run after the clearing could fill
    // the storage again.
    EXPECT_EQ(incognitoView->executed.back().script,
              L"localStorage.clear();sessionStorage.clear();");
    incognitoView->Release();
}

TEST_F(TabOperations, TabTitleFallsBackFromTitleToHostToUrl) {
    // The home page flag outranks the title, so a home tab with the old title "Old" still reads
    // New Tab. The host is shown in lower case and without its port: Sub.Example.COM:8443 becomes
    // sub.example.com. Incognito names only the home tab; an incognito page without a title shows
    // its host like any other.
    struct Case {
        bool isHome, incognito;
        std::wstring title, url, expected;
    } cases[] = {
        {false, false, L"Example", L"https://x.test/", L"Example"},
        {false, false, L"", L"https://Sub.Example.COM:8443/p", L"sub.example.com"},
        {false, false, L"", L"", L"New Tab"},
        {true, false, L"Old", L"quellisbrowser://home", L"New Tab"},
        {true, true, L"", L"", L"Incognito"},
        {false, true, L"", L"https://a.test/", L"a.test"},
    };
    for (const auto& k : cases) {
        Tab tab;
        tab.isHome = k.isHome;
        tab.incognito = k.incognito;
        tab.title = k.title;
        tab.url = k.url;
        EXPECT_EQ(TabTitle(tab), k.expected) << k.url;
    }
}

TEST_F(TabOperations, SwitchingRegeneratesOnlyTheHomePage) {
    auto home = OpenTab(HomeUrl);
    auto web = OpenTab(L"https://a.test/");
    ViewOf(web)->FireNavigationStarting(L"https://a.test/");
    ViewOf(web)->FireDocumentTitleChanged(L"Page A");
    // Counted after both tabs are open, so the one extra load below comes from the switch alone.
    const size_t homeLoads = ViewOf(home)->loadedStrings.size();

    SwitchToTab(0);
    EXPECT_EQ(ViewOf(home)->loadedStrings.size(), homeLoads + 1);
    EXPECT_EQ(Caption(), L"Quellis Browser");
    EXPECT_TRUE(ControllerOf(home)->visible);
    EXPECT_FALSE(ControllerOf(web)->visible);

    SwitchToTab(1);
    // The single navigation is the one from opening the tab. A switch must neither navigate nor
    // reload a web page, as that would throw away what the user has in it.
    EXPECT_EQ(ViewOf(web)->navigations.size(), 1u);
    EXPECT_EQ(ViewOf(web)->reloads, 0);
    EXPECT_EQ(Caption(), L"Quellis Browser - Page A");
    EXPECT_EQ(AddressText(), L"https://a.test/");
}

TEST_F(TabOperations, NavigateToFollowsTheAddressKind) {
    auto tab = OpenTab(HomeUrl);
    auto* view = ViewOf(tab);

    // A script address runs in the page that is already open, so the tab stays a home tab and
    // nothing is navigated.
    NavigateTo(L"javascript:alert(1)");
    EXPECT_TRUE(tab->isHome);
    EXPECT_TRUE(view->navigations.empty());
    ASSERT_EQ(view->executed.size(), 1u);
    // The line breaks on both sides give the script lines of its own, so one that ends in a //
    // comment cannot swallow code placed after it.
    EXPECT_NE(view->executed[0].script.find(L"\nalert(1)\n"), std::wstring::npos);

    NavigateTo(L"https://b.test/");
    EXPECT_FALSE(tab->isHome);
    EXPECT_EQ(view->navigations, std::vector<std::wstring>{L"https://b.test/"});

    const size_t loads = view->loadedStrings.size();
    NavigateTo(HomeUrl);
    EXPECT_TRUE(tab->isHome);
    EXPECT_EQ(tab->url, HomeUrl);
    // The home page is handed to the view as a string, which is why loadedStrings grows and
    // navigations does not.
    EXPECT_EQ(view->loadedStrings.size(), loads + 1);
    EXPECT_EQ(view->navigations.size(), 1u); // the internal address never reaches the engine
}

TEST_F(TabOperations, HomePageSettingRetargetsHomeTabs) {
    auto home = OpenTab(HomeUrl);
    auto web = OpenTab(L"https://a.test/");
    Settings.homepage = L"https://start.test/";
    // The home tab goes to the new address and stops counting as a home tab; the web tab keeps its
    // single navigation.
    ReloadHomeTabs();
    EXPECT_FALSE(home->isHome);
    EXPECT_EQ(ViewOf(home)->navigations, std::vector<std::wstring>{L"https://start.test/"});
    EXPECT_EQ(ViewOf(web)->navigations.size(), 1u);

    // Clearing the setting re-renders the tabs that show the home page.
    home->isHome = true;
    // The call above cleared isHome, so the flag had to be set by hand first; without it the tab
    // would count as a web page and the second reload would pass it by.
    Settings.homepage.clear();
    const size_t loads = ViewOf(home)->loadedStrings.size();
    ReloadHomeTabs();
    EXPECT_EQ(ViewOf(home)->loadedStrings.size(), loads + 1);
    // With the setting empty, new tabs fall back to the built-in home page.
    EXPECT_EQ(NewTabUrl(), HomeUrl);
}

TEST_F(TabOperations, ZoomIsAppliedToEveryController) {
    OpenTab(L"https://a.test/");
    OpenTab(L"https://b.test/");
    // The setting is a percentage and the controller takes a factor, so 150 becomes 1.5. The tab
    // in the background must get it too, not only the active one.
    Settings.zoom = 150;
    ApplyZoomToAllTabs();
    for (const auto& tab : TabList)
        EXPECT_DOUBLE_EQ(ControllerOf(tab)->zoom, 1.5);
}

} // namespace
} // namespace core_test
