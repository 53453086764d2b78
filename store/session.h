// The open tabs and the main window as they are, kept in "session.json" so that a restart, a
// crash or a kill costs none of them, and the marker that tells a run that ended through the
// close confirmation from one that did not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

// A page a tab can go back or forward to.
struct SessionEntry {
    std::wstring url;
    std::wstring title;

    bool operator==(const SessionEntry&) const = default;
};

struct SessionTab {
    std::wstring url; // HomeUrl for a tab at the home page
    std::wstring title;
    std::vector<SessionEntry> back;    // oldest first, the one Back goes to last
    std::vector<SessionEntry> forward; // the one Forward goes to first

    bool operator==(const SessionTab&) const = default;
};

// The main window's frame when not maximized, in the coordinates GetWindowPlacement uses.
struct SessionWindow {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool maximized = false;

    bool operator==(const SessionWindow&) const = default;
};

struct SessionRecord {
    std::vector<SessionTab> tabs; // strip order; incognito tabs are never among them
    int active = 0;               // index into tabs
    std::optional<SessionWindow> window;

    bool operator==(const SessionRecord&) const = default;
};

inline constexpr wchar_t SessionFileName[] = L"session.json";
inline constexpr wchar_t PreviousSessionFileName[] = L"session.previous.json";
inline constexpr wchar_t RunMarkerFileName[] = L"session.running";

// What the file keeps at most: far more tabs than anyone keeps open, each with an address and a
// title within the record stores' lengths (a tab with a longer address is left out: a cut
// address is another page). A file is read only up to MaxSessionFileBytes.
inline constexpr std::size_t MaxSessionTabs = 1000;
inline constexpr std::size_t MaxSessionFileBytes = 40u << 20;
// Back and forward entries kept per tab and way, the nearest ones: with the caps above, a file
// of the most tabs at their longest addresses still fits in the bytes read.
inline constexpr std::size_t MaxSessionEntries = 8;
// A window frame past this many pixels from the origin, or larger, is not one a screen shows.
inline constexpr int MaxWindowCoordinate = 100000;

// The file's text without the file: UTF-8 JSON. Tabs past the caps are left out, and the active
// index follows its tab (or the nearest kept one before it).
std::string FormatSession(const SessionRecord& session);
// The session of a file's bytes, within the caps; nothing when the bytes are not a session at
// all (not JSON, not an object, no tab list). Tabs without an address are skipped, titles are
// cut, an active index out of range becomes 0, a window frame that is empty or out of range is
// dropped.
std::optional<SessionRecord> ParseSession(const std::string& bytes);

// Where LoadSession found the session.
enum class SessionSource { Saved, Previous, None };
struct SessionLoad {
    SessionRecord session;
    SessionSource source = SessionSource::None;
    // The saved file is there but could not be read or is damaged: the user is told.
    bool damaged = false;
};

// The data folder's session: the saved file, else the previous copy, else none. Never fails.
SessionLoad LoadSession();

// Writes the session within the caps through the crash-safe write; the saved file, when it is
// one this process read whole or wrote itself, first becomes the previous copy. A session equal
// to the one last written writes nothing. False when the file could not be written.
bool SaveSession(const SessionRecord& session);

// What the run before this one left in its marker. A run that restored a session counts how
// many runs in a row crashed right after restoring it.
struct RunMarker {
    bool restored = false;
    int restoreCrashes = 0;

    bool operator==(const RunMarker&) const = default;
};

// The marker, or nothing when the last run ended through the close confirmation (or there was
// none). A damaged marker still tells of a run that did not end well.
std::optional<RunMarker> ReadRunMarker();
void WriteRunMarker(const RunMarker& marker);
void ClearRunMarker();

// How the browser starts, from the last run's marker, the "On start-up" choice and whether the
// saved session holds a page worth restoring.
struct StartPlan {
    bool restore = false; // the saved tabs open at once
    bool offer = false;   // the home page offers them
    RunMarker marker;     // what this run's marker says from the start
};
// A run that did not end through the close confirmation has its session offered whatever the
// choice; with "Continue where you left off" it is restored instead, unless it crashed the
// browser twice in a row right after being restored.
StartPlan PlanStart(const std::optional<RunMarker>& previous, bool continueWhereLeft,
                    bool sessionWorthRestoring);
inline constexpr int MaxRestoreCrashes = 2;

// Whether a session holds a tab other than the home page.
bool SessionWorthRestoring(const SessionRecord& session);

// The session the home page offers to restore (no tabs: none), set once at start.
extern SessionRecord OfferedSession;
