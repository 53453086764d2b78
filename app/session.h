// The session of this run: read at start (the window's frame, the tabs to restore or offer),
// saved within a second of every change, and ended through the close confirmation.
#pragma once

#include <windows.h>

#include <optional>

#include "store/session.h"

// Reads the saved session and the last run's marker and decides the start. Before the main
// window is made; nothing is saved before it is called.
void BeginSession();
// Writes this run's marker and tells the user when the saved file was damaged: once the window
// is on screen, before the engine starts (a flushed write is no cost to the first paint then).
void MarkSessionRunning();

// The main window's frame at start: the saved one when it lies on a monitor that still exists,
// else the saved size (or the default one) centred on the primary monitor, never larger than it.
RECT StartWindowRect(int defaultWidth, int defaultHeight);
// The show command for the main window: maximized when the session was.
int StartShowCommand(int showCommand);

// Pure rule of StartWindowRect: onMonitor tells whether the saved frame touches a monitor.
RECT PlaceMainWindow(const std::optional<SessionWindow>& saved, bool onMonitor, SIZE primary,
                     SIZE fallback);

// The first tabs once the engine is there: the saved ones when the start restores them, the
// built-in home page when it offers them, else the usual first tab.
void OpenStartTabs();

// A tab, the strip or the window changed: the session is saved within a second.
void NoteSessionChange();
// The main window's timers of the session.
void OnSessionTimer(UINT_PTR id);
// Writes the session now (nothing before BeginSession or while no tab exists).
void SaveSessionNow();

// The user closed the browser through the close confirmation: the last state is written and
// the marker removed, so the next start knows the run ended well.
void EndSessionCleanly();

// "Restore N tabs": the offered session's tabs come back after the open ones, its active tab in
// front; the home page that offered them gives its place to them.
void RestoreOfferedSession();
