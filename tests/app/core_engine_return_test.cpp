// A dead engine comes back: the user is told, a new environment of the same kind starts, and
// every tab of that kind gets a new web view at its address, the active one first. Deaths in a
// row come back after growing pauses; only a run of failures makes the browser stop, and then
// the tab area says so and offers a Retry. Closing works whatever the engine is doing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "store/address.h"
#include "tabs/engine_return.h"
#include "tabs/session_tabs.h"
#include "tabs/tab_notice.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/toast.h"

namespace core_test {
namespace {

using fake::ComPtr;

constexpr wchar_t kStopped[] =
    L"The browser engine stopped. Restarting it and reopening your tabs.";

TEST(EngineReturnRules, FailuresInARowWaitLongerAndARunOfThemStopsTheReturns) {
    constexpr ULONGLONG now = 1'000'000;
    const struct {
        std::vector<ULONGLONG> earlier;
        bool giveUp;
        ULONGLONG pauseMs;
    } cases[] = {
        {{}, false, 0},                                // the first failure: at once
        {{now - 20'000}, false, 2'000},                // the second
        {{now - 40'000, now - 20'000}, false, 10'000}, // the third
        {{now - 60'000, now - 40'000, now - 20'000}, false, 30'000},
        {{now - 80'000, now - 60'000, now - 40'000, now - 20'000}, false, 30'000},
        // A sixth within the window: the browser stops.
        {{now - 100'000, now - 80'000, now - 60'000, now - 40'000, now - 20'000}, true, 0},
        // Failures older than the window do not count.
        {{now - 200'000, now - 190'000, now - 185'000, now - 181'000, now - 180'000}, false, 0},
        {{now - 180'001, now - 179'999}, false, 2'000},
    };
    for (const auto& c : cases) {
        const EngineReturnPlan plan = PlanEngineReturn(c.earlier, now);
        EXPECT_EQ(plan.giveUp, c.giveUp) << c.earlier.size();
        if (!c.giveUp) {
            EXPECT_EQ(plan.pauseMs, c.pauseMs) << c.earlier.size();
        }
    }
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
        realTimer_ = EngineTimer;
        EngineTimer = [this](ULONGLONG delayMs, std::function<void()> then) {
            pauses_.push_back({delayMs, std::move(then)});
        };
        WatchEngine(normal_.Get(), false);
    }
    void TearDown() override {
        EngineClock = [] { return GetTickCount64(); };
        EngineTimer = realTimer_;
        ForgetEngineReturns();
        BrowserTest::TearDown();
    }

    // Lets the newest pause end; false when none was asked for.
    bool EndPause() {
        if (pauses_.empty())
            return false;
        auto then = std::move(pauses_.back().then);
        pauses_.pop_back();
        then();
        return true;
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

    struct Pause {
        ULONGLONG ms;
        std::function<void()> then;
    };
    std::vector<Pause> pauses_;
    std::function<void(ULONGLONG, std::function<void()>)> realTimer_;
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

TEST_F(EngineReturn, RestoredTabsNotShownYetStillWaitForTheirFirstShowing) {
    SessionRecord session;
    session.tabs = {{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}};
    session.active = 0;
    AddRestoredTabs(session);
    normal_->CompleteController(normal_->pending.size() - 1);
    normal_->FireProcessFailed();
    auto fresh = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(fresh);
    // Only the tab that had been shown comes back; the other loads when it is shown.
    ASSERT_EQ(fresh->pending.size(), 1u);
    fresh->CompleteController(0);
    EXPECT_EQ(ViewOf(TabList[0])->navigations, std::vector<std::wstring>{L"https://a.test/"});
    EXPECT_FALSE(TabList[1]->controller);
    SwitchToTab(1);
    ASSERT_EQ(fresh->pending.size(), 2u);
    fresh->CompleteController(1);
    EXPECT_EQ(ViewOf(TabList[1])->navigations, std::vector<std::wstring>{L"https://b.test/"});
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

TEST_F(EngineReturn, DeathsInARowComeBackAfterGrowingPausesUntilTheBrowserStopsTrying) {
    auto tab = OpenTab(L"https://a.test/");
    ComPtr<fake::Environment> engine = normal_;
    // Five deaths 20 s apart: each brings the tab back, after a longer pause each time.
    const ULONGLONG expectedPauses[] = {0, 2'000, 10'000, 30'000, 30'000};
    for (ULONGLONG pause : expectedPauses) {
        SCOPED_TRACE(pause);
        const size_t asked = fake::PendingEnvironments.size();
        engine->FireProcessFailed();
        EXPECT_EQ(LastToast().text, kStopped);
        if (pause == 0) {
            EXPECT_TRUE(pauses_.empty());
        } else {
            ASSERT_EQ(pauses_.size(), 1u);
            EXPECT_EQ(pauses_[0].ms, pause);
            // Nothing starts before the pause ends.
            EXPECT_EQ(fake::PendingEnvironments.size(), asked);
            EXPECT_TRUE(EndPause());
        }
        engine = StartedEnvironment(L"WebView2");
        ASSERT_TRUE(engine);
        ASSERT_EQ(engine->pending.size(), 1u);
        engine->CompleteController(0);
        ASSERT_TRUE(ViewOf(tab));
        EXPECT_EQ(ViewOf(tab)->navigations, std::vector<std::wstring>{L"https://a.test/"});
        EXPECT_EQ(NoticeFor(*tab).text, L"");
        now_ += 20'000;
    }
    EXPECT_TRUE(messages_.empty());

    // The sixth within the window: no engine is started; the tab area says so, with a Retry.
    const size_t asked = fake::PendingEnvironments.size();
    engine->FireProcessFailed();
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(fake::PendingEnvironments.size(), asked);
    EXPECT_TRUE(EngineGaveUp(false));
    EXPECT_FALSE(tab->controller);
    EXPECT_EQ(LastToast().text, L"The web engine keeps stopping.");
    const TabNotice notice = NoticeFor(*tab);
    EXPECT_EQ(notice.text, L"The web engine keeps stopping.");
    EXPECT_EQ(notice.action, L"Retry");
    HWND shown = FindWindowExW(Main.window, nullptr, L"QBPageNotice", nullptr);
    ASSERT_TRUE(shown);
    // Shown in the (hidden) main window.
    EXPECT_TRUE(GetWindowLongW(shown, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(TabList.size(), 1u);

    // Retry starts an engine at once, and the tab comes back.
    RunNoticeAction(tab);
    EXPECT_FALSE(EngineGaveUp(false));
    auto retried = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(retried);
    retried->CompleteController(0);
    ASSERT_TRUE(ViewOf(tab));
    EXPECT_FALSE(GetWindowLongW(shown, GWL_STYLE) & WS_VISIBLE);
    // The failures before the Retry are forgotten: the next death comes back at once.
    retried->FireProcessFailed();
    EXPECT_TRUE(pauses_.empty());
    EXPECT_TRUE(StartedEnvironment(L"WebView2"));
}

TEST_F(EngineReturn, ARestartThatFailsIsOneMoreFailureNotAMissingRuntime) {
    auto tab = OpenTab(L"https://a.test/");
    normal_->FireProcessFailed();
    ASSERT_EQ(fake::PendingEnvironments.size(), 1u);
    fake::CompleteEnvironment(0, E_FAIL);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(NormalEnvironment);
    // It is tried again after the next pause.
    ASSERT_EQ(pauses_.size(), 1u);
    EXPECT_EQ(pauses_[0].ms, 2'000u);
    EXPECT_TRUE(EndPause());
    auto second = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(second);
    second->CompleteController(0);
    EXPECT_TRUE(ViewOf(tab));
}

// The engine dies under a tab a few times in a row, each return but the last completed (the last
// one is starting, pausing, or given up); then the user closes the browser and says Yes. The
// window goes, and whatever was on its way starts nothing afterwards.
TEST_F(EngineReturn, ClosingWorksWhateverTheEngineIsDoing) {
    const struct {
        const char* state;
        int deaths;
    } cases[] = {
        {"starting", 1},
        {"pausing", 2},
        {"given up", static_cast<int>(kMostEngineFailures)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ForgetEngineReturns();
        pauses_.clear();
        messages_.clear();
        fake::Reset();
        if (!Main.window) {
            ASSERT_TRUE(CreateMainWindow(GetModuleHandleW(nullptr)));
        }
        ComPtr<fake::Environment> engine;
        engine.Attach(new fake::Environment(dataFolder_ + L"\\WebView2"));
        NormalEnvironment = engine;
        WatchEngine(engine.Get(), false);
        CreateNewTab(L"https://a.test/", true, false);
        engine->CompleteController(0);
        for (int i = 0; i < c.deaths; ++i) {
            engine->FireProcessFailed();
            now_ += 1'000;
            if (i + 1 == c.deaths)
                break;
            EndPause();
            engine = StartedEnvironment(L"WebView2");
            ASSERT_TRUE(engine);
            engine->CompleteController(0);
        }
        const size_t asked = fake::PendingEnvironments.size();

        messageAnswer_ = IDYES;
        HWND window = Main.window;
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(TabList.empty());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, L"Close Quellis Browser?");
        // A pause that ends after the close starts nothing; an engine that arrives finds no tab.
        EndPause();
        EXPECT_EQ(fake::PendingEnvironments.size(), asked);
        for (size_t i = 0; i < fake::PendingEnvironments.size(); ++i) {
            if (!fake::PendingEnvironments[i].handler)
                continue;
            auto late = fake::CompleteEnvironment(i);
            ASSERT_TRUE(late);
            EXPECT_TRUE(late->pending.empty());
        }
        NormalEnvironment.Reset();
    }
}

TEST_F(EngineReturn, ADeathAfterTheWindowComesBackAtOnceAgain) {
    OpenTab(L"https://a.test/");
    normal_->FireProcessFailed();
    auto second = StartedEnvironment(L"WebView2");
    ASSERT_TRUE(second);
    now_ += kEngineFailureWindowMs;
    second->FireProcessFailed();
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(pauses_.empty());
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
    // The normal engine's failures are counted apart: it comes back at once.
    normal_->FireProcessFailed();
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(pauses_.empty());
    EXPECT_EQ(fake::PendingEnvironments.size(), 2u);
}

// An incognito tab opened during a pause starts the engine before the pause ends; the restart
// then joins that start, and hears of its end however it ends.
TEST_F(EngineReturn, ARestartThatJoinsAStartAlreadyOnItsWayHearsItFail) {
    const struct {
        const char* how;
        bool answered;
    } cases[] = {{"answered with a failure", true}, {"let go unanswered", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ForgetEngineReturns();
        pauses_.clear();
        messages_.clear();
        fake::Reset();
        TabList.clear();
        ActiveIndex = -1;
        IncognitoEnvironment.Reset();
        auto privateTab = OpenTab(L"https://private.test/", true);
        auto* first = static_cast<fake::Environment*>(IncognitoEnvironment.Get());
        WatchEngine(first, true);
        first->FireProcessFailed();
        auto second = StartedEnvironment(L"WebView2-Incognito");
        ASSERT_TRUE(second);
        second->FireProcessFailed();
        ASSERT_EQ(pauses_.size(), 1u);

        CreateNewTab(L"https://next.test/", true, true);
        const size_t asked = fake::PendingEnvironments.size();
        EXPECT_TRUE(EndPause());
        EXPECT_EQ(fake::PendingEnvironments.size(), asked); // joined, not started again
        if (c.answered)
            fake::CompleteEnvironment(asked - 1, E_FAIL);
        else
            fake::PendingEnvironments[asked - 1].handler.Reset();

        // One more failure of the engine, not a missing runtime: the return goes on.
        EXPECT_TRUE(messages_.empty());
        ASSERT_EQ(pauses_.size(), 1u);
        EXPECT_TRUE(EndPause());
        auto third = StartedEnvironment(L"WebView2-Incognito");
        ASSERT_TRUE(third);
        EXPECT_EQ(third->pending.size(), 2u); // both incognito tabs
        TabList.clear();
    }
}

TEST_F(EngineReturn, ARestartKeepsTheProfileOfAnIncognitoEngineStartedDuringItsPause) {
    auto privateTab = OpenTab(L"https://private.test/", true);
    const std::filesystem::path kept =
        std::filesystem::path(dataFolder_ + L"\\WebView2-Incognito") / L"Default" / L"History";
    ComPtr<fake::Environment> engine = static_cast<fake::Environment*>(IncognitoEnvironment.Get());
    WatchEngine(engine.Get(), true);
    engine->FireProcessFailed();
    engine = StartedEnvironment(L"WebView2-Incognito");
    ASSERT_TRUE(engine);
    // During each pause the user opens an incognito tab, whose engine is still starting or
    // already running when the pause ends; what it keeps in the profile stays.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "starting");
        now_ += 1'000;
        engine->FireProcessFailed();
        ASSERT_EQ(pauses_.size(), 1u);
        CreateNewTab(L"https://next.test/", true, true);
        if (running) {
            engine = StartedEnvironment(L"WebView2-Incognito");
            ASSERT_TRUE(engine);
        }
        std::filesystem::create_directories(kept.parent_path());
        std::ofstream(kept) << "the new engine's";
        EXPECT_TRUE(EndPause());
        EXPECT_TRUE(std::filesystem::exists(kept));
        if (!running) {
            engine = StartedEnvironment(L"WebView2-Incognito");
            ASSERT_TRUE(engine);
        }
    }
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
