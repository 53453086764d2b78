// Line-record files (history, bookmarks, shortcuts): "name TAB url LF" per record, UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RecordEntry {
    std::wstring name;
    std::wstring url;

    bool operator==(const RecordEntry&) const = default;
};

inline constexpr wchar_t HistoryFileName[] = L"history.txt";
inline constexpr wchar_t BookmarksFileName[] = L"bookmarks.txt";
inline constexpr std::size_t MaxHistoryEntries = 100;

// The text <-> records rules, without files. Reading drops one CR at a line end, skips empty
// lines and takes a line without TAB as (empty name, whole line). Writing turns TAB and LF inside
// a field into spaces and ends every record with LF.
std::vector<RecordEntry> ParseRecords(const std::wstring& text);
std::wstring FormatRecords(const std::vector<RecordEntry>& entries);

// fileName is a bare name inside DataFolder(). A missing file reads as no records. Writing
// returns false when the file could not be replaced (it is then left as it was).
std::vector<RecordEntry> ReadRecordFile(const std::wstring& fileName);
bool WriteRecordFile(const std::wstring& fileName, const std::vector<RecordEntry>& entries);

// Puts the visit at the top of the history (one record per exact url, at most
// MaxHistoryEntries). An empty title stores the url as the name.
void RecordVisit(const std::wstring& title, const std::wstring& url);

// Saves a bookmark or shortcut from the edit form: normalises the url and fills an empty name;
// renames the first record with the same url, else replaces the record at index, else inserts
// at the top. index is a position as listed to the user, -1 for a new record. Returns whether
// the file was written.
bool SaveEntry(const std::wstring& fileName, int index, const std::wstring& name,
               const std::wstring& url);

// Where an entry shown at index is now: index itself while it still holds that entry, else the
// first equal entry, else -1 (gone, or index is -1 for a new entry). An edit that waited while
// the list changed then acts on the entry it showed, never on a neighbour.
int ResolveEntryIndex(const std::vector<RecordEntry>& entries, int index, const RecordEntry& shown);
// ResolveEntryIndex on the file as it is now.
int CurrentEntryIndex(const std::wstring& fileName, int index, const RecordEntry& shown);

// Removes the record at index; an index outside the list writes nothing.
void DeleteEntryAt(const std::wstring& fileName, int index);

// Deletes "history.txt"; a missing file is fine.
void ClearHistory();
