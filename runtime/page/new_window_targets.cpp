// The page's side of new windows: it notes the links the user opens in a tab or window of their
// own, tells which targets are its own, and takes over a new window's target when its web view
// is handed one.
#include "page/page.h"

#include <algorithm>

namespace rt {

bool Page::AdoptTarget(const std::string& targetId, const std::string& sessionId) {
    if (closed_ || browser_->Conn()->IsClosed()) {
        return false;
    }
    // What the view was loading gives way to the new window.
    if (navigating_) {
        navigating_ = false;
        RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        if (closed_) {
            return false; // the host closed the view meanwhile
        }
    }
    // The old target's dialog goes with it; the new window's document starts afresh.
    DropScriptDialogs();
    dialogsAsked_ = 0;
    dialogsRefused_ = false;
    cdp::TargetCloseTarget(browser_->Root(), targetId_);
    ++generation_;
    framed_ = false; // the new target's screencast brings its own first frame
    adoptedLoading_ = true;
    askedFor_ = {0, 0};
    lateFrameAsks_ = 0;
    interception_->Detach(session_->Id());
    for (const auto& [frameSessionId, frame] : frames_) {
        interception_->Detach(frameSessionId);
    }
    targetId_ = targetId;
    session_ = std::make_unique<cdp::Session>(browser_->Conn(), sessionId);
    frames_.clear();
    contexts_.clear();
    for (auto& script : scripts_) {
        script.sessionIds.clear();
    }
    windowOpenUrl_.clear();
    linkTabs_.clear();
    navigating_ = committed_ = failed_ = false;
    navigationError_.clear();
    historyIds_.clear();
    historyIndex_ = -1;
    historyRefreshes_ = 0;
    stepWaiting_ = 0;
    completionWaiting_ = historyOwed_ = false;
    canGoBack_ = canGoForward_ = false;
    // The new window's history is its own, from its first page on.
    firstPagePending_ = false;
    firstPageUrl_.clear();
    hiddenEntries_.clear();
    windowId_ = 0;
    SubscribeSession();
    SetUpSession(*session_);
    if (screencast_) {
        cdp::PageStartScreencast(*session_);
    }
    FetchWindow();
    return true;
}

void Page::OnFrameRequestedNavigation(const nlohmann::json& params) {
    // Chromium reports the disposition it chose for the click: "newTab" for a middle click or
    // Ctrl+click, "newWindow" for Shift+click. Pop-ups of window.open and target=_blank come
    // with an opener instead, and "currentTab" navigations stay in the page.
    std::string disposition = params.value("disposition", std::string());
    if (disposition != "newTab" && disposition != "newWindow") {
        return;
    }
    linkTabs_.push_back({params.value("url", std::string()), disposition == "newTab"});
    // A request Chromium did not follow with a target must not pile up.
    constexpr size_t kMaxPending = 8;
    while (linkTabs_.size() > kMaxPending) {
        linkTabs_.pop_front();
    }
}

bool Page::TakeLinkTab(const std::string& url, LinkTab* taken) {
    if (closed_ || linkTabs_.empty()) {
        return false;
    }
    auto match = linkTabs_.begin();
    if (!url.empty()) {
        match = std::find_if(linkTabs_.begin(), linkTabs_.end(),
                             [&](const LinkTab& link) { return link.url == url; });
        if (match == linkTabs_.end()) {
            return false;
        }
    }
    *taken = std::move(*match);
    linkTabs_.erase(match);
    return true;
}

bool Page::OwnsTarget(const std::string& targetId) const {
    if (targetId == targetId_) {
        return true;
    }
    for (const auto& [sessionId, frame] : frames_) {
        if (frame.targetId == targetId) {
            return true;
        }
    }
    return false;
}

} // namespace rt
