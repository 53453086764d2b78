// A dead engine comes back. When the engine behind an environment dies, the user is told, a new
// environment of the same kind is started and every tab of that kind gets a new web view at
// its address, the active tab first. A second death of the same kind within a minute of the
// last return shows the runtime-missing message instead, so a broken engine is never restarted
// in a loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webview_api.h"

struct Tab;

// Listens for the death of a new environment of the given kind (an engine without the event is
// simply not watched).
void WatchEngine(ICoreWebView2Environment* environment, bool incognito);

// The death of an environment's engine. An environment the browser no longer uses (replaced or
// released) is ignored.
void OnEngineDied(ICoreWebView2Environment* environment, bool incognito);

// How long after a return a second death counts as a loop.
constexpr ULONGLONG kEngineReturnWindowMs = 60 * 1000;
// True when an engine that died at nowMs may come back, given when the last return of its kind
// started (0: none yet).
bool MayBringEngineBack(ULONGLONG lastReturnMs, ULONGLONG nowMs);

// The milliseconds clock of that rule; tests replace it.
extern std::function<ULONGLONG()> EngineClock;

// Where a tab comes back: its address (the home page for a home tab); for a tab whose view never
// reported one, the address its view was asked to open, else the home page.
std::wstring ReturnAddress(const Tab& tab);
// The tabs of one kind in the order they come back: the active one first, then the others in
// strip order.
std::vector<std::shared_ptr<Tab>> ReturnOrder(const std::vector<std::shared_ptr<Tab>>& tabs,
                                              int activeIndex, bool incognito);

// Clears the memory of past returns (tests).
void ForgetEngineReturns();
