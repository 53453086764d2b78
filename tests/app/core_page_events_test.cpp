// The five page events: the tab's state, the chrome, the caption and the history file.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "core_fixture.h"
#include "store/address.h"
#include "store/records.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

// Drives the browser's page-event handling by firing engine events on a tab's fake view, then
// reading back the tab's fields, the main window's controls and the history file. A navigation
// start puts the new address in the tab and marks it loading, source and title events refine that,
// and completion ends the loading and writes the visit. The order in which a test fires them is
// therefore part of what it checks. The chrome is shared by all tabs and follows the active one,
// while address, title and loading state belong to each tab.
class PageEvents : public BrowserTest {
protected:
    // Reads the file afresh on each call, so it shows what has really been written. Entries come
    // newest first: index 0 is the latest visit.
    std::vector<RecordEntry> History() const { return ReadRecordFile(HistoryFileName); }
    // Tests the bar's own style bit because IsWindowVisible also requires visible parents, and
    // would report false whenever the main window is hidden.
    bool ProgressShown() const {
        return (GetWindowLongPtrW(Main.progressBar, GWL_STYLE) & WS_VISIBLE) != 0;
    }
};

TEST_F(PageEvents, AVisitInTheActiveTabUpdatesEverythingAndIsRecorded) {
    auto tab = OpenTab(HomeUrl);
    auto* view = ViewOf(tab);

    view->FireNavigationStarting(L"https://example.test/page");
    EXPECT_TRUE(tab->loading);
    EXPECT_FALSE(tab->isHome);
    EXPECT_EQ(tab->url, L"https://example.test/page");
    EXPECT_EQ(AddressText(), L"https://example.test/page");
    EXPECT_TRUE(ProgressShown());

    // A move within the page arrives without a new navigation start. The fragment must still reach
    // the tab, since the visit recorded at completion carries "#top".
    view->FireSourceChanged(L"https://example.test/page#top");
    EXPECT_EQ(tab->url, L"https://example.test/page#top");

    view->FireDocumentTitleChanged(L"Example Page");
    EXPECT_EQ(tab->title, L"Example Page");
    EXPECT_EQ(Caption(), L"Quellis Browser - Example Page");

    // Setting the flag alone changes nothing in the chrome; the history event is what makes the
    // buttons take up the view's state. Forward stays disabled because its flag was not set.
    view->canGoBack = TRUE;
    view->FireHistoryChanged();
    EXPECT_TRUE(IsWindowEnabled(Main.backButton));
    EXPECT_FALSE(IsWindowEnabled(Main.forwardButton));

    view->FireNavigationCompleted();
    EXPECT_FALSE(tab->loading);
    EXPECT_FALSE(ProgressShown());
    EXPECT_EQ(History(),
              (std::vector<RecordEntry>{{L"Example Page", L"https://example.test/page#top"}}));
}

TEST_F(PageEvents, TheHomePageStaysOutOfTheAddressBarAndTheHistory) {
    auto tab = OpenTab(HomeUrl);
    auto* view = ViewOf(tab);
    EXPECT_EQ(tab->url, HomeUrl);
    // The events carry the address the view reports for its loaded string. The tab takes that
    // address over, yet still counts as home and leaves the bar empty.
    const std::wstring home = view->LoadedStringAddress();
    view->FireNavigationStarting(home);
    view->FireSourceChanged(home);
    view->FireNavigationCompleted();
    EXPECT_TRUE(tab->isHome);
    EXPECT_EQ(tab->url, home);
    EXPECT_EQ(AddressText(), L"");
    EXPECT_TRUE(History().empty());
}

TEST_F(PageEvents, OnlyWebAddressesReachTheHistory) {
    auto tab = OpenTab(L"about:blank");
    auto* view = ViewOf(tab);
    // Four visits leave two entries: the about and file addresses are dropped, and the scheme is
    // matched without regard to case while the address keeps its spelling.
    for (const wchar_t* url :
         {L"about:blank", L"file:///C:/x.html", L"HTTPS://UPPER.test/", L"http://plain.test/"}) {
        view->FireNavigationStarting(url);
        view->FireNavigationCompleted(false); // failed navigations count as visits too
    }
    const auto history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].url, L"http://plain.test/");
    EXPECT_EQ(history[1].url, L"HTTPS://UPPER.test/");
}

TEST_F(PageEvents, ANavigationThatBecameADownloadLeavesTheTabAtItsPage) {
    auto tab = OpenTab(L"https://files.test/");
    auto* view = ViewOf(tab);
    view->FireNavigationStarting(L"https://files.test/");
    view->FireSourceChanged(L"https://files.test/");
    view->FireDocumentTitleChanged(L"Files");
    view->FireNavigationCompleted();
    // The link's response is a file: the document stays, and so does the view's source.
    view->FireNavigationStarting(L"https://files.test/get?id=1");
    // No source change came before this completion, so the tab goes back from "get?id=1" to the
    // page it still shows, and no second entry is written.
    view->FireNavigationCompleted(false);
    EXPECT_EQ(tab->url, L"https://files.test/");
    EXPECT_EQ(AddressText(), L"https://files.test/");
    EXPECT_EQ(History(), (std::vector<RecordEntry>{{L"Files", L"https://files.test/"}}));
}

TEST_F(PageEvents, EachVisitIsRecordedWithItsOwnPagesTitleOrItsAddress) {
    auto tab = OpenTab(L"https://one.test/");
    auto* view = ViewOf(tab);
    // A page that completes before it reported a title of its own is recorded by its address,
    // never by the title of the page before it.
    view->FireNavigationStarting(L"https://one.test/");
    view->FireSourceChanged(L"https://one.test/");
    view->FireDocumentTitleChanged(L"One");
    view->FireNavigationCompleted();
    view->FireNavigationStarting(L"https://three.test/");
    view->FireSourceChanged(L"https://three.test/");
    view->FireNavigationCompleted();
    // The old page renaming itself while the next one loads is still the old page's title.
    view->FireNavigationStarting(L"https://four.test/");
    // Fired before the source change, so this title must not be attached to four.test.
    view->FireDocumentTitleChanged(L"One, renamed");
    view->FireSourceChanged(L"https://four.test/");
    view->FireNavigationCompleted();
    // Reloading a page keeps its title, which belongs to that same address.
    view->FireNavigationStarting(L"https://four.test/");
    view->FireDocumentTitleChanged(L"Four");
    view->FireNavigationCompleted();
    view->FireNavigationStarting(L"https://four.test/");
    view->FireNavigationCompleted();
    // Five completed visits give three entries: the three to four.test end up as one, titled
    // "Four", although its first load had no title of its own.
    EXPECT_EQ(History(), (std::vector<RecordEntry>{
                             {L"Four", L"https://four.test/"},
                             {L"https://three.test/", L"https://three.test/"},
                             {L"One", L"https://one.test/"},
                         }));
    EXPECT_EQ(tab->title, L"Four"); // the tab itself shows the last title it heard
}

TEST_F(PageEvents, AnIncognitoTabNeverRecords) {
    auto tab = OpenTab(HomeUrl, true);
    auto* view = ViewOf(tab);
    for (int i = 0; i < 5; ++i) {
        const std::wstring url = L"https://private" + std::to_wstring(i) + L".test/";
        view->FireNavigationStarting(url);
        view->FireDocumentTitleChanged(L"Private");
        view->FireNavigationCompleted();
    }
    EXPECT_EQ(tab->url, L"https://private4.test/");
    EXPECT_EQ(Caption(), L"Quellis Browser - Private");
    EXPECT_TRUE(History().empty());
}

// The tab opened last is the active one, so the first is in the background.
TEST_F(PageEvents, ABackgroundTabChangesItsOwnStateOnly) {
    auto background = OpenTab(L"https://back.test/");
    auto active = OpenTab(L"https://front.test/");
    ViewOf(active)->FireNavigationStarting(L"https://front.test/");
    ViewOf(active)->FireDocumentTitleChanged(L"Front");
    ViewOf(active)->FireNavigationCompleted();
    const std::wstring caption = Caption();

    ViewOf(background)->canGoBack = TRUE;
    ViewOf(background)->FireNavigationStarting(L"https://back.test/next");
    ViewOf(background)->FireHistoryChanged();
    ViewOf(background)->FireDocumentTitleChanged(L"Back");
    EXPECT_EQ(background->url, L"https://back.test/next");
    EXPECT_EQ(background->title, L"Back");
    EXPECT_EQ(AddressText(), L"https://front.test/");
    EXPECT_EQ(Caption(), caption);
    // The background tab is still loading here, as its completion has not been fired, so a visible
    // bar would mean its state had leaked into the chrome.
    EXPECT_FALSE(ProgressShown());
    EXPECT_FALSE(IsWindowEnabled(Main.backButton));

    // Its visit is still recorded.
    ViewOf(background)->FireNavigationCompleted();
    EXPECT_EQ(History()[0], (RecordEntry{L"Back", L"https://back.test/next"}));
}

TEST_F(PageEvents, AnEmptyTitleKeepsTheLastOne) {
    auto tab = OpenTab(L"https://a.test/");
    ViewOf(tab)->FireDocumentTitleChanged(L"");
    // With no earlier title to keep, the caption is the bare browser name, without the separator.
    EXPECT_EQ(Caption(), L"Quellis Browser");
    ViewOf(tab)->FireDocumentTitleChanged(L"Named");
    ViewOf(tab)->FireDocumentTitleChanged(L"");
    EXPECT_EQ(tab->title, L"Named");
    EXPECT_EQ(Caption(), L"Quellis Browser - Named");
}

TEST_F(PageEvents, TheAddressBarIsNotOverwrittenWhileTheUserTypes) {
    auto tab = OpenTab(L"https://a.test/");
    ShowWindow(Main.window, SW_SHOW);
    // Activation reaches a newly shown window through messages, and the window may hand the
    // focus on as it activates: ask again until the bar keeps the focus after they are handled.
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the ten-second limit right even if the tick count wraps: from
    // 0xFFFFFFF0 to 0x10 gives 32 ms.
    while (GetFocus() != Main.addressBar && GetTickCount() - start < 10000) {
        SetForegroundWindow(Main.window);
        SetFocus(Main.addressBar);
        MSG message;
        // PeekMessageW returns at once when the queue is empty, where GetMessageW would block and
        // defeat the time limit.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (GetFocus() != Main.addressBar)
            Sleep(10);
    }
    ASSERT_EQ(GetFocus(), Main.addressBar) << "the address bar cannot take the focus";
    SetWindowTextW(Main.addressBar, L"typed text");
    ViewOf(tab)->FireNavigationStarting(L"https://b.test/");
    EXPECT_EQ(AddressText(), L"typed text");
    // Once the focus has left the bar, the next page event may write to it again, and completion
    // replaces the typed text with the address that was held back.
    SetFocus(Main.window);
    ViewOf(tab)->FireNavigationCompleted();
    EXPECT_EQ(AddressText(), L"https://b.test/");
}

} // namespace
} // namespace core_test
