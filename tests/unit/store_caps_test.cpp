// Every store keeps at most what it is for: a file grown past that elsewhere is read only up to
// it (history from its newest end); history is cut to it by the next write, a saved store is
// left as it is; and whatever fits is never lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "home/shortcuts.h"
#include "store/records.h"
#include "store/saved_scripts.h"
#include "store/settings.h"
#include "printers.h"
#include "temp_data_folder.h"

namespace {

using Records = std::vector<RecordEntry>;

std::string RecordLines(int count, const std::string& prefix) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(prefix)
            .append(std::to_string(i))
            .append("\thttps://")
            .append(prefix)
            .append(std::to_string(i))
            .append(".test/\n");
    return text;
}

Records Expected(int count, const std::wstring& prefix) {
    Records records;
    for (int i = 0; i < count; ++i)
        records.push_back(
            {prefix + std::to_wstring(i), L"https://" + prefix + std::to_wstring(i) + L".test/"});
    return records;
}

// count records whose lines take exactly bytes in the file, all within the field limits.
Records FillingExactly(size_t count, size_t bytes) {
    Records records;
    size_t left = bytes;
    for (size_t i = 0; i < count; ++i) {
        const size_t line = left / (count - i); // name, TAB, url, LF
        const std::wstring name = L"n" + std::to_wstring(i);
        std::wstring url = L"https://" + std::to_wstring(i) + L".test/";
        url.resize(line - name.size() - 2, L'x');
        records.push_back({name, url});
        left -= line;
    }
    return records;
}

} // namespace

TEST(StoreCaps, AHostileHistoryIsReadOnlyToItsCapsFromItsNewestEnd) {
    const std::string junkLine(MaxHistoryFileBytes * 3, 'j'); // past every limit, no LF
    const std::string longName(2000, 'N');
    const std::string longUrl = "https://long.test/" + std::string(MaxRecordUrlLength, 'u');
    const struct {
        const char* what;
        std::string bytes;
        Records expected;
    } cases[] = {
        {"more records than kept, then a line past the byte limit",
         RecordLines(150, "v") + junkLine, Expected(100, L"v")},
        {"a first line past the byte limit hides what follows it",
         junkLine + "\n" + RecordLines(5, "v"),
         {}},
        {"a name past its limit is cut, an address past its limit drops its record",
         longName + "\thttps://named.test/\nX\t" + longUrl + "\n" + RecordLines(2, "v"),
         [&] {
             Records r = {{std::wstring(MaxRecordNameLength, L'N'), L"https://named.test/"}};
             for (const auto& e : Expected(2, L"v"))
                 r.push_back(e);
             return r;
         }()},
    };
    for (const auto& c : cases) {
        TempDataFolder folder;
        DataFolder();
        folder.WriteBytes(HistoryFileName, c.bytes);
        EXPECT_EQ(c.expected, ReadRecordFile(HistoryFileName)) << c.what;
    }
}

TEST(StoreCaps, TheNextVisitCutsAHostileHistoryToItsCapsKeepingTheNewest) {
    TempDataFolder folder;
    DataFolder();
    // Twenty megabytes of visits, each address long but within its limit: a hundred of them
    // alone pass the byte limit.
    std::string hostile;
    const std::string filler(5000, 'f');
    for (int i = 0; hostile.size() < (20u << 20); ++i) {
        const std::string n = std::to_string(i);
        hostile.append("t").append(n).append("\thttps://").append(n).append(".test/");
        hostile.append(filler).append("\n");
    }
    folder.WriteBytes(HistoryFileName, hostile);

    RecordVisit(L"Now", L"https://now.test/");

    EXPECT_LE(folder.ReadBytes(HistoryFileName).size(), MaxHistoryFileBytes);
    const Records history = ReadRecordFile(HistoryFileName);
    ASSERT_GT(history.size(), 40u);
    EXPECT_EQ(history[0], (RecordEntry{L"Now", L"https://now.test/"}));
    for (size_t i = 1; i < history.size(); ++i)
        EXPECT_EQ(history[i].name, L"t" + std::to_wstring(i - 1));
}

TEST(StoreCaps, RecordFilesThatFillTheirCapsExactlyReadBackWhole) {
    for (const wchar_t* file : {HistoryFileName, BookmarksFileName}) {
        TempDataFolder folder;
        const RecordCaps caps = CapsOf(file);
        const Records full = FillingExactly(caps.entries, caps.bytes);
        ASSERT_TRUE(WriteRecordFile(file, full));
        ASSERT_EQ(folder.ReadBytes(file).size(), caps.bytes);
        EXPECT_TRUE(ReadRecordFile(file) == full) << "a full " << ToUtf8(file) << " lost records";
    }
}

TEST(StoreCaps, AFullHistoryForgetsItsOldestVisitForANewOne) {
    TempDataFolder folder;
    const RecordCaps caps = CapsOf(HistoryFileName);
    const Records full = FillingExactly(caps.entries, caps.bytes);
    WriteRecordFile(HistoryFileName, full);
    RecordVisit(L"New", L"https://new.test/");
    const Records history = ReadRecordFile(HistoryFileName);
    ASSERT_EQ(history.size(), full.size());
    EXPECT_EQ(history[0].url, L"https://new.test/");
    EXPECT_EQ(history.back(), full[full.size() - 2]);
}

TEST(StoreCaps, AFullBookmarkStoreRefusesANewOneAndKeepsEveryOldOne) {
    const RecordCaps caps = CapsOf(BookmarksFileName);
    const struct {
        const char* what;
        Records full;
    } cases[] = {
        {"all records taken", Records(caps.entries, {L"b", L"https://b.test/"})},
        {"all bytes taken", FillingExactly(caps.entries / 2, caps.bytes)},
    };
    for (const auto& c : cases) {
        TempDataFolder folder;
        WriteRecordFile(BookmarksFileName, c.full);
        const std::string before = folder.ReadBytes(BookmarksFileName);
        EXPECT_FALSE(SaveEntry(BookmarksFileName, -1, L"One more", L"https://more.test/"))
            << c.what;
        EXPECT_EQ(folder.ReadBytes(BookmarksFileName), before) << c.what;
        // Renaming one in place, to a name no longer, still works.
        EXPECT_TRUE(SaveEntry(BookmarksFileName, 0, L"r", c.full[0].url)) << c.what;
    }
    // An address past its limit once "https://" is added cannot be kept.
    TempDataFolder folder;
    EXPECT_FALSE(SaveEntry(BookmarksFileName, -1, L"x", std::wstring(MaxRecordUrlLength, L'a')));
    EXPECT_TRUE(ReadRecordFile(BookmarksFileName).empty());
}

TEST(StoreCaps, ASavedStoreReadOnlyInPartIsShownButNeverRewritten) {
    // Files an earlier version or a hand edit could leave: each shows its first records, and a
    // save, rename or delete leaves it byte for byte, so the records not read are not lost.
    std::string manyTiny; // the record limit comes before the byte limit
    for (int i = 0; manyTiny.size() < (6u << 20); ++i)
        manyTiny.append("\th").append(std::to_string(i)).append("\n");
    const std::string longUrl = "https://long.test/" + std::string(MaxRecordUrlLength, 'u');
    const struct {
        const char* what;
        std::string bytes;
        size_t shown;
    } cases[] = {
        {"more records than kept", manyTiny, MaxSavedEntries},
        {"more bytes than kept", RecordLines(3, "v") + std::string(MaxSavedFileBytes, 'j'), 3},
        {"an address past its limit", RecordLines(1, "v") + "X\t" + longUrl + "\n", 1},
        {"a name past its limit", std::string(2000, 'N') + "\thttps://n.test/\n", 1},
    };
    for (const wchar_t* file : {BookmarksFileName, ShortcutsFileName}) {
        for (const auto& c : cases) {
            TempDataFolder folder;
            DataFolder();
            folder.WriteBytes(file, c.bytes);
            const Records read = ReadRecordFile(file);
            ASSERT_EQ(read.size(), c.shown) << c.what;
            EXPECT_FALSE(DeleteEntryAt(file, 0)) << c.what;
            EXPECT_FALSE(SaveEntry(file, 0, L"renamed", read[0].url)) << c.what;
            EXPECT_FALSE(SaveEntry(file, -1, L"new", L"https://new.test/")) << c.what;
            EXPECT_TRUE(folder.ReadBytes(file) == c.bytes) << c.what << " was rewritten";
        }
    }
    // One that cannot be read right now is not taken for an empty one and replaced.
    TempDataFolder folder;
    DataFolder();
    folder.WriteBytes(BookmarksFileName, RecordLines(2, "v"));
    HANDLE held = CreateFileW(folder.File(BookmarksFileName).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SaveEntry(BookmarksFileName, -1, L"new", L"https://new.test/"));
    CloseHandle(held);
    EXPECT_EQ(ReadRecordFile(BookmarksFileName), Expected(2, L"v"));
}

TEST(StoreCaps, AHistoryPastItsCapsIsCutToThemByADelete) {
    TempDataFolder folder;
    DataFolder();
    folder.WriteBytes(HistoryFileName, RecordLines(150, "v"));
    EXPECT_TRUE(DeleteEntryAt(HistoryFileName, 0));
    const Records after = ReadRecordFile(HistoryFileName);
    ASSERT_EQ(after.size(), MaxHistoryEntries - 1);
    EXPECT_EQ(after[0].url, L"https://v1.test/");
}

TEST(StoreCaps, AHostileScriptsFileIsReadToItsCapsAndAFullOneRefusesMore) {
    TempDataFolder folder;
    DataFolder();
    std::string hostile = "[";
    for (int i = 0; hostile.size() < (8u << 20); ++i) {
        hostile.append("{\"name\":\"s").append(std::to_string(i)).append("\",\"code\":\"");
        hostile.append(5000, 'c').append("\"},");
    }
    folder.WriteBytes(ScriptsFileName, hostile);
    const auto scripts = LoadScripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_LE(scripts.size(), MaxSavedScripts);
    EXPECT_EQ(scripts[0].name, L"s0");
    EXPECT_FALSE(ScriptsFit([&] {
        auto more = scripts;
        more.push_back({L"new", std::wstring(MaxScriptsFileBytes / 2, L'n')});
        return more;
    }()));

    // Written back, the file keeps what was read and no more than its limit.
    SaveScripts(scripts);
    EXPECT_LE(folder.ReadBytes(ScriptsFileName).size(), MaxScriptsFileBytes);
    EXPECT_EQ(LoadScripts(), scripts);
}

TEST(StoreCaps, AHostileSettingsFileKeepsItsFirstValuesAndIsCut) {
    TempDataFolder folder;
    DataFolder();
    std::string hostile = "[General]\r\ntheme=dark\r\nzoom=150\r\n";
    while (hostile.size() < (5u << 20))
        hostile.append("junk")
            .append(std::to_string(hostile.size()))
            .append("=")
            .append(200, 'j')
            .append("\r\n");
    folder.WriteBytes(L"settings.ini", hostile);
    LoadSettings();
    EXPECT_EQ(Settings.theme, 1);
    EXPECT_EQ(Settings.zoom, 150);
    EXPECT_LE(folder.ReadBytes(L"settings.ini").size(), 1u << 20);
}
