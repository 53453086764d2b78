// The tab record, the ordered tab list, the active tab and the tab operations.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/session.h"
#include "webview_api.h"

struct Tab {
    Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller;
    Microsoft::WRL::ComPtr<ICoreWebView2> webview;
    // A page's new-window request waiting for this tab's web view, and the deferral its opener
    // waits on until the request is handed a view or dropped.
    Microsoft::WRL::ComPtr<ICoreWebView2NewWindowRequestedEventArgs> pendingNewWindow;
    Microsoft::WRL::ComPtr<ICoreWebView2Deferral> pendingNewWindowDeferral;
    bool incognito = false;
    bool isHome = true;
    bool loading = false;
    // The process behind the page died: the tab shows its notice until the page is reloaded or
    // the tab navigates.
    bool pageFailed = false;
    // Cleared when the web view is given up: late engine callbacks then do nothing.
    bool alive = true;
    std::wstring title;
    // The page's address when it reported title: a navigation that completes before its page
    // reported a title of its own must not take the previous page's.
    std::wstring titleUrl;
    std::wstring url;
    // The address the tab's web view was asked to open first: a tab whose view never reported
    // an address (it never got one, or its engine died first) gets its next view there.
    std::wstring requestedUrl;
    // The home page was asked of the engine by a navigation that has not ended yet. A home page
    // the browser did not ask for (Back, Forward, Reload) is that history entry's document as it
    // was first shown, and is shown again as it is now.
    bool homeNavigating = false;
    std::wstring darkScriptId;
    // A dark-style registration whose id the engine has not reported yet.
    bool darkScriptAdding = false;
    // The tab whose page opened this one (a link in a tab of its own, a pop-up); empty for tabs
    // the user opened. It decides where later tabs from the same page go.
    std::weak_ptr<Tab> opener;
    // Brought back from the saved session and not shown since: the tab has no web view yet and
    // shows its saved title; it loads url when it is first shown.
    bool restorePending = false;
    // When the tab was last left for another one (GetTickCount64), 0 until the rest sweep first
    // sees it in the background: how long it has been untouched decides when it may rest.
    unsigned long long leftAtMs = 0;
    // The page was asked whether it may rest and has not answered yet.
    bool restAsking = false;
    // Pages the tab can go back and forward to beyond its web view's own list (saved_history.h):
    // those of a saved session or of a rest, which the engine cannot be given back.
    std::vector<SessionEntry> savedBack;    // oldest first
    std::vector<SessionEntry> savedForward; // nearest first
    // The view's own forward entries were moved into savedForward when its current entry was
    // replaced by a saved one: until a new page truncates them they lead nowhere right.
    bool viewForwardStale = false;
    // The addresses of the view's list at its last change, and its current index.
    std::vector<std::wstring> viewEntries;
    int viewEntryIndex = -1;
    // The tab's find bar: each tab keeps its own, shown while the tab is active.
    struct Find {
        bool open = false;
        std::wstring text;
        unsigned count = 0; // matches of text on the page, as last reported
        int index = -1;     // the current one, from 0; -1 for none
    } find;
    // Content protection's state of the page shown now: the requests the filter lists and the
    // built-in list answered, and the document-start scripts registered for it.
    unsigned blockedRequests = 0;
    std::vector<std::wstring> protectionScriptIds;
};

// Tabs in strip order; ActiveIndex is -1 when there is no active tab.
extern std::vector<std::shared_ptr<Tab>> TabList;
extern int ActiveIndex;

std::shared_ptr<Tab> GetActiveTab();
std::wstring TabTitle(const Tab& tab);
void SwitchToTab(int index);
void CloseTab(int index);
void CloseAllTabs();
// Raised when a closed tab was the last incognito one: what the browser kept of the incognito
// session in its own memory (not the engine's, which goes with the views) can go now. Filled in
// by the features that keep such things.
extern std::function<void()> IncognitoSessionEnded;
void NavigateTo(const std::wstring& url);
// Shows the home page as it is now (theme, search engine, shortcuts). A tab that already shows
// it gets the new page in place, in the same history entry; any other tab navigates to it.
void ShowHomePage(const std::shared_ptr<Tab>& tab);
// Back, Forward or Reload brought the tab to a page loaded from a string: a home page there is
// that history entry's document as it was first shown, and becomes the home page as it is now
// (in place); any other such page stays.
void RenewHomePageFromHistory(const std::shared_ptr<Tab>& tab);
std::wstring NewTabUrl();
void ReleaseTabWebView(Tab& tab);
// Lets go of a web view whose engine has died, keeping the tab (alive, with its address and
// title) for a new web view; everything that belonged to the old view is forgotten.
void DetachDeadWebView(Tab& tab);

// A page's new-window request held by the tab that will become the new window. The opener waits
// on the request's deferral, so every held request ends: handed the tab's web view, or dropped
// (a request already held is dropped first).
void HoldNewWindow(Tab& tab, ICoreWebView2NewWindowRequestedEventArgs* request);
// Gives the held request the tab's web view and lets the opener go on; false when the tab holds
// no request or has no web view.
bool HandOverNewWindow(Tab& tab);
// Ends the held request without a window.
void DropNewWindow(Tab& tab);
void ReloadHomeTabs();
void ApplyZoomToAllTabs();
// Gives every tab's web view the user agent of the Desktop Mode setting.
void ApplyUserAgentToAllTabs();
void RefreshHomeTabs();
