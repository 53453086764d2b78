// Navigation: what the host asks the page to load, and the events of the page's main frame from
// the start of a navigation to its completion, with the address the getters answer from.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "core/base64.h"
#include "objects/event_args.h"
#include "startup_trace.h"

namespace rt {

namespace {

constexpr size_t kMaxHtmlBytes = COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES;
constexpr int kHistoryRetries = 5; // reads of a history that lags behind a commit

bool IsMainFrame(const nlohmann::json& params, const std::string& targetId) {
    return params.value("frameId", std::string()) == targetId;
}

} // namespace

COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatusOf(const std::string& errorText) {
    struct Entry {
        const char* text;
        COREWEBVIEW2_WEB_ERROR_STATUS status;
    };
    static const Entry table[] = {
        {"net::ERR_CERT_COMMON_NAME_INVALID",
         COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT},
        {"net::ERR_CERT_DATE_INVALID", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED},
        {"net::ERR_BAD_SSL_CLIENT_AUTH_CERT",
         COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS},
        {"net::ERR_CERT_REVOKED", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED},
        {"net::ERR_ADDRESS_UNREACHABLE", COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE},
        {"net::ERR_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
        {"net::ERR_CONNECTION_TIMED_OUT", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
        {"net::ERR_INVALID_RESPONSE",
         COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"net::ERR_EMPTY_RESPONSE",
         COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"net::ERR_CONNECTION_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED},
        {"net::ERR_CONNECTION_RESET", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET},
        {"net::ERR_CONNECTION_CLOSED", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET},
        {"net::ERR_INTERNET_DISCONNECTED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
        {"net::ERR_NETWORK_CHANGED", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
        {"net::ERR_CONNECTION_REFUSED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
        {"net::ERR_CONNECTION_FAILED", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
        {"net::ERR_NAME_NOT_RESOLVED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
        {"net::ERR_NAME_RESOLUTION_FAILED", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
        {"net::ERR_ABORTED", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
        {"net::ERR_TOO_MANY_REDIRECTS", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED},
        {"net::ERR_UNSAFE_REDIRECT", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED},
        {"net::ERR_INVALID_REDIRECT", COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED},
    };
    if (errorText.empty()) {
        return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    }
    for (const auto& entry : table) {
        if (errorText == entry.text) {
            return entry.status;
        }
    }
    if (errorText.rfind("net::ERR_CERT_", 0) == 0) {
        return COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID;
    }
    return COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR;
}

std::string HtmlDataUrl(const std::string& utf8Html) {
    return "data:text/html;charset=utf-8;base64," + EncodeBase64(utf8Html);
}

HRESULT Page::Navigate(const std::wstring& uri) {
    if (closed_) {
        return kClosed;
    }
    if (uri.empty()) {
        return E_INVALIDARG;
    }
    hostNavigated_ = true;
    startup_trace::Mark("first navigation sent");
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::PageNavigate(*session_, Narrow(uri), [self, generation](const cdp::Reply& reply) {
        auto page = self.lock();
        if (!page || page->generation_ != generation) {
            return;
        }
        std::string error = reply.ok ? reply.result.value("errorText", std::string()) : "";
        if (!error.empty()) {
            page->navigationError_ = error;
        }
    });
    return S_OK;
}

HRESULT Page::NavigateToString(const std::wstring& html) {
    if (closed_) {
        return kClosed;
    }
    std::string utf8 = Narrow(html);
    if (utf8.size() > kMaxHtmlBytes) {
        return E_INVALIDARG;
    }
    hostNavigated_ = true;
    startup_trace::Mark("first navigation sent");
    cdp::PageNavigate(*session_, HtmlDataUrl(utf8));
    return S_OK;
}

HRESULT Page::Reload(bool ignoreCache) {
    if (closed_) {
        return kClosed;
    }
    cdp::PageReload(*session_, ignoreCache);
    return S_OK;
}

HRESULT Page::Stop() {
    if (closed_) {
        return kClosed;
    }
    cdp::PageStopLoading(*session_);
    return S_OK;
}

void Page::OnFrameStartedNavigating(const nlohmann::json& params) {
    if (!IsMainFrame(params, targetId_)) {
        return;
    }
    std::string type = params.value("navigationType", std::string());
    if (type == "sameDocument" || type == "historySameDocument") {
        return; // reported by navigatedWithinDocument
    }
    if (navigating_) {
        // A new navigation replaces the one still in progress.
        RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
    }
    navigating_ = true;
    committed_ = false;
    failed_ = false;
    navigationError_.clear();
    navigationUrl_ = params.value("url", std::string());
    historyNavigation_ = type == "historyDifferentDocument";
    RaiseNavigationStarting(Widen(navigationUrl_));
}

void Page::OnFrameNavigated(const nlohmann::json& params) {
    if (!params.contains("frame")) {
        return;
    }
    const auto& frame = params["frame"];
    if (frame.contains("parentId")) {
        return;
    }
    std::string unreachable = frame.value("unreachableUrl", std::string());
    std::string url = unreachable.empty()
                          ? frame.value("url", std::string()) + frame.value("urlFragment", "")
                          : unreachable;
    bool restored = params.value("type", std::string()) == "BackForwardCacheRestore";
    if (!navigating_ && restored) {
        navigating_ = true;
        RaiseNavigationStarting(Widen(url));
    }
    committed_ = true;
    failed_ = !unreachable.empty();
    titleReported_ = false;
    // The new document has no link under the pointer until its helper says so.
    SetStatusText(L"");
    SetFullScreen(false); // a document's full-screen element goes with it
    // A new document may ask again, even one the user refused before.
    dialogsAsked_ = 0;
    dialogsRefused_ = false;
    // The blank page a view starts on commits on its own; the first page is the one the host
    // asked for (or, were it to come first, any other).
    if (firstPagePending_ && (hostNavigated_ || url != "about:blank")) {
        firstPagePending_ = false;
        firstPageUrl_ = url;
    }
    std::weak_ptr<Page> self = weak_from_this();
    RefreshHistory(
        [self, restored](HistoryRead read) {
            auto page = self.lock();
            if (!page) {
                return;
            }
            if (read == HistoryRead::Failed && !restored) {
                // Mid-way through a change of renderer the page cannot answer yet; the read when
                // loading stops raises the event (a restored page has no such read).
                page->historyOwed_ = true;
                return;
            }
            page->historyChanged.Invoke(page->Sender().Get(), nullptr);
            // A page restored from the back-forward cache fires no load events.
            if (restored && page->navigating_) {
                page->CompleteNavigation();
            }
        },
        url, kHistoryRetries);
    // After the read is on its way: a host that goes back as soon as it sees the new address
    // goes back from the new entry.
    SetSource(Widen(url));
}

void Page::OnNavigatedWithinDocument(const nlohmann::json& params) {
    if (!IsMainFrame(params, targetId_)) {
        return;
    }
    SetSource(Widen(params.value("url", std::string())));
    std::weak_ptr<Page> self = weak_from_this();
    RefreshHistory([self](HistoryRead) {
        if (auto page = self.lock()) {
            page->historyChanged.Invoke(page->Sender().Get(), nullptr);
        }
    });
}

void Page::OnFrameStoppedLoading(const nlohmann::json& params) {
    if (!IsMainFrame(params, targetId_)) {
        return;
    }
    if (std::exchange(adoptedLoading_, false) && screencast_) {
        // The screencast of a new window's tab, started as the tab is still being set up in
        // Chromium's window, may never send the page's first picture: it sends frames when the
        // page changes, but a page at rest once loaded never does, and the view stays blank.
        // Started again now, it sends the page as it is.
        cdp::PageStopScreencast(*session_);
        cdp::PageStartScreencast(*session_);
    }
    if (!navigating_) {
        return;
    }
    // The commit reaches us from the renderer, sometimes before the browser process has added
    // the history entry, so the history read then can be one entry short. By the time loading
    // stops the entry is there: read it once more, and complete only after it has arrived
    // (HistoryChanged comes before NavigationCompleted).
    completionWaiting_ = true;
    std::weak_ptr<Page> self = weak_from_this();
    RefreshHistory([self](HistoryRead read) {
        auto page = self.lock();
        if (page && (read == HistoryRead::Changed || page->historyOwed_)) {
            page->historyOwed_ = false;
            page->historyChanged.Invoke(page->Sender().Get(), nullptr);
        }
    });
}

void Page::CompleteNavigation() {
    completionWaiting_ = false;
    if (!navigating_) {
        return;
    }
    // Back or Forward to a page kept in the back-forward cache stops the old page's loading
    // before the restored page's commit arrives, while the history already stands on it: that
    // commit completes the navigation, which is no cancelled one.
    if (!committed_ && historyNavigation_ && entryUrl_ == navigationUrl_ &&
        entryUrl_ != Narrow(source_)) {
        return;
    }
    navigating_ = false;
    bool success = committed_ && !failed_;
    // The host records a visit when it completes, so the title is reported first.
    if (success && !titleReported_ && entryUrl_ == Narrow(source_)) {
        SetTitle(entryTitle_);
    }
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    if (!success) {
        status = WebErrorStatusOf(navigationError_);
        if (status == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN) {
            status = committed_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR
                                : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
        }
    }
    RaiseNavigationCompleted(success, status);
}

void Page::SetSource(const std::wstring& source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    auto args = MakeCom<SourceChangedArgs>();
    sourceChanged.Invoke(Sender().Get(), args.Get());
}

void Page::RaiseNavigationStarting(const std::wstring& uri) {
    auto args = MakeCom<NavigationStartingArgs>(uri);
    navigationStarting.Invoke(Sender().Get(), args.Get());
}

void Page::RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    auto args = MakeCom<NavigationCompletedArgs>(success, status);
    navigationCompleted.Invoke(Sender().Get(), args.Get());
}

} // namespace rt
