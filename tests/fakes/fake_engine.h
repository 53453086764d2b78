// A fake engine for app tests: environment, controller and web view objects that implement the
// engine contract, record every call the browser makes, and let a test complete creations and
// fire events at the moment it chooses, all synchronously on the test thread.
#pragma once

#include <wrl/client.h>

#include <atomic>
#include <string>
#include <vector>

#include "webview_api.h"

namespace fake {

using Microsoft::WRL::ComPtr;

// Reference counting and QueryInterface over a chain of single-inheritance interfaces: Base is
// the most derived interface implemented; Accepts says which interface ids are answered.
template <class Base> class Object : public Base {
public:
    virtual ~Object() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || Accepts(iid)) {
            *object = static_cast<Base*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual bool Accepts(REFIID iid) const = 0;

private:
    std::atomic<LONG> refs_{1};
};

// Returns a CoTaskMem copy of a string, as the engine hands out its strings.
LPWSTR CoString(const std::wstring& text);

class Settings final : public Object<ICoreWebView2Settings2> {
public:
    // Every put_ call in order, as "Name=value".
    std::vector<std::wstring> calls;
    std::wstring userAgent;
    bool userAgentReadable = true;

    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override;
    HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* ua) override;
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR ua) override;

protected:
    bool Accepts(REFIID iid) const override;
};

class CookieManager final : public Object<ICoreWebView2CookieManager> {
public:
    int deleteAllCalls = 0;
    HRESULT STDMETHODCALLTYPE DeleteAllCookies() override;

protected:
    bool Accepts(REFIID iid) const override;
};

class Profile final : public Object<ICoreWebView2Profile2> {
public:
    std::vector<int> cleared;
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme = COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO;
    HRESULT STDMETHODCALLTYPE
    put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME v) override;
    HRESULT STDMETHODCALLTYPE
    ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                      ICoreWebView2ClearBrowsingDataCompletedHandler*) override;

protected:
    bool Accepts(REFIID iid) const override;
};

// A download as the engine would run it: the test sets its end state and the registered
// state handlers hear of it.
class DownloadOperation final : public Object<ICoreWebView2DownloadOperation> {
public:
    DownloadOperation(std::wstring uri, std::wstring contentDisposition)
        : uri(std::move(uri)), contentDisposition(std::move(contentDisposition)) {}
    std::wstring uri;
    std::wstring contentDisposition;
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;

    // Sets the state and raises StateChanged on every handler still registered.
    void Finish(COREWEBVIEW2_DOWNLOAD_STATE newState);
    // State and progress handlers still registered.
    size_t HandlerCount() const { return handlers_.size() + bytesHandlers_.size(); }

    // Progress: the test sets what the engine reports and raises BytesReceivedChanged.
    INT64 received = 0;
    INT64 total = 0;
    std::wstring estimatedEndTime;
    std::wstring resultFilePath; // what the starting handler chose
    int cancelCalls = 0;         // Cancel only counts; the test finishes the download
    void Progress(INT64 newReceived, INT64 newTotal, const std::wstring& endTime = {});

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override;
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* v) override;
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* v) override;
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                               EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken t) override;
    HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* v) override;
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* v) override;
    HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* v) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override;
    HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(
        ICoreWebView2BytesReceivedChangedEventHandler* h, EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken t) override;
    HRESULT STDMETHODCALLTYPE Cancel() override;

protected:
    bool Accepts(REFIID iid) const override;

private:
    std::vector<std::pair<INT64, ComPtr<ICoreWebView2StateChangedEventHandler>>> handlers_;
    std::vector<std::pair<INT64, ComPtr<ICoreWebView2BytesReceivedChangedEventHandler>>>
        bytesHandlers_;
    INT64 nextToken_ = 1;
};

class DownloadStartingArgs final : public Object<ICoreWebView2DownloadStartingEventArgs> {
public:
    explicit DownloadStartingArgs(ComPtr<DownloadOperation> op) : operation(std::move(op)) {}
    ComPtr<DownloadOperation> operation;
    std::wstring resultFilePath; // set beforehand: the path the engine proposes
    bool handled = false;

    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** v) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR v) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override;

protected:
    bool Accepts(REFIID iid) const override;
};

struct PendingScript {
    std::wstring script;
    ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler;
};

// The address the engine reports for a document loaded from a string: a base64 data address,
// as the runtime makes it.
std::wstring StringDocumentAddress(const std::wstring& html);

class WebView final : public Object<ICoreWebView2_17> {
public:
    WebView();
    ~WebView() override;

    // When false the view answers only the base interface (no downloads, certificates...).
    bool newerInterfaces = true;

    // What the browser did to the view.
    std::vector<std::wstring> navigations;     // Navigate
    std::vector<std::wstring> loadedStrings;   // NavigateToString
    std::vector<std::wstring> documentScripts; // AddScriptToExecuteOnDocumentCreated
    std::vector<std::wstring> filters;         // AddWebResourceRequestedFilter (uri)
    std::vector<std::wstring> registrations;   // event names in registration order
    std::vector<PendingScript> executed;       // ExecuteScript
    std::vector<std::wstring> removedScripts;  // RemoveScriptToExecuteOnDocumentCreated (ids)
    // When set, AddScriptToExecuteOnDocumentCreated keeps its completions for the test to
    // deliver later (CompleteScriptAdd), as the engine does; otherwise they complete at once.
    bool holdScriptIds = false;
    struct HeldScriptId {
        std::wstring id; // "script-<n>" for the n-th script added
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler;
    };
    std::vector<HeldScriptId> heldScriptIds;
    int reloads = 0, reloadsIgnoringCache = 0, stops = 0, backs = 0, forwards = 0;
    // Find calls in order: "start:<text>", "next", "previous", "stop".
    std::vector<std::wstring> finds;

    // The back and forward list the view answers (ICoreWebView2NavigationEntries), as the
    // engine's JSON; while empty the view does not offer the list, as an older engine would not.
    std::wstring navigationEntries;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // What the view reports.
    std::wstring source;
    std::wstring documentTitle;
    BOOL canGoBack = FALSE;
    BOOL canGoForward = FALSE;

    ComPtr<Settings> settings;
    ComPtr<CookieManager> cookies;
    ComPtr<Profile> profile;

    // Raise an event on every registered handler, as the engine would.
    void FireNavigationStarting(const std::wstring& uri);
    void FireNavigationCompleted(bool success = true);
    void FireSourceChanged(const std::wstring& newSource);
    void FireHistoryChanged();
    void FireDocumentTitleChanged(const std::wstring& title);
    // A page's message, posted by the document at source.
    void FireWebMessage(const std::wstring& json, const std::wstring& source);
    // The address the engine reports for the last document loaded from a string (empty when
    // none was).
    std::wstring LoadedStringAddress() const;
    // A download the page started, with the path the engine proposes; returns the arguments as
    // the handlers left them.
    ComPtr<DownloadStartingArgs> FireDownloadStarting(const std::wstring& uri,
                                                      const std::wstring& contentDisposition,
                                                      const std::wstring& proposedPath = {});
    // The process behind the page failed (a render process kind).
    void FirePageProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                                   COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    // A find result, as the engine raises after a find call.
    void FireFindResult(UINT32 count, INT32 index);
    // Completes the oldest pending ExecuteScript with a JSON result.
    void CompleteScript(size_t index, HRESULT hr, const std::wstring& json);
    // Delivers the id of held script addition `index`.
    void CompleteScriptAdd(size_t index);

    // The engine gives up every handler when the view is closed.
    void DropHandlers();
    size_t HandlerCount() const;

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* h) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* h,
                                                EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* h,
                                                 EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler* h, EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler* h, EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** m) override;
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                   EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** p) override;
    HRESULT STDMETHODCALLTYPE
    add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler* h,
                                       EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE ReloadIgnoringCache() override;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2RenderProcessFailedEventHandler* h,
                                                EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE
    add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* h,
                             EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken t) override;
    HRESULT STDMETHODCALLTYPE StartFind(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE FindNext() override;
    HRESULT STDMETHODCALLTYPE FindPrevious() override;
    HRESULT STDMETHODCALLTYPE StopFind() override;
    HRESULT STDMETHODCALLTYPE add_FindResultChanged(ICoreWebView2FindResultChangedEventHandler* h,
                                                    EventRegistrationToken* t) override;
    HRESULT STDMETHODCALLTYPE remove_FindResultChanged(EventRegistrationToken t) override;

protected:
    bool Accepts(REFIID iid) const override;

private:
    std::vector<ComPtr<ICoreWebView2RenderProcessFailedEventHandler>> processFailed_;
    std::vector<ComPtr<ICoreWebView2FindResultChangedEventHandler>> findResult_;
    std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> starting_;
    std::vector<ComPtr<ICoreWebView2NavigationCompletedEventHandler>> completed_;
    std::vector<ComPtr<ICoreWebView2SourceChangedEventHandler>> sourceChanged_;
    std::vector<ComPtr<ICoreWebView2HistoryChangedEventHandler>> historyChanged_;
    std::vector<ComPtr<ICoreWebView2DocumentTitleChangedEventHandler>> titleChanged_;
    std::vector<ComPtr<ICoreWebView2WebMessageReceivedEventHandler>> webMessage_;
    std::vector<ComPtr<ICoreWebView2DownloadStartingEventHandler>> downloadStarting_;
    std::vector<ComPtr<IUnknown>> others_;
};

class Controller final : public Object<ICoreWebView2Controller> {
public:
    explicit Controller(HWND parent);
    HWND parent;
    BOOL visible = TRUE;
    int timesShown = 0; // put_IsVisible(TRUE) calls, even those undone at once
    RECT bounds{};
    double zoom = 1.0;
    bool closed = false;
    int focusMoves = 0; // MoveFocus calls
    // A slow engine may still deliver events after Close: tests can keep the handlers.
    bool dropHandlersOnClose = true;
    ComPtr<WebView> view;

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double z) override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* z) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken* t) override;

    // A key reaching the focused view, as the engine offers it to the host before the page
    // (the modifiers are whatever GetKeyState says); true when a handler marked it handled.
    bool OfferKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey);

protected:
    bool Accepts(REFIID iid) const override;

private:
    std::vector<ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler>> acceleratorKeys_;
};

struct PendingController {
    HWND parent;
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> handler;
    bool inPrivate = false;
};

class ControllerOptions final : public Object<ICoreWebView2ControllerOptions> {
public:
    bool inPrivate = false;
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override;

protected:
    bool Accepts(REFIID iid) const override;
};

// A response built by CreateWebResourceResponse, as the browser asked for it.
class WebResourceResponse final : public Object<ICoreWebView2WebResourceResponse> {
public:
    bool hasContent = false;
    int statusCode = 0;
    std::wstring reasonPhrase;
    std::wstring headers;
    std::string body; // the content stream's bytes

protected:
    bool Accepts(REFIID iid) const override;
};

class Environment final : public Object<ICoreWebView2Environment10> {
public:
    explicit Environment(std::wstring folder) : userDataFolder(std::move(folder)) {}
    std::wstring userDataFolder;
    std::vector<PendingController> pending;
    std::vector<ComPtr<WebResourceResponse>> responses; // every response created

    // Completes pending creation `index` with a new controller (or with hr when it fails) and
    // returns the controller.
    ComPtr<Controller> CompleteController(size_t index, HRESULT hr = S_OK);

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**) override;
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* t) override;

    // The engine died: every ProcessFailed handler hears of it, as the engine tells it once.
    void FireProcessFailed();
    size_t ProcessFailedHandlerCount() const { return processFailed_.size(); }

protected:
    bool Accepts(REFIID iid) const override;

private:
    std::vector<ComPtr<ICoreWebView2ProcessFailedEventHandler>> processFailed_;
};

struct PendingEnvironment {
    std::wstring userDataFolder;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> handler;
};

// Environment creations requested through Factory, oldest first.
extern std::vector<PendingEnvironment> PendingEnvironments;

// Stands in for the loader export.
HRESULT STDAPICALLTYPE Factory(PCWSTR browserFolder, PCWSTR userDataFolder,
                               ICoreWebView2EnvironmentOptions* options,
                               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Completes pending environment creation `index`; returns the environment (null on failure).
ComPtr<Environment> CompleteEnvironment(size_t index, HRESULT hr = S_OK);

// Forgets all pending creations.
void Reset();

} // namespace fake
