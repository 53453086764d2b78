#include "com/new_windows.h"

#include "browser/launcher.h"
#include "com/webview.h"
#include "page/page.h"

namespace rt {

namespace {

const HRESULT kDecided = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class NewWindowArgs : public ComObject<ICoreWebView2NewWindowRequestedEventArgs2,
                                       ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowArgs(std::shared_ptr<PopupRequest> request, std::wstring uri, bool background)
        : request_(std::move(request)), uri_(std::move(uri)), background_(background) {}

    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override {
        return request_->SetNewWindow(newWindow);
    }
    // Handled or not, a request without a web view opens nothing: the runtime has no window
    // of its own to show a page in.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override {
        return request_->IsDecided() ? kDecided : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_IsBackgroundTab(BOOL* background) override {
        if (!background) {
            return E_POINTER;
        }
        *background = background_ ? TRUE : FALSE;
        return S_OK;
    }

private:
    std::shared_ptr<PopupRequest> request_;
    std::wstring uri_;
    bool background_;
};

// Completing it, or releasing it without completing, lets the request be decided.
class PopupDeferral : public ComObject<ICoreWebView2Deferral> {
public:
    explicit PopupDeferral(std::shared_ptr<PopupRequest> request) : request_(std::move(request)) {
        request_->Defer();
    }
    HRESULT STDMETHODCALLTYPE Complete() override {
        if (completed_) {
            return kDecided;
        }
        completed_ = true;
        request_->Resume();
        return S_OK;
    }

protected:
    void OnFinalRelease() override {
        if (!completed_) {
            completed_ = true;
            request_->Resume();
        }
    }

private:
    std::shared_ptr<PopupRequest> request_;
    bool completed_ = false;
};

HRESULT NewWindowArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    if (!deferral) {
        return E_POINTER;
    }
    if (request_->IsDecided()) {
        *deferral = nullptr;
        return kDecided;
    }
    *deferral = MakeCom<PopupDeferral>(request_).Detach();
    return S_OK;
}

// A paused target must be let run before it is closed: closing it paused freezes its opener.
void ClosePopup(Browser& browser, const std::string& targetId, const std::string& sessionId) {
    if (browser.Conn()->IsClosed()) {
        return;
    }
    browser.Conn()->Send(sessionId, "Runtime.runIfWaitingForDebugger", nlohmann::json::object());
    cdp::TargetCloseTarget(browser.Root(), targetId);
}

// link: the user opened a link in a tab or window of its own; Chromium's target for it is not
// taken over but replaced (see PopupRequest::Carry).
void OfferPopup(const std::shared_ptr<Page>& opener, const std::string& targetId,
                const std::string& sessionId, const std::string& uri, bool link, bool background) {
    auto request = std::make_shared<PopupRequest>(opener->GetBrowser(), opener, targetId, sessionId,
                                                  link ? uri : std::string());
    auto args = MakeCom<NewWindowArgs>(request, Widen(uri), background);
    opener->newWindowRequested.Invoke(opener->Sender().Get(), args.Get());
    request->HandlersReturned();
}

} // namespace

PopupRequest::PopupRequest(std::shared_ptr<Browser> browser, std::weak_ptr<Page> opener,
                           std::string targetId, std::string sessionId, std::string linkUrl)
    : browser_(std::move(browser)), opener_(std::move(opener)), targetId_(std::move(targetId)),
      sessionId_(std::move(sessionId)), linkUrl_(std::move(linkUrl)) {}

PopupRequest::~PopupRequest() {
    // Normally carried out long before; a request dropped undecided still lets its opener go.
    if (!carried_) {
        Refuse();
    }
}

HRESULT PopupRequest::SetNewWindow(ICoreWebView2* view) {
    if (decided_) {
        return kDecided;
    }
    if (!view) {
        view_.Reset();
        return S_OK;
    }
    WebView* ours = RuntimeWebViewOf(view);
    if (!ours) {
        return E_INVALIDARG;
    }
    const auto& page = ours->GetPage();
    // The new window lives in the opener's Chromium: only a web view of the same profile can
    // show it, and the opener cannot show itself.
    if (page->IsClosed() || page->GetBrowser() != browser_ || page == opener_.lock()) {
        return E_INVALIDARG;
    }
    view_ = view;
    return S_OK;
}

void PopupRequest::Resume() {
    if (deferrals_ > 0 && --deferrals_ == 0 && handlersReturned_) {
        Decide();
    }
}

void PopupRequest::HandlersReturned() {
    handlersReturned_ = true;
    if (deferrals_ == 0) {
        Decide();
    }
}

void PopupRequest::Decide() {
    if (decided_) {
        return;
    }
    decided_ = true;
    // Carried out from a task of its own: a deferral completes inside a host's call, and the
    // web view taking the window raises events of its own.
    browser_->Gui()->Post([self = shared_from_this()] { self->Carry(); });
}

void PopupRequest::Carry() {
    carried_ = true;
    ComPtr<ICoreWebView2> view = std::move(view_);
    WebView* ours = view ? RuntimeWebViewOf(view.Get()) : nullptr;
    if (ours && !linkUrl_.empty()) {
        // Chromium puts a link's tab in the window of the page it came from, behind that page,
        // where it never paints: the view loads the link in its own window instead. The link
        // has no opener, so nothing but the first request is lost with Chromium's tab.
        Refuse();
        ours->GetPage()->Navigate(Widen(linkUrl_));
        return;
    }
    if (ours && ours->GetPage()->AdoptTarget(targetId_, sessionId_)) {
        return;
    }
    Refuse();
}

void PopupRequest::Refuse() {
    carried_ = true;
    ClosePopup(*browser_, targetId_, sessionId_);
}

void RoutePopups(const std::shared_ptr<Browser>& browser) {
    std::weak_ptr<Browser> weak = browser;
    browser->SetUnclaimedPageHandler([weak](const nlohmann::json& params) {
        auto strong = weak.lock();
        const auto& info = params.contains("targetInfo") ? params["targetInfo"] : nlohmann::json();
        std::string openerId = info.is_object() ? info.value("openerId", std::string()) : "";
        std::string targetId = info.is_object() ? info.value("targetId", std::string()) : "";
        std::string sessionId = params.value("sessionId", std::string());
        if (!strong || targetId.empty() || sessionId.empty()) {
            return false;
        }
        if (openerId.empty()) {
            // A link the user opened in a tab of its own has no opener: the page that asked
            // for it claims it.
            std::string url = info.is_object() ? info.value("url", std::string()) : "";
            for (auto& page : PagesOf(*strong)) {
                Page::LinkTab link;
                if (page->TakeLinkTab(url, &link)) {
                    OfferPopup(page, targetId, sessionId, link.url, true, link.background);
                    return true;
                }
            }
            return false; // not a new window (the start page, a target of someone else)
        }
        for (auto& page : PagesOf(*strong)) {
            if (page->OwnsTarget(openerId)) {
                std::string uri = page->TakeWindowOpenUrl();
                if (uri.empty()) {
                    uri = info.value("url", std::string());
                }
                OfferPopup(page, targetId, sessionId, uri, false, false);
                return true;
            }
        }
        // Its opener is gone: nothing could show it.
        ClosePopup(*strong, targetId, sessionId);
        return true;
    });
}

} // namespace rt
