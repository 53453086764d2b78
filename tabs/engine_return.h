// A dead engine comes back. When the engine behind an environment dies, the user is told, a new
// environment of the same kind is started and every tab of that kind gets a new web view at its
// address, the active tab first. Deaths in quick succession come back after a growing pause (at
// once, then 2 s, 10 s, 30 s); only when failures keep coming in a short time does the browser
// stop trying, and then the tab area says so and offers a Retry. A failed start of the returning
// engine counts as one more failure, never as a missing runtime.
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

// Failures further apart than this do not add up.
constexpr ULONGLONG kEngineFailureWindowMs = 3 * 60 * 1000;
// The failures within the window after which the browser stops starting engines of a kind.
constexpr size_t kMostEngineFailures = 6;
// The pause before each return, by how many failures of the window came before it.
constexpr ULONGLONG kEngineReturnPausesMs[] = {0, 2'000, 10'000, 30'000};

// What to do after a failure at nowMs, given the times of the earlier ones.
struct EngineReturnPlan {
    bool giveUp = false;
    ULONGLONG pauseMs = 0;
};
EngineReturnPlan PlanEngineReturn(const std::vector<ULONGLONG>& earlierFailuresMs, ULONGLONG nowMs);

// What the browser says when it stops trying.
inline constexpr wchar_t kEngineKeepsStoppingText[] = L"The web engine keeps stopping.";

// True when the browser stopped bringing back the engine of the kind (until Retry).
bool EngineGaveUp(bool incognito);
// The user asks for the engine again: the failures are forgotten and it starts at once.
void RetryEngine(bool incognito);
// The browser is closing: no engine is started any more, and no pause is left running.
void StopEngineReturns();

// The milliseconds clock of those rules, and the one-shot timer of the pauses; tests replace
// both.
extern std::function<ULONGLONG()> EngineClock;
extern std::function<void(ULONGLONG delayMs, std::function<void()> then)> EngineTimer;

// Where a tab comes back: its address (the home page for a home tab); for a tab whose view never
// reported one, the address its view was asked to open, else the home page.
std::wstring ReturnAddress(const Tab& tab);
// The tabs of one kind in the order they come back: the active one first, then the others in
// strip order.
std::vector<std::shared_ptr<Tab>> ReturnOrder(const std::vector<std::shared_ptr<Tab>>& tabs,
                                              int activeIndex, bool incognito);

// Clears the memory of past failures and pauses (tests).
void ForgetEngineReturns();
