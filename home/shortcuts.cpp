#include "home/shortcuts.h"

#include <windows.h>

#include "store/data_folder.h"

std::vector<RecordEntry> DefaultShortcuts() {
    return {
        {L"Google", L"https://www.google.com"},     {L"YouTube", L"https://www.youtube.com"},
        {L"Facebook", L"https://www.facebook.com"}, {L"Gmail", L"https://mail.google.com"},
        {L"Maps", L"https://maps.google.com"},      {L"Wikipedia", L"https://www.wikipedia.org"},
    };
}

std::vector<RecordEntry> LoadShortcuts() {
    std::wstring path = DataFolder() + L"\\" + ShortcutsFileName;
    // The defaults come back only when the file is really gone: a file that exists but cannot be
    // read right now must not be replaced by them.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() != ERROR_FILE_NOT_FOUND) {
        return ReadRecordFile(ShortcutsFileName);
    }
    std::vector<RecordEntry> defaults = DefaultShortcuts();
    WriteRecordFile(ShortcutsFileName, defaults);
    return defaults;
}
