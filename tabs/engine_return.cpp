#include "tabs/engine_return.h"

#include <wrl/client.h>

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

constexpr wchar_t kEngineStoppedText[] =
    L"The browser engine stopped. Restarting it and reopening your tabs.";

// When the last return of each kind started: normal, incognito.
ULONGLONG LastReturn[2] = {0, 0};

// Gives every tab of the kind that has no web view a new one, the active tab first. Tabs opened
// while the engine was away are among them.
void BringTabsBack(bool incognito) {
    for (const auto& tab : ReturnOrder(TabList, ActiveIndex, incognito)) {
        if (tab->alive && !tab->controller)
            CreateTabController(tab, ReturnAddress(*tab));
    }
}

} // namespace

bool MayBringEngineBack(ULONGLONG lastReturnMs, ULONGLONG nowMs) {
    return lastReturnMs == 0 || nowMs - lastReturnMs >= kEngineReturnWindowMs;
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
    LastReturn[0] = LastReturn[1] = 0;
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

    const ULONGLONG now = EngineClock();
    ULONGLONG& last = LastReturn[incognito ? 1 : 0];
    if (!MayBringEngineBack(last, now)) {
        ShowRuntimeMissingMessage();
        return;
    }
    last = now;
    Notify(kEngineStoppedText, Warning);
    // A fresh incognito engine starts from an empty profile, as the first one did.
    if (incognito)
        DeleteIncognitoProfile();
    EnsureEnvironment(incognito, [incognito] { BringTabsBack(incognito); });
}
