// What the address bar suggests for a typed query: bookmarks, then saved scripts, then history,
// each in its file order, at most eight in all. Pure: the caller reads the files.
#pragma once

#include <string>
#include <vector>

#include "store/records.h"
#include "store/saved_scripts.h"

constexpr size_t MaxSuggestions = 8;

struct SuggestionItem {
    std::wstring text;  // the row as shown, with its kind's prefix
    std::wstring value; // a URL, or the whole code of a script
    std::wstring kind;  // "bookmark", "script" or "history"
};

// True when ToLower(first + " " + second) contains the (already lowercased) query. Both fields
// are searched as one text, so a query with a space can span the name and the address.
bool MatchesQuery(const std::wstring& query, const std::wstring& first, const std::wstring& second);

// The query is the lowercased, trimmed address-bar text. History is left out by passing an empty
// list (an incognito active tab offers none).
std::vector<SuggestionItem> BuildSuggestions(const std::wstring& query,
                                             const std::vector<RecordEntry>& bookmarks,
                                             const std::vector<SavedScript>& scripts,
                                             const std::vector<RecordEntry>& history);

// Whether typed text calls for suggestions at all: not when it is empty, nor when it is just the
// address the active tab already shows.
bool WantsSuggestions(const std::wstring& query, bool hasActiveWebPage,
                      const std::wstring& activeUrl);
