#include "fake_engine.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstring>

namespace fake {

// Shared by Factory, which appends, and CompleteEnvironment, which picks an entry by index.
// Completed entries stay in place with their handler released, so the indexes of later requests
// don't shift until Reset clears the list.
std::vector<PendingEnvironment> PendingEnvironments;

// Returns strings the way WebView2 getters do: a fresh COM allocation that the caller must release
// with CoTaskMemFree. Returning a pointer into a std::wstring instead would make that free corrupt
// the heap.
LPWSTR CoString(const std::wstring& text) {
    // The extra character is the terminating null, which c_str() supplies to the copy. With the
    // two-byte wchar_t of Windows, "abc" takes (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

namespace {

// Builds one entry of the settings log: Flag(L"IsScriptEnabled", TRUE) gives "IsScriptEnabled=1".
// Any nonzero value counts as 1, so tests can compare the strings exactly.
std::wstring Flag(const wchar_t* name, BOOL v) {
    return std::wstring(name) + (v ? L"=1" : L"=0");
}

// Carries the address of a starting navigation. It keeps its own copy of the text, so get_Uri can
// hand out a new allocation on each call.
class StartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit StartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = CoString(uri_);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2NavigationStartingEventArgs;
    }

private:
    std::wstring uri_;
};

// Turns one success flag into the two answers a handler may ask for. A failure is reported as
// CANNOT_CONNECT; on success the error status is UNKNOWN, so a handler has to look at
// get_IsSuccess first.
class CompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
public:
    explicit CompletedArgs(bool success) : success_(success) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override {
        *v = success_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* s) override {
        *s = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                      : COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2NavigationCompletedEventArgs;
    }

private:
    bool success_;
};

// Holds no data of its own: the new address is read from the view through get_Source, which
// FireSourceChanged updates before it sends this object.
class SourceArgs final : public Object<ICoreWebView2SourceChangedEventArgs> {
protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2SourceChangedEventArgs;
    }
};

// Pairs a web message's JSON with the address it claims to come from. The two are independent, so
// a test can send the same message from different origins.
class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring json, std::wstring source)
        : json_(std::move(json)), source_(std::move(source)) {}
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        *json = CoString(json_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = CoString(source_);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2WebMessageReceivedEventArgs;
    }

private:
    std::wstring json_, source_;
};

// Handlers are copied before the calls: a handler may close the view and drop them.
template <class H, class... A> void FireAll(std::vector<ComPtr<H>> handlers, A... args) {
    // The copied ComPtrs keep the handlers alive until the loop ends. A handler registered during
    // these calls joins the view's own list, not this copy, and first hears the next event.
    for (auto& h : handlers)
        h->Invoke(args...);
}

} // namespace

// ---- Settings ----------------------------------------------------------------------------

HRESULT Settings::put_IsScriptEnabled(BOOL v) {
    // Like the other switches below, this logs the call instead of keeping a current value. A test
    // therefore sees the order of the calls and repeated ones too.
    calls.push_back(Flag(L"IsScriptEnabled", v));
    return S_OK;
}
HRESULT Settings::put_IsWebMessageEnabled(BOOL v) {
    calls.push_back(Flag(L"IsWebMessageEnabled", v));
    return S_OK;
}
HRESULT Settings::put_AreDefaultScriptDialogsEnabled(BOOL v) {
    calls.push_back(Flag(L"AreDefaultScriptDialogsEnabled", v));
    return S_OK;
}
HRESULT Settings::put_IsStatusBarEnabled(BOOL v) {
    calls.push_back(Flag(L"IsStatusBarEnabled", v));
    return S_OK;
}
HRESULT Settings::put_AreDevToolsEnabled(BOOL v) {
    calls.push_back(Flag(L"AreDevToolsEnabled", v));
    return S_OK;
}
HRESULT Settings::put_IsZoomControlEnabled(BOOL v) {
    calls.push_back(Flag(L"IsZoomControlEnabled", v));
    return S_OK;
}
// With userAgentReadable false this fails and leaves the output pointer untouched, which lets a
// test take the caller's error path.
HRESULT Settings::get_UserAgent(LPWSTR* ua) {
    if (!userAgentReadable)
        return E_FAIL;
    *ua = CoString(userAgent);
    return S_OK;
}
// The value is kept as well as logged, so a later get_UserAgent returns it. Null is stored as an
// empty string, because a std::wstring can't be built from a null pointer.
HRESULT Settings::put_UserAgent(LPCWSTR ua) {
    userAgent = ua ? ua : L"";
    calls.push_back(L"UserAgent=" + userAgent);
    return S_OK;
}
bool Settings::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2Settings || iid == IID_ICoreWebView2Settings2;
}

// ---- Cookie manager and profile ----------------------------------------------------------

HRESULT CookieManager::DeleteAllCookies() {
    ++deleteAllCalls;
    return S_OK;
}
bool CookieManager::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2CookieManager;
}

HRESULT Profile::put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME v) {
    scheme = v;
    return S_OK;
}
// Records the set of kinds as one integer per call. The completion handler is not invoked, so a
// test can't wait for it and should look at the cleared list instead.
HRESULT Profile::ClearBrowsingData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds,
                                   ICoreWebView2ClearBrowsingDataCompletedHandler*) {
    cleared.push_back(static_cast<int>(kinds));
    return S_OK;
}
bool Profile::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2Profile || iid == IID_ICoreWebView2Profile2;
}

// ---- Downloads ---------------------------------------------------------------------------

void DownloadOperation::Finish(COREWEBVIEW2_DOWNLOAD_STATE newState) {
    state = newState;
    auto handlers = handlers_;
    for (auto& [token, handler] : handlers)
        handler->Invoke(this, nullptr);
}
HRESULT DownloadOperation::get_Uri(LPWSTR* v) {
    *v = CoString(uri);
    return S_OK;
}
HRESULT DownloadOperation::get_ContentDisposition(LPWSTR* v) {
    *v = CoString(contentDisposition);
    return S_OK;
}
HRESULT DownloadOperation::get_State(COREWEBVIEW2_DOWNLOAD_STATE* v) {
    *v = state;
    return S_OK;
}
HRESULT DownloadOperation::add_StateChanged(ICoreWebView2StateChangedEventHandler* h,
                                            EventRegistrationToken* t) {
    handlers_.emplace_back(nextToken_, h);
    if (t)
        t->value = nextToken_;
    ++nextToken_;
    return S_OK;
}
HRESULT DownloadOperation::remove_StateChanged(EventRegistrationToken t) {
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == t.value; });
    return S_OK;
}
bool DownloadOperation::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2DownloadOperation;
}
void DownloadOperation::Progress(INT64 newReceived, INT64 newTotal, const std::wstring& endTime) {
    received = newReceived;
    total = newTotal;
    estimatedEndTime = endTime;
    auto handlers = bytesHandlers_;
    for (auto& [token, handler] : handlers)
        handler->Invoke(this, nullptr);
}
HRESULT DownloadOperation::get_TotalBytesToReceive(INT64* v) {
    *v = total;
    return S_OK;
}
HRESULT DownloadOperation::get_BytesReceived(INT64* v) {
    *v = received;
    return S_OK;
}
HRESULT DownloadOperation::get_EstimatedEndTime(LPWSTR* v) {
    *v = CoString(estimatedEndTime);
    return S_OK;
}
HRESULT DownloadOperation::get_ResultFilePath(LPWSTR* v) {
    *v = CoString(resultFilePath);
    return S_OK;
}
HRESULT
DownloadOperation::add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* h,
                                            EventRegistrationToken* t) {
    bytesHandlers_.emplace_back(nextToken_, h);
    if (t)
        t->value = nextToken_;
    ++nextToken_;
    return S_OK;
}
HRESULT DownloadOperation::remove_BytesReceivedChanged(EventRegistrationToken t) {
    std::erase_if(bytesHandlers_, [&](const auto& entry) { return entry.first == t.value; });
    return S_OK;
}
HRESULT DownloadOperation::Cancel() {
    ++cancelCalls;
    return S_OK;
}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** v) {
    return operation.CopyTo(v);
}
HRESULT DownloadStartingArgs::get_ResultFilePath(LPWSTR* v) {
    *v = CoString(resultFilePath);
    return S_OK;
}
HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR v) {
    resultFilePath = v ? v : L"";
    if (operation)
        operation->resultFilePath = resultFilePath;
    return S_OK;
}
HRESULT DownloadStartingArgs::put_Handled(BOOL v) {
    handled = v != FALSE;
    return S_OK;
}
bool DownloadStartingArgs::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2DownloadStartingEventArgs;
}

// ---- Web view ----------------------------------------------------------------------------

WebView::WebView() {
    // Attach takes the pointer without adding a reference, so the one the new object starts with
    // becomes the ComPtr's. Assigning the raw pointer would add a second reference and the object
    // would leak.
    settings.Attach(new Settings);
    cookies.Attach(new CookieManager);
    profile.Attach(new Profile);
}

WebView::~WebView() = default;

void WebView::FireNavigationStarting(const std::wstring& uri) {
    ComPtr<StartingArgs> args;
    args.Attach(new StartingArgs(uri));
    FireAll(starting_, static_cast<ICoreWebView2*>(this), args.Get());
}
std::wstring WebView::LoadedStringAddress() const {
    return loadedStrings.empty() ? std::wstring() : StringDocumentAddress(loadedStrings.back());
}
std::wstring StringDocumentAddress(const std::wstring& html) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, html.data(), static_cast<int>(html.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, html.data(), static_cast<int>(html.size()), utf8.data(), size,
                        nullptr, nullptr);
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* bytes = reinterpret_cast<const BYTE*>(utf8.data());
    CryptBinaryToStringW(bytes, static_cast<DWORD>(utf8.size()), flags, nullptr, &length);
    std::wstring base64(length, L'\0');
    CryptBinaryToStringW(bytes, static_cast<DWORD>(utf8.size()), flags, base64.data(), &length);
    base64.resize(length);
    return L"data:text/html;charset=utf-8;base64," + base64;
}
void WebView::FireNavigationCompleted(bool success) {
    ComPtr<CompletedArgs> args;
    args.Attach(new CompletedArgs(success));
    FireAll(completed_, static_cast<ICoreWebView2*>(this), args.Get());
}
void WebView::FireSourceChanged(const std::wstring& newSource) {
    source = newSource;
    ComPtr<SourceArgs> args;
    args.Attach(new SourceArgs);
    FireAll(sourceChanged_, static_cast<ICoreWebView2*>(this), args.Get());
}
void WebView::FireHistoryChanged() {
    FireAll(historyChanged_, static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}
void WebView::FireDocumentTitleChanged(const std::wstring& title) {
    documentTitle = title;
    FireAll(titleChanged_, static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}
void WebView::FireWebMessage(const std::wstring& json, const std::wstring& from) {
    ComPtr<MessageArgs> args;
    args.Attach(new MessageArgs(json, from));
    FireAll(webMessage_, static_cast<ICoreWebView2*>(this), args.Get());
}
ComPtr<DownloadStartingArgs> WebView::FireDownloadStarting(const std::wstring& uri,
                                                           const std::wstring& disposition,
                                                           const std::wstring& proposedPath) {
    ComPtr<DownloadOperation> operation;
    operation.Attach(new DownloadOperation(uri, disposition));
    ComPtr<DownloadStartingArgs> args;
    args.Attach(new DownloadStartingArgs(operation));
    args->resultFilePath = proposedPath;
    FireAll(downloadStarting_, static_cast<ICoreWebView2*>(this), args.Get());
    return args;
}
void WebView::CompleteScript(size_t index, HRESULT hr, const std::wstring& json) {
    auto handler = executed.at(index).handler;
    if (handler)
        handler->Invoke(hr, json.c_str());
    executed.at(index).handler.Reset();
}

// Releases the event handlers and the script callbacks still waiting. The executed entries
// themselves stay, so a test can still inspect the scripts and their indexes remain valid.
void WebView::DropHandlers() {
    starting_.clear();
    completed_.clear();
    sourceChanged_.clear();
    historyChanged_.clear();
    titleChanged_.clear();
    webMessage_.clear();
    downloadStarting_.clear();
    processFailed_.clear();
    findResult_.clear();
    others_.clear();
    for (auto& e : executed)
        e.handler.Reset();
}

// Sums the same ten event lists that DropHandlers clears, so it returns 0 right after that call.
// Script callbacks waiting in executed are not counted. A new handler list has to be added in both
// places.
size_t WebView::HandlerCount() const {
    return starting_.size() + completed_.size() + sourceChanged_.size() + historyChanged_.size() +
           titleChanged_.size() + webMessage_.size() + downloadStarting_.size() +
           processFailed_.size() + findResult_.size() + others_.size();
}

// Settings can be missing: if a test empties the pointer, the caller gets E_NOINTERFACE. Otherwise
// QueryInterface adds the reference that the caller must release.
HRESULT WebView::get_Settings(ICoreWebView2Settings** s) {
    if (!settings)
        return E_NOINTERFACE;
    return settings->QueryInterface(IID_ICoreWebView2Settings, reinterpret_cast<void**>(s));
}
HRESULT WebView::get_Source(LPWSTR* uri) {
    *uri = CoString(source);
    return S_OK;
}
// Records the request without changing source or firing events, so the test decides whether and
// how the navigation proceeds. The address must not be null, since it is turned into a string.
HRESULT WebView::Navigate(LPCWSTR uri) {
    navigations.push_back(uri);
    return S_OK;
}
HRESULT WebView::NavigateToString(LPCWSTR html) {
    loadedStrings.push_back(html);
    return S_OK;
}
HRESULT WebView::Reload() {
    ++reloads;
    return S_OK;
}
HRESULT WebView::Stop() {
    ++stops;
    return S_OK;
}
// Counts the request only. canGoBack and source keep their values, so a test that simulates the
// move has to set them and fire the events itself.
HRESULT WebView::GoBack() {
    ++backs;
    return S_OK;
}
HRESULT WebView::GoForward() {
    ++forwards;
    return S_OK;
}
HRESULT WebView::get_CanGoBack(BOOL* v) {
    *v = canGoBack;
    return S_OK;
}
HRESULT WebView::get_CanGoForward(BOOL* v) {
    *v = canGoForward;
    return S_OK;
}
HRESULT WebView::get_DocumentTitle(LPWSTR* title) {
    *title = CoString(documentTitle);
    return S_OK;
}
// Keeps the script and its callback until CompleteScript is called with the entry's index. The
// first call is index 0.
HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) {
    executed.push_back({script, h});
    return S_OK;
}
// Registers a script and reports its id, either at once or later, depending on holdScriptIds. With
// a null callback the script is still recorded and no id is reported.
HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) {
    documentScripts.push_back(script);
    // The size is taken after the append, so the first script is "script-1" and the second
    // "script-2". Removal doesn't shrink documentScripts, so an id isn't given out twice.
    const std::wstring id = L"script-" + std::to_wstring(documentScripts.size());
    if (h && holdScriptIds) {
        // Held ids wait for CompleteScriptAdd, which lets a test act between the request and its
        // answer, for example by closing the tab.
        heldScriptIds.push_back({id, h});
    } else if (h) {
        // Runs the callback before this method returns, so the caller must already be in a state
        // that can receive the id.
        h->Invoke(S_OK, id.c_str());
    }
    return S_OK;
}
// The index counts held ids, not scripts: if script-1 was answered at once and script-2 was held,
// script-2 has index 0. Moving the handler out uses up the entry, so each one can be completed
// once.
void WebView::CompleteScriptAdd(size_t index) {
    auto handler = std::move(heldScriptIds[index].handler);
    handler->Invoke(S_OK, heldScriptIds[index].id.c_str());
}
// Logs the id and leaves documentScripts alone, so tests compare the two lists to find which
// scripts are still active.
HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    removedScripts.push_back(id);
    return S_OK;
}
HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
    filters.push_back(uri);
    return S_OK;
}

// Defines one event registration method per typed handler list. The parameter type comes from the
// list itself, as the interface its ComPtr elements point to, so a method can't be paired with a
// list of another handler type. The name goes into registrations in call order, and the token is
// left unwritten.
#define QB_FAKE_ADD(method, name, list)                                                            \
    HRESULT WebView::method(decltype(list)::value_type::InterfaceType* h,                          \
                            EventRegistrationToken*) {                                             \
        registrations.push_back(name);                                                             \
        list.emplace_back(h);                                                                      \
        return S_OK;                                                                               \
    }
QB_FAKE_ADD(add_NavigationStarting, L"NavigationStarting", starting_)
QB_FAKE_ADD(add_NavigationCompleted, L"NavigationCompleted", completed_)
QB_FAKE_ADD(add_SourceChanged, L"SourceChanged", sourceChanged_)
QB_FAKE_ADD(add_HistoryChanged, L"HistoryChanged", historyChanged_)
QB_FAKE_ADD(add_DocumentTitleChanged, L"DocumentTitleChanged", titleChanged_)
QB_FAKE_ADD(add_WebMessageReceived, L"WebMessageReceived", webMessage_)
#undef QB_FAKE_ADD

#define QB_FAKE_ADD_OTHER(method, name, type)                                                      \
    HRESULT WebView::method(type* h, EventRegistrationToken*) {                                    \
        registrations.push_back(name);                                                             \
        others_.emplace_back(h);                                                                   \
        return S_OK;                                                                               \
    }
QB_FAKE_ADD_OTHER(add_WebResourceRequested, L"WebResourceRequested",
                  ICoreWebView2WebResourceRequestedEventHandler)
QB_FAKE_ADD_OTHER(add_NewWindowRequested, L"NewWindowRequested",
                  ICoreWebView2NewWindowRequestedEventHandler)
QB_FAKE_ADD_OTHER(add_PermissionRequested, L"PermissionRequested",
                  ICoreWebView2PermissionRequestedEventHandler)
QB_FAKE_ADD_OTHER(add_ServerCertificateErrorDetected, L"ServerCertificateErrorDetected",
                  ICoreWebView2ServerCertificateErrorDetectedEventHandler)
#undef QB_FAKE_ADD_OTHER

HRESULT WebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                      EventRegistrationToken*) {
    registrations.push_back(L"DownloadStarting");
    downloadStarting_.emplace_back(h);
    return S_OK;
}

HRESULT WebView::get_CookieManager(ICoreWebView2CookieManager** m) {
    return cookies.CopyTo(m);
}
HRESULT WebView::get_Profile(ICoreWebView2Profile** p) {
    return profile->QueryInterface(IID_ICoreWebView2Profile, reinterpret_cast<void**>(p));
}
namespace {

// The view's list, asked of the view as an object of its own, as the engine hands it out.
class NavigationEntriesOf final : public Object<ICoreWebView2NavigationEntries> {
public:
    explicit NavigationEntriesOf(WebView* view) : view_(view) {}
    HRESULT STDMETHODCALLTYPE get_NavigationEntries(LPWSTR* json) override {
        const std::wstring& text = view_->navigationEntries;
        *json = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
        if (!*json)
            return E_OUTOFMEMORY;
        std::copy(text.begin(), text.end(), *json);
        (*json)[text.size()] = L'\0';
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override { return iid == IID_ICoreWebView2NavigationEntries; }

private:
    ComPtr<WebView> view_;
};

} // namespace

HRESULT WebView::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_ICoreWebView2NavigationEntries && !navigationEntries.empty()) {
        *object = static_cast<ICoreWebView2NavigationEntries*>(new NavigationEntriesOf(this));
        return S_OK;
    }
    return Object::QueryInterface(iid, object);
}

bool WebView::Accepts(REFIID iid) const {
    if (iid == IID_ICoreWebView2)
        return true;
    return newerInterfaces && (iid == IID_ICoreWebView2_2 || iid == IID_ICoreWebView2_4 ||
                               iid == IID_ICoreWebView2_13 || iid == IID_ICoreWebView2_14 ||
                               iid == IID_ICoreWebView2_15 || iid == IID_ICoreWebView2_16 ||
                               iid == IID_ICoreWebView2_11 || iid == IID_ICoreWebView2_17);
}
HRESULT WebView::ReloadIgnoringCache() {
    ++reloadsIgnoringCache;
    return S_OK;
}
HRESULT WebView::add_ProcessFailed(ICoreWebView2RenderProcessFailedEventHandler* h,
                                   EventRegistrationToken*) {
    registrations.push_back(L"ProcessFailed");
    processFailed_.emplace_back(h);
    return S_OK;
}

// ---- Controller and environment ----------------------------------------------------------

Controller::Controller(HWND parentWindow) : parent(parentWindow) {
    view.Attach(new WebView);
}

// Counts each call that shows the view, even if it was visible already: TRUE, TRUE, FALSE gives
// timesShown two more than before. Hiding leaves the count alone.
HRESULT Controller::put_IsVisible(BOOL v) {
    visible = v;
    if (v)
        ++timesShown;
    return S_OK;
}
HRESULT Controller::put_Bounds(RECT r) {
    bounds = r;
    return S_OK;
}
HRESULT Controller::put_ZoomFactor(double z) {
    zoom = z;
    return S_OK;
}
// Fails once the controller is closed and leaves the output pointer untouched. The AddRef below is
// needed because Get returns a bare pointer, while the caller will release what it receives.
HRESULT Controller::get_CoreWebView2(ICoreWebView2** v) {
    if (closed)
        return E_FAIL;
    *v = view.Get();
    view->AddRef();
    return S_OK;
}
// Marks the controller closed but keeps the view object, so a test can still examine its records.
// Whether the view's handlers go too depends on dropHandlersOnClose.
HRESULT Controller::Close() {
    closed = true;
    visible = FALSE;
    if (dropHandlersOnClose)
        view->DropHandlers();
    return S_OK;
}
HRESULT Controller::get_ZoomFactor(double* z) {
    *z = zoom;
    return S_OK;
}
HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
    ++focusMoves;
    return S_OK;
}
HRESULT Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                              EventRegistrationToken*) {
    // These handlers belong to the controller, not the view, so DropHandlers and HandlerCount
    // don't cover them. After Close, OfferKey no longer calls them.
    acceleratorKeys_.emplace_back(h);
    return S_OK;
}
bool Controller::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2Controller;
}

namespace {

// Describes one key event and carries the answer back: a handler calls put_Handled, and OfferKey
// reads the field after the handlers have run.
class AcceleratorKeyArgs final : public Object<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT vk) : kind_(kind), vk_(vk) {}
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* k) override {
        *k = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* vk) override {
        *vk = vk_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* l) override {
        *l = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* h) override {
        *h = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override {
        handled = h;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2AcceleratorKeyPressedEventArgs;
    }

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT vk_;
};

} // namespace

// Offers a key to the browser before the page would get it, and returns true if it was taken. With
// several handlers the last put_Handled call decides, as they share one argument object.
bool Controller::OfferKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey) {
    if (closed)
        return false;
    ComPtr<Controller> self(this); // a handler may close the tab, and with it this controller
    // Writing through GetAddressOf on the empty pointer has the same effect as Attach: it takes
    // over the new object's first reference without adding another.
    ComPtr<AcceleratorKeyArgs> args;
    *args.GetAddressOf() = new AcceleratorKeyArgs(kind, virtualKey);
    // A copy, because a handler may register another one while the loop runs. The loop doesn't
    // look at closed again, so the remaining handlers are still called if an earlier one closes
    // the controller.
    const auto handlers = acceleratorKeys_;
    for (const auto& handler : handlers)
        handler->Invoke(this, args.Get());
    return args->handled != FALSE;
}

// Answers one controller request. On success the handler and the caller share the new controller;
// with a failing hr the handler gets that code with a null controller, and the returned pointer is
// empty.
ComPtr<Controller> Environment::CompleteController(size_t index, HRESULT hr) {
    // Copied, since the handler may request another controller and the growing vector would
    // invalidate a reference. The stored handler is released before the call, so the same request
    // isn't answered twice.
    auto pendingCreation = pending.at(index);
    pending.at(index).handler.Reset();
    ComPtr<Controller> controller;
    if (SUCCEEDED(hr))
        controller.Attach(new Controller(pendingCreation.parent));
    if (pendingCreation.handler)
        pendingCreation.handler->Invoke(hr, controller.Get());
    return controller;
}
HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) {
    pending.push_back({parent, h});
    return S_OK;
}
bool WebResourceResponse::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2WebResourceResponse;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int statusCode,
                                               LPCWSTR reasonPhrase, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    ComPtr<WebResourceResponse> made;
    made.Attach(new WebResourceResponse());
    made->hasContent = content != nullptr;
    made->statusCode = statusCode;
    made->reasonPhrase = reasonPhrase ? reasonPhrase : L"";
    made->headers = headers ? headers : L"";
    char buffer[4096];
    ULONG read = 0;
    while (content && SUCCEEDED(content->Read(buffer, sizeof(buffer), &read)) && read > 0)
        made->body.append(buffer, read);
    responses.push_back(made);
    return made.CopyTo(response);
}
bool Environment::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2Environment || iid == IID_ICoreWebView2Environment2 ||
           iid == IID_ICoreWebView2Environment10;
}

HRESULT Environment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
    ComPtr<ControllerOptions> made;
    made.Attach(new ControllerOptions());
    return made.CopyTo(options);
}

HRESULT Environment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) {
    // Stays FALSE when no options are given, so such a request counts as a normal one.
    BOOL inPrivate = FALSE;
    if (options)
        options->get_IsInPrivateModeEnabled(&inPrivate);
    // The private flag is stored by value at the time of the request, so changing the options
    // object afterwards has no effect on the pending entry.
    pending.push_back({parent, h, inPrivate != FALSE});
    return S_OK;
}

HRESULT ControllerOptions::get_IsInPrivateModeEnabled(BOOL* value) {
    *value = inPrivate ? TRUE : FALSE;
    return S_OK;
}
HRESULT ControllerOptions::put_IsInPrivateModeEnabled(BOOL value) {
    inPrivate = value != FALSE;
    return S_OK;
}
bool ControllerOptions::Accepts(REFIID iid) const {
    return iid == IID_ICoreWebView2ControllerOptions;
}

namespace {

// Serves both failure events: the environment's uses the default kind, a browser process exit,
// while a view's passes the kind the test chose.
class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                                   COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* v) override {
        *v = kind_;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2ProcessFailedEventArgs;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

} // namespace

// Reports a failure to the handlers registered on this view. Those on the environment are a
// separate list, reached by Environment::FireProcessFailed.
void WebView::FirePageProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    ComPtr<ProcessFailedArgs> args;
    args.Attach(new ProcessFailedArgs(kind));
    FireAll(processFailed_, static_cast<ICoreWebView2*>(this), args.Get());
}

namespace {

class FindResultArgs final : public Object<ICoreWebView2FindResultChangedEventArgs> {
public:
    FindResultArgs(UINT32 count, INT32 index) : count_(count), index_(index) {}
    HRESULT STDMETHODCALLTYPE get_MatchCount(UINT32* count) override {
        *count = count_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ActiveMatchIndex(INT32* index) override {
        *index = index_;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2FindResultChangedEventArgs;
    }

private:
    UINT32 count_;
    INT32 index_;
};

} // namespace

// Passes the count and index through unchecked, so a test must supply a pair that makes sense
// together.
void WebView::FireFindResult(UINT32 count, INT32 index) {
    ComPtr<FindResultArgs> args;
    args.Attach(new FindResultArgs(count, index));
    FireAll(findResult_, static_cast<ICoreWebView2*>(this), args.Get());
}

// The find methods share one log, so a test sees their order: searching for "cat", stepping on and
// closing gives "start:cat", "next", "stop". Null text is logged as "start:". No result is
// reported until FireFindResult.
HRESULT WebView::StartFind(LPCWSTR text) {
    finds.push_back(L"start:" + std::wstring(text ? text : L""));
    return S_OK;
}
HRESULT WebView::FindNext() {
    finds.push_back(L"next");
    return S_OK;
}
HRESULT WebView::FindPrevious() {
    finds.push_back(L"previous");
    return S_OK;
}
HRESULT WebView::StopFind() {
    finds.push_back(L"stop");
    return S_OK;
}
HRESULT WebView::add_FindResultChanged(ICoreWebView2FindResultChangedEventHandler* h,
                                       EventRegistrationToken*) {
    registrations.push_back(L"FindResultChanged");
    findResult_.emplace_back(h);
    return S_OK;
}
HRESULT WebView::remove_FindResultChanged(EventRegistrationToken) {
    return S_OK;
}
HRESULT WebView::add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler*,
                                          EventRegistrationToken*) {
    // Only the name is recorded; the handler isn't stored, so it doesn't add to HandlerCount.
    registrations.push_back(L"ContextMenuRequested");
    return S_OK;
}
HRESULT WebView::remove_ContextMenuRequested(EventRegistrationToken) {
    return S_OK;
}

HRESULT Environment::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                       EventRegistrationToken*) {
    processFailed_.push_back(h);
    return S_OK;
}

void Environment::FireProcessFailed() {
    ComPtr<Environment> self(this); // a handler may release the environment
    // Moves the handlers out, so each registration hears a single failure. A second call reaches
    // only those added since, including any added during these callbacks.
    auto handlers = std::move(processFailed_);
    processFailed_.clear();
    ComPtr<ProcessFailedArgs> args;
    args.Attach(new ProcessFailedArgs());
    for (const auto& handler : handlers)
        handler->Invoke(this, args.Get());
}

// Takes the parameters of WebView2's own environment creation function, so it can be used in its
// place. It returns success at once, and the handler waits until CompleteEnvironment is called.
HRESULT STDAPICALLTYPE
Factory(PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    PendingEnvironments.push_back({userDataFolder ? userDataFolder : L"", handler});
    return S_OK;
}

// Answers one Factory call in the same way as CompleteController: the entry is copied and its
// handler released before the callback, which may itself ask for another environment. With a
// failing hr the handler gets a null environment and the result is empty.
ComPtr<Environment> CompleteEnvironment(size_t index, HRESULT hr) {
    auto pendingCreation = PendingEnvironments.at(index);
    PendingEnvironments.at(index).handler.Reset();
    ComPtr<Environment> environment;
    if (SUCCEEDED(hr))
        environment.Attach(new Environment(pendingCreation.userDataFolder));
    if (pendingCreation.handler)
        pendingCreation.handler->Invoke(hr, environment.Get());
    return environment;
}

// Also releases handlers still waiting for an answer, so objects from one test aren't kept alive
// into the next and indexes start at 0 again.
void Reset() {
    PendingEnvironments.clear();
}

} // namespace fake
