// The home page's shortcut tiles in "shortcuts.txt" (the line-record format of the stores).
#pragma once

#include <vector>

#include "store/records.h"

inline constexpr wchar_t ShortcutsFileName[] = L"shortcuts.txt";

// The six tiles written when no shortcuts file exists.
std::vector<RecordEntry> DefaultShortcuts();

// The stored shortcuts; writes and returns the defaults only when the file does not exist (an
// empty file stays empty).
std::vector<RecordEntry> LoadShortcuts();
