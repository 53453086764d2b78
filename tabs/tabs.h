// The tab record, the ordered tab list, the active tab and the tab operations.
#pragma once

#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "webview_api.h"

struct Tab {
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller;
    Microsoft::WRL::ComPtr<ICoreWebView2> webview;
    // A page's new-window request waiting for this tab's web view.
    Microsoft::WRL::ComPtr<ICoreWebView2NewWindowRequestedEventArgs> pendingNewWindow;
    bool incognito = false;
    bool isHome = true;
    bool loading = false;
    // Cleared when the web view is given up: late engine callbacks then do nothing.
    bool alive = true;
    std::wstring title;
    std::wstring url;
    std::wstring darkScriptId;
};

// Tabs in strip order; ActiveIndex is -1 when there is no active tab.
extern std::vector<std::shared_ptr<Tab>> TabList;
extern int ActiveIndex;

std::shared_ptr<Tab> GetActiveTab();
std::wstring TabTitle(const Tab& tab);
void SwitchToTab(int index);
void CloseTab(int index);
void CloseAllTabs();
void NavigateTo(const std::wstring& url);
void ShowHomePage(const std::shared_ptr<Tab>& tab);
std::wstring NewTabUrl();
void ReleaseTabWebView(Tab& tab);
void ReloadHomeTabs();
void ApplyZoomToAllTabs();
void RefreshHomeTabs();
