// A store's parsed contents kept in memory: read again exactly when the file changed, whoever
// changed it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/file_cache.h"
#include "store/records.h"
#include "temp_data_folder.h"

namespace {

class CachedRecords : public ::testing::Test {
protected:
    TempDataFolder folder;
    int reads = 0;
    CachedFile<std::vector<RecordEntry>> cache{[this](const std::wstring& path) {
        ++reads;
        return ReadRecords(path, CapsOf(BookmarksFileName));
    }};
    std::vector<RecordEntry> Get() { return cache.Get(folder.File(BookmarksFileName)); }
};

TEST_F(CachedRecords, AnUnchangedFileIsParsedOnceAndEveryChangeIsSeen) {
    EXPECT_TRUE(Get().empty()); // no file yet
    WriteRecordFile(BookmarksFileName, {{L"A", L"https://a.test/"}});
    EXPECT_EQ(Get(), (std::vector<RecordEntry>{{L"A", L"https://a.test/"}}));
    const int afterWrite = reads;
    for (int i = 0; i < 5; ++i)
        Get();
    EXPECT_EQ(reads, afterWrite);

    // The browser's own write of a file of the same size, at once: the same size and possibly
    // the same time stamp, still a change.
    WriteRecordFile(BookmarksFileName, {{L"B", L"https://b.test/"}});
    EXPECT_EQ(Get(), (std::vector<RecordEntry>{{L"B", L"https://b.test/"}}));

    // Another program's change, and the file's removal.
    folder.WriteBytes(BookmarksFileName, "C\thttps://c.test/\nD\thttps://d.test/\n");
    EXPECT_EQ(Get().size(), 2u);
    DeleteFileW(folder.File(BookmarksFileName).c_str());
    EXPECT_TRUE(Get().empty());
}

TEST_F(CachedRecords, AnotherPathIsReadAfresh) {
    WriteRecordFile(BookmarksFileName, {{L"A", L"https://a.test/"}});
    WriteRecordFile(HistoryFileName, {{L"H", L"https://h.test/"}});
    EXPECT_EQ(Get()[0].name, L"A");
    EXPECT_EQ(cache.Get(folder.File(HistoryFileName))[0].name, L"H");
    EXPECT_EQ(Get()[0].name, L"A");
}

} // namespace
