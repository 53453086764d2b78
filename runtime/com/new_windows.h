// New windows: a page opens one (window.open, a link or a form with a target) and Chromium
// creates it as a paused target of its own. The opener's web view raises NewWindowRequested;
// the host hands over another web view, which then takes that target in place of its own, or
// hands over none, and the new window is closed unseen. Chromium holds the opener's
// window.open until the new window runs, so every request ends in one of the two, whatever
// the host does. A link the user opens in a tab of its own (middle click, Ctrl+click) comes
// the same way, without an opener; the web view handed over loads the link itself.
//
// The request lives here, above the page layer, because what the host hands over is a web view:
// only this layer can tell the runtime's own from anything else and find the page behind it.
#pragma once

#include "browser/browser.h"
#include "objects/com_object.h"

#include <memory>
#include <string>

namespace rt {

class Page;

class PopupRequest : public std::enable_shared_from_this<PopupRequest> {
public:
    // linkUrl: the address of a link the user opened in a tab or window of its own; empty for a
    // window the page opened.
    PopupRequest(std::shared_ptr<Browser> browser, std::weak_ptr<Page> opener, std::string targetId,
                 std::string sessionId, std::string linkUrl = {});
    ~PopupRequest();
    PopupRequest(const PopupRequest&) = delete;
    PopupRequest& operator=(const PopupRequest&) = delete;

    // The web view to show the new window in; null for none. Fails once decided.
    HRESULT SetNewWindow(ICoreWebView2* view);
    bool IsDecided() const { return decided_; }
    // A deferral holds the decision back until it is resumed (completed or released).
    void Defer() { ++deferrals_; }
    void Resume();
    void HandlersReturned();

private:
    void Decide();
    void Carry();
    void Refuse();

    std::shared_ptr<Browser> browser_;
    std::weak_ptr<Page> opener_;
    std::string targetId_;
    std::string sessionId_;
    std::string linkUrl_;
    ComPtr<ICoreWebView2> view_;
    int deferrals_ = 0;
    bool handlersReturned_ = false;
    bool decided_ = false;
    bool carried_ = false;
};

// Lets the pages of browser receive the new windows they open. Idempotent.
void RoutePopups(const std::shared_ptr<Browser>& browser);

} // namespace rt
