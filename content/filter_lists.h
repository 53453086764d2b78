// The filter lists the browser blocks by on top of its built-in domain list: EasyList and
// EasyPrivacy built in, and every ".txt" list in the data folder's "filters" folder. They are
// read once into the filter engine; its compact form is kept in the data folder and reused
// while the lists stay the same.
#pragma once

#include <string>

#include "content/filter_engine.h"

// The lists' folder and the compact form's file inside a data folder.
std::wstring FilterListsFolder(const std::wstring& dataFolder);
std::wstring FilterCachePath(const std::wstring& dataFolder);

struct LoadedFilters {
    FilterEngine* engine = nullptr; // owned by the caller
    bool fromCache = false;
    size_t userLists = 0;
};
// Builds the engine from the lists (from the compact form when it matches them, otherwise from
// their text, then writes the compact form). Blocking; safe on any thread. A damaged compact
// form is read past and replaced; unreadable user lists are left out.
LoadedFilters LoadFilterEngine(const std::wstring& dataFolder);

// Starts LoadFilterEngine for DataFolder() on a worker thread, once; the engine becomes
// available to ReadyFilterEngine when it is built. Called at start, before the first window.
void StartLoadingFilterLists();
// The loaded engine, or null while it is still being built (decisions then rest on the
// built-in domain list alone). Any thread; the engine lives until the process ends.
const FilterEngine* ReadyFilterEngine();
// Puts an engine of the caller's in place of the loaded one (null for none), for tests that
// decide by rules of their own. The caller keeps it alive while it is in use.
void UseFilterEngine(const FilterEngine* engine);
