#include "page/page.h"

#include "browser/launcher.h"
#include "com/event_args.h"
#include "page/page_scripts.h"
#include "view/base64.h"
#include "page/permissions.h"
#include "page/speech_objects.h"
#include "startup_trace.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

constexpr size_t kMaxHtmlBytes = COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES;
constexpr int kHistoryRetries = 5; // reads of a history that lags behind a commit

const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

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

std::string EvaluationResultJson(const nlohmann::json& result) {
    if (result.contains("exceptionDetails")) {
        return "null";
    }
    const auto& remote = result.contains("result") ? result["result"] : nlohmann::json();
    if (!remote.is_object()) {
        return "null";
    }
    if (remote.contains("value")) {
        return remote["value"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // NaN, Infinity and the like have no JSON form; -0 is written as 0, as JSON.stringify does.
    if (remote.value("unserializableValue", std::string()) == "-0") {
        return "0";
    }
    return "null";
}

std::string HtmlDataUrl(const std::string& utf8Html) {
    return "data:text/html;charset=utf-8;base64," + EncodeBase64(utf8Html);
}

Page::Page(std::shared_ptr<Browser> browser, std::string targetId, std::string sessionId,
           std::string browserContextId)
    : browser_(std::move(browser)), targetId_(std::move(targetId)),
      browserContextId_(std::move(browserContextId)),
      session_(std::make_unique<cdp::Session>(browser_->Conn(), std::move(sessionId))) {}

Page::~Page() {
    Close();
}

void Page::Attach(std::function<void(bool ok)> ready) {
    std::weak_ptr<Page> weak = weak_from_this();
    interception_ =
        std::make_shared<Interception>([weak](ICoreWebView2WebResourceRequestedEventArgs* args) {
            if (auto page = weak.lock()) {
                page->webResourceRequested.Invoke(page->Sender().Get(), args);
            }
        });
    downloads_ = Downloads::Of(browser_);
    Subscribe();
    SetUpSession(*session_, std::move(ready));
    FetchWindow();
}

void Page::FetchWindow() {
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::BrowserGetWindowForTarget(browser_->Root(), targetId_,
                                   [self, generation](const cdp::Reply& reply) {
                                       auto page = self.lock();
                                       if (!page || !reply.ok || page->generation_ != generation) {
                                           return;
                                       }
                                       page->windowId_ = reply.result.value("windowId", 0);
                                       page->ApplyViewport();
                                   });
}

void Page::Subscribe() {
    SubscribeSession();
    std::weak_ptr<Page> self = weak_from_this();
    browser_->Conn()->On(
        "Target.detachedFromTarget", [self](const nlohmann::json& params, const cdp::Attachment&) {
            auto page = self.lock();
            if (page && params.value("sessionId", std::string()) == page->session_->Id()) {
                page->OnTargetGone();
            }
        });
}

// The events of the page's own session, which a new window's target replaces.
void Page::SubscribeSession() {
    std::weak_ptr<Page> self = weak_from_this();
    auto on = [this, self](const char* event, void (Page::*handler)(const nlohmann::json&)) {
        session_->On(event, [self, handler](const nlohmann::json& params) {
            if (auto page = self.lock(); page && !page->closed_) {
                ((*page).*handler)(params);
            }
        });
    };
    on("Page.frameStartedNavigating", &Page::OnFrameStartedNavigating);
    on("Page.frameNavigated", &Page::OnFrameNavigated);
    on("Page.navigatedWithinDocument", &Page::OnNavigatedWithinDocument);
    on("Page.frameStoppedLoading", &Page::OnFrameStoppedLoading);
    on("Page.frameRequestedNavigation", &Page::OnFrameRequestedNavigation);
    on("Page.javascriptDialogOpening", &Page::OnDialogOpening);
    on("Runtime.bindingCalled", &Page::OnBindingCalled);
    on("Security.certificateError", &Page::OnCertificateError);
    on("Target.attachedToTarget", &Page::OnChildAttached);
    on("Target.detachedFromTarget", &Page::OnChildDetached);
    session_->On("Page.windowOpen", [self](const nlohmann::json& params) {
        if (auto page = self.lock()) {
            page->windowOpenUrl_ = params.value("url", std::string());
        }
    });
    session_->On("Runtime.executionContextCreated", [self](const nlohmann::json& params) {
        auto page = self.lock();
        if (!page || !params.contains("context")) {
            return;
        }
        const auto& context = params["context"];
        const auto& aux = context.contains("auxData") ? context["auxData"] : nlohmann::json();
        Context entry;
        entry.frameId = aux.is_object() ? aux.value("frameId", std::string()) : "";
        bool isDefault = aux.is_object() && aux.value("isDefault", false);
        entry.world = isDefault ? "" : context.value("name", std::string("?"));
        entry.origin = context.value("origin", std::string());
        page->contexts_[context.value("id", 0)] = entry;
    });
    session_->On("Runtime.executionContextDestroyed", [self](const nlohmann::json& params) {
        if (auto page = self.lock()) {
            page->contexts_.erase(params.value("executionContextId", 0));
        }
    });
    session_->On("Runtime.executionContextsCleared", [self](const nlohmann::json&) {
        if (auto page = self.lock()) {
            page->contexts_.clear();
        }
    });
    session_->OnWithAttachment("Page.screencastFrame",
                               [self](const nlohmann::json& params, const cdp::Attachment& frame) {
                                   if (auto page = self.lock(); page && !page->closed_) {
                                       page->OnScreencastFrame(params, frame);
                                   }
                               });
}

void Page::SetUpSession(cdp::Session& session, std::function<void(bool ok)> ready) {
    // The target waits paused: nothing here may wait for a reply before it is told to run, or
    // the page never runs. The page is ready once the domains answered, which they do after.
    struct Progress {
        int waiting = 3;
        bool ok = true;
        std::function<void(bool)> ready;
    };
    auto progress = std::make_shared<Progress>();
    progress->ready = std::move(ready);
    auto track = [progress](const cdp::Reply& reply) {
        progress->ok = progress->ok && reply.ok;
        if (--progress->waiting == 0 && progress->ready) {
            progress->ready(progress->ok);
        }
    };
    cdp::PageEnable(session, track);
    cdp::RuntimeEnable(session, track);
    cdp::TargetSetAutoAttach(session, false);
    cdp::RuntimeAddBinding(session, kMessageBinding, "");
    cdp::RuntimeAddBinding(session, kPermissionBinding, "");
    cdp::RuntimeAddBinding(session, kEngineBinding, kEngineWorld);
    // The runtime's own scripts come first, in this order, before any of the host's.
    cdp::PageAddScriptToEvaluateOnNewDocument(session, kNoNativeSpeechScript, "", {});
    cdp::PageAddScriptToEvaluateOnNewDocument(session, kWebViewShimScript, "", {});
    cdp::PageAddScriptToEvaluateOnNewDocument(session, kPermissionShimScript, "", {});
    cdp::PageAddScriptToEvaluateOnNewDocument(session, kEngineHelperScript, kEngineWorld, {});
    AddUserScripts(session);
    cdp::EmulationSetUserAgentOverride(session, EffectiveUserAgent(), UserAgentMetadata());
    if (&session == session_.get()) {
        // Certificate errors of the page and everything it loads are reported here.
        cdp::SecurityEnable(session);
    }
    if (!browser_->PreferredColorScheme().empty()) {
        cdp::EmulationSetPreferredColorScheme(session, browser_->PreferredColorScheme());
    }
    if (!settings_.scriptEnabled) {
        cdp::EmulationSetScriptExecutionDisabled(session, true);
    }
    std::weak_ptr<Page> weak = weak_from_this();
    session.On("Page.downloadWillBegin", [weak](const nlohmann::json& params) {
        if (auto page = weak.lock()) {
            page->OnDownloadWillBegin(params);
        }
    });
    interception_->Attach(session);
    cdp::RuntimeRunIfWaitingForDebugger(session, track);
}

void Page::AddUserScripts(cdp::Session& session) {
    for (const auto& script : scripts_) {
        RegisterUserScript(session, script);
    }
}

void Page::Close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    onFrame = nullptr;
    onCursor = nullptr;
    if (!browser_->Conn()->IsClosed()) {
        cdp::TargetCloseTarget(browser_->Root(), targetId_);
    }
    frames_.clear();
    // Registrations still on their way fail: a closed target answers nothing.
    for (auto& script : scripts_) {
        if (auto done = std::move(script.done)) {
            browser_->Gui()->Post([done] { done->Invoke(kClosed, nullptr); });
        }
    }
    // Handlers hold the host's closures; a closed page lets them go.
    navigationStarting.Clear();
    navigationCompleted.Clear();
    sourceChanged.Clear();
    historyChanged.Clear();
    documentTitleChanged.Clear();
    webMessageReceived.Clear();
    webResourceRequested.Clear();
    newWindowRequested.Clear();
    permissionRequested.Clear();
    downloadStarting.Clear();
    certificateErrorDetected.Clear();
}

void Page::OnTargetGone() {
    // The page crashed or Chromium closed it: the view keeps its last picture, calls fail.
    if (navigating_) {
        RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    }
    navigating_ = false;
}

// ---------------------------------------------------------------------------------------------
// Host operations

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

HRESULT Page::GoBack() {
    if (closed_) {
        return kClosed;
    }
    if (historyIndex_ >= static_cast<int>(historyIds_.size())) {
        return S_OK;
    }
    for (int index = historyIndex_ - 1; index >= 0; --index) {
        if (!hiddenEntries_.count(historyIds_[index])) {
            cdp::PageNavigateToHistoryEntry(*session_, historyIds_[index]);
            break;
        }
    }
    return S_OK;
}

HRESULT Page::GoForward() {
    if (closed_) {
        return kClosed;
    }
    if (historyIndex_ >= 0 && historyIndex_ + 1 < static_cast<int>(historyIds_.size())) {
        cdp::PageNavigateToHistoryEntry(*session_, historyIds_[historyIndex_ + 1]);
    }
    return S_OK;
}

HRESULT Page::ExecuteScript(const std::wstring& script,
                            ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler) {
    if (closed_) {
        return kClosed;
    }
    cdp::RuntimeEvaluate(*session_, Narrow(script), [handler](const cdp::Reply& reply) {
        if (!handler) {
            return;
        }
        if (!reply.ok) {
            handler->Invoke(E_FAIL, L"null");
            return;
        }
        std::wstring json = Widen(EvaluationResultJson(reply.result));
        handler->Invoke(S_OK, json.c_str());
    });
    return S_OK;
}

HRESULT
Page::AddScript(const std::wstring& script,
                ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler) {
    if (closed_) {
        return kClosed;
    }
    // The host's id is ours, not Chromium's: the script outlives the sessions it is registered
    // in (out-of-process frames come and go, a new window's target replaces the page's own).
    static int lastScriptId = 0; // GUI thread only
    std::string id = "script-" + std::to_string(++lastScriptId);
    scripts_.push_back(UserScript{id, Narrow(script), {}, std::move(handler)});
    RegisterUserScript(*session_, scripts_.back());
    for (auto& [sessionId, frame] : frames_) {
        RegisterUserScript(*frame.session, scripts_.back());
    }
    return S_OK;
}

void Page::RegisterUserScript(cdp::Session& session, const UserScript& script) {
    std::weak_ptr<Page> self = weak_from_this();
    std::string sessionId = session.Id();
    std::string id = script.id;
    cdp::PageAddScriptToEvaluateOnNewDocument(
        session, script.source, "", [self, sessionId, id](const cdp::Reply& reply) {
            auto page = self.lock();
            if (!page) {
                return;
            }
            auto script = std::find_if(page->scripts_.begin(), page->scripts_.end(),
                                       [&](const UserScript& s) { return s.id == id; });
            std::string identifier = reply.result.value("identifier", std::string());
            if (script == page->scripts_.end()) {
                if (reply.ok && !page->closed_) {
                    // Removed before Chromium had it: take it out there too.
                    page->browser_->Conn()->Send(sessionId,
                                                 "Page.removeScriptToEvaluateOnNewDocument",
                                                 {{"identifier", identifier}});
                }
                return;
            }
            if (reply.ok) {
                script->sessionIds[sessionId] = identifier;
            }
            // The host hears once, from the page's own session: a session replaced meanwhile
            // says nothing, its successor has the script.
            bool current = sessionId == page->session_->Id();
            if (script->done && (reply.ok || current)) {
                auto done = std::move(script->done);
                if (!reply.ok) {
                    page->scripts_.erase(script);
                }
                std::wstring wideId = Widen(id);
                done->Invoke(reply.ok ? S_OK : E_FAIL, reply.ok ? wideId.c_str() : nullptr);
            }
        });
}

HRESULT Page::RemoveScript(const std::wstring& id) {
    if (closed_) {
        return kClosed;
    }
    std::string key = Narrow(id);
    auto script = std::find_if(scripts_.begin(), scripts_.end(),
                               [&](const UserScript& s) { return s.id == key; });
    if (script == scripts_.end()) {
        return S_OK;
    }
    for (auto& [sessionId, identifier] : script->sessionIds) {
        if (sessionId == session_->Id()) {
            cdp::PageRemoveScriptToEvaluateOnNewDocument(*session_, identifier);
        } else if (auto frame = frames_.find(sessionId); frame != frames_.end()) {
            cdp::PageRemoveScriptToEvaluateOnNewDocument(*frame->second.session, identifier);
        }
    }
    scripts_.erase(script);
    return S_OK;
}

HRESULT Page::AddWebResourceRequestedFilter(const std::wstring& uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (closed_) {
        return kClosed;
    }
    return interception_->AddFilter(uri, context);
}

HRESULT Page::AddDownloadStartingHandler(ICoreWebView2DownloadStartingEventHandler* handler,
                                         EventRegistrationToken* token) {
    HRESULT result = downloadStarting.Add(handler, token);
    if (SUCCEEDED(result)) {
        // The handler learns the Content-Disposition header as the server sent it.
        interception_->WatchDocumentResponses();
    }
    return result;
}

std::string Page::EffectiveUserAgent() const {
    return settings_.userAgent.empty() ? browser_->UserAgent() : settings_.userAgent;
}

nlohmann::json Page::UserAgentMetadata() const {
    return cdp::UserAgentMetadata(EffectiveUserAgent(), browser_->UserAgent());
}

void Page::ApplyScriptEnabled() {
    if (closed_) {
        return;
    }
    cdp::EmulationSetScriptExecutionDisabled(*session_, !settings_.scriptEnabled);
    for (auto& [id, frame] : frames_) {
        cdp::EmulationSetScriptExecutionDisabled(*frame.session, !settings_.scriptEnabled);
    }
}

void Page::ApplyUserAgent() {
    if (closed_) {
        return;
    }
    std::string userAgent = EffectiveUserAgent();
    auto metadata = UserAgentMetadata();
    cdp::EmulationSetUserAgentOverride(*session_, userAgent, metadata);
    for (auto& [id, frame] : frames_) {
        cdp::EmulationSetUserAgentOverride(*frame.session, userAgent, metadata);
    }
}

void Page::ApplyColorScheme() {
    if (closed_) {
        return;
    }
    const std::string& scheme = browser_->PreferredColorScheme();
    cdp::EmulationSetPreferredColorScheme(*session_, scheme);
    for (auto& [id, frame] : frames_) {
        cdp::EmulationSetPreferredColorScheme(*frame.session, scheme);
    }
}

void Page::ResetHistory(cdp::ReplyCallback done) {
    if (closed_) {
        if (done) {
            browser_->Gui()->Post([done] { done(cdp::Reply{true, {}, {}, {}}); });
        }
        return;
    }
    std::weak_ptr<Page> self = weak_from_this();
    cdp::PageResetNavigationHistory(*session_, [self, done](const cdp::Reply& reply) {
        if (auto page = self.lock()) {
            page->RefreshHistory([self](HistoryRead) {
                if (auto strong = self.lock()) {
                    strong->historyChanged.Invoke(strong->Sender().Get(), nullptr);
                }
            });
        }
        if (done) {
            done(reply);
        }
    });
}

void Page::SendToPage(const std::string& method, nlohmann::json params, cdp::ReplyCallback done) {
    if (closed_) {
        if (done) {
            browser_->Gui()->Post([done, method] {
                done(cdp::Reply{false, {}, "closed", method});
            });
        }
        return;
    }
    session_->Send(method, std::move(params), std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Size, zoom, pixels

void Page::SetViewport(int width, int height, double zoom) {
    if (width == width_ && height == height_ && zoom == zoom_) {
        return;
    }
    width_ = width;
    height_ = height;
    zoom_ = zoom > 0 ? zoom : 1.0;
    ApplyViewport();
}

void Page::ApplyViewport() {
    if (closed_ || width_ <= 0 || height_ <= 0) {
        return;
    }
    if (windowId_) {
        cdp::BrowserSetContentsSize(browser_->Root(), windowId_, width_, height_);
    }
    if (std::abs(zoom_ - 1.0) < 1e-6) {
        cdp::EmulationClearDeviceMetricsOverride(*session_);
    } else {
        // Lays the page out as browser zoom would; frames come at the smaller size.
        cdp::EmulationSetDeviceMetricsOverride(
            *session_, std::max(1, static_cast<int>(std::lround(width_ / zoom_))),
            std::max(1, static_cast<int>(std::lround(height_ / zoom_))), 1.0);
    }
}

void Page::SetScreencast(bool on) {
    if (closed_ || on == screencast_) {
        return;
    }
    screencast_ = on;
    if (on) {
        // A window opened with an opener is a tab in its opener's Chromium window, in front of
        // it: the opener's page turns hidden and draws nothing until its tab is in front again.
        cdp::PageBringToFront(*session_);
        cdp::PageStartScreencast(*session_);
    } else {
        cdp::PageStopScreencast(*session_);
    }
}

void Page::OnScreencastFrame(const nlohmann::json& /*params*/, const cdp::Attachment& frame) {
    // The reader thread has acknowledged the frame as it arrived.
    if (frame && onFrame) {
        onFrame(frame);
    }
}

// ---------------------------------------------------------------------------------------------
// Navigation events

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
    RaiseNavigationStarting(Widen(params.value("url", std::string())));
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
    // The blank page a view starts on commits on its own; the first page is the one the host
    // asked for (or, were it to come first, any other).
    if (firstPagePending_ && (hostNavigated_ || url != "about:blank")) {
        firstPagePending_ = false;
        firstPageUrl_ = url;
    }
    SetSource(Widen(url));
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
    if (!IsMainFrame(params, targetId_) || !navigating_) {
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
    navigating_ = false;
    bool success = committed_ && !failed_;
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

void Page::RefreshHistory(std::function<void(HistoryRead)> then, std::string committedUrl,
                          int retries) {
    ++historyRefreshes_;
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::PageGetNavigationHistory(
        *session_, [self, then, committedUrl, retries, generation](const cdp::Reply& reply) {
            auto page = self.lock();
            if (!page || page->generation_ != generation) {
                return; // a target the page no longer shows
            }
            --page->historyRefreshes_;
            HistoryRead read = HistoryRead::Failed;
            if (reply.ok) {
                const auto entries = reply.result.value("entries", nlohmann::json::array());
                int index = reply.result.value("currentIndex", -1);
                // The commit is reported by the renderer and can overtake the browser process's
                // own bookkeeping: a history whose current entry is not the committed page yet is
                // asked for again.
                if (!committedUrl.empty() && retries > 0 && !page->closed_ &&
                    (index < 0 || index >= static_cast<int>(entries.size()) ||
                     entries[index].value("url", std::string()) != committedUrl)) {
                    page->RefreshHistory(then, committedUrl, retries - 1);
                    return;
                }
                std::vector<int> ids;
                for (const auto& entry : entries) {
                    ids.push_back(entry.value("id", 0));
                }
                // Entries the runtime hides (and may drop at any moment) are no change.
                bool changed = page->VisibleHistory(ids, index) !=
                               page->VisibleHistory(page->historyIds_, page->historyIndex_);
                read = changed ? HistoryRead::Changed : HistoryRead::Unchanged;
                page->historyIds_ = std::move(ids);
                page->historyIndex_ = index;
                if (!page->firstPageUrl_.empty() && index >= 0 &&
                    index < static_cast<int>(entries.size()) &&
                    entries[index].value("url", std::string()) == page->firstPageUrl_) {
                    page->ForgetEntriesBeforeFirstPage();
                }
                page->UpdateHistoryFlags();
            }
            if (!page->closed_ && then) {
                then(read);
            }
            if (page->historyRefreshes_ == 0 && page->completionWaiting_) {
                page->CompleteNavigation();
            }
        });
}

std::pair<std::vector<int>, int> Page::VisibleHistory(const std::vector<int>& ids,
                                                      int index) const {
    std::pair<std::vector<int>, int> visible{{}, 0};
    for (size_t i = 0; i < ids.size(); ++i) {
        if (hiddenEntries_.count(ids[i])) {
            continue;
        }
        if (static_cast<int>(i) < index) {
            ++visible.second;
        }
        visible.first.push_back(ids[i]);
    }
    if (index < 0) {
        visible.second = -1;
    }
    return visible;
}

void Page::ForgetEntriesBeforeFirstPage() {
    firstPageUrl_.clear();
    hiddenEntries_.insert(historyIds_.begin(), historyIds_.begin() + historyIndex_);
    if (hiddenEntries_.empty() || historyIndex_ + 1 != static_cast<int>(historyIds_.size())) {
        return;
    }
    // Chromium keeps only the current entry: the page's own history.length and history.back()
    // then agree with the view.
    std::weak_ptr<Page> self = weak_from_this();
    cdp::PageResetNavigationHistory(*session_, [self](const cdp::Reply&) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->RefreshHistory({});
        }
    });
}

void Page::UpdateHistoryFlags() {
    int count = static_cast<int>(historyIds_.size());
    canGoBack_ = false;
    for (int index = historyIndex_ - 1; index >= 0 && index < count; --index) {
        canGoBack_ = canGoBack_ || !hiddenEntries_.count(historyIds_[index]);
    }
    canGoForward_ = historyIndex_ >= 0 && historyIndex_ + 1 < count;
}

void Page::SetSource(const std::wstring& source) {
    if (source == source_) {
        return;
    }
    source_ = source;
    auto args = MakeCom<SourceChangedArgs>();
    sourceChanged.Invoke(Sender().Get(), args.Get());
}

void Page::SetTitle(const std::wstring& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    documentTitleChanged.Invoke(Sender().Get(), nullptr);
}

void Page::RaiseNavigationStarting(const std::wstring& uri) {
    auto args = MakeCom<NavigationStartingArgs>(uri);
    navigationStarting.Invoke(Sender().Get(), args.Get());
}

void Page::RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    auto args = MakeCom<NavigationCompletedArgs>(success, status);
    navigationCompleted.Invoke(Sender().Get(), args.Get());
}

// ---------------------------------------------------------------------------------------------
// Messages, helpers' reports, dialogs

void Page::OnBindingCalled(const nlohmann::json& params) {
    std::string name = params.value("name", std::string());
    std::string payload = params.value("payload", std::string());
    int contextId = params.value("executionContextId", 0);
    auto context = contexts_.find(contextId);
    bool mainFrame = context != contexts_.end() && context->second.frameId == targetId_;
    if (name == kPermissionBinding) {
        if (context != contexts_.end() && context->second.world.empty()) {
            OnPermissionAsked(session_->Id(), contextId, context->second.origin, payload);
        }
        return;
    }
    if (name == kEngineBinding) {
        if (mainFrame && context->second.world == kEngineWorld) {
            OnEngineReport(payload);
        }
        return;
    }
    if (name != kMessageBinding || !mainFrame || !context->second.world.empty() ||
        !settings_.webMessageEnabled) {
        return;
    }
    // The binding is reachable by the page itself: anything that is not JSON arrives as a
    // JSON string holding the text.
    auto parsed = nlohmann::json::parse(payload, nullptr, false);
    std::string json =
        parsed.is_discarded()
            ? nlohmann::json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            : parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Only the main frame's current document can post (its context is dropped when it goes),
    // so the page's address is the sender's.
    auto args = MakeCom<WebMessageArgs>(Widen(json), source_);
    webMessageReceived.Invoke(Sender().Get(), args.Get());
}

void Page::OnCertificateError(const nlohmann::json& /*params*/) {
    auto args = MakeCom<ServerCertificateErrorArgs>();
    certificateErrorDetected.Invoke(Sender().Get(), args.Get());
}

void Page::OnEngineReport(const std::string& payload) {
    auto report = nlohmann::json::parse(payload, nullptr, false);
    if (!report.is_object() || !report.contains("value") || !report["value"].is_string()) {
        return;
    }
    std::string kind = report.value("kind", std::string());
    const std::string& value = report["value"].get_ref<const std::string&>();
    if (kind == "title") {
        SetTitle(Widen(value));
    } else if (kind == "cursor" && onCursor) {
        onCursor(value);
    }
}

void Page::OnDialogOpening(const nlohmann::json& params) {
    if (!settings_.defaultScriptDialogsEnabled) {
        cdp::PageHandleJavaScriptDialog(*session_, false, {});
        return;
    }
    std::string type = params.value("type", std::string());
    std::wstring message = Widen(params.value("message", std::string()));
    std::string defaultPrompt = params.value("defaultPrompt", std::string());
    std::weak_ptr<Page> self = weak_from_this();
    // Shown from its own task: the box runs a message loop of its own.
    browser_->Gui()->Post([self, type, message, defaultPrompt] {
        auto page = self.lock();
        if (!page || page->closed_) {
            return;
        }
        UINT style = type == "alert" ? MB_OK | MB_ICONINFORMATION : MB_OKCANCEL | MB_ICONQUESTION;
        std::wstring caption = L"Message from the web page";
        int answer = MessageBoxW(page->dialogOwner, message.c_str(), caption.c_str(), style);
        if (auto strong = self.lock(); strong && !strong->closed_) {
            cdp::PageHandleJavaScriptDialog(*strong->session_, answer == IDOK, defaultPrompt);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Out-of-process frames and workers

void Page::OnChildAttached(const nlohmann::json& params) {
    std::string sessionId = params.value("sessionId", std::string());
    if (sessionId.empty()) {
        return;
    }
    std::string type = params.contains("targetInfo")
                           ? params["targetInfo"].value("type", std::string())
                           : std::string();
    if (type != "iframe") {
        // Workers and the like: nothing to set up, but they wait until told to run.
        browser_->Conn()->Send(sessionId, "Runtime.runIfWaitingForDebugger",
                               nlohmann::json::object());
        return;
    }
    auto& frame = frames_[sessionId];
    frame.targetId = params["targetInfo"].value("targetId", std::string());
    frame.session = std::make_unique<cdp::Session>(browser_->Conn(), sessionId);
    // A frame of another site asks for permissions and opens windows on its own session.
    std::weak_ptr<Page> self = weak_from_this();
    frame.session->On(
        "Runtime.executionContextCreated", [self, sessionId](const nlohmann::json& event) {
            auto page = self.lock();
            if (!page || !event.contains("context")) {
                return;
            }
            auto frame = page->frames_.find(sessionId);
            if (frame != page->frames_.end()) {
                const auto& context = event["context"];
                frame->second.origins[context.value("id", 0)] = context.value("origin", "");
            }
        });
    frame.session->On("Runtime.bindingCalled", [self, sessionId](const nlohmann::json& event) {
        auto page = self.lock();
        if (!page || page->closed_ || event.value("name", std::string()) != kPermissionBinding) {
            return;
        }
        auto frame = page->frames_.find(sessionId);
        int contextId = event.value("executionContextId", 0);
        if (frame != page->frames_.end() && frame->second.origins.count(contextId)) {
            page->OnPermissionAsked(sessionId, contextId, frame->second.origins[contextId],
                                    event.value("payload", std::string()));
        }
    });
    frame.session->On("Page.windowOpen", [self](const nlohmann::json& event) {
        if (auto page = self.lock()) {
            page->windowOpenUrl_ = event.value("url", std::string());
        }
    });
    frame.session->On("Page.frameRequestedNavigation", [self](const nlohmann::json& event) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->OnFrameRequestedNavigation(event);
        }
    });
    SetUpSession(*frame.session);
}

void Page::OnChildDetached(const nlohmann::json& params) {
    std::string sessionId = params.value("sessionId", std::string());
    interception_->Detach(sessionId);
    frames_.erase(sessionId);
    for (auto& script : scripts_) {
        script.sessionIds.erase(sessionId);
    }
}

// ---------------------------------------------------------------------------------------------
// Downloads

void Page::OnDownloadWillBegin(const nlohmann::json& params) {
    std::string contentDisposition = interception_->ContentDisposition(
        params.value("frameId", std::string()), params.value("url", std::string()));
    std::weak_ptr<Page> weak = weak_from_this();
    downloads_->Begin(params, contentDisposition,
                      [weak](ICoreWebView2DownloadStartingEventArgs* args) {
                          if (auto page = weak.lock()) {
                              page->downloadStarting.Invoke(page->Sender().Get(), args);
                          }
                      });
}

} // namespace rt
