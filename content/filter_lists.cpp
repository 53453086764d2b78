#include "content/filter_lists.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "content/filter_data.h"
#include "store/data_folder.h"

namespace {

// Changes whenever the engine's reading of rules changes, so an older compact form is rebuilt.
constexpr std::uint64_t kReaderVersion = 7;

std::uint64_t Fnv64(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

struct UserList {
    std::wstring name;
    std::string text;
};

// The folder's ".txt" files in name order, so the same files always make the same engine.
std::vector<UserList> ReadUserLists(const std::wstring& folder) {
    std::vector<UserList> lists;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*.txt").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return lists;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        UserList list{found.cFileName, {}};
        if (ReadFileBytes(folder + L"\\" + list.name, list.text))
            lists.push_back(std::move(list));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(lists.begin(), lists.end(),
              [](const UserList& a, const UserList& b) { return a.name < b.name; });
    return lists;
}

std::atomic<const FilterEngine*> Ready{nullptr};

} // namespace

std::wstring FilterListsFolder(const std::wstring& dataFolder) {
    return dataFolder + L"\\filters";
}

std::wstring FilterCachePath(const std::wstring& dataFolder) {
    return dataFolder + L"\\filters.cache";
}

LoadedFilters LoadFilterEngine(const std::wstring& dataFolder) {
    LoadedFilters loaded;
    const std::vector<UserList> lists = ReadUserLists(FilterListsFolder(dataFolder));
    loaded.userLists = lists.size();

    // The compact form is keyed by everything it was made from.
    std::uint64_t key = Fnv64(
        14695981039346656037ull,
        std::string_view(reinterpret_cast<const char*>(&kReaderVersion), sizeof(kReaderVersion)));
    key = Fnv64(key, QB_FILTER_LISTS_KEY);
    for (const UserList& list : lists) {
        key = Fnv64(key, ToUtf8(list.name));
        key = Fnv64(key, std::string_view("\n", 1));
        key = Fnv64(key, list.text);
    }

    auto* engine = new FilterEngine();
    loaded.engine = engine;
    const std::wstring cachePath = FilterCachePath(dataFolder);
    std::string cached;
    if (ReadFileBytes(cachePath, cached) && cached.size() > sizeof(key) &&
        std::memcmp(cached.data(), &key, sizeof(key)) == 0 &&
        engine->Deserialize(std::string_view(cached).substr(sizeof(key)))) {
        loaded.fromCache = true;
        return loaded;
    }
    std::string bytes(reinterpret_cast<const char*>(&key), sizeof(key));
    {
        // Read in an engine of its own, then kept as the compact form would bring it back: the
        // reading's growing arrays, its maps' nodes and its copies of the lists' text are all
        // freed together here, instead of staying in the heap beside the engine for the life of
        // the process. The lists are read from the program's file, so their pages in the
        // program's image are never made resident.
        FilterEngine reading;
        for (std::string_view embedded : {EmbeddedEasyList(), EmbeddedEasyPrivacy()})
            reading.AddList(ReadEmbedded(embedded));
        for (const UserList& list : lists)
            reading.AddList(list.text);
        reading.Build();
        bytes += reading.Serialize();
    }
    WriteFileAtomically(cachePath, bytes);
    if (!engine->Deserialize(std::string_view(bytes).substr(sizeof(key)))) {
        // Cannot happen for bytes just written; decide by the built-in list alone if it does.
        engine->Build();
    }
    return loaded;
}

void StartLoadingFilterLists() {
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    // The folder is read here, on the calling thread, as the stores read it.
    std::thread([folder = DataFolder()] {
        LoadedFilters loaded = LoadFilterEngine(folder);
        Ready.store(loaded.engine, std::memory_order_release);
    }).detach();
}

const FilterEngine* ReadyFilterEngine() {
    return Ready.load(std::memory_order_acquire);
}

void UseFilterEngine(const FilterEngine* engine) {
    Ready.store(engine, std::memory_order_release);
}
