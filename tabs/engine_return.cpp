#include "tabs/engine_return.h"

#include <wrl/client.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/engine_host.h"
#include "engine/ev_handler.h"
#include "engine/profile_folders.h"
#include "shell/shell.h"
#include "store/address.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

std::function<ULONGLONG()> EngineClock = [] { return GetTickCount64(); };

namespace {

// The pauses' callbacks by the id of their thread timer.
std::map<UINT_PTR, std::function<void()>>& PendingTimers() {
    static std::map<UINT_PTR, std::function<void()>> timers;
    return timers;
}

void CALLBACK OnPauseOver(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto& timers = PendingTimers();
    auto found = timers.find(id);
    if (found == timers.end())
        return;
    auto then = std::move(found->second);
    timers.erase(found);
    then();
}

} // namespace

// A thread timer: it needs no window, so it outlives none, and StopEngineReturns ends it.
std::function<void(ULONGLONG, std::function<void()>)> EngineTimer = [](ULONGLONG delayMs,
                                                                       std::function<void()> then) {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(delayMs), OnPauseOver);
    if (id)
        PendingTimers()[id] = std::move(then);
};

namespace {

constexpr wchar_t kEngineStoppedText[] =
    L"The browser engine stopped. Restarting it and reopening your tabs.";

// What the browser remembers of one kind's engine (normal, incognito).
struct ReturnState {
    std::vector<ULONGLONG> failures; // within the window, oldest first
    bool gaveUp = false;
    bool waiting = false; // a pause or a start is under way
    // Counts the returns planned: a pause that ends after a newer plan (or after the browser
    // started closing) does nothing.
    unsigned generation = 0;
};
ReturnState Returns[2];
bool Stopped = false;

ReturnState& StateOf(bool incognito) {
    return Returns[incognito ? 1 : 0];
}

// Gives every tab of the kind that has no web view a new one, the active tab first. Tabs opened
// while the engine was away are among them.
void BringTabsBack(bool incognito) {
    for (const auto& tab : ReturnOrder(TabList, ActiveIndex, incognito)) {
        // A restored tab not shown yet gets its view when it is shown, as before the death.
        if (tab->alive && !tab->controller && !tab->restorePending)
            CreateTabController(tab, ReturnAddress(*tab));
    }
}

void OnEngineFailure(bool incognito, bool died);

void StartEngine(bool incognito) {
    if (Stopped)
        return;
    // A fresh incognito engine starts from an empty profile, as the first one did; one that an
    // incognito tab started during the pause is running or starting on that profile already.
    if (incognito && !IncognitoEnvironment && !EnvironmentRequested(true))
        DeleteIncognitoProfile();
    EnsureEnvironment(
        incognito,
        [incognito] {
            StateOf(incognito).waiting = false;
            BringTabsBack(incognito);
        },
        [incognito] {
            StateOf(incognito).waiting = false;
            OnEngineFailure(incognito, false);
        });
}

// One more failure of the kind's engine: its death, or a start that did not come up.
void OnEngineFailure(bool incognito, bool died) {
    ReturnState& state = StateOf(incognito);
    if (Stopped)
        return;
    const ULONGLONG now = EngineClock();
    const EngineReturnPlan plan = PlanEngineReturn(state.failures, now);
    std::erase_if(state.failures,
                  [now](ULONGLONG at) { return now - at >= kEngineFailureWindowMs; });
    state.failures.push_back(now);
    const unsigned generation = ++state.generation;
    if (plan.giveUp) {
        state.gaveUp = true;
        state.waiting = false;
        // The tabs' area says so too, with a Retry.
        Notify(kEngineKeepsStoppingText, Warning);
        LayoutMainWindow();
        RefreshChrome();
        return;
    }
    if (died)
        Notify(kEngineStoppedText, Warning);
    state.waiting = true;
    if (plan.pauseMs == 0) {
        StartEngine(incognito);
        return;
    }
    EngineTimer(plan.pauseMs, [incognito, generation] {
        if (StateOf(incognito).generation == generation)
            StartEngine(incognito);
    });
}

} // namespace

EngineReturnPlan PlanEngineReturn(const std::vector<ULONGLONG>& earlierFailuresMs,
                                  ULONGLONG nowMs) {
    size_t recent = 0;
    for (ULONGLONG at : earlierFailuresMs) {
        if (at <= nowMs && nowMs - at < kEngineFailureWindowMs)
            ++recent;
    }
    EngineReturnPlan plan;
    if (recent + 1 >= kMostEngineFailures) {
        plan.giveUp = true;
        return plan;
    }
    constexpr size_t kPauses = std::size(kEngineReturnPausesMs);
    plan.pauseMs = kEngineReturnPausesMs[std::min(recent, kPauses - 1)];
    return plan;
}

bool EngineGaveUp(bool incognito) {
    return StateOf(incognito).gaveUp;
}

void RetryEngine(bool incognito) {
    ReturnState& state = StateOf(incognito);
    if (Stopped || state.waiting)
        return;
    state.failures.clear();
    state.gaveUp = false;
    state.waiting = true;
    ++state.generation;
    LayoutMainWindow();
    StartEngine(incognito);
}

void StopEngineReturns() {
    Stopped = true;
    for (auto& state : Returns)
        ++state.generation;
    for (const auto& [id, then] : PendingTimers())
        KillTimer(nullptr, id);
    PendingTimers().clear();
}

std::wstring ReturnAddress(const Tab& tab) {
    if (!tab.url.empty())
        return tab.isHome ? HomeUrl : tab.url;
    return tab.requestedUrl.empty() ? HomeUrl : tab.requestedUrl;
}

std::vector<std::shared_ptr<Tab>> ReturnOrder(const std::vector<std::shared_ptr<Tab>>& tabs,
                                              int activeIndex, bool incognito) {
    std::vector<std::shared_ptr<Tab>> order;
    const bool activeValid = activeIndex >= 0 && activeIndex < static_cast<int>(tabs.size());
    if (activeValid && tabs[activeIndex]->incognito == incognito)
        order.push_back(tabs[activeIndex]);
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        if (i != activeIndex && tabs[i]->incognito == incognito)
            order.push_back(tabs[i]);
    }
    return order;
}

void ForgetEngineReturns() {
    for (auto& state : Returns)
        state = ReturnState{};
    Stopped = false;
    for (const auto& [id, then] : PendingTimers())
        KillTimer(nullptr, id);
    PendingTimers().clear();
}

void WatchEngine(ICoreWebView2Environment* environment, bool incognito) {
    ComPtr<ICoreWebView2Environment2> watchable;
    if (!environment ||
        FAILED(environment->QueryInterface(IID_ICoreWebView2Environment2,
                                           reinterpret_cast<void**>(watchable.GetAddressOf()))))
        return;
    // The handler holds the environment only by address: it compares, never calls.
    WithHandler<ICoreWebView2ProcessFailedEventHandler>(
        [incognito](ICoreWebView2Environment* sender, ICoreWebView2ProcessFailedEventArgs*) {
            OnEngineDied(sender, incognito);
            return S_OK;
        },
        [&](auto* handler) { return watchable->add_ProcessFailed(handler, nullptr); });
}

void OnEngineDied(ICoreWebView2Environment* environment, bool incognito) {
    ComPtr<ICoreWebView2Environment>& current =
        incognito ? IncognitoEnvironment : NormalEnvironment;
    if (!environment || current.Get() != environment)
        return;

    // The dead engine's views can show nothing again: every tab of the kind lets go of its view
    // and keeps its place, title and address for the next one.
    bool hadTabs = false;
    for (const auto& tab : TabList) {
        if (tab->incognito != incognito)
            continue;
        hadTabs = true;
        DetachDeadWebView(*tab);
    }
    current.Reset();
    RefreshChrome();
    RepaintTabStrip();
    // Without tabs of its kind nothing is lost: the next tab of that kind starts a new engine.
    if (!hadTabs)
        return;
    OnEngineFailure(incognito, true);
}
