// A dead engine comes back: the user is told, a new environment of the same kind starts, and
// every tab of that kind gets a new web view at its address, the active one first; a second
// death within a minute shows the runtime-missing message instead of starting again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core_fixture.h"
#include "engine/engine_host.h"
#include "store/address.h"
#include "tabs/engine_return.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/toast.h"

namespace core_test {
namespace {

using fake::ComPtr;

constexpr wchar_t kStopped[] =
    L"The browser engine stopped. Restarting it and reopening your tabs.";

TEST(EngineReturnRules, ASecondDeathWithinAMinuteIsALoop) {
    const struct {
        ULONGLONG last, now;
        bool mayReturn;
    } cases[] = {
        {0, 5'000, true},           // no return yet
        {100'000, 100'000, false},  // the same moment
        {100'000, 159'999, false},  // just inside the minute
        {100'000, 160'000, true},   // a minute later
        {100'000, 1'000'000, true}, // long after
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayBringEngineBack(c.last, c.now), c.mayReturn) << c.last << " " << c.now;
}

TEST(EngineReturnRules, TabsComeBackAtTheirAddressActiveFirst) {
    auto make = [](bool incognito, bool isHome, std::wstring url) {
        auto tab = std::make_shared<Tab>();
        tab->incognito = incognito;
        tab->isHome = isHome;
        tab->url = std::move(url);
        return tab;
    };
    const std::vector<std::shared_ptr<Tab>> tabs = {
        make(false, true, L"data:text/html;charset=utf-8;base64,AAAA"), // the home page
        make(true, false, L"https://private.test/"),
        make(false, false, L"https://a.test/page"),
        make(false, true, L""), // never had an address
        make(false, true, L""), // its view never reported the address it was asked for
    };
    tabs[4]->requestedUrl = L"https://asked.test/";
    EXPECT_EQ(ReturnAddress(*tabs[0]), HomeUrl);
    EXPECT_EQ(ReturnAddress(*tabs[1]), L"https://private.test/");
    EXPECT_EQ(ReturnAddress(*tabs[2]), L"https://a.test/page");
    EXPECT_EQ(ReturnAddress(*tabs[3]), HomeUrl);
    EXPECT_EQ(ReturnAddress(*tabs[4]), L"https://asked.test/");

    using Order = std::vector<std::shared_ptr<Tab>>;
    EXPECT_EQ(ReturnOrder(tabs, 2, false), (Order{tabs[2], tabs[0], tabs[3], tabs[4]}));
    // An active tab of the other kind does not come first.
    EXPECT_EQ(ReturnOrder(tabs, 1, false), (Order{tabs[0], tabs[2], tabs[3], tabs[4]}));
    EXPECT_EQ(ReturnOrder(tabs, 2, true), (Order{tabs[1]}));
    EXPECT_EQ(ReturnOrder(tabs, -1, false), (Order{tabs[0], tabs[2], tabs[3], tabs[4]}));
}

class EngineReturn : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        ForgetEngineReturns();
        EngineClock = [this] { return now_; };
        WatchEngine(normal_.Get(), false);
    }
    void TearDown() override {
        EngineClock = [] { return GetTickCount64(); };
        ForgetEngineReturns();
        BrowserTest::TearDown();
    }

    // Completes the newest environment creation; returns the new environment.
    ComPtr<fake::Environment> StartedEnvironment(const std::wstring& folderName) {
        EXPECT_FALSE(fake::PendingEnvironments.empty());
        if (fake::PendingEnvironments.empty())
            return nullptr;
        const size_t index = fake::PendingEnvironments.size() - 1;
        EXPECT_EQ(fake::PendingEnvironments[index].userDataFolder,
                  dataFolder_ + L"\\" + folderName);
        return fake::CompleteEnvironment(index);
    }

    ULONGLONG now_ = 1'000'000;
};

TEST_F(EngineReturn, EveryTabComesBackAtItsAddressTheActiveOneFirst) {
    auto home = OpenTab(HomeUrl);
    auto page = OpenTab(L"https://b.test/");
    auto other = OpenTab(L"https://c.test/");
    auto privateTab = OpenTab(L"https://private.test/", true);
    page->url = L"https://b.test/later"; // where the page had gone since
    page->title = L"Later";
    SwitchToTab(1);
    ComPtr<fake::Controller> oldController(ControllerOf(page));

    normal_->FireProcessFailed();

    EXPECT_EQ(LastToast().text, kStopped);
    EXPECT_EQ(LastToast().kind, Warning);
    EXPECT_TRUE(oldController->closed);
    EXPECT_FALSE(page->controller);
    EXPECT_FALSE(NormalEnvironment);
    // The tabs keep their places, titles and the active one; the incognito tab is untouched.
    ASSERT_EQ(TabList, (std::vector<std::shared_ptr<Tab>>{home, page, other, privateTab}));
    EXPECT_EQ(ActiveIndex, 1);
    EXPECT_EQ(TabTitle(*page), L"Later");
    EXPECT_TRUE(privateTab->controller);
    EXPECT_TRUE(messages_.empty());

    auto fresh = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(NormalEnvironment.Get(), fresh.Get());
    ASSERT_EQ(fresh->pending.size(), 3u);
    // The active tab asks first, then the others in strip order.
    fresh->CompleteController(0);
    EXPECT_TRUE(page->controller);
    EXPECT_FALSE(home->controller);
    fresh->CompleteController(1);
    EXPECT_TRUE(home->controller);
    fresh->CompleteController(2);
    ASSERT_TRUE(ViewOf(page) && ViewOf(home) && ViewOf(other));
    EXPECT_EQ(ViewOf(page)->navigations, std::vector<std::wstring>{L"https://b.test/later"});
    EXPECT_EQ(ViewOf(other)->navigations, std::vector<std::wstring>{L"https://c.test/"});
    EXPECT_TRUE(ViewOf(home)->navigations.empty());
    EXPECT_FALSE(ViewOf(home)->loadedStrings.empty());
    EXPECT_TRUE(ControllerOf(page)->visible);
    EXPECT_FALSE(ControllerOf(home)->visible);
    // The new engine is watched in turn.
    EXPECT_EQ(fresh->ProcessFailedHandlerCount(), 1u);
}

TEST_F(EngineReturn, ATabOpenedWhileTheEngineWasAwayGetsAViewToo) {
    OpenTab(L"https://a.test/");
    normal_->FireProcessFailed();
    CreateNewTab(L"https://typed.test/", true, false);
    ASSERT_EQ(TabList.size(), 2u);
    EXPECT_FALSE(TabList[1]->controller);
    auto fresh = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->pending.size(), 2u);
    fresh->CompleteController(0); // the active one: the new tab
    ASSERT_TRUE(ViewOf(TabList[1]));
    EXPECT_EQ(ViewOf(TabList[1])->navigations, std::vector<std::wstring>{L"https://typed.test/"});
}

TEST_F(EngineReturn, ASecondDeathWithinAMinuteShowsTheRuntimeMessage) {
    auto tab = OpenTab(L"https://a.test/");
    normal_->FireProcessFailed();
    auto second = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(second);
    second->CompleteController(0);
    ASSERT_TRUE(tab->controller);

    now_ += 59'000;
    second->FireProcessFailed();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].title, L"Quellis Browser");
    EXPECT_TRUE(messages_[0].text.starts_with(L"Microsoft Edge WebView2 Runtime not found."));
    EXPECT_EQ(messages_[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    // No third engine is started: the tab stays, without a view.
    EXPECT_EQ(fake::PendingEnvironments.size(), 1u);
    EXPECT_FALSE(NormalEnvironment);
    EXPECT_FALSE(tab->controller);
    ASSERT_EQ(TabList.size(), 1u);
}

TEST_F(EngineReturn, ADeathAMinuteAfterTheLastReturnComesBackAgain) {
    OpenTab(L"https://a.test/");
    normal_->FireProcessFailed();
    auto second = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(second);
    now_ += 60'000;
    second->FireProcessFailed();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(fake::PendingEnvironments.size(), 2u);
}

TEST_F(EngineReturn, AnEnvironmentNoLongerInUseIsIgnored) {
    auto tab = OpenTab(L"https://a.test/");
    ShowToast(L"earlier", Info);
    ComPtr<fake::Environment> replaced;
    replaced.Attach(new fake::Environment(dataFolder_ + L"\\WebView2"));
    WatchEngine(replaced.Get(), false);
    replaced->FireProcessFailed();
    EXPECT_TRUE(tab->controller);
    EXPECT_EQ(NormalEnvironment.Get(), normal_.Get());
    EXPECT_TRUE(fake::PendingEnvironments.empty());
    EXPECT_EQ(LastToast().text, L"earlier");
}

TEST_F(EngineReturn, IncognitoTabsComeBackInAFreshIncognitoEngine) {
    auto normalTab = OpenTab(L"https://a.test/");
    auto privateTab = OpenTab(L"https://private.test/", true);
    auto* oldIncognito = static_cast<fake::Environment*>(IncognitoEnvironment.Get());
    WatchEngine(oldIncognito, true);
    // What the dead engine left in its profile.
    const std::wstring folder = dataFolder_ + L"\\WebView2-Incognito";
    std::filesystem::create_directories(folder + L"\\Default");
    std::ofstream(std::filesystem::path(folder + L"\\Default\\History")) << "visited";

    oldIncognito->FireProcessFailed();
    EXPECT_FALSE(std::filesystem::exists(folder + L"\\Default\\History"));
    EXPECT_TRUE(normalTab->controller);
    EXPECT_FALSE(privateTab->controller);

    auto fresh = StartedEnvironment(L"WebView2-Incognito");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(IncognitoEnvironment.Get(), fresh.Get());
    ASSERT_EQ(fresh->pending.size(), 1u);
    fresh->CompleteController(0);
    ASSERT_TRUE(ViewOf(privateTab));
    EXPECT_EQ(ViewOf(privateTab)->navigations, std::vector<std::wstring>{L"https://private.test/"});
    // The normal engine's return clock is its own.
    normal_->FireProcessFailed();
    EXPECT_TRUE(messages_.empty());
}

TEST_F(EngineReturn, AnEngineWithoutTabsJustGoes) {
    OpenTab(L"https://a.test/");
    auto privateTab = OpenTab(L"https://private.test/", true);
    auto* oldIncognito = static_cast<fake::Environment*>(IncognitoEnvironment.Get());
    WatchEngine(oldIncognito, true);
    CloseTab(1);
    ShowToast(L"earlier", Info);
    oldIncognito->FireProcessFailed();
    EXPECT_FALSE(IncognitoEnvironment);
    EXPECT_TRUE(fake::PendingEnvironments.empty());
    EXPECT_EQ(LastToast().text, L"earlier");
    // The next incognito tab starts a new engine.
    CreateNewTab(L"https://next.test/", true, true);
    EXPECT_EQ(fake::PendingEnvironments.size(), 1u);
}

TEST_F(EngineReturn, ACreatedEnvironmentIsWatched) {
    IncognitoEnvironment.Reset();
    EnsureEnvironment(true, [] {});
    auto created = StartedEnvironment(L"WebView2-Incognito");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->ProcessFailedHandlerCount(), 1u);
}

} // namespace
} // namespace core_test
