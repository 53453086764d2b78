/*
 * Turns the open tabs, their back and forward lists and the window's place into JSON and back, and
 * decides at start whether to reopen them. The session lives in two files: the saved one, and a
 * previous copy that the saved one becomes when a different session is written. LoadSession and
 * SaveSession share one in-memory record of the saved file's bytes, so that a file not known to be
 * whole is never rotated into the previous copy. A separate run marker carries the count of
 * crashes after a restore from one run to the next, and PlanStart weighs it.
 */
#include "store/session.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "store/address.h"
#include "store/data_folder.h"

SessionRecord OfferedSession;

namespace {

using nlohmann::json;

// Written into the file, but ParseSession goes by the shape of the data and does not look at it.
constexpr int kFormatVersion = 1;

std::wstring PathOf(const wchar_t* name) {
    return DataFolder() + L"\\" + name;
}

// The bytes of the saved file as this process knows them to be whole: read at start or written
// since. Only such a file may become the previous copy, so a damaged file never replaces a good
// copy. Kept per path: tests move the data folder.
struct KnownSavedFile {
    std::wstring path;
    // Empty means that nothing is known to be whole at path: the next save then writes without
    // rotating.
    std::string bytes;
};
// Shared by LoadSession and SaveSession without a lock, so their calls must not overlap on
// different threads.
KnownSavedFile& Known() {
    static KnownSavedFile known;
    return known;
}

// Used for writing and for reading, so a file holds no tab that the reader would refuse for its
// address.
bool KeepsTab(const SessionTab& tab) {
    return !tab.url.empty() && tab.url.size() <= MaxRecordUrlLength;
}

std::wstring Cut(std::wstring text, size_t length) {
    if (text.size() > length)
        text.resize(length);
    return text;
}

// All or nothing: a missing, non-integer or out-of-range edge, or a rectangle without area, gives
// no window at all. The tabs of the session still load.
std::optional<SessionWindow> ReadWindow(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    SessionWindow window;
    int* fields[] = {&window.left, &window.top, &window.right, &window.bottom};
    const char* names[] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i) {
        const auto found = value.find(names[i]);
        if (found == value.end() || !found->is_number_integer())
            return std::nullopt;
        // Compared as long long, before the narrowing to int could change the value.
        const auto number = found->get<long long>();
        if (number < -MaxWindowCoordinate || number > MaxWindowCoordinate)
            return std::nullopt;
        *fields[i] = static_cast<int>(number);
    }
    if (window.right <= window.left || window.bottom <= window.top)
        return std::nullopt;
    // Optional, unlike the edges: when absent or not a boolean it reads as false.
    const auto maximized = value.find("maximized");
    window.maximized =
        maximized != value.end() && maximized->is_boolean() && maximized->get<bool>();
    return window;
}

// Unusable addresses go first and the cap applies to what is left, so they take no place from good
// entries. With a cap of 3, a b c d e would keep c d e for keepLast and a b c otherwise. The
// pointers refer into entries and spare copying the strings.
json EntriesJson(const std::vector<SessionEntry>& entries, bool keepLast) {
    std::vector<const SessionEntry*> kept;
    for (const SessionEntry& entry : entries) {
        if (!entry.url.empty() && entry.url.size() <= MaxRecordUrlLength)
            kept.push_back(&entry);
    }
    // The nearest entries: the last ones back, the first ones forward.
    if (kept.size() > MaxSessionEntries)
        kept.erase(keepLast ? kept.begin() : kept.begin() + MaxSessionEntries,
                   keepLast ? kept.end() - MaxSessionEntries : kept.end());
    json list = json::array();
    for (const SessionEntry* entry : kept)
        list.push_back({{"url", ToUtf8(entry->url)},
                        {"title", ToUtf8(Cut(entry->title, MaxRecordNameLength))}});
    return list;
}

// Applies the same address rule and cap as EntriesJson, since the file may have been changed
// elsewhere. A bad item is skipped alone, and a bad title only leaves the title empty.
std::vector<SessionEntry> ReadEntries(const json& tab, const char* name, bool keepLast) {
    std::vector<SessionEntry> entries;
    const auto list = tab.find(name);
    if (list == tab.end() || !list->is_array())
        return entries;
    for (const json& item : *list) {
        if (!item.is_object())
            continue;
        const auto url = item.find("url");
        if (url == item.end() || !url->is_string())
            continue;
        SessionEntry entry{FromUtf8(url->get<std::string>()), {}};
        if (entry.url.empty() || entry.url.size() > MaxRecordUrlLength)
            continue;
        if (const auto title = item.find("title"); title != item.end() && title->is_string())
            entry.title = Cut(FromUtf8(title->get<std::string>()), MaxRecordNameLength);
        entries.push_back(std::move(entry));
    }
    if (entries.size() > MaxSessionEntries)
        entries.erase(keepLast ? entries.begin() : entries.begin() + MaxSessionEntries,
                      keepLast ? entries.end() - MaxSessionEntries : entries.end());
    return entries;
}

} // namespace

std::string FormatSession(const SessionRecord& session) {
    json tabs = json::array();
    int active = 0;
    for (size_t i = 0; i < session.tabs.size() && tabs.size() < MaxSessionTabs; ++i) {
        const SessionTab& tab = session.tabs[i];
        if (!KeepsTab(tab))
            continue;
        // Taken before the push, so the size is this tab's index in the file. With tabs A, (empty
        // url), C and active 2, C is written as index 1. If the active tab itself is dropped, the
        // nearest kept one before it is chosen, or the first when there is none.
        if (static_cast<int>(i) <= session.active)
            active = static_cast<int>(tabs.size());
        json saved = {{"url", ToUtf8(tab.url)},
                      {"title", ToUtf8(Cut(tab.title, MaxRecordNameLength))}};
        if (!tab.back.empty())
            saved["back"] = EntriesJson(tab.back, true);
        if (!tab.forward.empty())
            saved["forward"] = EntriesJson(tab.forward, false);
        tabs.push_back(std::move(saved));
    }
    json file = {{"version", kFormatVersion}, {"active", active}, {"tabs", std::move(tabs)}};
    if (session.window) {
        const SessionWindow& w = *session.window;
        file["window"] = {{"left", w.left},
                          {"top", w.top},
                          {"right", w.right},
                          {"bottom", w.bottom},
                          {"maximized", w.maximized}};
    }
    // The converters turn what is not UTF-16 into U+FFFD, so the text is always valid UTF-8;
    // replacing keeps a write from ever throwing regardless.
    return file.dump(1, ' ', false, json::error_handler_t::replace);
}

// Fails only when the text is not a JSON object with a "tabs" array. Damaged tabs are left out one
// by one, so a session without tabs is a possible result.
std::optional<SessionRecord> ParseSession(const std::string& bytes) {
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception.
    const json file = json::parse(bytes, nullptr, false);
    if (file.is_discarded() || !file.is_object())
        return std::nullopt;
    const auto tabs = file.find("tabs");
    if (tabs == file.end() || !tabs->is_array())
        return std::nullopt;
    SessionRecord session;
    int wantedActive = 0;
    if (const auto active = file.find("active");
        active != file.end() && active->is_number_integer())
        wantedActive = static_cast<int>(std::clamp<long long>(
            active->get<long long>(), -1, static_cast<long long>(MaxSessionTabs)));
    // Counts skipped items too, because "active" is a position in the file's list. With a damaged
    // first item and active 2, the third item matches and becomes tab 1 of the session.
    int index = -1;
    for (const json& entry : *tabs) {
        ++index;
        if (session.tabs.size() >= MaxSessionTabs)
            break;
        if (!entry.is_object())
            continue;
        const auto url = entry.find("url");
        if (url == entry.end() || !url->is_string())
            continue;
        SessionTab tab;
        tab.url = FromUtf8(url->get<std::string>());
        if (const auto title = entry.find("title"); title != entry.end() && title->is_string())
            tab.title = Cut(FromUtf8(title->get<std::string>()), MaxRecordNameLength);
        if (!KeepsTab(tab))
            continue;
        tab.back = ReadEntries(entry, "back", true);
        tab.forward = ReadEntries(entry, "forward", false);
        if (index == wantedActive)
            session.active = static_cast<int>(session.tabs.size());
        session.tabs.push_back(std::move(tab));
    }
    // With no tabs kept, active is still 0, so callers must check the list before indexing it.
    if (session.active >= static_cast<int>(session.tabs.size()))
        session.active = 0;
    if (const auto window = file.find("window"); window != file.end())
        session.window = ReadWindow(*window);
    return session;
}

// Tries the saved file, then the previous copy. damaged stays set even when the previous copy
// supplies the session; a missing saved file does not set it.
SessionLoad LoadSession() {
    SessionLoad load;
    const std::wstring saved = PathOf(SessionFileName);
    // Forgotten before reading and filled only after a successful parse. A session taken from the
    // previous copy leaves it empty, so the next save does not move a damaged file over that copy.
    Known() = {saved, {}};
    std::string bytes;
    bool whole = false;
    if (ReadFileHead(saved, MaxSessionFileBytes, bytes, &whole)) {
        // A file past the cap was not written by the browser, and its head is no JSON.
        if (auto session = whole ? ParseSession(bytes) : std::nullopt) {
            load.session = std::move(*session);
            load.source = SessionSource::Saved;
            Known().bytes = std::move(bytes);
            return load;
        }
        load.damaged = true;
    } else if (!FileIsMissing(saved)) {
        load.damaged = true;
    }
    if (ReadFileHead(PathOf(PreviousSessionFileName), MaxSessionFileBytes, bytes, &whole) &&
        whole) {
        if (auto session = ParseSession(bytes)) {
            load.session = std::move(*session);
            load.source = SessionSource::Previous;
        }
    }
    return load;
}

bool SaveSession(const SessionRecord& session) {
    const std::wstring saved = PathOf(SessionFileName);
    std::string bytes = FormatSession(session);
    KnownSavedFile& known = Known();
    // The data folder has moved, so the remembered bytes say nothing about the file there.
    if (known.path != saved)
        known = {saved, {}};
    // Besides sparing the disk, this keeps repeated saves of one session from making both copies
    // the same.
    if (!known.bytes.empty() && known.bytes == bytes)
        return true;
    // The saved file becomes the previous copy by a rename, so for a moment there may be no
    // saved file: a start at that moment reads the previous copy, which is then the newest.
    if (!known.bytes.empty())
        MoveFileReplacing(saved, PathOf(PreviousSessionFileName));
    // The rename's result is not checked: if it failed, this write replaces the saved file in
    // place and the previous copy just stays older.
    if (!WriteFileAtomically(saved, bytes)) {
        // The saved file may already have been renamed away. If the bytes were kept, saving the
        // same session again would count as done and write nothing.
        known.bytes.clear();
        return false;
    }
    known.bytes = std::move(bytes);
    return true;
}

// The file's presence is itself the signal: one that cannot be read or parsed still gives a
// marker, with default values, and only a missing one gives none.
std::optional<RunMarker> ReadRunMarker() {
    const std::wstring path = PathOf(RunMarkerFileName);
    std::string bytes;
    if (!ReadFileHead(path, 4096, bytes, nullptr))
        return FileIsMissing(path) ? std::nullopt : std::optional<RunMarker>(RunMarker{});
    RunMarker marker;
    const json file = json::parse(bytes, nullptr, false);
    if (file.is_object()) {
        if (const auto restored = file.find("restored");
            restored != file.end() && restored->is_boolean())
            marker.restored = restored->get<bool>();
        // The upper bound also keeps the increment in PlanStart from overflowing.
        if (const auto crashes = file.find("restoreCrashes");
            crashes != file.end() && crashes->is_number_integer())
            marker.restoreCrashes =
                static_cast<int>(std::clamp<long long>(crashes->get<long long>(), 0, 1000));
    }
    return marker;
}

void WriteRunMarker(const RunMarker& marker) {
    const json file = {{"restored", marker.restored}, {"restoreCrashes", marker.restoreCrashes}};
    WriteFileAtomically(PathOf(RunMarkerFileName), file.dump());
}

void ClearRunMarker() {
    DeleteFileW(PathOf(RunMarkerFileName).c_str());
}

// A marker still there means the previous run did not clear it. It counts as a restore crash only
// if that run had restored. With a limit of 2, {true, 0} would restore again as {true, 1}; finding
// that one makes 2, so the session is only offered, with {false, 2}. Without a marker, and without
// continueWhereLeft, nothing is restored or offered.
StartPlan PlanStart(const std::optional<RunMarker>& previous, bool continueWhereLeft,
                    bool sessionWorthRestoring) {
    StartPlan plan;
    if (!sessionWorthRestoring)
        return plan;
    const int crashes = previous && previous->restored ? previous->restoreCrashes + 1 : 0;
    if (continueWhereLeft && crashes < MaxRestoreCrashes) {
        plan.restore = true;
        plan.marker = {true, crashes};
    } else if (previous) {
        plan.offer = true;
        // Restored from the offer, the session keeps its count of crashes.
        plan.marker = {false, crashes};
    }
    return plan;
}

// Looks only at each tab's current address, not its back and forward lists. An empty session is
// not worth restoring.
bool SessionWorthRestoring(const SessionRecord& session) {
    return std::any_of(session.tabs.begin(), session.tabs.end(),
                       [](const SessionTab& tab) { return tab.url != HomeUrl; });
}
