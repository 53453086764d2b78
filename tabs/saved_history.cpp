#include "tabs/saved_history.h"

#include <nlohmann/json.hpp>

#include "engine/engine_string.h"
#include "engine/ev_handler.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "tabs/tabs.h"

namespace {

using Microsoft::WRL::ComPtr;

bool Kept(const SessionEntry& entry) {
    return !entry.url.empty() && !IsInternalUrl(entry.url) && !IsJavaScriptUrl(entry.url);
}

void AppendKept(std::vector<SessionEntry>* to, std::vector<SessionEntry>::const_iterator from,
                std::vector<SessionEntry>::const_iterator end) {
    for (; from != end; ++from) {
        if (Kept(*from))
            to->push_back(*from);
    }
}

bool ViewFlag(const Tab& tab, HRESULT (STDMETHODCALLTYPE ICoreWebView2::*get)(BOOL*)) {
    BOOL value = FALSE;
    return tab.webview && SUCCEEDED(((*tab.webview.Get()).*get)(&value)) && value;
}

SessionEntry CurrentEntry(const Tab& tab) {
    return {tab.url, tab.titleUrl == tab.url ? tab.title : std::wstring()};
}

// Puts entry in the place of the view's current one, without a new step in the view's list. A
// page that cannot run the replacement (it is gone, or hangs) is left by an ordinary navigation
// instead: the page the user asked for shows, at the cost of one step in the view's list.
void ReplaceCurrent(const std::shared_ptr<Tab>& tab, const SessionEntry& entry) {
    const std::string target = nlohmann::json(ToUtf8(entry.url)).dump();
    tab->isHome = false;
    tab->title = entry.title;
    tab->titleUrl = entry.url;
    const ComPtr<ICoreWebView2> view = tab->webview;
    WithHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [view, url = entry.url](HRESULT outcome, LPCWSTR) -> HRESULT {
            if (FAILED(outcome))
                view->Navigate(url.c_str());
            return S_OK;
        },
        [&](ICoreWebView2ExecuteScriptCompletedHandler* handler) {
            return view->ExecuteScript(FromUtf8("location.replace(" + target + ")").c_str(),
                                       handler);
        });
}

// The entries Back and Forward can take: internal pages (the home page) are their document and
// come back as it was, not as the home page is now.
void KeepOnly(std::vector<SessionEntry>* entries) {
    std::erase_if(*entries, [](const SessionEntry& entry) { return !Kept(entry); });
}

} // namespace

bool ReadViewHistory(const Tab& tab, ViewHistory* history) {
    if (!tab.webview)
        return false;
    ComPtr<ICoreWebView2NavigationEntries> list;
    if (FAILED(tab.webview->QueryInterface(IID_ICoreWebView2NavigationEntries,
                                           reinterpret_cast<void**>(list.GetAddressOf()))) ||
        !list)
        return false;
    const std::wstring text =
        ReadEngineString([&](LPWSTR* json) { return list->get_NavigationEntries(json); });
    const auto parsed = nlohmann::json::parse(ToUtf8(text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return false;
    const auto entries = parsed.find("entries");
    const auto index = parsed.find("index");
    if (entries == parsed.end() || !entries->is_array() || index == parsed.end() ||
        !index->is_number_integer())
        return false;
    history->entries.clear();
    for (const auto& entry : *entries) {
        if (!entry.is_object())
            return false;
        history->entries.push_back({FromUtf8(entry.value("url", std::string())),
                                    FromUtf8(entry.value("title", std::string()))});
    }
    history->index = index->get<int>();
    if (history->index < 0 || history->index >= static_cast<int>(history->entries.size()))
        return false;
    return true;
}

void TabHistory(const Tab& tab, std::vector<SessionEntry>* back,
                std::vector<SessionEntry>* forward) {
    back->clear();
    forward->clear();
    AppendKept(back, tab.savedBack.begin(), tab.savedBack.end());
    ViewHistory view;
    if (ReadViewHistory(tab, &view)) {
        AppendKept(back, view.entries.begin(), view.entries.begin() + view.index);
        if (!tab.viewForwardStale)
            AppendKept(forward, view.entries.begin() + view.index + 1, view.entries.end());
    }
    AppendKept(forward, tab.savedForward.begin(), tab.savedForward.end());
}

bool CanGoBackInTab(const Tab& tab) {
    return tab.webview && (ViewFlag(tab, &ICoreWebView2::get_CanGoBack) || !tab.savedBack.empty());
}

bool CanGoForwardInTab(const Tab& tab) {
    if (!tab.webview)
        return false;
    return (!tab.viewForwardStale && ViewFlag(tab, &ICoreWebView2::get_CanGoForward)) ||
           !tab.savedForward.empty();
}

void GoBackInTab(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    // The view decides while it has a step of its own, or the tab has none saved.
    if (tab->savedBack.empty() || ViewFlag(*tab, &ICoreWebView2::get_CanGoBack)) {
        tab->webview->GoBack();
        return;
    }
    // The page left and the view's own forward entries come first forward, in their order.
    std::vector<SessionEntry> ahead{CurrentEntry(*tab)};
    ViewHistory view;
    if (!tab->viewForwardStale && ReadViewHistory(*tab, &view) &&
        view.index + 1 < static_cast<int>(view.entries.size())) {
        ahead.insert(ahead.end(), view.entries.begin() + view.index + 1, view.entries.end());
        tab->viewForwardStale = true;
    }
    KeepOnly(&ahead);
    tab->savedForward.insert(tab->savedForward.begin(), ahead.begin(), ahead.end());
    const SessionEntry target = tab->savedBack.back();
    tab->savedBack.pop_back();
    ReplaceCurrent(tab, target);
}

void GoForwardInTab(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    if (!tab->viewForwardStale &&
        (tab->savedForward.empty() || ViewFlag(*tab, &ICoreWebView2::get_CanGoForward))) {
        tab->webview->GoForward();
        return;
    }
    if (tab->savedForward.empty())
        return;
    if (Kept(CurrentEntry(*tab)))
        tab->savedBack.push_back(CurrentEntry(*tab));
    const SessionEntry target = tab->savedForward.front();
    tab->savedForward.erase(tab->savedForward.begin());
    ReplaceCurrent(tab, target);
}

void NoteViewHistoryChanged(Tab& tab) {
    ViewHistory view;
    if (!ReadViewHistory(tab, &view))
        return;
    std::vector<std::wstring> urls;
    for (const auto& entry : view.entries)
        urls.push_back(entry.url);
    const auto& before = tab.viewEntries;
    const size_t at = static_cast<size_t>(view.index);
    // A step through the list keeps it as it was; a page replaced in place keeps its index.
    const bool newPage =
        !before.empty() &&
        (urls.size() != before.size() ||
         (view.index != tab.viewEntryIndex && (at >= before.size() || urls[at] != before[at])));
    if (newPage) {
        tab.savedForward.clear();
        tab.viewForwardStale = false;
    }
    tab.viewEntries = std::move(urls);
    tab.viewEntryIndex = view.index;
}
