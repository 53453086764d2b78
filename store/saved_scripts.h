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

// Never fails: a missing file gives no scripts, a damaged one the records before the damage.
std::vector<SavedScript> LoadScripts();
// Rewrites the whole file; a failed write leaves the old file.
void SaveScripts(const std::vector<SavedScript>& scripts);

// The file text without the file (no white space, members in the order name, code) and its
// forward-scanning reader.
std::wstring FormatScripts(const std::vector<SavedScript>& scripts);
std::vector<SavedScript> ParseScripts(const std::wstring& text);

// JSON string escaping per UTF-16 unit and its lenient inverse.
std::wstring JsonEscape(const std::wstring& text);
std::wstring JsonUnescape(const std::wstring& text);
