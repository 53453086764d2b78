#include "tabs/tabs.h"

#include "engine/engine_host.h"
#include "engine/engine_string.h"
#include "home/home_page.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/closed_tabs.h"
#include "tabs/page_events.h"
#include "tabs/run_javascript.h"
#include "tabs/session_tabs.h"
#include "tabs/speech_handlers.h"
#include "tabs/tab_views.h"

std::vector<std::shared_ptr<Tab>> TabList;
int ActiveIndex = -1;

namespace {

bool ValidIndex(int index) {
    return index >= 0 && index < static_cast<int>(TabList.size());
}

constexpr wchar_t kClearIncognitoStorage[] = L"localStorage.clear();sessionStorage.clear();";

// The view's document is a home page that has loaded: one the browser asked for and the engine
// has taken, or one reached through the history.
bool ShowsHomePage(const Tab& tab) {
    if (!tab.isHome || tab.homeNavigating || !tab.webview)
        return false;
    return IsHomePageAddress(
        ReadEngineString([&](LPWSTR* s) { return tab.webview->get_Source(s); }));
}

// A closed tab's page says and hears nothing more: its speech stops and, if it was listening,
// the microphone closes now, not when the next speech message or recognition event happens to
// come.
void SilenceClosedTab(const std::shared_ptr<Tab>& tab) {
    if (Speech.cancelSpeech)
        Speech.cancelSpeech(tab);
    if (Speech.abortRecognition)
        Speech.abortRecognition(tab);
}

// The closed tabs included an incognito one and none is left.
void EndIncognitoSessionIfLastClosed(bool closedIncognito) {
    if (!closedIncognito || !IncognitoSessionEnded)
        return;
    for (const auto& tab : TabList) {
        if (tab->incognito)
            return;
    }
    IncognitoSessionEnded();
}

} // namespace

std::function<void()> IncognitoSessionEnded;

std::shared_ptr<Tab> GetActiveTab() {
    return ValidIndex(ActiveIndex) ? TabList[ActiveIndex] : nullptr;
}

std::wstring TabTitle(const Tab& tab) {
    if (!tab.isHome) {
        if (!tab.title.empty())
            return tab.title;
        if (!tab.url.empty()) {
            std::wstring host = UrlHost(tab.url);
            return host.empty() ? tab.url : host;
        }
    }
    return tab.incognito ? L"Incognito" : L"New Tab";
}

void SwitchToTab(int index) {
    if (!ValidIndex(index))
        return;
    if (ValidIndex(ActiveIndex) && ActiveIndex != index)
        TabList[ActiveIndex]->leftAtMs = GetTickCount64();
    ActiveIndex = index;
    LoadRestoredTab(TabList[index]);
    for (int i = 0; i < static_cast<int>(TabList.size()); ++i) {
        // A tab whose page failed shows its notice, never the dead view under it.
        if (TabList[i]->controller)
            TabList[i]->controller->put_IsVisible(i == index && !TabList[i]->pageFailed);
    }
    // Held: ShowHomePage and the refreshes below must not outlive the record.
    auto tab = TabList[index];
    if (tab->isHome)
        ShowHomePage(tab);
    LayoutMainWindow();
    RefreshChrome();
    RepaintTabStrip();
    if (Main.window)
        SetWindowTextW(Main.window, MainWindowCaption(tab->title).c_str());
}

void CloseTab(int index) {
    if (!ValidIndex(index))
        return;
    auto closed = TabList[index];
    TabList.erase(TabList.begin() + index);
    ClosedTabs.Remember(closed->url, closed->incognito);
    ReleaseTabWebView(*closed);
    SilenceClosedTab(closed);
    EndIncognitoSessionIfLastClosed(closed->incognito);

    if (TabList.empty()) {
        CreateNewTab(NewTabUrl(), true, false);
        return;
    }
    const int count = static_cast<int>(TabList.size());
    if (ActiveIndex >= count) {
        ActiveIndex = count - 1;
    } else if (index < ActiveIndex) {
        --ActiveIndex;
    }
    SwitchToTab(ActiveIndex);
}

void CloseAllTabs() {
    auto closing = std::move(TabList);
    TabList.clear();
    bool closedIncognito = false;
    for (auto& tab : closing) {
        ClosedTabs.Remember(tab->url, tab->incognito);
        ReleaseTabWebView(*tab);
        SilenceClosedTab(tab);
        closedIncognito = closedIncognito || tab->incognito;
    }
    ActiveIndex = -1;
    EndIncognitoSessionIfLastClosed(closedIncognito);
    CreateNewTab(NewTabUrl(), true, false);
}

void ReleaseTabWebView(Tab& tab) {
    tab.alive = false;
    if (tab.incognito && tab.webview) {
        Microsoft::WRL::ComPtr<ICoreWebView2_2> webview2;
        if (SUCCEEDED(tab.webview->QueryInterface(
                IID_ICoreWebView2_2, reinterpret_cast<void**>(webview2.GetAddressOf())))) {
            Microsoft::WRL::ComPtr<ICoreWebView2CookieManager> cookies;
            if (SUCCEEDED(webview2->get_CookieManager(&cookies)) && cookies)
                cookies->DeleteAllCookies();
        }
        tab.webview->ExecuteScript(kClearIncognitoStorage, nullptr);
    }
    if (tab.controller) {
        tab.controller->Close();
        tab.controller.Reset();
    }
    tab.webview.Reset();
    // A new-window request can no longer be served by this tab.
    DropNewWindow(tab);
}

void DetachDeadWebView(Tab& tab) {
    if (tab.controller)
        tab.controller->Close();
    tab.controller.Reset();
    tab.webview.Reset();
    DropNewWindow(tab);
    // What belonged to the dead view: its page stopped, its scripts are gone with it.
    tab.loading = false;
    tab.pageFailed = false;
    tab.homeNavigating = false;
    tab.darkScriptId.clear();
    tab.darkScriptAdding = false;
    // The next view's list starts anew.
    tab.viewForwardStale = false;
    tab.viewEntries.clear();
    tab.viewEntryIndex = -1;
}

void HoldNewWindow(Tab& tab, ICoreWebView2NewWindowRequestedEventArgs* request) {
    DropNewWindow(tab);
    if (!request)
        return;
    tab.pendingNewWindow = request;
    // Without a deferral the engine may settle the request as soon as the handler returns,
    // before the tab's web view exists.
    if (FAILED(request->GetDeferral(&tab.pendingNewWindowDeferral)))
        tab.pendingNewWindowDeferral.Reset();
}

bool HandOverNewWindow(Tab& tab) {
    if (!tab.pendingNewWindow || !tab.webview)
        return false;
    tab.pendingNewWindow->put_NewWindow(tab.webview.Get());
    DropNewWindow(tab);
    return true;
}

void DropNewWindow(Tab& tab) {
    if (tab.pendingNewWindowDeferral)
        tab.pendingNewWindowDeferral->Complete();
    tab.pendingNewWindowDeferral.Reset();
    tab.pendingNewWindow.Reset();
}

void NavigateTo(const std::wstring& url) {
    auto tab = GetActiveTab();
    if (!tab)
        return;
    if (IsJavaScriptUrl(url)) {
        RunJavaScript(tab, DecodeJavaScriptUrl(url));
    } else if (url == HomeUrl) {
        ShowHomePage(tab);
    } else if (tab->webview) {
        tab->isHome = false;
        tab->webview->Navigate(url.c_str());
    }
}

void ShowHomePage(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    const std::wstring page = BuildHomePage(tab->incognito);
    if (ShowsHomePage(*tab)) {
        // A new navigation would add a history entry, and Back would show the page as it was
        // (light in a dark browser, the old tiles). The address, the title and the home flag
        // stay those of the page the view shows.
        tab->webview->ExecuteScript(ReplaceDocumentScript(page, false).c_str(), nullptr);
    } else {
        tab->isHome = true;
        tab->url = HomeUrl;
        tab->title.clear();
        tab->titleUrl.clear();
        tab->homeNavigating = SUCCEEDED(tab->webview->NavigateToString(page.c_str()));
    }
    RefreshChrome();
    RepaintTabStrip();
}

void RenewHomePageFromHistory(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    const std::wstring page = BuildHomePage(tab->incognito);
    tab->webview->ExecuteScript(ReplaceDocumentScript(page, true).c_str(), nullptr);
}

std::wstring NewTabUrl() {
    return Settings.homepage.empty() ? std::wstring(HomeUrl) : Settings.homepage;
}

void ReloadHomeTabs() {
    // A copy: ShowHomePage must not see the list change under it.
    const auto tabs = TabList;
    for (const auto& tab : tabs) {
        if (!tab->isHome || !tab->webview)
            continue;
        if (!Settings.homepage.empty()) {
            tab->isHome = false;
            tab->webview->Navigate(Settings.homepage.c_str());
        } else {
            ShowHomePage(tab);
        }
    }
}

void ApplyZoomToAllTabs() {
    for (const auto& tab : TabList) {
        if (tab->controller)
            tab->controller->put_ZoomFactor(Settings.zoom / 100.0);
    }
}

void ApplyUserAgentToAllTabs() {
    const wchar_t* agent = Settings.desktop ? DesktopUserAgent : DefaultUserAgent.c_str();
    for (const auto& tab : TabList) {
        if (!tab->webview)
            continue;
        Microsoft::WRL::ComPtr<ICoreWebView2Settings> settings;
        if (FAILED(tab->webview->get_Settings(&settings)) || !settings)
            continue;
        Microsoft::WRL::ComPtr<ICoreWebView2Settings2> settings2;
        if (FAILED(settings.As(&settings2)) || !settings2)
            continue;
        settings2->put_UserAgent(agent);
    }
}

void RefreshHomeTabs() {
    const auto tabs = TabList;
    for (const auto& tab : tabs) {
        if (tab->isHome)
            ShowHomePage(tab);
    }
}
