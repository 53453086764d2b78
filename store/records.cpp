#include "store/records.h"

#include <algorithm>

#include "store/address.h"
#include "store/data_folder.h"

namespace {

std::wstring PathOf(const std::wstring& fileName) {
    return DataFolder() + L"\\" + fileName;
}

// Fields never hold the record separators; a CR is left alone (the reader drops only one at the
// very end of a line).
std::wstring CleanField(std::wstring field) {
    std::replace_if(
        field.begin(), field.end(), [](wchar_t c) { return c == L'\t' || c == L'\n'; }, L' ');
    return field;
}

} // namespace

std::vector<RecordEntry> ParseRecords(const std::wstring& text) {
    std::vector<RecordEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos) {
            entries.push_back({L"", line});
        } else {
            entries.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
    }
    return entries;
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

std::vector<RecordEntry> ReadRecordFile(const std::wstring& fileName) {
    return ParseRecords(ReadUtf8File(PathOf(fileName)));
}

bool WriteRecordFile(const std::wstring& fileName, const std::vector<RecordEntry>& entries) {
    return WriteUtf8File(PathOf(fileName), FormatRecords(entries));
}

void RecordVisit(const std::wstring& title, const std::wstring& url) {
    std::vector<RecordEntry> entries = ReadRecordFile(HistoryFileName);
    std::erase_if(entries, [&url](const RecordEntry& entry) { return entry.url == url; });
    entries.insert(entries.begin(), {title.empty() ? url : title, url});
    if (entries.size() > MaxHistoryEntries) {
        entries.resize(MaxHistoryEntries);
    }
    WriteRecordFile(HistoryFileName, entries);
}

bool SaveEntry(const std::wstring& fileName, int index, const std::wstring& name,
               const std::wstring& url) {
    std::wstring normalized = NormalizeEntryUrl(url);
    std::wstring entryName = name.empty() ? DefaultEntryName(normalized) : name;
    std::vector<RecordEntry> entries = ReadRecordFile(fileName);
    auto same = std::find_if(entries.begin(), entries.end(),
                             [&normalized](const RecordEntry& e) { return e.url == normalized; });
    if (same != entries.end()) {
        same->name = entryName;
    } else if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        entries[index] = {entryName, normalized};
    } else {
        entries.insert(entries.begin(), {entryName, normalized});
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

void DeleteEntryAt(const std::wstring& fileName, int index) {
    std::vector<RecordEntry> entries = ReadRecordFile(fileName);
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
        return;
    }
    entries.erase(entries.begin() + index);
    WriteRecordFile(fileName, entries);
}

void ClearHistory() {
    DeleteFileW(PathOf(HistoryFileName).c_str());
}
