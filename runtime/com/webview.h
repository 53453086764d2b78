// The web view, its settings, profile and cookie manager: thin COM faces of a Page.
#pragma once

#include "objects/com_object.h"
#include "page/page.h"

namespace rt {

// Answered by the runtime's own web views only, with the object itself: how the runtime tells
// them from anything else a host hands in. Never an interface of the contract.
inline constexpr IID IID_RuntimeWebView = {
    0x6f1c2d7a, 0x93b4, 0x4e0f, {0x8a, 0x51, 0x2c, 0x7e, 0x0d, 0x94, 0xb3, 0x16}};

// Owns a share of its Page, so a host's reference to the view keeps the Page object in memory.
// Methods are grouped by the interface that introduces them; the binary layout comes from the
// contract headers, so the order of these overrides does not change what a host calls.
class WebView
    : public ComObject<ICoreWebView2_12, ICoreWebView2_70, ICoreWebView2_40, ICoreWebView2_7,
                       ICoreWebView2_21, ICoreWebView2_17, ICoreWebView2_11, ICoreWebView2_16,
                       ICoreWebView2_15, ICoreWebView2_14, ICoreWebView2_13, ICoreWebView2_4,
                       ICoreWebView2_2, ICoreWebView2> {
public:
    // Explicit, so that a Page pointer never turns into a new COM object through an implicit
    // conversion.
    explicit WebView(std::shared_ptr<Page> page);
    ~WebView() override;
    // Returns a reference to the member, valid only while the view lives; copy the shared_ptr to
    // keep the page longer than the view.
    const std::shared_ptr<Page>& GetPage() const { return page_; }

    // Overridden for two answers beyond the interface list: IID_RuntimeWebView gives this very
    // object, which RuntimeWebViewOf relies on, and the navigation entries interface gives a
    // separate NavigationEntries object. A pointer to the latter must not be cast back to a
    // WebView.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // ICoreWebView2
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    // The contract's limit counts UTF-8 bytes, not wide characters. At the limit of 1,572,800
    // bytes base64 yields 2,097,068 characters, which leaves 84 of the 2 MiB (2,097,152) for the
    // rest of the data address. Raising the limit means redoing this sum.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    // The handler gets only an error code and JSON, so a script that threw cannot be told apart by
    // its result; ExecuteScriptWithResult reports that.
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    // The id that RemoveScriptToExecuteOnDocumentCreated takes arrives through the handler, not
    // from this call, so a host that wants to remove the script later must keep it from there.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    // resourceContext is a single value, not a mask: DOCUMENT (1) combined with STYLESHEET (2)
    // would read as IMAGE (3). Use one call per kind, or ALL.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
    // There is no matching remove_ method for this event in the class, unlike
    // add_ContextMenuRequested, so the token has no call here to be passed to.
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                            EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                            EventRegistrationToken* token) override;
    // ICoreWebView2_2
    HRESULT STDMETHODCALLTYPE
    get_CookieManager(ICoreWebView2CookieManager** cookieManager) override;
    // ICoreWebView2_4
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(
        ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token) override;
    // ICoreWebView2_13
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override;
    // ICoreWebView2_14
    HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
        ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
        EventRegistrationToken* token) override;
    // ICoreWebView2_15
    HRESULT STDMETHODCALLTYPE ReloadIgnoringCache() override;
    // ICoreWebView2_16
    HRESULT STDMETHODCALLTYPE
    add_ProcessFailed(ICoreWebView2RenderProcessFailedEventHandler* handler,
                      EventRegistrationToken* token) override;
    // ICoreWebView2_11
    HRESULT STDMETHODCALLTYPE
    add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler,
                             EventRegistrationToken* token) override;
    // Takes the token by value as add_ContextMenuRequested wrote it; a host that passed a null
    // token pointer there has nothing to remove the handler with.
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) override;
    // ICoreWebView2_21
    HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(
        LPCWSTR javaScript, ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) override;
    // ICoreWebView2_17
    HRESULT STDMETHODCALLTYPE StartFind(LPCWSTR text) override;
    // Has no text parameter, nor has FindPrevious: the text comes from StartFind, which therefore
    // has to be called first.
    HRESULT STDMETHODCALLTYPE FindNext() override;
    HRESULT STDMETHODCALLTYPE FindPrevious() override;
    HRESULT STDMETHODCALLTYPE StopFind() override;
    HRESULT STDMETHODCALLTYPE
    add_FindResultChanged(ICoreWebView2FindResultChangedEventHandler* handler,
                          EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FindResultChanged(EventRegistrationToken token) override;
    // ICoreWebView2_7
    HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR resultFilePath,
                                         ICoreWebView2PrintSettings* printSettings,
                                         ICoreWebView2PrintToPdfCompletedHandler* handler) override;
    // ICoreWebView2_40
    HRESULT STDMETHODCALLTYPE SavePage(LPCWSTR resultFilePath, COREWEBVIEW2_SAVE_PAGE_KIND kind,
                                       ICoreWebView2SavePageCompletedHandler* handler) override;
    // Completes through the same handler interface as SavePage, so one handler class can serve
    // both calls.
    HRESULT STDMETHODCALLTYPE SaveUri(LPCWSTR uri, LPCWSTR resultFilePath,
                                      ICoreWebView2SavePageCompletedHandler* handler) override;
    // ICoreWebView2_70
    HRESULT STDMETHODCALLTYPE AddDocumentResponseFilter(LPCWSTR mimeType) override;
    HRESULT STDMETHODCALLTYPE
    add_DocumentResponseReceived(ICoreWebView2DocumentResponseReceivedEventHandler* handler,
                                 EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_DocumentResponseReceived(EventRegistrationToken token) override;
    // ICoreWebView2_12
    HRESULT STDMETHODCALLTYPE
    add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) override;
    // Hands out a string the host must release with CoTaskMemFree, by the contract's rule for
    // strings.
    HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override;

private:
    // Shared with the NavigationEntries objects made for this view, whereas Settings holds its
    // page weakly.
    std::shared_ptr<Page> page_;
};

// The view's back and forward list, handed out by the view's QueryInterface as an object of its
// own that reads the page's list when asked.
class NavigationEntries : public ComObject<ICoreWebView2NavigationEntries> {
public:
    // Takes its own share of the page instead of a pointer to the view, so the list object can
    // outlive the view that handed it out.
    explicit NavigationEntries(std::shared_ptr<Page> page) : page_(std::move(page)) {}
    HRESULT STDMETHODCALLTYPE get_NavigationEntries(LPWSTR* json) override;

private:
    std::shared_ptr<Page> page_;
};

// Holds the page weakly: a host that keeps the settings does not keep the Page alive. Each method
// has to lock page_ first and cope with an empty result once the page is gone.
class Settings : public ComObject<ICoreWebView2Settings2, ICoreWebView2Settings> {
public:
    explicit Settings(std::weak_ptr<Page> page) : page_(std::move(page)) {}
    // BOOL is an integer and any nonzero value means true, so test it against FALSE; a comparison
    // with TRUE would take 2 for false.
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* userAgent) override;
    // Belongs to ICoreWebView2Settings2, while the view's get_Settings hands out the base
    // interface; a host queries for the newer one before calling this.
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR userAgent) override;

private:
    std::weak_ptr<Page> page_;
};

// The profile: every page of one browser (one user data folder).
class Profile : public ComObject<ICoreWebView2Profile2, ICoreWebView2Profile> {
public:
    // context: the browser context of the view it came from ("" for the default one).
    Profile(std::shared_ptr<Browser> browser, std::string context)
        : browser_(std::move(browser)), context_(std::move(context)) {}
    HRESULT STDMETHODCALLTYPE
    put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override;
    // dataKinds is a bit mask, so each kind is tested with a bitwise AND. COOKIES (64) with
    // DISK_CACHE (256) arrives as 320, which equals no single enumerator; a switch or an equality
    // test would miss both.
    HRESULT STDMETHODCALLTYPE
    ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds,
                      ICoreWebView2ClearBrowsingDataCompletedHandler* handler) override;

private:
    // A strong reference to the browser, not to a page: the profile does not depend on the view it
    // came from staying alive.
    std::shared_ptr<Browser> browser_;
    // An own copy of the name, valid after the view has gone.
    std::string context_;
};

// Carries the same pair as Profile, browser and context, because cookies belong to a browser
// context and not to one page.
class CookieManager : public ComObject<ICoreWebView2CookieManager> {
public:
    CookieManager(std::shared_ptr<Browser> browser, std::string context)
        : browser_(std::move(browser)), context_(std::move(context)) {}
    // Takes no completion handler, so the host gets just the returned HRESULT; ClearBrowsingData
    // with the COOKIES kind is the call that reports completion.
    HRESULT STDMETHODCALLTYPE DeleteAllCookies() override;

private:
    std::shared_ptr<Browser> browser_;
    std::string context_;
};

// The runtime's web view behind object (not referenced), or null when it is none of ours.
WebView* RuntimeWebViewOf(IUnknown* object);

} // namespace rt
