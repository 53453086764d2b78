// The session of a run against the fake engine: what is saved of the tabs, restored tabs that
// load only when first shown, the home page's offer, and where the window comes back.
#include <gtest/gtest.h>

#include "app/session.h"
#include "bridge/web_bridge.h"
#include "core_fixture.h"
#include "home/home_page.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/session_tabs.h"
#include "tabs/tabs.h"
#include "toast_text.h"

namespace core_test {
namespace {

// Runs the thread's queued messages, posted ones included, until none is left. PeekMessageW does
// not wait for a message, so an empty queue ends the loop at once.
void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The offered session, the session file and the run marker outlive a single tab, so TearDown
// clears the offer and ends the session before the base fixture takes the browser down.
class Session : public BrowserTest {
protected:
    void TearDown() override {
        OfferedSession = SessionRecord{};
        EndSessionCleanly();
        BrowserTest::TearDown();
    }
    // A tab at url whose page reported title.
    std::shared_ptr<Tab> PageTab(const std::wstring& url, const std::wstring& title,
                                 bool incognito = false) {
        auto tab = OpenTab(url, incognito);
        // The fake view's source and title are set before the title event fires, so a handler that
        // reads them back from the view finds the new values.
        ViewOf(tab)->FireNavigationStarting(url);
        ViewOf(tab)->source = url;
        ViewOf(tab)->documentTitle = title;
        ViewOf(tab)->FireDocumentTitleChanged(title);
        return tab;
    }
    // active is an index into tabs, counted from 0; the record's other fields keep their defaults.
    static SessionRecord Pages(std::vector<SessionTab> tabs, int active) {
        SessionRecord session;
        session.tabs = std::move(tabs);
        session.active = active;
        return session;
    }
};

TEST_F(Session, IncognitoTabsAreNeverSaved) {
    PageTab(L"https://a.test/", L"A");
    PageTab(L"https://secret.test/", L"Secret", true);
    PageTab(L"https://b.test/", L"B");
    SwitchToTab(1);
    const SessionRecord captured = CaptureSessionTabs();
    EXPECT_EQ(captured.tabs,
              (std::vector<SessionTab>{{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}}));
    // The active incognito tab stands for the nearest normal tab before it.
    EXPECT_EQ(captured.active, 0);

    BeginSession();
    SaveSessionNow();
    // The raw bytes are searched because LoadSession would show only what it parses. A failed read
    // would leave the text empty and pass the search, so the comparison after it also proves that
    // the file holds the two normal tabs.
    const std::string bytes = [&] {
        std::string read;
        ReadFileBytes(DataPath(SessionFileName), read);
        return read;
    }();
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << bytes;
    EXPECT_EQ(LoadSession().session.tabs, captured.tabs);
}

TEST_F(Session, RestoredTabsLoadOnlyWhenFirstShown) {
    // Completed requests stay in pending, so before serves as a base index: Page B's view is
    // request before, Page A's is before + 1 and the home tab's is before + 2.
    const size_t before = normal_->pending.size();
    AddRestoredTabs(Pages(
        {{L"https://a.test/", L"Page A"}, {L"https://b.test/", L"Page B"}, {HomeUrl, L""}}, 1));
    ASSERT_EQ(TabList.size(), 3u);
    EXPECT_EQ(ActiveIndex, 1);
    // Only the active tab asked for a view; the others show their saved titles meanwhile.
    ASSERT_EQ(normal_->pending.size(), before + 1);
    EXPECT_EQ(TabTitle(*TabList[0]), L"Page A");
    EXPECT_EQ(TabTitle(*TabList[2]), L"New Tab");
    EXPECT_EQ(Caption(), L"Quellis Browser - Page B");
    normal_->CompleteController(before);
    EXPECT_EQ(ViewOf(TabList[1])->navigations, std::vector<std::wstring>{L"https://b.test/"});

    SwitchToTab(0);
    ASSERT_EQ(normal_->pending.size(), before + 2);
    normal_->CompleteController(before + 1);
    EXPECT_EQ(ViewOf(TabList[0])->navigations, std::vector<std::wstring>{L"https://a.test/"});
    // Shown again, it asks for nothing more.
    SwitchToTab(1);
    SwitchToTab(0);
    EXPECT_EQ(normal_->pending.size(), before + 2);

    // A restored home tab opens the home page.
    SwitchToTab(2);
    normal_->CompleteController(before + 2);
    // The home page is loaded as a string, so it shows up in loadedStrings and leaves navigations
    // empty.
    EXPECT_TRUE(ViewOf(TabList[2])->navigations.empty());
    EXPECT_FALSE(ViewOf(TabList[2])->loadedStrings.empty());
}

TEST_F(Session, HomePageOffersTheSessionAndItsButtonRestoresIt) {
    EXPECT_EQ(BuildHomePage(false).find(L"id=\"restoreSession\""), std::wstring::npos);
    auto home = OpenTab(HomeUrl);
    ASSERT_TRUE(home->isHome);
    OfferedSession = Pages({{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}}, 1);
    EXPECT_NE(BuildHomePage(false).find(L"Restore 2 tabs"), std::wstring::npos);
    EXPECT_EQ(BuildHomePage(true).find(L"id=\"restoreSession\""), std::wstring::npos)
        << "incognito home pages offer nothing";

    // A web page cannot ask for it.
    HandleWebMessage(home, L"{\"type\":\"qb-restore-session\"}", L"https://evil.test/");
    Drain();
    EXPECT_EQ(TabList.size(), 1u);

    // Nor another page loaded from a string.
    HandleWebMessage(home, L"{\"type\":\"qb-restore-session\"}", L"data:text/html,");
    Drain();
    EXPECT_EQ(TabList.size(), 1u);

    HandleWebMessage(home, L"{\"type\":\"qb-restore-session\"}",
                     ViewOf(home)->LoadedStringAddress());
    Drain();
    // The home page that offered them gave its place to them; the active one is in front.
    ASSERT_EQ(TabList.size(), 2u);
    EXPECT_EQ(TabList[0]->url, L"https://a.test/");
    EXPECT_EQ(TabList[1]->url, L"https://b.test/");
    EXPECT_EQ(ActiveIndex, 1);
    EXPECT_FALSE(home->alive);
    EXPECT_TRUE(OfferedSession.tabs.empty());
    // The marker's first field now says that this run restored a session; the second, the count of
    // crashes after a restore, is still 0.
    EXPECT_EQ(ReadRunMarker(), (RunMarker{true, 0}));
}

TEST_F(Session, OfferedSessionStaysOnDiskUntilThisRunHasPagesOfItsOwn) {
    const SessionRecord crashed = Pages({{L"https://a.test/", L"A"}}, 0);
    // A saved session together with a run marker left on disk is what a crashed run leaves behind.
    ASSERT_TRUE(SaveSession(crashed));
    WriteRunMarker({});
    // The offer is on the built-in home page, whatever page is the user's home page.
    Settings.homepage = L"https://my-home.test/";
    BeginSession();
    EXPECT_EQ(OfferedSession.tabs, crashed.tabs);
    const size_t before = normal_->pending.size();
    OpenStartTabs();
    ASSERT_EQ(TabList.size(), 1u);
    normal_->CompleteController(before);
    EXPECT_TRUE(TabList[0]->isHome);
    EXPECT_TRUE(ViewOf(TabList[0])->navigations.empty());
    // With only the home page open, saving must leave the crashed session in the file, or a second
    // crash would lose the offered tabs.
    SaveSessionNow();
    EXPECT_EQ(LoadSession().session.tabs, crashed.tabs);

    PageTab(L"https://new.test/", L"New");
    SaveSessionNow();
    // Once a real page is open the file follows this run: two saved tabs for the two open ones.
    EXPECT_EQ(LoadSession().session.tabs.size(), 2u);

    EndSessionCleanly();
    // An absent marker is how the next start recognises a clean end.
    EXPECT_FALSE(ReadRunMarker());
}

TEST_F(Session, ContinueWhereLeftOffRestoresAfterACleanEnd) {
    ASSERT_TRUE(SaveSession(Pages({{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}}, 0)));
    for (int startup : {0, StartupContinue}) {
        SCOPED_TRACE(startup);
        // Each pass plays a new run, so the tab list is emptied by hand, and ActiveIndex goes to
        // -1 to match a list without tabs.
        TabList.clear();
        ActiveIndex = -1;
        Settings.startup = startup;
        BeginSession();
        OpenStartTabs();
        EXPECT_EQ(TabList.size(), startup == StartupContinue ? 2u : 1u);
        EXPECT_TRUE(OfferedSession.tabs.empty()) << "a clean end offers nothing";
        EndSessionCleanly();
        // Saved again so that the next pass starts from the same two tabs, whatever this pass
        // wrote.
        ASSERT_TRUE(
            SaveSession(Pages({{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}}, 0)));
    }
}

TEST_F(Session, ASessionThatCrashedTwiceRightAfterRestoringIsOfferedNotRestored) {
    ASSERT_TRUE(SaveSession(Pages({{L"https://a.test/", L"A"}, {L"https://b.test/", L"B"}}, 1)));
    Settings.startup = StartupContinue;
    // The run before restored it and crashed, as had the one before that.
    WriteRunMarker({true, 1});
    // BeginSession comes first because it needs the marker the last run left, which this run's own
    // marker then replaces.
    BeginSession();
    MarkSessionRunning();
    OpenStartTabs();
    ASSERT_EQ(TabList.size(), 1u);
    EXPECT_EQ(OfferedSession.tabs.size(), 2u);
    // The old marker {true, 1} means restored, with one such crash before; finding it adds one,
    // giving 2. The first field is false because this run has restored nothing yet.
    EXPECT_EQ(ReadRunMarker(), (RunMarker{false, 2}));
    // Restored by hand, it still counts: a third crash only offers it again.
    normal_->CompleteController(normal_->pending.size() - 1);
    RestoreOfferedSession();
    EXPECT_EQ(TabList.size(), 2u);
    EXPECT_EQ(ReadRunMarker(), (RunMarker{true, 2}));
}

TEST_F(Session, DamagedFileStartsNormallyWithAToastAndTheMarkerIsWritten) {
    {
        HANDLE file = CreateFileW(DataPath(SessionFileName).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        // The length is passed explicitly because the text begins with a NUL: 1 + 7 letters + 2
        // brackets make 10 bytes, without the terminator.
        WriteFile(file, "\0garbage{[", 10, &written, nullptr);
        // The file was opened with no sharing, so BeginSession could not open it while this handle
        // was still held.
        CloseHandle(file);
    }
    // A leftover marker and the continue setting are each a reason to bring tabs back, yet an
    // unreadable file must lead to neither a restore nor an offer.
    WriteRunMarker({});
    Settings.startup = StartupContinue;
    BeginSession();
    MarkSessionRunning();
    EXPECT_EQ(ToastText(), L"The saved tabs could not be read: the browser started without them.");
    EXPECT_EQ(ReadRunMarker(), RunMarker{});
    OpenStartTabs();
    ASSERT_EQ(TabList.size(), 1u);
    EXPECT_TRUE(OfferedSession.tabs.empty());
}

TEST(MainWindowPlace, SavedFrameComesBackOnAMonitorElseCentredOnThePrimary) {
    const SIZE primary{1280, 1024}, fallback{1100, 760};
    const SessionWindow saved{100, 50, 900, 650, false};
    // A frame 2000 wide and 1500 high, larger than the primary monitor both ways, so its size is
    // cut to 1280 by 1024 and centring puts it at 0, 0.
    const SessionWindow huge{-3000, 0, -3000 + 2000, 1500, false};
    struct Case {
        const char* what;
        std::optional<SessionWindow> window;
        bool onMonitor;
        RECT expected;
    } cases[] = {
        {"no saved frame: the default size centred", std::nullopt, false, {90, 132, 1190, 892}},
        {"a saved frame on a monitor", saved, true, {100, 50, 900, 650}},
        {"a saved frame off every monitor keeps its size, centred",
         saved,
         false,
         {240, 212, 1040, 812}},
        {"a frame larger than the primary monitor fits it", huge, false, {0, 0, 1280, 1024}},
    };
    // Centring halves the space left over: the 800 by 600 saved frame gets left (1280 - 800) / 2 =
    // 240 and top (1024 - 600) / 2 = 212, and the 1100 by 760 default gets 90 and 132.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const RECT r = PlaceMainWindow(k.window, k.onMonitor, primary, fallback);
        // RECT has no equality operator, so the four edges are compared as tuples.
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
                  std::tie(k.expected.left, k.expected.top, k.expected.right, k.expected.bottom));
    }
}

} // namespace
} // namespace core_test
