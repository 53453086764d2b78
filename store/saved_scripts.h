// The user's saved scripts in "scripts.json": [{"name":"...","code":"..."},...].
#pragma once

#include <string>
#include <vector>

struct SavedScript {
    std::wstring name;
    std::wstring code;

    bool operator==(const SavedScript&) const = default;
};

inline constexpr wchar_t ScriptsFileName[] = L"scripts.json";

// What the file keeps at most. Scripts are saved by hand, one at a time, and no one reaches
// these; the file is read only up to them, so one grown past them elsewhere costs no more.
inline constexpr size_t MaxSavedScripts = 1000;
inline constexpr size_t MaxScriptsFileBytes = 1u << 20;

// Never fails: a missing file gives no scripts, a damaged one the records before the damage.
// Reads the file at path (LoadScripts: the data folder's) within the caps: its first
// MaxScriptsFileBytes and no more than MaxSavedScripts records. cut, when given, tells whether
// the file went on past the caps or is there but could not be read: writing back what was read
// would then drop the rest.
std::vector<SavedScript> LoadScripts(bool* cut = nullptr);
std::vector<SavedScript> ReadScripts(const std::wstring& path);
// Rewrites the whole file with the first scripts that fit the caps; a failed write leaves the
// old file.
void SaveScripts(const std::vector<SavedScript>& scripts);
// Whether the whole list fits the caps, so that it would all read back.
bool ScriptsFit(const std::vector<SavedScript>& scripts);

// The file text without the file (no white space, members in the order name, code) and its
// forward-scanning reader, which stops after maxScripts records.
std::wstring FormatScripts(const std::vector<SavedScript>& scripts);
std::vector<SavedScript> ParseScripts(const std::wstring& text,
                                      size_t maxScripts = static_cast<size_t>(-1));

// JSON string escaping per UTF-16 unit and its lenient inverse.
std::wstring JsonEscape(const std::wstring& text);
std::wstring JsonUnescape(const std::wstring& text);
