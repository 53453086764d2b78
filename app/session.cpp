/*
 * Keeps the open tabs and the window's place on disk while the browser runs, and decides at start
 * whether to restore them, offer them or open the usual first tab. BeginSession comes first: it
 * loads the record and the run marker into State, which the window placement and OpenStartTabs
 * then read. During the run, changes are gathered by a timer into delayed saves. A marker is
 * written once the run is under way and cleared by EndSessionCleanly, so one that is still there
 * tells the next start that the run was cut short.
 */
#include "app/session.h"

#include <algorithm>

#include "app/main_window.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/session_tabs.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/toast.h"

namespace {

// A restored session that has run this long without a crash did not crash "on restore".
constexpr UINT kRestoreProvenMs = 30000;
// Counted from the first unsaved change; later ones do not push it back. Changes at 0, 300 and 900
// ms give one save at about 1000 ms.
constexpr UINT kSaveDelayMs = 1000;

// Until begun is set, nothing is saved and no marker is written. While savePending is true a save
// timer is already running.
struct SessionState {
    bool begun = false;
    bool savePending = false;
    SessionLoad loaded;
    StartPlan plan;
};
SessionState State;

std::optional<SessionWindow> CurrentWindow() {
    WINDOWPLACEMENT placement{sizeof(placement)};
    if (!Main.window || !GetWindowPlacement(Main.window, &placement))
        return std::nullopt;
    // The normal position is the restored one, so a maximized or minimized window still records
    // the size it goes back to.
    const RECT& r = placement.rcNormalPosition;
    if (r.right <= r.left || r.bottom <= r.top)
        return std::nullopt;
    SessionWindow window{r.left, r.top, r.right, r.bottom};
    // A minimized window counts as maximized if it would come back that way; being minimized is
    // not itself recorded.
    window.maximized =
        placement.showCmd == SW_SHOWMAXIMIZED ||
        (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED));
    return window;
}

// The restored session is running: a crash from now on counts against it, until it has held up.
void MarkRestored() {
    // The crash count from the plan is carried over unchanged; OnSessionTimer drops it after 30
    // seconds.
    WriteRunMarker({true, State.plan.marker.restoreCrashes});
    if (Main.window)
        SetTimer(Main.window, kSessionProvenTimer, kRestoreProvenMs, nullptr);
}

void TellOfDamage() {
    if (!State.loaded.damaged)
        return;
    ShowToast(State.loaded.source == SessionSource::Previous
                  ? L"The saved tabs were damaged: an earlier copy of them was used."
                  : L"The saved tabs could not be read: the browser started without them.",
              Warning);
}

} // namespace

void BeginSession() {
    State = SessionState{};
    State.loaded = LoadSession();
    // The last run's marker has to be read here, before MarkSessionRunning overwrites it.
    State.plan = PlanStart(ReadRunMarker(), Settings.startup == StartupContinue,
                           SessionWorthRestoring(State.loaded.session));
    OfferedSession = State.plan.offer ? State.loaded.session : SessionRecord{};
    State.begun = true;
}

void MarkSessionRunning() {
    if (!State.begun)
        return;
    WriteRunMarker(State.plan.marker);
    TellOfDamage();
}

// A saved place on a monitor is used as it is. Otherwise the size is capped to the primary screen
// and centred: 1100 x 760 on 1920 x 1080 gives x = 410, y = 160, while a saved width of 2560
// becomes 1920 at x = 0.
RECT PlaceMainWindow(const std::optional<SessionWindow>& saved, bool onMonitor, SIZE primary,
                     SIZE fallback) {
    if (saved && onMonitor)
        return {saved->left, saved->top, saved->right, saved->bottom};
    const int width = std::min<int>(saved ? saved->right - saved->left : fallback.cx, primary.cx);
    const int height = std::min<int>(saved ? saved->bottom - saved->top : fallback.cy, primary.cy);
    const int x = std::max<int>(0, (primary.cx - width) / 2);
    const int y = std::max<int>(0, (primary.cy - height) / 2);
    return {x, y, x + width, y + height};
}

RECT StartWindowRect(int defaultWidth, int defaultHeight) {
    const auto& saved = State.loaded.session.window;
    bool onMonitor = false;
    if (saved) {
        const RECT r{saved->left, saved->top, saved->right, saved->bottom};
        // Null comes back only when the rectangle touches no monitor at all; a partly visible
        // window keeps its place.
        onMonitor = MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
    }
    return PlaceMainWindow(saved, onMonitor,
                           {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                           {defaultWidth, defaultHeight});
}

int StartShowCommand(int showCommand) {
    const auto& saved = State.loaded.session.window;
    const bool plain =
        showCommand == SW_SHOWNORMAL || showCommand == SW_SHOWDEFAULT || showCommand == SW_SHOW;
    // A start that asks for another state, such as minimized, keeps it; just the plain ones give
    // way to the saved maximized state.
    return saved && saved->maximized && plain ? SW_SHOWMAXIMIZED : showCommand;
}

void OpenStartTabs() {
    if (State.plan.restore && !State.loaded.session.tabs.empty()) {
        AddRestoredTabs(State.loaded.session);
        MarkRestored();
        return;
    }
    // The offer is on the built-in home page: a start after a crash shows it whatever page the
    // user made their home page.
    if (!OfferedSession.tabs.empty()) {
        CreateNewTab(HomeUrl, true, false);
        return;
    }
    OpenFirstTab();
}

void NoteSessionChange() {
    if (!State.begun || State.savePending || !Main.window)
        return;
    // If the timer can't be set the flag stays false, so the next change tries again.
    State.savePending = SetTimer(Main.window, kSessionSaveTimer, kSaveDelayMs, nullptr) != 0;
}

void OnSessionTimer(UINT_PTR id) {
    if (!Main.window)
        return;
    // Windows timers repeat, so each is stopped on its first tick.
    KillTimer(Main.window, id);
    if (id == kSessionSaveTimer) {
        // Cleared before saving, as SaveSessionNow may return early and later changes must still
        // be able to set the timer.
        State.savePending = false;
        SaveSessionNow();
    } else if (id == kSessionProvenTimer && State.begun) {
        WriteRunMarker({});
    }
}

void SaveSessionNow() {
    // With no tabs the file is left alone, so an empty list never replaces the last saved session.
    if (!State.begun || TabList.empty())
        return;
    SessionRecord session = CaptureSessionTabs();
    // The file holds the session the home page offers until this run has pages of its own: a
    // second crash before then offers it again.
    if (!OfferedSession.tabs.empty() && !SessionWorthRestoring(session))
        return;
    session.window = CurrentWindow();
    SaveSession(session);
}

// The marker is cleared after the save, so a crash in between still counts as an unclean end.
// Resetting State last turns the change notices of the closing window into no-ops.
void EndSessionCleanly() {
    if (!State.begun)
        return;
    if (Main.window) {
        KillTimer(Main.window, kSessionSaveTimer);
        KillTimer(Main.window, kSessionProvenTimer);
    }
    SaveSessionNow();
    ClearRunMarker();
    State = SessionState{};
}

void RestoreOfferedSession() {
    if (OfferedSession.tabs.empty())
        return;
    // The offer is emptied before any tab is added: a second request finds nothing to restore, and
    // SaveSessionNow no longer holds back.
    const SessionRecord session = std::move(OfferedSession);
    OfferedSession = SessionRecord{};
    // Remembered before the restored tabs are added, since they may change which tab is active. It
    // is closed after they are in, and looked up again for its current index.
    const auto asking = GetActiveTab();
    AddRestoredTabs(session);
    if (asking && asking->isHome && !asking->incognito) {
        const auto found = std::find(TabList.begin(), TabList.end(), asking);
        if (found != TabList.end())
            CloseTab(static_cast<int>(found - TabList.begin()));
    }
    // Other home pages drop the offer too.
    RefreshHomeTabs();
    MarkRestored();
    NoteSessionChange();
}
