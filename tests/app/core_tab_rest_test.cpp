// Tabs at rest against the fake engine: which background tabs give their page up, what the page
// is asked first, and how a rested tab comes back when it is shown.
#include <gtest/gtest.h>

#include <functional>

#include "core_fixture.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/session_tabs.h"
#include "tabs/speech_handlers.h"
#include "tabs/tab_rest.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

constexpr int kRestSeconds = 60;
constexpr unsigned long long kDue = kRestSeconds * 1000ull + 1000;

class TabRest : public BrowserTest {
protected:
    void TearDown() override {
        Speech.busy = nullptr;
        BrowserTest::TearDown();
    }
    // A tab at url whose page reported title.
    std::shared_ptr<Tab> PageTab(const std::wstring& url, const std::wstring& title,
                                 bool incognito = false) {
        auto tab = OpenTab(url, incognito);
        ViewOf(tab)->FireNavigationStarting(url);
        ViewOf(tab)->source = url;
        ViewOf(tab)->FireSourceChanged(url);
        ViewOf(tab)->documentTitle = title;
        ViewOf(tab)->FireDocumentTitleChanged(title);
        ViewOf(tab)->FireNavigationCompleted();
        return tab;
    }
    static int IndexOf(const std::shared_ptr<Tab>& tab) {
        for (size_t i = 0; i < TabList.size(); ++i) {
            if (TabList[i] == tab)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The questions the rest sweep put to the tab's page.
    static std::vector<size_t> Questions(fake::WebView* view) {
        std::vector<size_t> asked;
        for (size_t i = 0; i < view->executed.size(); ++i) {
            if (view->executed[i].script == TabRestQuestion)
                asked.push_back(i);
        }
        return asked;
    }
};

// Each case: a background page tab, then a second tab in front; the sweep runs once to start
// the clock and once `elapsed` later; a question the page is asked gets `answer`.
struct RestCase {
    const char* what;
    bool incognito;
    bool keepInFront; // the page tab itself stays the active one
    int restSeconds;
    unsigned long long elapsed;
    HRESULT outcome;
    const wchar_t* answer;
    bool busyWithSpeech;
    bool shownWhileAsked; // the user shows the tab before its page answers
    bool asked;
    bool rested;
};

TEST_F(TabRest, OnlyIdleBackgroundTabsWithNothingToLoseRest) {
    const RestCase cases[] = {
        {"an idle background tab with nothing to lose", false, false, kRestSeconds, kDue, S_OK,
         L"\"\"", false, false, true, true},
        {"the active tab", false, true, kRestSeconds, kDue, S_OK, L"\"\"", false, false, false,
         false},
        {"a page playing audio", false, false, kRestSeconds, kDue, S_OK, L"\"audio\"", false, false,
         true, false},
        {"a form being typed into", false, false, kRestSeconds, kDue, S_OK, L"\"typing\"", false,
         false, true, false},
        {"a page that asked to be kept", false, false, kRestSeconds, kDue, S_OK, L"\"asked\"",
         false, false, true, false},
        {"a page whose answer failed", false, false, kRestSeconds, kDue, E_FAIL, L"", false, false,
         true, false},
        {"a page answering something else", false, false, kRestSeconds, kDue, S_OK, L"null", false,
         false, true, false},
        {"an incognito tab", true, false, kRestSeconds, kDue, S_OK, L"\"\"", false, false, false,
         false},
        {"the interval set to never", false, false, 0, 365ull * 24 * 3600 * 1000, S_OK, L"\"\"",
         false, false, false, false},
        {"a tab not yet due", false, false, kRestSeconds, kRestSeconds * 1000ull - 5000, S_OK,
         L"\"\"", false, false, false, false},
        {"a page speaking or listening", false, false, kRestSeconds, kDue, S_OK, L"\"\"", true,
         false, false, false},
        {"a tab shown while its page answered", false, false, kRestSeconds, kDue, S_OK, L"\"\"",
         false, true, true, false},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.what);
        CloseAllTabs();
        normal_->CompleteController(normal_->pending.size() - 1);
        auto page = PageTab(L"https://a.test/page", L"Page A", c.incognito);
        if (!c.keepInFront)
            OpenTab(L"https://b.test/");
        const int place = IndexOf(page);
        fake::WebView* view = ViewOf(page);
        fake::Controller* controller = ControllerOf(page);
        Speech.busy = [&](const std::shared_ptr<Tab>& tab) {
            return c.busyWithSpeech && tab == page;
        };

        const unsigned long long start = GetTickCount64();
        RestIdleTabs(c.restSeconds, start);
        EXPECT_TRUE(Questions(view).empty()) << "asked before its time";
        RestIdleTabs(c.restSeconds, start + c.elapsed);
        const auto asked = Questions(view);
        ASSERT_EQ(!asked.empty(), c.asked);
        if (!asked.empty()) {
            // One question at a time, however often the sweep runs.
            RestIdleTabs(c.restSeconds, start + c.elapsed + 1000);
            EXPECT_EQ(Questions(view).size(), 1u);
            if (c.shownWhileAsked) {
                const int front = ActiveIndex;
                SwitchToTab(IndexOf(page));
                SwitchToTab(front);
            }
            view->CompleteScript(asked.front(), c.outcome, c.answer);
        }
        EXPECT_EQ(controller->closed, c.rested);
        EXPECT_EQ(page->webview == nullptr, c.rested);
        EXPECT_EQ(page->restorePending, c.rested);
        // Resting or not, the tab keeps its place and its title.
        EXPECT_EQ(IndexOf(page), place);
        EXPECT_EQ(TabTitle(*page), L"Page A");
        EXPECT_TRUE(page->alive);
    }
}

TEST_F(TabRest, RestedTabLoadsItsPageAgainWhenShown) {
    auto page = PageTab(L"https://a.test/page", L"Page A");
    auto home = OpenTab(HomeUrl);
    auto front = OpenTab(L"https://c.test/");
    ASSERT_TRUE(home->isHome);
    PutTabToRest(page);
    PutTabToRest(home);
    PutTabToRest(front); // the active tab never rests
    EXPECT_FALSE(page->webview);
    EXPECT_FALSE(home->webview);
    EXPECT_TRUE(front->webview);
    // The session keeps what the rested tabs show.
    const SessionRecord saved = CaptureSessionTabs();
    ASSERT_EQ(saved.tabs.size(), 3u);
    EXPECT_EQ(saved.tabs[0], (SessionTab{L"https://a.test/page", L"Page A"}));
    EXPECT_EQ(saved.tabs[1].url, HomeUrl);

    const size_t before = normal_->pending.size();
    SwitchToTab(0);
    ASSERT_EQ(normal_->pending.size(), before + 1);
    // Until its view arrives the tab shows its title, in its place.
    EXPECT_EQ(Caption(), L"Quellis Browser - Page A");
    EXPECT_EQ(TabList[0], page);
    normal_->CompleteController(before);
    EXPECT_EQ(ViewOf(page)->navigations, std::vector<std::wstring>{L"https://a.test/page"});
    EXPECT_FALSE(page->restorePending);
    // Shown again it asks for nothing more.
    SwitchToTab(2);
    SwitchToTab(0);
    EXPECT_EQ(normal_->pending.size(), before + 1);

    // A rested home page comes back as the home page.
    SwitchToTab(1);
    ASSERT_EQ(normal_->pending.size(), before + 2);
    normal_->CompleteController(before + 1);
    EXPECT_TRUE(ViewOf(home)->navigations.empty());
    EXPECT_FALSE(ViewOf(home)->loadedStrings.empty());
}

TEST_F(TabRest, TheQuestionIsAskedAgainOnlyOfTheNewView) {
    // A tab that rested, came back and was left again rests again after a new untouched time.
    auto page = PageTab(L"https://a.test/page", L"Page A");
    OpenTab(L"https://b.test/");
    PutTabToRest(page);
    const size_t before = normal_->pending.size();
    SwitchToTab(0);
    normal_->CompleteController(before);
    SwitchToTab(1);
    fake::WebView* view = ViewOf(page);
    const unsigned long long now = GetTickCount64();
    RestIdleTabs(kRestSeconds, now + 1000);
    EXPECT_TRUE(Questions(view).empty());
    RestIdleTabs(kRestSeconds, now + kDue);
    ASSERT_EQ(Questions(view).size(), 1u);
    view->CompleteScript(Questions(view).front(), S_OK, L"\"\"");
    EXPECT_TRUE(page->restorePending);
}

} // namespace
} // namespace core_test
