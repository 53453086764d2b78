// Event arguments of the page-policy events as the engine would pass them, recording what the
// browser's handlers set on them.
#pragma once

#include "fake_engine.h"

namespace fake {

// These objects carry one event's data between a test and a handler: the test fills public fields,
// the getters serve them, and the setters store what the handler decided so the test can read it
// afterwards. Setters act on nothing; they record the value and return S_OK. The new-window and
// resource arguments also own a second object, the deferral or the request, and hand it out with
// an added reference. Reference counting and interface lookup come from Object, whose count starts
// at one.
class Deferral final : public Object<ICoreWebView2Deferral> {
public:
    int completions = 0;
    HRESULT STDMETHODCALLTYPE Complete() override {
        ++completions;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override { return iid == IID_ICoreWebView2Deferral; }
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs2> {
public:
    // Attach takes over the reference the new object is born with. Plain assignment would add a
    // second one, and the deferral would never be deleted.
    NewWindowArgs() { deferral.Attach(new Deferral()); }
    bool background = false; // a link the user opened in a tab of its own
    ComPtr<ICoreWebView2> newWindow;
    bool handled = false;
    int deferralsTaken = 0;
    ComPtr<Deferral> deferral;

    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
        // The ComPtr takes its own reference, so the view stays alive as long as these arguments
        // do or until another view replaces it.
        newWindow = view;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        // Any nonzero BOOL counts as true, so 2 is stored as true.
        handled = value != FALSE;
        return S_OK;
    }
    // Every call returns the same deferral, so its completions add up: two calls, each followed by
    // Complete, leave deferralsTaken and completions both at 2.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        ++deferralsTaken;
        return deferral.CopyTo(out);
    }
    std::wstring uri; // what the page asked the new window to load
    // Each call allocates a fresh CoTaskMem copy, which the caller must free.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = CoString(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsBackgroundTab(BOOL* out) override {
        *out = background ? TRUE : FALSE;
        return S_OK;
    }

protected:
    // The newer interface derives from the older one, so one pointer serves both ids.
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2NewWindowRequestedEventArgs ||
               iid == IID_ICoreWebView2NewWindowRequestedEventArgs2;
    }
};

class PermissionArgs final : public Object<ICoreWebView2PermissionRequestedEventArgs> {
public:
    explicit PermissionArgs(COREWEBVIEW2_PERMISSION_KIND k, bool readable = true)
        : kind(k), kindReadable(readable) {}
    COREWEBVIEW2_PERMISSION_KIND kind;
    bool kindReadable;
    // Tells a handler that explicitly set DEFAULT from one that set nothing, since state reads the
    // same in both cases.
    bool stateSet = false;
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
        // On failure the output is left unwritten, so a caller must check the result before using
        // the kind.
        if (!kindReadable)
            return E_FAIL;
        *out = kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
        stateSet = true;
        state = value;
        return S_OK;
    }
    std::wstring uri; // the asking origin
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = CoString(uri);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2PermissionRequestedEventArgs;
    }
};

class CertificateErrorArgs final
    : public Object<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
public:
    // The action already starts as CANCEL, so only this flag shows that a handler chose to cancel.
    bool actionSet = false;
    COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action =
        COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL;
    HRESULT STDMETHODCALLTYPE
    put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION value) override {
        actionSet = true;
        action = value;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2ServerCertificateErrorDetectedEventArgs;
    }
};

class WebResourceRequest final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit WebResourceRequest(std::wstring u) : uri(std::move(u)) {}
    std::wstring uri;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = CoString(uri);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override { return iid == IID_ICoreWebView2WebResourceRequest; }
};

class WebResourceRequestedArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit WebResourceRequestedArgs(const std::wstring& uri) {
        request.Attach(new WebResourceRequest(uri));
    }
    ComPtr<WebResourceRequest> request;
    // Stays null until a handler supplies a response.
    ComPtr<ICoreWebView2WebResourceResponse> response;

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
        return request.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        response = value;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2WebResourceRequestedEventArgs;
    }
};

} // namespace fake
