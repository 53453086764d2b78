// The session file: what it keeps, how a damaged one falls back, and how a start is decided.
#include <gtest/gtest.h>

#include "store/address.h"
#include "store/session.h"
#include "temp_data_folder.h"

namespace {

// The record most tests here start from. It mixes what a round trip could lose: a home tab, empty
// titles, text beyond ASCII, a quote, a tab character and a backslash, and a tab with both history
// lists beside tabs with none.
SessionRecord ThreeTabs() {
    SessionRecord session;
    session.tabs = {{L"https://a.test/", L"Page A"},
                    {HomeUrl, L""},
                    {L"https://b.test/\u00e9", L"B \u00fcber \u6f22\u5b57 \"quoted\"\t\\"}};
    // The index of the last tab, not 0, so that a reader falling back to the first tab would be
    // noticed.
    session.active = 2;
    session.window = SessionWindow{-8, 10, 1200, 900, true};
    // Where Back and Forward lead from the first tab.
    session.tabs[0].back = {{L"https://older.test/", L"Older"}, {L"https://old.test/", L""}};
    session.tabs[0].forward = {{L"https://newer.test/é", L"Newer 漢"}};
    return session;
}

TEST(SessionFile, FormattedSessionsReadBackAsTheyWere) {
    SessionRecord noWindow = ThreeTabs();
    noWindow.window.reset();
    noWindow.active = 0;
    // A record without tabs is still a session and has to read back as an empty one, unlike the
    // bytes {"version":1} in the next test, which read as none.
    SessionRecord empty;
    for (const SessionRecord& session : {ThreeTabs(), noWindow, empty}) {
        const auto read = ParseSession(FormatSession(session));
        // An assertion that ends the test, because the next line dereferences the optional.
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, session);
    }
}

// The rows fail in different ways: no bytes, text that is not JSON, an array at the top, "tabs" of
// the wrong type, no "tabs" at all, and an object cut off before its closing brackets.
TEST(SessionFile, BytesThatAreNoSessionReadAsNone) {
    for (const char* bytes : {"", "garbage \x01\xff", "[1,2]", "{\"tabs\":3}", "{\"version\":1}",
                              "{\"tabs\":[{\"url\":\"https://a.test/\"}"}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(ParseSession(bytes));
    }
}

// Five items stand in "tabs": a good one with an overlong title, one without an address, one with
// an overlong address, a second good one and a bare number. A title past its cap is cut, while an
// item without a usable address is dropped whole.
TEST(SessionFile, ReadingKeepsToTheCaps) {
    // The 15 characters of the prefix put the address 15 past the cap.
    const std::wstring longUrl = L"https://a.test/" + std::wstring(MaxRecordUrlLength, L'x');
    std::string text = "{\"active\":3,\"tabs\":[{\"url\":\"https://one.test/\",\"title\":\"" +
                       std::string(MaxRecordNameLength + 50, 't') +
                       "\"},{\"title\":\"no url\"},"
                       "{\"url\":\"" +
                       ToUtf8(longUrl) +
                       "\"},{\"url\":\"https://two.test/\"},"
                       "7],\"window\":{\"left\":0,\"top\":0,\"right\":0,\"bottom\":500}}";
    const auto read = ParseSession(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->tabs.size(), 2u);
    EXPECT_EQ(read->tabs[0].title.size(), MaxRecordNameLength);
    // The active tab is the one it was, though tabs before it were left out.
    EXPECT_EQ(read->active, 1);
    EXPECT_EQ(read->tabs[1].url, L"https://two.test/");
    EXPECT_FALSE(read->window) << "an empty frame is no window";

    // A bad value costs only itself: index 9 with one tab becomes 0 and the window with its far
    // right edge is dropped, yet the session is still read.
    const auto outOfRange =
        ParseSession("{\"active\":9,\"tabs\":[{\"url\":\"https://a.test/\"}],"
                     "\"window\":{\"left\":0,\"top\":0,\"right\":200000,\"bottom\":500}}");
    ASSERT_TRUE(outOfRange);
    EXPECT_EQ(outOfRange->active, 0);
    EXPECT_FALSE(outOfRange->window);
}

TEST(SessionFile, WritingKeepsToTheCaps) {
    SessionRecord many;
    for (size_t i = 0; i < MaxSessionTabs + 20; ++i)
        many.tabs.push_back({L"https://t.test/" + std::to_wstring(i), L"tab"});
    // Inserting at the front moves the other tabs up by one, so index 3 now holds the tab numbered
    // 2.
    many.tabs.insert(many.tabs.begin(),
                     {L"https://a.test/" + std::wstring(MaxRecordUrlLength, L'x'), L"long"});
    many.active = 3;
    const auto read = ParseSession(FormatSession(many));
    ASSERT_TRUE(read);
    // The overlong tab takes up no place: it is left out before the tabs are counted against the
    // cap, so the full number remains, starting with tab 0. The active index moves from 3 to 2
    // with it.
    EXPECT_EQ(read->tabs.size(), MaxSessionTabs);
    EXPECT_EQ(read->tabs[0].url, L"https://t.test/0");
    EXPECT_EQ(read->tabs[read->active].url, L"https://t.test/2");
}

TEST(SessionFile, BackAndForwardKeepTheNearestEntriesWithinTheCaps) {
    std::vector<SessionEntry> many;
    // The entries are numbered from 0 to MaxSessionEntries + 4, five more than a list may keep.
    for (size_t i = 0; i < MaxSessionEntries + 5; ++i)
        many.push_back({L"https://e.test/" + std::to_wstring(i), L"entry"});
    SessionRecord session;
    session.tabs = {{L"https://a.test/", L"A", many, many}};
    // An entry whose address is too long to keep is left out, not cut.
    session.tabs[0].back.push_back(
        {L"https://a.test/" + std::wstring(MaxRecordUrlLength, L'x'), L"long"});
    const auto read = ParseSession(FormatSession(session));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->tabs.size(), 1u);
    const auto& back = read->tabs[0].back;
    const auto& forward = read->tabs[0].forward;
    ASSERT_EQ(back.size(), MaxSessionEntries);
    ASSERT_EQ(forward.size(), MaxSessionEntries);
    // Back keeps the last entries (the nearest to the page), Forward the first.
    EXPECT_EQ(back.back().url, L"https://e.test/" + std::to_wstring(MaxSessionEntries + 4));
    // Entry 5 comes first, not entry 6: the overlong entry at the end is dropped before the
    // nearest ones are counted, so it costs no good entry its place.
    EXPECT_EQ(back.front().url, L"https://e.test/5");
    EXPECT_EQ(forward.front().url, L"https://e.test/0");

    // Entries that are not entries are skipped; a tab without lists has none.
    const auto odd =
        ParseSession(R"({"tabs":[{"url":"https://a.test/","back":[7,{"title":"no url"},)"
                     R"({"url":""},{"url":"https://b.test/","title":3}],"forward":"x"},)"
                     R"({"url":"https://c.test/"}]})");
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->tabs.size(), 2u);
    // The number, the entry without an address and the one with an empty address are skipped. A
    // title that is not a string only leaves the title empty; its entry stays.
    EXPECT_EQ(odd->tabs[0].back, (std::vector<SessionEntry>{{L"https://b.test/", L""}}));
    EXPECT_TRUE(odd->tabs[0].forward.empty());
    EXPECT_TRUE(odd->tabs[1].back.empty());
}

TEST(SessionFile, SavedSessionLoadsAndTheOneBeforeItIsKept) {
    TempDataFolder folder;
    EXPECT_EQ(LoadSession().source, SessionSource::None);
    SessionRecord first = ThreeTabs();
    SessionRecord second = first;
    second.tabs.pop_back();
    second.active = 0;
    ASSERT_TRUE(SaveSession(first));
    // The second save has to keep the first session as the previous copy before its own takes the
    // place of the saved file.
    ASSERT_TRUE(SaveSession(second));
    const SessionLoad load = LoadSession();
    EXPECT_EQ(load.source, SessionSource::Saved);
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(load.session, second);
    // ParseSession returns an optional, and an empty one is never equal to a record, so an
    // unreadable previous copy fails here too.
    EXPECT_EQ(ParseSession(folder.ReadBytes(PreviousSessionFileName)), first);

    // The same session again writes nothing.
    const auto writes = FileWriteCount(folder.File(SessionFileName));
    // A save with nothing to write still reports success.
    ASSERT_TRUE(SaveSession(second));
    EXPECT_EQ(FileWriteCount(folder.File(SessionFileName)), writes);
}

TEST(SessionFile, DamagedFileFallsBackToThePreviousCopyThenToNone) {
    TempDataFolder folder;
    SessionRecord older = ThreeTabs();
    SessionRecord newer = older;
    newer.active = 0;
    ASSERT_TRUE(SaveSession(older));
    ASSERT_TRUE(SaveSession(newer));

    // The text stops in the middle of an address, as a file cut short would.
    folder.WriteBytes(SessionFileName, "{\"tabs\":[{\"url\":\"https://a.te");
    SessionLoad load = LoadSession();
    EXPECT_TRUE(load.damaged);
    EXPECT_EQ(load.source, SessionSource::Previous);
    EXPECT_EQ(load.session, older);

    // The damaged file is not taken for a good one: the next save leaves the previous copy.
    SessionRecord next;
    next.tabs = {{L"https://c.test/", L"C"}};
    ASSERT_TRUE(SaveSession(next));
    EXPECT_EQ(ParseSession(folder.ReadBytes(PreviousSessionFileName)), older);
    EXPECT_EQ(LoadSession().session, next);

    // With both files unreadable the load has to give an empty session and still report the
    // damage.
    folder.WriteBytes(SessionFileName, "\xff\xfe garbage");
    folder.WriteBytes(PreviousSessionFileName, "also garbage");
    load = LoadSession();
    EXPECT_TRUE(load.damaged);
    EXPECT_EQ(load.source, SessionSource::None);
    EXPECT_TRUE(load.session.tabs.empty());

    // A saved file missing after the rename to the previous copy is no damage.
    DeleteFileW(folder.File(SessionFileName).c_str());
    // The step before left garbage in the previous copy, so it is made readable again; just the
    // saved file is absent now.
    ASSERT_TRUE(WriteFileAtomically(folder.File(PreviousSessionFileName), FormatSession(next)));
    load = LoadSession();
    EXPECT_FALSE(load.damaged);
    EXPECT_EQ(load.source, SessionSource::Previous);
}

TEST(SessionFile, FilePastItsCapIsDamaged) {
    TempDataFolder folder;
    DataFolder();
    folder.WriteBytes(SessionFileName, std::string(MaxSessionFileBytes + 1, ' '));
    const SessionLoad load = LoadSession();
    EXPECT_TRUE(load.damaged);
    // No session was saved in this folder before, so there is no previous copy to fall back to.
    EXPECT_EQ(load.source, SessionSource::None);
}

TEST(RunMarker, TellsARunThatDidNotEndWell) {
    TempDataFolder folder;
    EXPECT_FALSE(ReadRunMarker());
    WriteRunMarker({true, 1});
    EXPECT_EQ(ReadRunMarker(), (RunMarker{true, 1}));
    folder.WriteBytes(RunMarkerFileName, "not json");
    // No marker stands for a run that ended well, as in the start plan's test below. An unreadable
    // marker therefore has to come back as a default marker, not as none.
    EXPECT_EQ(ReadRunMarker(), RunMarker{}) << "a damaged marker still tells of a crash";
    ClearRunMarker();
    EXPECT_FALSE(ReadRunMarker());
}

// The rule behind the rows: a session worth restoring is restored if the setting asks for it and
// fewer than two restores in a row have crashed. If it is not restored after a crash, it is
// offered. The count grows by one when the crashed run had itself restored, and is 0 otherwise:
// {true, 1} gives 2, so that start only offers.
TEST(StartPlan, FollowsTheLastRunAndTheSetting) {
    const std::optional<RunMarker> clean;
    const std::optional<RunMarker> crashed = RunMarker{false, 0};
    const std::optional<RunMarker> crashedOnceOnRestore = RunMarker{true, 0};
    const std::optional<RunMarker> crashedTwiceOnRestore = RunMarker{true, 1};
    struct Case {
        const char* what;
        std::optional<RunMarker> previous;
        bool continueSetting, worth;
        bool restore, offer;
        int crashes;
    } cases[] = {
        {"a clean end with the home page setting starts as always", clean, false, true, false,
         false, 0},
        {"a clean end with continue restores", clean, true, true, true, false, 0},
        {"a crash offers whatever the setting", crashed, false, true, false, true, 0},
        {"a crash with continue restores", crashed, true, true, true, false, 0},
        {"nothing worth restoring is neither restored nor offered", crashed, true, false, false,
         false, 0},
        {"one crash on restore restores once more", crashedOnceOnRestore, true, true, true, false,
         1},
        {"two crashes on restore in a row only offer", crashedTwiceOnRestore, true, true, false,
         true, 2},
        {"a crash on restore without continue offers", crashedOnceOnRestore, false, true, false,
         true, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const StartPlan plan = PlanStart(k.previous, k.continueSetting, k.worth);
        EXPECT_EQ(plan.restore, k.restore);
        EXPECT_EQ(plan.offer, k.offer);
        // The plan also holds the marker for the new run. It has to say whether this run restores,
        // since the next start counts crashes from it.
        EXPECT_EQ(plan.marker.restored, k.restore);
        EXPECT_EQ(plan.marker.restoreCrashes, k.crashes);
    }
}

// Neither an empty session nor a lone home page counts, but one other page beside the home page is
// enough.
TEST(StartPlan, OnlyPagesAreWorthRestoring) {
    SessionRecord session;
    EXPECT_FALSE(SessionWorthRestoring(session));
    session.tabs = {{HomeUrl, L""}};
    EXPECT_FALSE(SessionWorthRestoring(session));
    session.tabs.push_back({L"https://a.test/", L""});
    EXPECT_TRUE(SessionWorthRestoring(session));
}

} // namespace
