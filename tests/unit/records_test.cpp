/*
 * Exercises the tab-separated record files behind bookmarks and history: reading, writing,
 * recording visits, saving, deleting, and finding an edited entry again. Tests that touch files
 * create a TempDataFolder first and then compare raw bytes or the records from ReadRecordFile.
 * Entries are addressed by their position in the file, with new ones on top and -1 standing for an
 * entry not yet in it. Because positions shift, a form passes its remembered one through
 * CurrentEntryIndex before it calls SaveEntry or DeleteEntryAt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/records.h"
#include "printers.h"
#include "temp_data_folder.h"

namespace {

using Records = std::vector<RecordEntry>;

} // namespace

TEST(RecordFiles, ReadingToleratesCrLfEmptyLinesMissingTabsAndAFinalLineWithoutLf) {
    TempDataFolder folder;
    DataFolder();
    // The leading UTF-8 byte order mark must not become part of the name "A". Two of the six lines
    // are blank and give no record, so four remain.
    folder.WriteBytes(L"bookmarks.txt", "\xEF\xBB\xBF"
                                        "A\thttps://a.example\r\n"
                                        "\r\n"
                                        "\n"
                                        "https://no-tab.example\n"
                                        "B\thttps://b.example/?x=\t1\r\r\n"
                                        "\xC3\xA4\thttps://last.example");
    Records expected = {
        {L"A", L"https://a.example"},
        {L"", L"https://no-tab.example"},
        // Further TABs stay in the url; only one CR is dropped.
        {L"B", L"https://b.example/?x=\t1\r"},
        {L"\u00e4", L"https://last.example"},
    };
    EXPECT_EQ(expected, ReadRecordFile(BookmarksFileName));
    // A missing file reads as an empty list, so callers need no separate check for it.
    EXPECT_EQ(Records{}, ReadRecordFile(L"missing.txt"));
}

TEST(RecordFiles, WritingReplacesTabsAndLineFeedsAndEndsEveryRecordWithLf) {
    TempDataFolder folder;
    // A tab or LF inside a field would be read back as a separator, so each becomes a space. The
    // CR after "c" is kept: it stands before the tab, and reading drops a CR only at the end of a
    // line.
    WriteRecordFile(BookmarksFileName,
                    {{L"a\tb\nc\r", L"https://x.example/\n"}, {L"", L"https://\u00e9.example"}});
    EXPECT_EQ("a b c\r\thttps://x.example/ \n\thttps://\xC3\xA9.example\n",
              folder.ReadBytes(L"bookmarks.txt"));
    // An empty list leaves an empty file behind, unlike ClearHistory, which removes the file.
    WriteRecordFile(BookmarksFileName, {});
    EXPECT_TRUE(folder.Exists(L"bookmarks.txt"));
    EXPECT_EQ("", folder.ReadBytes(L"bookmarks.txt"));
}

// Urls are compared as exact text, so a.example and A.example remain two entries, and five visits
// leave four records.
TEST(History, VisitsGoOnTopOncePerExactUrl) {
    TempDataFolder folder;
    RecordVisit(L"A", L"https://a.example/");
    // A visit without a title takes its url as the name.
    RecordVisit(L"", L"https://b.example/");
    // The older record for this url goes away, and the new one stands on top with the new title.
    RecordVisit(L"A again", L"https://a.example/");
    RecordVisit(L"Upper", L"https://A.example/");
    RecordVisit(L"tab\there\nnewline", L"https://c.example/");
    Records expected = {
        {L"tab here newline", L"https://c.example/"},
        {L"Upper", L"https://A.example/"},
        {L"A again", L"https://a.example/"},
        {L"https://b.example/", L"https://b.example/"},
    };
    EXPECT_EQ(expected, ReadRecordFile(HistoryFileName));
}

TEST(History, KeepsAtMostOneHundredNewestVisits) {
    TempDataFolder folder;
    // Fills the list exactly to its limit, with site1 at the bottom, so the next visit has to push
    // out site1 and nothing else.
    for (int i = 1; i <= 100; ++i) {
        RecordVisit(L"t", L"https://site" + std::to_wstring(i) + L".example/");
    }
    ASSERT_EQ(100u, ReadRecordFile(HistoryFileName).size());
    RecordVisit(L"t", L"https://site101.example/");
    Records history = ReadRecordFile(HistoryFileName);
    ASSERT_EQ(100u, history.size());
    EXPECT_EQ(L"https://site101.example/", history.front().url);
    EXPECT_EQ(L"https://site2.example/", history.back().url);

    // A longer file (written by hand) is cut back at the next visit.
    Records many(150, {L"x", L"https://x.example/"});
    // Numbered urls keep the 150 records distinct, so merging equal urls cannot explain the drop
    // to 100.
    for (size_t i = 0; i < many.size(); ++i) {
        many[i].url += std::to_wstring(i);
    }
    WriteRecordFile(HistoryFileName, many);
    RecordVisit(L"y", L"https://y.example/");
    EXPECT_EQ(100u, ReadRecordFile(HistoryFileName).size());
}

TEST(History, ClearingDeletesTheFileAndAMissingFileIsFine) {
    TempDataFolder folder;
    RecordVisit(L"A", L"https://a.example/");
    ASSERT_TRUE(folder.Exists(L"history.txt"));
    ClearHistory();
    EXPECT_FALSE(folder.Exists(L"history.txt"));
    ClearHistory();
    EXPECT_EQ(Records{}, ReadRecordFile(HistoryFileName));
}

TEST(Bookmarks, SavingNormalisesUrlsAndFillsEmptyNames) {
    TempDataFolder folder;
    SaveEntry(BookmarksFileName, -1, L"", L"example.org/x");
    // This already has a scheme, so nothing is put in front. It has no host to take a name from
    // and is called "JavaScript".
    SaveEntry(BookmarksFileName, -1, L"", L"javascript:void(0)");
    // A scheme in capitals is recognised too, and the address is stored as typed.
    SaveEntry(BookmarksFileName, -1, L"Named", L"HTTP://Named.example");
    Records expected = {
        {L"Named", L"HTTP://Named.example"},
        {L"JavaScript", L"javascript:void(0)"},
        {L"example.org", L"https://example.org/x"},
    };
    EXPECT_EQ(expected, ReadRecordFile(BookmarksFileName));
    // The first line is 27 bytes long: 5 for the name, 1 for the tab, 20 for the url and 1 for the
    // LF.
    EXPECT_EQ("Named\tHTTP://Named.example\n", folder.ReadBytes(L"bookmarks.txt").substr(0, 27));
}

TEST(Bookmarks, ExistingUrlIsRenamedInsteadOfAddedOrMoved) {
    TempDataFolder folder;
    Records start = {{L"b0", L"https://0.example"},
                     {L"b1", L"https://1.example"},
                     {L"b2", L"https://2.example"},
                     {L"b3", L"https://3.example"}};
    WriteRecordFile(BookmarksFileName, start);

    // Editing bookmark 3 and giving it bookmark 1's url renames bookmark 1.
    SaveEntry(BookmarksFileName, 3, L"renamed", L"https://1.example");
    Records expected = start;
    expected[1].name = L"renamed";
    EXPECT_EQ(expected, ReadRecordFile(BookmarksFileName));

    // Editing in place with a new url keeps the position.
    SaveEntry(BookmarksFileName, 2, L"two", L"two.example");
    expected[2] = {L"two", L"https://two.example"};
    EXPECT_EQ(expected, ReadRecordFile(BookmarksFileName));

    // A position beyond the end inserts at the top.
    SaveEntry(BookmarksFileName, 99, L"new", L"https://new.example");
    expected.insert(expected.begin(), {L"new", L"https://new.example"});
    EXPECT_EQ(expected, ReadRecordFile(BookmarksFileName));
}

TEST(Bookmarks, DeletingOutsideTheListWritesNothingAndTheLastLeavesAnEmptyFile) {
    TempDataFolder folder;
    WriteRecordFile(BookmarksFileName, {{L"only", L"https://only.example"}});
    // A file that is not rewritten keeps even bytes the writer would never produce.
    folder.WriteBytes(L"bookmarks.txt", "only\thttps://only.example\r\n");
    // With one record, 1 is just past the end and -1 lies before the start. A rewrite would lose
    // the CR, so the byte comparison below reveals even one that keeps the record.
    DeleteEntryAt(BookmarksFileName, 1);
    DeleteEntryAt(BookmarksFileName, -1);
    EXPECT_EQ("only\thttps://only.example\r\n", folder.ReadBytes(L"bookmarks.txt"));
    DeleteEntryAt(BookmarksFileName, 0);
    EXPECT_TRUE(folder.Exists(L"bookmarks.txt"));
    EXPECT_EQ("", folder.ReadBytes(L"bookmarks.txt"));
}

TEST(Bookmarks, AFileThatCannotBeReplacedKeepsItsRecords) {
    TempDataFolder folder;
    WriteRecordFile(BookmarksFileName, {{L"Kept", L"https://kept.example"}});
    std::string before = folder.ReadBytes(L"bookmarks.txt");
    // Another program holds the file open without letting it be replaced.
    HANDLE holder =
        CreateFileW(folder.File(L"bookmarks.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the open handle the changes below would go through, so the test stops here if
    // opening failed.
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_FALSE(SaveEntry(BookmarksFileName, -1, L"New", L"https://new.example"));
    // The outcome of the delete is seen only in the bytes compared below.
    DeleteEntryAt(BookmarksFileName, 0);
    // Closed before the temporary folder goes out of scope, because a handle opened without
    // FILE_SHARE_DELETE keeps the file from being deleted.
    CloseHandle(holder);
    EXPECT_EQ(before, folder.ReadBytes(L"bookmarks.txt"));
}

TEST(Bookmarks, SavingSaysWhetherTheFileWasWritten) {
    TempDataFolder folder;
    EXPECT_TRUE(SaveEntry(BookmarksFileName, -1, L"A", L"https://a.example"));
    EXPECT_TRUE(WriteRecordFile(BookmarksFileName, {}));
}

TEST(EditedEntries, AnEditActsOnTheEntryItShowedWhereverItIsNow) {
    const RecordEntry a{L"A", L"https://a.example"}, b{L"B", L"https://b.example"},
        c{L"C", L"https://c.example"};
    // "now" is the current list, "index" and "shown" are the position and content the form opened
    // with, and "expected" is where that entry is now, or -1 if it is gone.
    struct Case {
        const char* what;
        Records now;
        int index;
        RecordEntry shown;
        int expected;
    } cases[] = {
        {"unchanged", {a, b, c}, 1, b, 1},
        {"an entry was added on top", {c, a, b}, 1, b, 2},
        {"the entry was deleted", {a, c}, 1, b, -1},
        {"the entry was renamed", {a, {L"B2", b.url}, c}, 1, b, -1},
        {"the position is past the end now", {b}, 2, b, 0},
        {"equal entries: the first one", {c, b, a, b}, 2, b, 1},
        {"equal entries: the position when it still holds it", {b, a, b}, 2, b, 2},
        {"a new entry", {a, b}, -1, RecordEntry{}, -1},
    };
    // The remembered position counts while it still holds an equal entry; otherwise the first
    // equal one is taken. In {c, a, b} position 1 holds a, so b is found at 2. Name and url must
    // both match, which is why a renamed entry gives -1.
    for (const auto& k : cases)
        EXPECT_EQ(k.expected, ResolveEntryIndex(k.now, k.index, k.shown)) << k.what;
}

TEST(EditedEntries, SaveAndDeleteGoToTheShownEntryOrNowhere) {
    TempDataFolder folder;
    const RecordEntry a{L"A", L"https://a.example"}, b{L"B", L"https://b.example"};
    // A form opened on B at position 1; meanwhile another form added N on top.
    WriteRecordFile(BookmarksFileName, {{L"N", L"https://n.example"}, a, b});
    // N has moved B from 1 to 2, and A now stands at 1. The lookup gives 2, so the save replaces
    // B; using the old position would overwrite A.
    SaveEntry(BookmarksFileName, CurrentEntryIndex(BookmarksFileName, 1, b), L"B!",
              L"https://b2.example");
    EXPECT_EQ((Records{{L"N", L"https://n.example"}, a, {L"B!", L"https://b2.example"}}),
              ReadRecordFile(BookmarksFileName));

    // Deleting an entry that is gone deletes nothing.
    DeleteEntryAt(BookmarksFileName, CurrentEntryIndex(BookmarksFileName, 2, b));
    EXPECT_EQ(3u, ReadRecordFile(BookmarksFileName).size());

    // Saving an entry that is gone adds it anew, on top.
    SaveEntry(BookmarksFileName, CurrentEntryIndex(BookmarksFileName, 2, b), L"B",
              L"https://b.example");
    EXPECT_EQ(b, ReadRecordFile(BookmarksFileName)[0]);
    EXPECT_EQ(4u, ReadRecordFile(BookmarksFileName).size());
}
