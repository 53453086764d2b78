/*
 * Turns the tab strip into a session record and a session record back into tabs. Capturing walks
 * TabList once and copies each tab that is not incognito. Restoring appends tabs that carry only
 * an address, a title and saved entries, marked restorePending and without a web view.
 * LoadRestoredTab later clears that mark and asks for the view.
 */
#include "tabs/session_tabs.h"

#include "shell/shell.h"
#include "store/address.h"
#include "tabs/saved_history.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace {

// What a tab is at now: the home page, the address its view reported, or the one it was opened
// with when its view has reported none yet.
std::wstring SessionAddress(const Tab& tab) {
    if (tab.isHome)
        return HomeUrl;
    if (!tab.url.empty())
        return tab.url;
    return tab.requestedUrl.empty() ? std::wstring(HomeUrl) : tab.requestedUrl;
}

} // namespace

SessionRecord CaptureSessionTabs() {
    SessionRecord session;
    for (int i = 0; i < static_cast<int>(TabList.size()); ++i) {
        const Tab& tab = *TabList[i];
        if (tab.incognito)
            continue;
        // The last normal tab at or before ActiveIndex wins. With normal, incognito (active),
        // normal, only the first tab sets it, so active is 0.
        if (i <= ActiveIndex)
            session.active = static_cast<int>(session.tabs.size());
        SessionTab saved{SessionAddress(tab), {}, {}, {}};
        // A title is kept only with the page it belongs to.
        if (saved.url != HomeUrl && tab.titleUrl == saved.url)
            saved.title = tab.title;
        TabHistory(tab, &saved.back, &saved.forward);
        session.tabs.push_back(std::move(saved));
    }
    return session;
}

int AddRestoredTabs(const SessionRecord& session) {
    const int first = static_cast<int>(TabList.size());
    for (const SessionTab& saved : session.tabs) {
        auto tab = std::make_shared<Tab>();
        tab->restorePending = true;
        tab->isHome = saved.url == HomeUrl;
        if (!tab->isHome) {
            tab->url = saved.url;
            tab->title = saved.title;
            // Ties the title to the address, so a capture made before this tab loads still keeps
            // the title.
            tab->titleUrl = saved.url;
        }
        tab->requestedUrl = saved.url;
        tab->savedBack = saved.back;
        tab->savedForward = saved.forward;
        TabList.push_back(std::move(tab));
    }
    if (!session.tabs.empty()) {
        // An index outside the session's tabs falls back to the first of them.
        const int active =
            session.active >= 0 && session.active < static_cast<int>(session.tabs.size())
                ? session.active
                : 0;
        // The session counts from its own first tab: with 2 tabs already open and active 1, this
        // shows tab 3.
        SwitchToTab(first + active);
    }
    RepaintTabStrip();
    return first;
}

void LoadRestoredTab(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->restorePending)
        return;
    // Cleared before the view is requested, so a second showing while the engine works does not
    // request another.
    tab->restorePending = false;
    if (!tab->controller)
        CreateTabController(tab, tab->isHome ? std::wstring(HomeUrl) : tab->url);
}
