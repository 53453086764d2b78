// Back and Forward past a web view's own list, against the fake engine: the entries a saved
// session or a rest keeps around a tab's page, the steps into them, and the new page that
// makes the saved forward entries unreachable.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "store/address.h"
#include "tabs/saved_history.h"
#include "tabs/session_tabs.h"
#include "tabs/tab_rest.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

using Entries = std::vector<SessionEntry>;

// The engine's JSON for a view's list.
std::wstring ListJson(const std::vector<std::wstring>& urls, int index) {
    std::wstring json = L"{\"index\":" + std::to_wstring(index) + L",\"entries\":[";
    for (size_t i = 0; i < urls.size(); ++i)
        json += (i ? L"," : L"") +
                (L"{\"url\":\"" + urls[i] + L"\",\"title\":\"T" + std::to_wstring(i) + L"\"}");
    return json + L"]}";
}

class SavedHistory : public BrowserTest {
protected:
    // A view whose list is urls at index, showing urls[index] titled title.
    static void ShowList(const std::shared_ptr<Tab>& tab, const std::vector<std::wstring>& urls,
                         int index, const std::wstring& title) {
        fake::WebView* view = ViewOf(tab);
        view->navigationEntries = ListJson(urls, index);
        view->canGoBack = index > 0;
        view->canGoForward = index + 1 < static_cast<int>(urls.size());
        view->source = urls[index];
        view->FireSourceChanged(urls[index]);
        view->documentTitle = title;
        view->FireDocumentTitleChanged(title);
        view->FireHistoryChanged();
    }
    // The address the tab's page was last told to put in place of its entry, or "".
    static std::wstring LastReplacement(fake::WebView* view) {
        const std::wstring prefix = L"location.replace(\"";
        for (auto it = view->executed.rbegin(); it != view->executed.rend(); ++it) {
            if (it->script.starts_with(prefix))
                return it->script.substr(prefix.size(), it->script.size() - prefix.size() - 2);
        }
        return L"";
    }
    // A restored tab, shown, with its view at its one entry.
    std::shared_ptr<Tab> Restored(const Entries& back, const Entries& forward) {
        SessionRecord session;
        session.tabs = {{L"https://now.test/", L"Now", back, forward}};
        const size_t before = normal_->pending.size();
        const int first = AddRestoredTabs(session);
        normal_->CompleteController(before);
        auto tab = TabList[first];
        ShowList(tab, {L"https://now.test/"}, 0, L"Now");
        return tab;
    }
};

TEST_F(SavedHistory, TheSessionKeepsTheViewsListAroundEachPage) {
    auto tab = OpenTab(L"https://b.test/");
    ShowList(tab,
             {L"data:text/html,home", L"https://a.test/", L"https://b.test/", L"https://c.test/"},
             2, L"B");
    const SessionRecord saved = CaptureSessionTabs();
    ASSERT_EQ(saved.tabs.size(), 1u);
    // The home page's document is no address to go back to.
    EXPECT_EQ(saved.tabs[0].back, (Entries{{L"https://a.test/", L"T1"}}));
    EXPECT_EQ(saved.tabs[0].forward, (Entries{{L"https://c.test/", L"T3"}}));

    // An engine that offers no list leaves the entries out, as before.
    ViewOf(tab)->navigationEntries.clear();
    EXPECT_TRUE(CaptureSessionTabs().tabs[0].back.empty());
}

TEST_F(SavedHistory, BackAndForwardWalkARestoredTabsSavedEntries) {
    auto tab = Restored({{L"https://older.test/", L"Older"}, {L"https://old.test/", L"Old"}},
                        {{L"https://new.test/", L"New"}});
    fake::WebView* view = ViewOf(tab);
    EXPECT_TRUE(CanGoBackInTab(*tab));
    EXPECT_TRUE(CanGoForwardInTab(*tab));

    GoBackInTab(tab);
    EXPECT_EQ(view->backs, 0) << "the view has no step of its own";
    EXPECT_EQ(LastReplacement(view), L"https://old.test/");
    EXPECT_EQ(TabTitle(*tab), L"Old");
    ShowList(tab, {L"https://old.test/"}, 0, L"Old");
    GoBackInTab(tab);
    EXPECT_EQ(LastReplacement(view), L"https://older.test/");
    ShowList(tab, {L"https://older.test/"}, 0, L"Older");
    EXPECT_FALSE(CanGoBackInTab(*tab));

    // Forward comes back the same way, past the page the tab was restored at.
    const std::vector<std::wstring> ahead{L"https://old.test/", L"https://now.test/",
                                          L"https://new.test/"};
    for (const auto& url : ahead) {
        ASSERT_TRUE(CanGoForwardInTab(*tab)) << url;
        GoForwardInTab(tab);
        EXPECT_EQ(LastReplacement(view), url);
        ShowList(tab, {url}, 0, L"page");
    }
    EXPECT_FALSE(CanGoForwardInTab(*tab));
    EXPECT_EQ(view->forwards, 0);
    // What the session keeps now is the whole walk.
    const SessionRecord saved = CaptureSessionTabs();
    EXPECT_EQ(saved.tabs.back().back.size(), 3u);
}

TEST_F(SavedHistory, TheViewsOwnStepsComeFirstAndItsForwardEntriesFollowTheSavedOnes) {
    auto tab = Restored({{L"https://old.test/", L"Old"}}, {});
    fake::WebView* view = ViewOf(tab);
    // The user went on to a page of the view's own, then back in the view.
    ShowList(tab, {L"https://now.test/", L"https://next.test/"}, 1, L"Next");
    GoBackInTab(tab);
    EXPECT_EQ(view->backs, 1);
    ShowList(tab, {L"https://now.test/", L"https://next.test/"}, 0, L"Now");

    // Back again leaves the view's list: its forward entry now lies after the page left.
    GoBackInTab(tab);
    EXPECT_EQ(LastReplacement(view), L"https://old.test/");
    ShowList(tab, {L"https://old.test/", L"https://next.test/"}, 0, L"Old");
    EXPECT_TRUE(tab->viewForwardStale);
    GoForwardInTab(tab);
    EXPECT_EQ(view->forwards, 0) << "the view's forward entry is not the next page";
    EXPECT_EQ(LastReplacement(view), L"https://now.test/");
    ShowList(tab, {L"https://now.test/", L"https://next.test/"}, 0, L"Now");
    GoForwardInTab(tab);
    EXPECT_EQ(LastReplacement(view), L"https://next.test/");
}

TEST_F(SavedHistory, ANewPageDropsTheSavedForwardEntries) {
    auto tab = Restored({{L"https://old.test/", L"Old"}}, {{L"https://new.test/", L"New"}});
    // A step in place (a replacement) keeps them.
    ShowList(tab, {L"https://now.test/#top"}, 0, L"Now");
    EXPECT_TRUE(CanGoForwardInTab(*tab));
    // A link followed from the page: the view's list grows.
    ShowList(tab, {L"https://now.test/#top", L"https://link.test/"}, 1, L"Link");
    EXPECT_FALSE(CanGoForwardInTab(*tab));
    EXPECT_TRUE(tab->savedForward.empty());
    // The saved entries before the page stay.
    EXPECT_EQ(tab->savedBack, (Entries{{L"https://old.test/", L"Old"}}));
}

TEST_F(SavedHistory, ARestedTabKeepsItsBackAndForwardEntries) {
    auto tab = OpenTab(L"https://b.test/");
    ShowList(tab, {L"https://a.test/", L"https://b.test/", L"https://c.test/"}, 1, L"B");
    OpenTab(L"https://front.test/");
    PutTabToRest(tab);
    EXPECT_EQ(tab->savedBack, (Entries{{L"https://a.test/", L"T0"}}));
    EXPECT_EQ(tab->savedForward, (Entries{{L"https://c.test/", L"T2"}}));
    // Shown again, its new view starts at its page and Back leads where it led before.
    const size_t before = normal_->pending.size();
    SwitchToTab(0);
    normal_->CompleteController(before);
    ShowList(tab, {L"https://b.test/"}, 0, L"B");
    EXPECT_TRUE(CanGoBackInTab(*tab));
    EXPECT_TRUE(CanGoForwardInTab(*tab));
    GoBackInTab(tab);
    EXPECT_EQ(LastReplacement(ViewOf(tab)), L"https://a.test/");
}

} // namespace
} // namespace core_test
