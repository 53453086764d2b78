#include "store/records.h"

#include <algorithm>

#include "store/address.h"
#include "store/data_folder.h"

namespace {

std::wstring PathOf(const std::wstring& fileName) {
    return DataFolder() + L"\\" + fileName;
}

// History forgets what its caps do not hold; the saved stores are the user's own, and a store
// read only in part is never written back from that part, which would drop the rest.
bool IsCappedLog(const std::wstring& fileName) {
    return fileName == HistoryFileName;
}

// Fields never hold the record separators; a CR is left alone (the reader drops only one at the
// very end of a line).
std::wstring CleanField(std::wstring field) {
    std::replace_if(
        field.begin(), field.end(), [](wchar_t c) { return c == L'\t' || c == L'\n'; }, L' ');
    return field;
}

// A name past its limit is cut there, never inside a surrogate pair.
std::wstring CutName(std::wstring name) {
    if (name.size() > MaxRecordNameLength) {
        size_t keep = MaxRecordNameLength;
        if (name[keep - 1] >= 0xD800 && name[keep - 1] <= 0xDBFF) {
            --keep;
        }
        name.resize(keep);
    }
    return name;
}

// The records of the text in order; with capped, a name is cut to its limit and a record with an
// over-long address is left out. Stops once maxEntries are taken. cut, when given, is set if any
// record was left out or shortened.
std::vector<RecordEntry> ParseLines(const std::wstring& text, size_t maxEntries, bool capped,
                                    bool* cut) {
    std::vector<RecordEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        size_t lineEnd = end;
        const size_t lineStart = start;
        start = end + 1;
        if (lineEnd > lineStart && text[lineEnd - 1] == L'\r') {
            --lineEnd;
        }
        if (lineEnd == lineStart) {
            continue;
        }
        if (entries.size() == maxEntries) {
            if (cut) {
                *cut = true;
            }
            break;
        }
        // Searched within the line alone: a text without TABs must not be walked once per line.
        const size_t tab = static_cast<size_t>(
            std::find(text.begin() + lineStart, text.begin() + lineEnd, L'\t') - text.begin());
        const bool named = tab < lineEnd;
        const size_t urlStart = named ? tab + 1 : lineStart;
        if (capped && lineEnd - urlStart > MaxRecordUrlLength) {
            if (cut) {
                *cut = true;
            }
            continue;
        }
        RecordEntry entry;
        if (named) {
            entry.name = text.substr(lineStart, tab - lineStart);
        }
        entry.url = text.substr(urlStart, lineEnd - urlStart);
        if (capped && entry.name.size() > MaxRecordNameLength) {
            entry.name = CutName(std::move(entry.name));
            if (cut) {
                *cut = true;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

std::vector<RecordEntry> ParseRecords(const std::wstring& text) {
    return ParseLines(text, static_cast<size_t>(-1), false, nullptr);
}

std::wstring FormatRecords(const std::vector<RecordEntry>& entries) {
    std::wstring text;
    for (const RecordEntry& entry : entries) {
        text += CleanField(entry.name);
        text += L'\t';
        text += CleanField(entry.url);
        text += L'\n';
    }
    return text;
}

RecordCaps CapsOf(const std::wstring& fileName) {
    if (fileName == HistoryFileName) {
        return {MaxHistoryEntries, MaxHistoryFileBytes};
    }
    return {MaxSavedEntries, MaxSavedFileBytes};
}

std::vector<RecordEntry> ReadRecords(const std::wstring& path, const RecordCaps& caps, bool* cut) {
    if (cut) {
        *cut = false;
    }
    std::string bytes;
    bool whole = false;
    if (!ReadFileHead(path, caps.bytes, bytes, &whole)) {
        // A file that is there but cannot be read now holds records this read does not see.
        if (cut && !FileIsMissing(path)) {
            *cut = true;
        }
        return {};
    }
    if (!whole) {
        if (cut) {
            *cut = true;
        }
        // The last line may go on past the limit: only whole lines are records. A LF byte is
        // never part of a longer UTF-8 sequence, so the cut leaves whole characters.
        const size_t lastLineEnd = bytes.rfind('\n');
        bytes.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    return ParseLines(FromUtf8(bytes), caps.entries, true, cut);
}

std::vector<RecordEntry> KeepWithinCaps(std::vector<RecordEntry> entries, const RecordCaps& caps) {
    size_t bytes = 0;
    size_t kept = 0;
    for (; kept < entries.size() && kept < caps.entries; ++kept) {
        bytes += Utf8Size(entries[kept].name) + Utf8Size(entries[kept].url) + 2;
        if (bytes > caps.bytes) {
            break;
        }
    }
    entries.resize(kept);
    return entries;
}

std::vector<RecordEntry> ReadRecordFile(const std::wstring& fileName, bool* cut) {
    return ReadRecords(PathOf(fileName), CapsOf(fileName), cut);
}

bool WriteRecordFile(const std::wstring& fileName, const std::vector<RecordEntry>& entries) {
    return WriteUtf8File(PathOf(fileName),
                         FormatRecords(KeepWithinCaps(entries, CapsOf(fileName))));
}

void RecordVisit(const std::wstring& title, const std::wstring& url) {
    if (url.size() > MaxRecordUrlLength) {
        return;
    }
    std::vector<RecordEntry> entries = ReadRecordFile(HistoryFileName);
    std::erase_if(entries, [&url](const RecordEntry& entry) { return entry.url == url; });
    entries.insert(entries.begin(), {CutName(title.empty() ? url : title), url});
    // Writing keeps the newest that fit and forgets the oldest.
    WriteRecordFile(HistoryFileName, entries);
}

bool SaveEntry(const std::wstring& fileName, int index, const std::wstring& name,
               const std::wstring& url) {
    std::wstring normalized = NormalizeEntryUrl(url);
    if (normalized.size() > MaxRecordUrlLength) {
        return false;
    }
    std::wstring entryName = CutName(name.empty() ? DefaultEntryName(normalized) : name);
    bool cut = false;
    std::vector<RecordEntry> entries = ReadRecordFile(fileName, &cut);
    if (cut && !IsCappedLog(fileName)) {
        return false;
    }
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&normalized](const RecordEntry& e) { return e.url == normalized; });
    if (same != entries.end()) {
        same->name = entryName;
    } else if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        entries[index] = {entryName, normalized};
    } else {
        entries.insert(entries.begin(), {entryName, normalized});
    }
    // A full store refuses rather than pushing its last record out of what is read.
    if (KeepWithinCaps(entries, CapsOf(fileName)).size() != entries.size()) {
        return false;
    }
    return WriteRecordFile(fileName, entries);
}

int ResolveEntryIndex(const std::vector<RecordEntry>& entries, int index,
                      const RecordEntry& shown) {
    if (index < 0)
        return -1;
    if (static_cast<size_t>(index) < entries.size() && entries[index] == shown)
        return index;
    auto same = std::find(entries.begin(), entries.end(), shown);
    return same == entries.end() ? -1 : static_cast<int>(same - entries.begin());
}

int CurrentEntryIndex(const std::wstring& fileName, int index, const RecordEntry& shown) {
    return ResolveEntryIndex(ReadRecordFile(fileName), index, shown);
}

bool DeleteEntryAt(const std::wstring& fileName, int index) {
    bool cut = false;
    std::vector<RecordEntry> entries = ReadRecordFile(fileName, &cut);
    if (cut && !IsCappedLog(fileName)) {
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
        return true;
    }
    entries.erase(entries.begin() + index);
    return WriteRecordFile(fileName, entries);
}

void ClearHistory() {
    DeleteFileW(PathOf(HistoryFileName).c_str());
}
