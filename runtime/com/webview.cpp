/*
 * Puts the COM interfaces a host calls on top of one Page. WebView checks pointers, turns null
 * strings into empty ones or refuses them, and forwards to the page, which holds the state and the
 * event handler lists. Settings, Profile, CookieManager and NavigationEntries are small objects
 * made anew on each request, so what they change has to live in the page or the browser. Settings
 * holds its page weakly and fails once that is gone or closed, while Profile and CookieManager
 * work on the browser and one browser context. RuntimeWebViewOf goes the other way, from a host's
 * interface pointer back to the WebView.
 */
#include "com/webview.h"

#include "browser/launcher.h"
#include "page/browsing_data.h"

namespace rt {

WebView::WebView(std::shared_ptr<Page> page) : page_(std::move(page)) {
    // The page needs to know the view it belongs to; the destructor withdraws this again.
    page_->SetOwner(this);
}

// The page is shared and can outlive the view, so it must stop pointing at it here.
WebView::~WebView() {
    page_->SetOwner(nullptr);
}

HRESULT WebView::QueryInterface(REFIID iid, void** object) {
    // This id yields the WebView object itself, not one of its interfaces. RuntimeWebViewOf casts
    // the void pointer straight back to WebView, so what is stored here must be exactly a WebView
    // pointer.
    if (object && iid == IID_RuntimeWebView) {
        AddRef();
        *object = this;
        return S_OK;
    }
    // The navigation entries are a separate object with a reference count of its own. Detach
    // passes its first reference to the caller, so there is no AddRef here, and two queries give
    // two different objects.
    if (object && iid == IID_ICoreWebView2NavigationEntries) {
        *object = static_cast<ICoreWebView2NavigationEntries*>(
            MakeCom<NavigationEntries>(page_).Detach());
        return S_OK;
    }
    return ComObject::QueryInterface(iid, object);
}

HRESULT NavigationEntries::get_NavigationEntries(LPWSTR* json) {
    return CopyOut(page_->NavigationEntriesJson(), json);
}

// Gives null for a null object and for one that does not answer the runtime's own id, which is how
// a foreign web view is told apart. The result is borrowed: it is valid only while the caller
// holds its own reference to object, as PopupRequest does with the view it keeps.
WebView* RuntimeWebViewOf(IUnknown* object) {
    void* found = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_RuntimeWebView, &found)) || !found) {
        return nullptr;
    }
    auto* webView = static_cast<WebView*>(found);
    webView->Release(); // the caller's reference keeps it
    return webView;
}

// Two calls give two objects, yet they agree, since the values are kept in the page's
// PageSettings. Holding a Settings object does not keep the page alive.
HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    if (!settings) {
        return E_POINTER;
    }
    *settings = MakeCom<Settings>(page_).Detach();
    return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    return CopyOut(page_->Source(), uri);
}
// Null is passed on as an empty address, so the page decides what becomes of it. NavigateToString
// treats its text the same way.
HRESULT WebView::Navigate(LPCWSTR uri) {
    return page_->Navigate(uri ? uri : L"");
}
HRESULT WebView::NavigateToString(LPCWSTR html) {
    return page_->NavigateToString(html ? html : L"");
}
HRESULT WebView::Reload() {
    return page_->Reload();
}
// The same page call as Reload, with the flag that bypasses the cache.
HRESULT WebView::ReloadIgnoringCache() {
    return page_->Reload(true);
}
HRESULT WebView::Stop() {
    return page_->Stop();
}
HRESULT WebView::GoBack() {
    return page_->GoBack();
}
HRESULT WebView::GoForward() {
    return page_->GoForward();
}

// The pointer is checked here because this method writes the result itself; the string getters
// leave the writing to CopyOut.
HRESULT WebView::get_CanGoBack(BOOL* canGoBack) {
    if (!canGoBack) {
        return E_POINTER;
    }
    *canGoBack = page_->CanGoBack() ? TRUE : FALSE;
    return S_OK;
}

HRESULT WebView::get_CanGoForward(BOOL* canGoForward) {
    if (!canGoForward) {
        return E_POINTER;
    }
    *canGoForward = page_->CanGoForward() ? TRUE : FALSE;
    return S_OK;
}

HRESULT WebView::get_DocumentTitle(LPWSTR* title) {
    return CopyOut(page_->Title(), title);
}

// Only a null script is refused; an empty one is passed on. The handler goes to the page
// unchecked, null included.
HRESULT WebView::ExecuteScript(LPCWSTR javaScript,
                               ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (!javaScript) {
        return E_INVALIDARG;
    }
    return page_->ExecuteScript(javaScript, handler);
}

HRESULT WebView::ExecuteScriptWithResult(
    LPCWSTR javaScript, ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) {
    if (!javaScript) {
        return E_INVALIDARG;
    }
    return page_->ExecuteScriptWithResult(javaScript, handler);
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    if (!javaScript) {
        return E_INVALIDARG;
    }
    return page_->AddScript(javaScript, handler);
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    if (!id) {
        return E_INVALIDARG;
    }
    return page_->RemoveScript(id);
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (!uri) {
        return E_INVALIDARG;
    }
    return page_->AddWebResourceRequestedFilter(uri, context);
}

// The handler lists belong to the page, not to this object, so the page layer can raise events
// without going through the view. The token written by Add is what the matching remove method
// takes, where there is one.
HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
    return page_->navigationStarting.Add(handler, token);
}
HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
    return page_->navigationCompleted.Add(handler, token);
}
HRESULT WebView::add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                   EventRegistrationToken* token) {
    return page_->sourceChanged.Add(handler, token);
}
HRESULT WebView::add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                    EventRegistrationToken* token) {
    return page_->historyChanged.Add(handler, token);
}
HRESULT WebView::add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return page_->documentTitleChanged.Add(handler, token);
}
HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
    return page_->webMessageReceived.Add(handler, token);
}
// The events below are kept but not raised yet: requests, downloads and certificate errors
// follow with their own work.
HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return page_->webResourceRequested.Add(handler, token);
}
// OfferPopup invokes this list for a new window routed to this page. A handler can hand over a web
// view or take a deferral before the request is decided.
HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
    return page_->newWindowRequested.Add(handler, token);
}
HRESULT WebView::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                         EventRegistrationToken* token) {
    return page_->permissionRequested.Add(handler, token);
}
// Goes through a page method, unlike its neighbours, which add to a handler list directly.
HRESULT WebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
    return page_->AddDownloadStartingHandler(handler, token);
}
HRESULT WebView::add_ServerCertificateErrorDetected(
    ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
    EventRegistrationToken* token) {
    return page_->certificateErrorDetected.Add(handler, token);
}

// Concerns this page alone; the loss of the whole browser is told through the environment's own
// ProcessFailed handlers.
HRESULT WebView::add_ProcessFailed(ICoreWebView2RenderProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
    return page_->processFailed.Add(handler, token);
}

HRESULT WebView::add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return page_->contextMenuRequested.Add(handler, token);
}
HRESULT WebView::remove_ContextMenuRequested(EventRegistrationToken token) {
    return page_->contextMenuRequested.Remove(token);
}
// The four find methods are steps of one page call. The text is given only here, with null taken
// as empty; the later steps act without one.
HRESULT WebView::StartFind(LPCWSTR text) {
    return page_->Find(FindStep::Start, text ? text : L"");
}
HRESULT WebView::FindNext() {
    return page_->Find(FindStep::Next);
}
HRESULT WebView::FindPrevious() {
    return page_->Find(FindStep::Previous);
}
HRESULT WebView::StopFind() {
    return page_->Find(FindStep::Stop);
}
HRESULT WebView::add_FindResultChanged(ICoreWebView2FindResultChangedEventHandler* handler,
                                       EventRegistrationToken* token) {
    return page_->findResultChanged.Add(handler, token);
}
HRESULT WebView::remove_FindResultChanged(EventRegistrationToken token) {
    return page_->findResultChanged.Remove(token);
}
HRESULT WebView::add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* handler,
                                          EventRegistrationToken* token) {
    return page_->statusBarTextChanged.Add(handler, token);
}
HRESULT WebView::remove_StatusBarTextChanged(EventRegistrationToken token) {
    return page_->statusBarTextChanged.Remove(token);
}
HRESULT WebView::get_StatusBarText(LPWSTR* value) {
    return CopyOut(page_->StatusText(), value);
}
HRESULT WebView::add_ContainsFullScreenElementChanged(
    ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
    EventRegistrationToken* token) {
    return page_->fullScreenElementChanged.Add(handler, token);
}
HRESULT WebView::remove_ContainsFullScreenElementChanged(EventRegistrationToken token) {
    return page_->fullScreenElementChanged.Remove(token);
}
HRESULT WebView::get_ContainsFullScreenElement(BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = page_->ContainsFullScreenElement() ? TRUE : FALSE;
    return S_OK;
}

// The handler is required, since the outcome is delivered through it. The printSettings pointer is
// passed on as it is, null included.
HRESULT WebView::PrintToPdf(LPCWSTR resultFilePath, ICoreWebView2PrintSettings* printSettings,
                            ICoreWebView2PrintToPdfCompletedHandler* handler) {
    if (!resultFilePath || !handler) {
        return E_INVALIDARG;
    }
    // The callback may run after this method has returned, so the lambda carries a counted
    // reference to the handler. It gets the result twice over: S_OK arrives with TRUE, E_FAIL with
    // FALSE.
    ComPtr<ICoreWebView2PrintToPdfCompletedHandler> done(handler);
    return page_->PrintToPdf(resultFilePath, printSettings, [done](HRESULT result) {
        done->Invoke(result, SUCCEEDED(result) ? TRUE : FALSE);
    });
}

HRESULT WebView::SavePage(LPCWSTR resultFilePath, COREWEBVIEW2_SAVE_PAGE_KIND kind,
                          ICoreWebView2SavePageCompletedHandler* handler) {
    if (!resultFilePath || !handler) {
        return E_INVALIDARG;
    }
    ComPtr<ICoreWebView2SavePageCompletedHandler> done(handler);
    return page_->SavePage(resultFilePath, kind, [done](HRESULT result) {
        done->Invoke(result, SUCCEEDED(result) ? TRUE : FALSE);
    });
}

// Saves the resource at an address instead of the page, but reports through the same handler type
// as SavePage and under the same rules.
HRESULT WebView::SaveUri(LPCWSTR uri, LPCWSTR resultFilePath,
                         ICoreWebView2SavePageCompletedHandler* handler) {
    if (!uri || !resultFilePath || !handler) {
        return E_INVALIDARG;
    }
    ComPtr<ICoreWebView2SavePageCompletedHandler> done(handler);
    return page_->SaveUri(uri, resultFilePath, [done](HRESULT result) {
        done->Invoke(result, SUCCEEDED(result) ? TRUE : FALSE);
    });
}

// Null is passed on as an empty type rather than refused.
HRESULT WebView::AddDocumentResponseFilter(LPCWSTR mimeType) {
    return page_->AddDocumentResponseFilter(mimeType ? mimeType : L"");
}
HRESULT WebView::add_DocumentResponseReceived(
    ICoreWebView2DocumentResponseReceivedEventHandler* handler, EventRegistrationToken* token) {
    return page_->documentResponseReceived.Add(handler, token);
}
HRESULT WebView::remove_DocumentResponseReceived(EventRegistrationToken token) {
    return page_->documentResponseReceived.Remove(token);
}

// The manager is bound to the page's browser and browser context, not to the page. Clearing
// cookies through it therefore affects the other views in that context too.
HRESULT WebView::get_CookieManager(ICoreWebView2CookieManager** cookieManager) {
    if (!cookieManager) {
        return E_POINTER;
    }
    *cookieManager = MakeCom<CookieManager>(page_->GetBrowser(), page_->BrowserContext()).Detach();
    return S_OK;
}

// Takes the browser and context as the cookie manager does, so views sharing them get separate
// Profile objects that act on the same data.
HRESULT WebView::get_Profile(ICoreWebView2Profile** profile) {
    if (!profile) {
        return E_POINTER;
    }
    *profile = MakeCom<Profile>(page_->GetBrowser(), page_->BrowserContext()).Detach();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The common gate for the Settings setters: it fails with ERROR_INVALID_STATE when the page is
// gone or closed, and change is then not run. The local shared_ptr keeps the page alive during the
// change. As change runs before this returns, a lambda may capture the setter's locals by
// reference.
template <typename Change> HRESULT ChangeSettings(const std::weak_ptr<Page>& weak, Change change) {
    auto page = weak.lock();
    if (!page || page->IsClosed()) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    change(*page, page->Settings());
    return S_OK;
}

} // namespace

HRESULT Settings::put_IsScriptEnabled(BOOL value) {
    return ChangeSettings(page_, [value](Page& page, PageSettings& settings) {
        // A BOOL may hold any nonzero number, so !! reduces it to a bool first: 2 becomes true and
        // equals a stored true, and nothing is applied again.
        if (settings.scriptEnabled != !!value) {
            // Stored before the call below, which takes no argument and so has to find the new
            // value in the settings.
            settings.scriptEnabled = !!value;
            page.ApplyScriptEnabled();
        }
    });
}

// The flag is just stored, with no apply step to push it to the page.
HRESULT Settings::put_IsWebMessageEnabled(BOOL value) {
    return ChangeSettings(page_,
                          [value](Page&, PageSettings& s) { s.webMessageEnabled = !!value; });
}

HRESULT Settings::put_AreDefaultScriptDialogsEnabled(BOOL value) {
    return ChangeSettings(
        page_, [value](Page&, PageSettings& s) { s.defaultScriptDialogsEnabled = !!value; });
}

// The status bar, developer tools and zoom keys have no surface in a headless page; the
// values are kept.
HRESULT Settings::put_IsStatusBarEnabled(BOOL value) {
    return ChangeSettings(page_, [value](Page&, PageSettings& s) { s.statusBarEnabled = !!value; });
}

HRESULT Settings::put_AreDevToolsEnabled(BOOL value) {
    return ChangeSettings(page_, [value](Page&, PageSettings& s) { s.devToolsEnabled = !!value; });
}

HRESULT Settings::put_IsZoomControlEnabled(BOOL value) {
    return ChangeSettings(page_,
                          [value](Page&, PageSettings& s) { s.zoomControlEnabled = !!value; });
}

// Reading needs only a page that still exists, so unlike the setters it also answers for a closed
// one. It asks for the effective user agent, not the text stored by put_UserAgent.
HRESULT Settings::get_UserAgent(LPWSTR* userAgent) {
    if (!userAgent) {
        return E_POINTER;
    }
    auto page = page_.lock();
    if (!page) {
        *userAgent = nullptr;
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return CopyOut(Widen(page->EffectiveUserAgent()), userAgent);
}

HRESULT Settings::put_UserAgent(LPCWSTR userAgent) {
    // Null counts as empty text. Converted before the gate, and captured by reference below, which
    // is sound because the lambda runs within this call.
    std::string text = Narrow(userAgent ? userAgent : L"");
    // Applied on each call, even with unchanged text, whereas put_IsScriptEnabled skips a repeat.
    return ChangeSettings(page_, [&text](Page& page, PageSettings& settings) {
        settings.userAgent = text;
        page.ApplyUserAgent();
    });
}

// ---------------------------------------------------------------------------------------------

HRESULT Profile::put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) {
    std::string scheme;
    switch (value) {
    case COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT:
        scheme = "light";
        break;
    case COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK:
        scheme = "dark";
        break;
    // Leaves scheme empty, so no fixed choice is passed on.
    case COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO:
        break;
    // An unknown value is refused before the browser or a page has been touched.
    default:
        return E_INVALIDARG;
    }
    // Pages made later follow it from their start.
    browser_->SetPreferredColorScheme(scheme);
    // Open pages are brought up to date one by one, after the browser holds the new scheme. The
    // loop does not look at context_, so pages in other contexts of this browser change as well.
    for (auto& page : PagesOf(*browser_)) {
        page->ApplyColorScheme();
    }
    return S_OK;
}

HRESULT Profile::ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds,
                                   ICoreWebView2ClearBrowsingDataCompletedHandler* handler) {
    // The handler is optional: a null one makes an empty ComPtr, which the callback tests before
    // use. The reference keeps a given handler alive until the clearing has finished.
    ComPtr<ICoreWebView2ClearBrowsingDataCompletedHandler> done(handler);
    // The rt:: prefix is needed because this method hides the free function of the same name. The
    // S_OK returned below says the work was started; success or E_FAIL reaches the handler.
    rt::ClearBrowsingData(browser_, context_, static_cast<int>(dataKinds), [done](bool ok) {
        if (done) {
            done->Invoke(ok ? S_OK : E_FAIL);
        }
    });
    return S_OK;
}

// Clears the cookies of context_ only, so other contexts in the same browser keep theirs. With the
// browser no longer alive there is nothing to send the command to, and the call fails.
HRESULT CookieManager::DeleteAllCookies() {
    if (!browser_->IsAlive()) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    cdp::StorageClearCookies(browser_->Root(), context_);
    return S_OK;
}

} // namespace rt
