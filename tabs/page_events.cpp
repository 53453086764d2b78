#include "tabs/page_events.h"

#include <utility>

#include "engine/engine_string.h"
#include "home/home_page.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/records.h"
#include "tabs/saved_history.h"
#include "tabs/speech_handlers.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace {

// The tab the event belongs to, or null when it is gone or its web view was given up.
std::shared_ptr<Tab> LiveTab(const std::weak_ptr<Tab>& weakTab) {
    auto tab = weakTab.lock();
    return tab && tab->alive ? tab : nullptr;
}

bool IsActive(const std::shared_ptr<Tab>& tab) {
    return GetActiveTab() == tab;
}

// Takes a reported address: the browser's own home page keeps the address bar empty; any other
// page, one loaded from a string too, shows its address.
void TakeAddress(Tab& tab, const std::wstring& address) {
    if (address.empty())
        return;
    tab.url = address;
    tab.isHome = IsHomePageAddress(address);
}

} // namespace

std::wstring MainWindowCaption(const std::wstring& title) {
    return title.empty() ? std::wstring(L"Quellis Browser") : L"Quellis Browser - " + title;
}

HRESULT OnNavigationStarting(const std::weak_ptr<Tab>& weakTab, ICoreWebView2*,
                             ICoreWebView2NavigationStartingEventArgs* args) {
    auto tab = LiveTab(weakTab);
    if (!tab)
        return S_OK;
    tab->loading = true;
    // A failed page navigating again (Reload, an address) shows itself again.
    if (std::exchange(tab->pageFailed, false))
        LayoutMainWindow();
    // The page that spoke is being left: its utterances end with it, as a page's speech does.
    if (Speech.cancelSpeech)
        Speech.cancelSpeech(tab);
    if (args)
        TakeAddress(*tab, ReadEngineString([&](LPWSTR* s) { return args->get_Uri(s); }));
    if (IsActive(tab))
        RefreshChrome();
    return S_OK;
}

HRESULT OnNavigationCompleted(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                              ICoreWebView2NavigationCompletedEventArgs* args) {
    auto tab = LiveTab(weakTab);
    if (!tab)
        return S_OK;
    tab->loading = false;
    const bool askedForHome = std::exchange(tab->homeNavigating, false);
    // A navigation that left the document in place (it became a download, or had no content)
    // leaves the tab where the view still is, not at the address that was asked for.
    if (sender)
        TakeAddress(*tab, ReadEngineString([&](LPWSTR* s) { return sender->get_Source(s); }));
    if (IsActive(tab))
        RefreshChrome();
    // Failed navigations count as visits too; incognito tabs never leave a trace. A page that
    // has not reported its title yet is recorded by its address, never by the previous title.
    if (!tab->incognito && !tab->url.empty() && IsHttpUrl(tab->url))
        RecordVisit(tab->titleUrl == tab->url ? tab->title : std::wstring(), tab->url);
    // Back, Forward or Reload onto a home page loads that entry's document as it was first
    // shown; it may have been replaced in place since, or the theme or the tiles changed.
    if (tab->isHome && !askedForHome)
        RenewHomePageFromHistory(tab);
    if (EngineHooks.navigationCompleted && tab->alive)
        EngineHooks.navigationCompleted(tab, sender, args);
    return S_OK;
}

HRESULT OnSourceChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                        ICoreWebView2SourceChangedEventArgs*) {
    auto tab = LiveTab(weakTab);
    if (!tab)
        return S_OK;
    ICoreWebView2* view = sender ? sender : tab->webview.Get();
    if (view)
        TakeAddress(*tab, ReadEngineString([&](LPWSTR* s) { return view->get_Source(s); }));
    if (IsActive(tab))
        RefreshChrome();
    return S_OK;
}

HRESULT OnHistoryChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2*, IUnknown*) {
    auto tab = LiveTab(weakTab);
    if (tab)
        NoteViewHistoryChanged(*tab);
    if (tab && IsActive(tab))
        RefreshChrome();
    return S_OK;
}

HRESULT OnDocumentTitleChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                               IUnknown*) {
    auto tab = LiveTab(weakTab);
    if (!tab)
        return S_OK;
    ICoreWebView2* view = sender ? sender : tab->webview.Get();
    if (view) {
        std::wstring title =
            ReadEngineString([&](LPWSTR* s) { return view->get_DocumentTitle(s); });
        if (!title.empty()) {
            tab->title = std::move(title);
            std::wstring source = ReadEngineString([&](LPWSTR* s) { return view->get_Source(s); });
            tab->titleUrl = source.empty() ? tab->url : source;
        }
    }
    if (IsActive(tab) && Main.window)
        SetWindowTextW(Main.window, MainWindowCaption(tab->title).c_str());
    RepaintTabStrip();
    return S_OK;
}
