/*
 * Carries a page from its attachment to a Chromium target through to its close: it subscribes to
 * the target's events, sets its sessions up, passes the host's settings on and ends what is
 * pending when the target or renderer goes. Attach must run once, after a shared_ptr owns the
 * page, and before calls that use the interception. Events arrive through callbacks that hold the
 * page weakly, so a late one finds no page and does nothing. The closed_ flag governs the rest:
 * once it is set, settings are no longer sent and commands fail.
 */
#include "page/page.h"

#include "page/page_private.h"

#include "objects/event_args.h"
#include "page/page_scripts.h"
#include "page/permissions.h"
#include "page/speech_objects.h"

#include <algorithm>

namespace rt {

namespace {

// The list holds pages weakly, so being listed does not keep one alive; every reader has to lock
// an entry and expect null. It has no lock of its own, so its callers must share one thread.
std::vector<std::weak_ptr<Page>>& AllPages() {
    static std::vector<std::weak_ptr<Page>> pages;
    return pages;
}

} // namespace

// Members are initialized in the order the class declares them, and session_ reads the browser_
// member because the parameter has been moved from: browser_ must stay declared before session_.
// Nothing is subscribed here, as weak_from_this gives an empty pointer until a shared_ptr owns the
// page; Attach does that.
Page::Page(std::shared_ptr<Browser> browser, std::string targetId, std::string sessionId,
           std::string browserContextId)
    : browser_(std::move(browser)), targetId_(std::move(targetId)),
      browserContextId_(std::move(browserContextId)),
      session_(std::make_unique<cdp::Session>(browser_->Conn(), std::move(sessionId))) {}

// By now the weak pointers to this page have expired, so no event callback can reach it while
// Close runs. After an earlier Close this does nothing.
Page::~Page() {
    Close();
}

// Expired entries are swept only here, when a page is added: with three entries of which two have
// expired, the list ends at two. A page tracked twice would appear twice in PagesOf.
void TrackPage(const std::shared_ptr<Page>& page) {
    auto& pages = AllPages();
    std::erase_if(pages, [](const std::weak_ptr<Page>& p) { return p.expired(); });
    pages.push_back(page);
}

// Returns strong pointers in a list of its own, in the order the pages were tracked, so the caller
// can close pages or track new ones while walking it. Browsers are compared by address.
std::vector<std::shared_ptr<Page>> PagesOf(const Browser& browser) {
    std::vector<std::shared_ptr<Page>> result;
    for (auto& weak : AllPages()) {
        auto page = weak.lock();
        if (page && !page->IsClosed() && page->GetBrowser().get() == &browser) {
            result.push_back(page);
        }
    }
    return result;
}

void Page::Attach(std::function<void(bool ok)> ready) {
    std::weak_ptr<Page> weak = weak_from_this();
    // The page owns the interception and the interception keeps these callbacks, so a strong
    // pointer in them would be a cycle that never frees either. It must exist before SetUpSession,
    // which attaches it to the session.
    interception_ = std::make_shared<Interception>(
        [weak](ICoreWebView2WebResourceRequestedEventArgs* args) {
            if (auto page = weak.lock()) {
                page->webResourceRequested.Invoke(page->Sender().Get(), args);
            }
        },
        [weak](ICoreWebView2DocumentResponseReceivedEventArgs* args) {
            if (auto page = weak.lock()) {
                page->documentResponseReceived.Invoke(page->Sender().Get(), args);
            }
        });
    interception_->SetMainFrameId(targetId_);
    downloads_ = Downloads::Of(browser_);
    // Handlers go in before SetUpSession enables the domains: enabling Runtime makes Chromium
    // report the contexts that already exist, and those reports would otherwise be missed.
    Subscribe();
    SetUpSession(*session_, std::move(ready));
    FetchWindow();
}

// Runs once per page, unlike SubscribeSession, which AdoptTarget calls again for each new session.
void Page::Subscribe() {
    SubscribeSession();
    std::weak_ptr<Page> self = weak_from_this();
    browser_->Conn()->On(
        "Target.detachedFromTarget", [self](const nlohmann::json& params, const cdp::Attachment&) {
            auto page = self.lock();
            // The session id is read when the event arrives, not when the handler is registered.
            // After AdoptTarget the handler thus follows the new session, and the detachment of
            // the old target, which AdoptTarget closed itself, is not taken for the loss of the
            // page.
            if (page && params.value("sessionId", std::string()) == page->session_->Id()) {
                page->OnTargetGone();
            }
        });
}

// The events of the page's own session, which a new window's target replaces.
void Page::SubscribeSession() {
    std::weak_ptr<Page> self = weak_from_this();
    // Only this local helper uses the raw this, and it does not outlive the call. The handler it
    // registers keeps the weak pointer, and the locked pointer holds the page alive even if the
    // host drops its last reference during the event.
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
    on("Page.javascriptDialogClosed", &Page::OnDialogClosed);
    // Even a closed page answers: its target may still be closing, and waits on the dialog.
    session_->On("Page.javascriptDialogOpening", [self](const nlohmann::json& params) {
        if (auto page = self.lock()) {
            page->OnDialogOpening(params);
        }
    });
    on("Runtime.bindingCalled", &Page::OnBindingCalled);
    on("Security.certificateError", &Page::OnCertificateError);
    on("Target.attachedToTarget", &Page::OnChildAttached);
    // These are the page's child targets, reported on its own session; the page's own detachment
    // comes through the connection, in Subscribe.
    on("Target.detachedFromTarget", &Page::OnChildDetached);
    session_->On("Inspector.targetCrashed", [self](const nlohmann::json&) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->OnRendererGone();
        }
    });
    // Each new report replaces the last, so only the latest address is kept, until AdoptTarget
    // clears it.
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
        // An empty world marks a frame's default context, which OnBindingCalled requires for web
        // messages and permission requests. A context reported without a name gets "?" so that it
        // does not pass for one.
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
        // Counts the three tracked replies: Page.enable, Runtime.enable and the final run command.
        // Another call given track needs this number raised, or ready fires too early.
        int waiting = 3;
        bool ok = true;
        std::function<void(bool)> ready;
    };
    auto progress = std::make_shared<Progress>();
    progress->ready = std::move(ready);
    auto track = [progress](const cdp::Reply& reply) {
        // One failure sticks, but ready still waits for the rest: replies of ok, failed, ok take
        // waiting from 3 to 0 and call ready(false) once. AdoptTarget passes no ready, hence the
        // null check.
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
    // Sent only to switch scripts off, since a new session starts with them on.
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
    // Must stay the last command: the bindings, scripts, overrides and request patterns sent
    // before it are then in place when the first document starts.
    cdp::RuntimeRunIfWaitingForDebugger(session, track);
}

void Page::Close() {
    if (closed_) {
        return;
    }
    // Set before anything else, so that a callback below that leads back into Close returns at
    // once.
    closed_ = true;
    onFrame = nullptr;
    onCursor = nullptr;
    putOnClipboard = nullptr;
    clipboardText = nullptr;
    // Questions still waiting go unanswered; a script's is cancelled, for its target to close.
    bool scriptWaits = std::any_of(dialogs_.begin(), dialogs_.end(),
                                   [](const PendingDialog& dialog) { return dialog.script; });
    // Cleared only after the scan above, which needs the dialogs to tell whether a script is
    // waiting.
    dialogs_.clear();
    if (closeDialog) {
        closeDialog();
    }
    showDialog = nullptr;
    closeDialog = nullptr;
    if (!browser_->Conn()->IsClosed()) {
        if (scriptWaits) {
            cdp::PageHandleJavaScriptDialog(*session_, false, {});
        }
        cdp::TargetCloseTarget(browser_->Root(), targetId_);
    }
    frames_.clear();
    // Registrations still on their way fail: a closed target answers nothing.
    for (auto& script : scripts_) {
        // Moving done out leaves the script without it, so it is answered once. The call is posted
        // so that host code does not run in the middle of Close, and the closure keeps its own
        // reference in case the page is gone by then.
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
    processFailed.Clear();
    contextMenuRequested.Clear();
}

// Leaves closed_ unset, so the host still has to close the page. It can also run after Close,
// whose own request to close the target ends in this detachment; the host's handlers have been
// cleared by then.
void Page::OnTargetGone() {
    // The page crashed or Chromium closed it: the view keeps its last picture, calls fail.
    // A dialog it was showing can no longer be answered.
    DropScriptDialogs();
    if (navigating_) {
        RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    }
    navigating_ = false;
}

// Here the session remains and only the renderer is lost. The host hears of the failed navigation
// first, then of the cleared status text and full-screen state, which the dead document can no
// longer take back, and of the process failure last.
void Page::OnRendererGone() {
    // A load under way ends with the renderer; the host decides what the view shows now.
    if (navigating_) {
        RaiseNavigationCompleted(false, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
    }
    navigating_ = false;
    SetStatusText(L"");
    SetFullScreen(false);
    auto args = MakeCom<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    processFailed.Invoke(Sender().Get(), args.Get());
}

// ---------------------------------------------------------------------------------------------
// Settings, filters and commands the host hands to the page

HRESULT Page::AddWebResourceRequestedFilter(const std::wstring& uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (closed_) {
        return kClosed;
    }
    return interception_->AddFilter(uri, context);
}

HRESULT Page::AddDocumentResponseFilter(const std::wstring& mimeType) {
    if (closed_) {
        return kClosed;
    }
    return interception_->AddDocumentType(mimeType);
}

HRESULT Page::AddDownloadStartingHandler(ICoreWebView2DownloadStartingEventHandler* handler,
                                         EventRegistrationToken* token) {
    // A registration that fails leaves document responses unpaused, so pages do not pay for a
    // handler that is not there.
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

// Chromium answers client hints and navigator.userAgentData from this metadata, so it is built
// from the same effective string that is sent beside it.
nlohmann::json Page::UserAgentMetadata() const {
    return cdp::UserAgentMetadata(EffectiveUserAgent(), browser_->UserAgent());
}

void Page::ApplyScriptEnabled() {
    if (closed_) {
        return;
    }
    // The protocol's flag says disabled, hence the negation. Frames have sessions of their own and
    // need the command too; a session set up later reads the setting in SetUpSession.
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
    // Unlike SetUpSession, this sends an empty scheme as well, because a live session may still
    // hold an earlier one.
    cdp::EmulationSetPreferredColorScheme(*session_, scheme);
    for (auto& [id, frame] : frames_) {
        cdp::EmulationSetPreferredColorScheme(*frame.session, scheme);
    }
}

void Page::SendToPage(const std::string& method, nlohmann::json params, cdp::ReplyCallback done) {
    if (closed_) {
        if (done) {
            // The failure is posted, so a caller never sees done run before SendToPage has
            // returned. The reply has ok false, an empty result and the error "closed"; without a
            // callback the command is dropped silently.
            browser_->Gui()->Post([done, method] {
                done(cdp::Reply{false, nlohmann::json::object(), "closed", method});
            });
        }
        return;
    }
    session_->Send(method, std::move(params), std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Downloads

void Page::OnDownloadWillBegin(const nlohmann::json& params) {
    // The header comes from the document responses the interception paused earlier, looked up by
    // frame and address; it is empty when none was seen.
    std::string contentDisposition = interception_->ContentDisposition(
        params.value("frameId", std::string()), params.value("url", std::string()));
    std::weak_ptr<Page> weak = weak_from_this();
    // The download may outlive the page, so the callback holds it weakly; once the page is gone,
    // no handler is called.
    downloads_->Begin(params, contentDisposition,
                      [weak](ICoreWebView2DownloadStartingEventArgs* args) {
                          if (auto page = weak.lock()) {
                              page->downloadStarting.Invoke(page->Sender().Get(), args);
                          }
                      });
}

} // namespace rt
