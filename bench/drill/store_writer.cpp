// Writes one store of the browser over and over through the browser's own functions, so the
// drill can kill it at any moment and see what a crash leaves behind.
//
//   drill_store_writer <store> <data folder> [check]
//
// store is settings, history, bookmarks, shortcuts or scripts. The program first reads what the
// file holds now and prints "found <version>" (0 for no file) or "found torn <why>": every write
// puts the store into a state known for its version, so anything else is a torn file. Unless
// told to only check, it then writes versions one after another, printing "wrote <version>"
// after each; the drill kills it somewhere in between. A torn file is removed so the next run
// can start over from version 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "home/shortcuts.h"
#include "store/data_folder.h"
#include "store/records.h"
#include "store/saved_scripts.h"
#include "store/settings.h"

namespace {

constexpr size_t kReplacedRecords = 20; // bookmarks and shortcuts: a list of twenty, rewritten
constexpr size_t kScripts = 10;

std::wstring Number(unsigned long long n) {
    return std::to_wstring(n);
}

// The version a name of the form "v <n>" carries, or nothing.
std::optional<unsigned long long> VersionOf(const std::wstring& name) {
    if (name.size() < 3 || name.compare(0, 2, L"v ") != 0)
        return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long long n = std::wcstoull(name.c_str() + 2, &end, 10);
    if (!end || *end != L'\0' || n == 0)
        return std::nullopt;
    return n;
}

// ---- settings: every field follows the version --------------------------------------------

SettingsRecord SettingsFor(unsigned long long n, std::int32_t seed) {
    SettingsRecord s;
    s.theme = n % 2;
    s.desktop = n % 3 == 0;
    s.adblock = n % 5 != 0;
    s.fp_seed = seed;
    // Every third script spans lines, so the exact-text key comes and goes as well.
    s.lastjs = L"v " + Number(n) + (n % 3 == 0 ? L"\nsecond line " + Number(n) : L"");
    s.accent = static_cast<int>(n % 6);
    s.search = static_cast<int>(n % 4);
    s.homepage = L"https://v" + Number(n) + L".test/";
    s.startup = static_cast<int>(n % 2);
    s.zoom = 50 + static_cast<int>(n % 151);
    s.downloadfolder = L"C:\\drill\\v" + Number(n);
    s.fingerprint = n % 7 != 0;
    return s;
}

bool SameSettings(const SettingsRecord& a, const SettingsRecord& b) {
    return a.theme == b.theme && a.desktop == b.desktop && a.adblock == b.adblock &&
           a.fp_seed == b.fp_seed && a.lastjs == b.lastjs && a.accent == b.accent &&
           a.search == b.search && a.homepage == b.homepage && a.startup == b.startup &&
           a.zoom == b.zoom && a.downloadfolder == b.downloadfolder &&
           a.fingerprint == b.fingerprint;
}

std::wstring SettingsPath() {
    return DataFolder() + L"\\settings.ini";
}

// The file is read the way the browser reads it, from a copy in a folder of its own: loading a
// file without a seed writes one, and the original must stay as the crash left it.
std::optional<unsigned long long> InspectSettings(std::string* why) {
    const std::wstring path = SettingsPath();
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    wchar_t seedText[32] = {};
    GetPrivateProfileStringW(L"General", L"fp_seed", L"", seedText, 32, path.c_str());
    wchar_t home[256] = {};
    GetPrivateProfileStringW(L"General", L"homepage", L"", home, 256, path.c_str());
    if (!*seedText) {
        // A file that holds no key at all is what the first load makes before it writes the
        // seed: the state before any write, as if there were no file.
        wchar_t section[8] = {};
        if (GetPrivateProfileSectionW(L"General", section, 8, path.c_str()) == 0)
            return 0;
        *why = "no seed";
        return std::nullopt;
    }
    const std::int32_t seed = static_cast<std::int32_t>(std::wcstol(seedText, nullptr, 10));
    if (!*home)
        return 0; // only the seed: the first load's write, before any save
    unsigned long long n = std::wcstoull(home + 9, nullptr, 10); // "https://v<n>.test/"

    const std::wstring folder = DataFolder();
    const std::wstring scratch = folder + L"-read";
    CreateDirectoryW(scratch.c_str(), nullptr);
    CopyFileW(path.c_str(), (scratch + L"\\settings.ini").c_str(), FALSE);
    OverrideDataFolder(scratch);
    Settings = SettingsRecord{};
    LoadSettings();
    OverrideDataFolder(folder);
    if (!SameSettings(Settings, SettingsFor(n, seed))) {
        *why = "values of more than one save";
        return std::nullopt;
    }
    return n;
}

void WriteSettings(unsigned long long n) {
    const std::wstring iniPath = Settings.iniPath;
    Settings = SettingsFor(n, Settings.fp_seed);
    Settings.iniPath = iniPath;
    SaveSettings();
}

// ---- history: one visit per version -------------------------------------------------------

RecordEntry Visit(unsigned long long k) {
    return {L"v " + Number(k), L"https://h.test/" + Number(k)};
}

std::vector<RecordEntry> HistoryFor(unsigned long long n) {
    std::vector<RecordEntry> entries;
    for (unsigned long long k = n; k >= 1 && entries.size() < MaxHistoryEntries; --k)
        entries.push_back(Visit(k));
    return entries;
}

std::optional<unsigned long long> InspectHistory(std::string* why) {
    const auto entries = ReadRecordFile(HistoryFileName);
    if (entries.empty())
        return 0;
    const auto n = VersionOf(entries.front().name);
    if (!n || entries != HistoryFor(*n)) {
        *why = "records of more than one visit";
        return std::nullopt;
    }
    return n;
}

void WriteHistory(unsigned long long n) {
    const RecordEntry visit = Visit(n);
    RecordVisit(visit.name, visit.url);
}

// ---- bookmarks and shortcuts: twenty saves at the top, then each save edits one of them ----

RecordEntry Saved(unsigned long long k, const wchar_t* host) {
    return {L"v " + Number(k), L"https://" + std::wstring(host) + L"/" + Number(k)};
}

std::vector<RecordEntry> ListFor(unsigned long long n, const wchar_t* host) {
    std::vector<RecordEntry> entries;
    for (unsigned long long k = 1; k <= n; ++k) {
        if (k <= kReplacedRecords)
            entries.insert(entries.begin(), Saved(k, host));
        else
            entries[(k - 1) % kReplacedRecords] = Saved(k, host);
    }
    return entries;
}

std::optional<unsigned long long> InspectList(const wchar_t* file, const wchar_t* host,
                                              std::string* why) {
    const auto entries = ReadRecordFile(file);
    unsigned long long n = 0;
    for (const RecordEntry& entry : entries) {
        const auto k = VersionOf(entry.name);
        if (!k) {
            *why = "a record that no save wrote";
            return std::nullopt;
        }
        n = std::max(n, *k);
    }
    if (entries != ListFor(n, host)) {
        *why = "records of more than one save";
        return std::nullopt;
    }
    return n;
}

void WriteList(const wchar_t* file, const wchar_t* host, unsigned long long n) {
    const int index = n <= kReplacedRecords ? -1 : static_cast<int>((n - 1) % kReplacedRecords);
    const RecordEntry entry = Saved(n, host);
    SaveEntry(file, index, entry.name, entry.url);
}

// ---- scripts: the whole list changes with each version ------------------------------------

std::vector<SavedScript> ScriptsFor(unsigned long long n) {
    std::vector<SavedScript> scripts;
    for (size_t i = 0; i < kScripts; ++i)
        scripts.push_back({L"v " + Number(n),
                           L"// script " + Number(i) + L"\nconsole.log(\"" + Number(n) + L"\");"});
    return scripts;
}

std::optional<unsigned long long> InspectScripts(std::string* why) {
    const auto scripts = LoadScripts();
    if (scripts.empty() && ReadUtf8File(DataFolder() + L"\\" + ScriptsFileName).empty())
        return 0;
    const auto n = scripts.empty() ? std::nullopt : VersionOf(scripts.front().name);
    if (!n || scripts != ScriptsFor(*n)) {
        *why = "scripts of more than one save";
        return std::nullopt;
    }
    return n;
}

struct Store {
    const char* name;
    const wchar_t* file;
    std::function<std::optional<unsigned long long>(std::string*)> inspect;
    std::function<void(unsigned long long)> write;
};

std::vector<Store> Stores() {
    return {
        {"settings", L"settings.ini", InspectSettings, WriteSettings},
        {"history", HistoryFileName, InspectHistory, WriteHistory},
        {"bookmarks", BookmarksFileName,
         [](std::string* why) { return InspectList(BookmarksFileName, L"b.test", why); },
         [](unsigned long long n) { WriteList(BookmarksFileName, L"b.test", n); }},
        {"shortcuts", ShortcutsFileName,
         [](std::string* why) { return InspectList(ShortcutsFileName, L"s.test", why); },
         [](unsigned long long n) { WriteList(ShortcutsFileName, L"s.test", n); }},
        {"scripts", ScriptsFileName, InspectScripts,
         [](unsigned long long n) { SaveScripts(ScriptsFor(n)); }},
    };
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("usage: drill_store_writer <store> <data folder> [check]\n");
        return 2;
    }
    char name[32] = {};
    std::snprintf(name, sizeof name, "%ls", argv[1]);
    const bool checkOnly = argc > 3 && std::wcscmp(argv[3], L"check") == 0;
    OverrideDataFolder(argv[2]);

    for (const Store& store : Stores()) {
        if (std::string(name) != store.name)
            continue;
        std::string why;
        std::optional<unsigned long long> found = store.inspect(&why);
        if (found) {
            std::printf("found %llu\n", *found);
        } else {
            std::printf("found torn %s\n", why.c_str());
            DeleteFileW((DataFolder() + L"\\" + store.file).c_str());
        }
        std::fflush(stdout);
        if (checkOnly)
            return 0;
        if (std::string(name) == "settings") {
            Settings = SettingsRecord{};
            LoadSettings(); // generates the seed the first time, as the browser does
        }
        for (unsigned long long n = found.value_or(0) + 1;; ++n) {
            store.write(n);
            std::printf("wrote %llu\n", n);
            std::fflush(stdout);
        }
    }
    std::printf("unknown store %s\n", name);
    return 2;
}
