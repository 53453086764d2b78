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

// What a record keeps at most: the edit form's boxes hold no more, and a longer page title is
// cut here. A record whose address is longer is not kept at all: a cut address is another one.
inline constexpr std::size_t MaxRecordNameLength = 1023;
inline constexpr std::size_t MaxRecordUrlLength = 16383;

// What each file keeps at most, in records and in UTF-8 bytes. A store is read only up to these
// (from the start of the file, where the newest history is), so a file grown past them elsewhere
// costs no more than they do. History is recorded without asking, so the next write cuts it to
// them and it forgets its oldest visits; bookmarks and shortcuts are saved by hand, one at a
// time, and no one reaches theirs: a file past them came from elsewhere (an earlier version, a
// hand edit) and is shown as far as read but never rewritten, so none of it is lost.
inline constexpr std::size_t MaxHistoryFileBytes = 256u << 10;
inline constexpr std::size_t MaxSavedEntries = 5000;
inline constexpr std::size_t MaxSavedFileBytes = 1u << 20;

struct RecordCaps {
    std::size_t entries;
    std::size_t bytes;
};
// History's for "history.txt", the saved entries' for any other file.
RecordCaps CapsOf(const std::wstring& fileName);

// The text <-> records rules, without files. Reading drops one CR at a line end, skips empty
// lines and takes a line without TAB as (empty name, whole line). Writing turns TAB and LF inside
// a field into spaces and ends every record with LF.
std::vector<RecordEntry> ParseRecords(const std::wstring& text);
std::wstring FormatRecords(const std::vector<RecordEntry>& entries);

// The records of the file at path within caps: its first caps.bytes (a line cut there is not
// taken), a name cut to MaxRecordNameLength, a record with a longer address left out, and no
// more than caps.entries. cut, when given, tells whether anything in the file was left out or
// shortened, or the file is there but could not be read.
std::vector<RecordEntry> ReadRecords(const std::wstring& path, const RecordCaps& caps,
                                     bool* cut = nullptr);

// The entries from the first on, as many as the caps hold once written; the rest are dropped.
std::vector<RecordEntry> KeepWithinCaps(std::vector<RecordEntry> entries, const RecordCaps& caps);

// fileName is a bare name inside DataFolder(); both keep to CapsOf(fileName). A missing file
// reads as no records. Writing returns false when the file could not be replaced (it is then
// left as it was).
std::vector<RecordEntry> ReadRecordFile(const std::wstring& fileName, bool* cut = nullptr);
bool WriteRecordFile(const std::wstring& fileName, const std::vector<RecordEntry>& entries);

// Puts the visit at the top of the history (one record per exact url, within history's caps).
// An empty title stores the url as the name; an address past MaxRecordUrlLength is not recorded.
void RecordVisit(const std::wstring& title, const std::wstring& url);

// Saves a bookmark or shortcut from the edit form: normalises the url and fills an empty name;
// renames the first record with the same url, else replaces the record at index, else inserts
// at the top. index is a position as listed to the user, -1 for a new record. Returns whether
// the file was written: false also when the record or the file would pass its caps, so nothing
// the user saved is dropped by a later read, and when bookmarks or shortcuts were read only in
// part (a file from elsewhere past the caps), so the part not read is not dropped by this write.
bool SaveEntry(const std::wstring& fileName, int index, const std::wstring& name,
               const std::wstring& url);

// Where an entry shown at index is now: index itself while it still holds that entry, else the
// first equal entry, else -1 (gone, or index is -1 for a new entry). An edit that waited while
// the list changed then acts on the entry it showed, never on a neighbour.
int ResolveEntryIndex(const std::vector<RecordEntry>& entries, int index, const RecordEntry& shown);
// ResolveEntryIndex on the file as it is now.
int CurrentEntryIndex(const std::wstring& fileName, int index, const RecordEntry& shown);

// Removes the record at index; an index outside the list writes nothing. Returns false when the
// file was left as it was although the record is there: a failed write, or bookmarks or
// shortcuts read only in part, as for SaveEntry. History is cut to its caps instead.
bool DeleteEntryAt(const std::wstring& fileName, int index);

// Deletes "history.txt"; a missing file is fine.
void ClearHistory();
