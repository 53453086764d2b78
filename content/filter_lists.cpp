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
constexpr std::uint64_t kReaderVersion = 9;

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

// A read-only mapping of the compact form's file, for as long as an engine reads from it.
struct MappedFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const char* bytes = nullptr;
    size_t size = 0;
    ~MappedFile() {
        if (bytes)
            UnmapViewOfFile(bytes);
        if (mapping)
            CloseHandle(mapping);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

// The engine reads the compact form where it lies in the file, mapped read-only, instead of a
// copy in the heap: a decision brings in only the pages it looks at, and those stay the file's,
// which the system can take back. The file is held open against writing meanwhile (a new form
// replaces it by renaming, which leaves these bytes as they are). The check of every byte is
// made through a first mapping, which is then let go with the pages it brought in, and the
// engine reads through a second.
bool ReadMapped(const std::wstring& path, std::uint64_t key, FilterEngine* engine) {
    auto mapped = std::make_shared<MappedFile>();
    mapped->file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (mapped->file == INVALID_HANDLE_VALUE || !GetFileSizeEx(mapped->file, &size) ||
        size.QuadPart <= static_cast<LONGLONG>(sizeof(key)) || size.QuadPart > (1ll << 31))
        return false;
    mapped->size = static_cast<size_t>(size.QuadPart);
    mapped->mapping = CreateFileMappingW(mapped->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapped->mapping)
        return false;
    for (const bool checked : {true, false}) {
        if (mapped->bytes)
            UnmapViewOfFile(mapped->bytes);
        mapped->bytes =
            static_cast<const char*>(MapViewOfFile(mapped->mapping, FILE_MAP_READ, 0, 0, 0));
        if (!mapped->bytes)
            return false;
        const std::string_view bytes(mapped->bytes, mapped->size);
        if (std::memcmp(bytes.data(), &key, sizeof(key)) != 0 ||
            !engine->ReadInPlace(bytes.substr(sizeof(key)), mapped, checked))
            return false;
    }
    return true;
}

// Writes a new compact form. The file an engine still reads in place cannot be replaced, but it
// can be moved aside and let go of: the engine keeps its bytes, and the name is free.
bool WriteCache(const std::wstring& path, const std::string& bytes) {
    if (WriteFileAtomically(path, bytes))
        return true;
    const std::wstring aside = path + L".old";
    DeleteFileW(aside.c_str());
    if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    DeleteFileW(aside.c_str());
    return WriteFileAtomically(path, bytes);
}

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
    if (ReadMapped(cachePath, key, engine)) {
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
    // Read back from the file as a later start will, unless it could not be written.
    if (WriteCache(cachePath, bytes) && ReadMapped(cachePath, key, engine))
        return loaded;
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
