// Event-argument objects handed to the host's handlers.
#pragma once

#include "objects/com_object.h"

namespace rt {

// Owns its address text, so a handler that holds a reference past the event still reads the same
// address. Each get_Uri call allocates a new copy for the caller to free.
class NavigationStartingArgs : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }

private:
    std::wstring uri_;
};

// Which process of the engine failed: the whole engine (raised by the environment) or the one
// behind a view's page (raised by the view).
class ProcessFailedArgs : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
public:
    // Without an argument the object reports the exit of the whole engine, so code that raises the
    // event for one page's process has to pass its own kind.
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                                   COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        if (!kind) {
            return E_POINTER;
        }
        *kind = kind_;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class NavigationCompletedArgs : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
public:
    // Both values are kept as given and not compared with each other, so the caller must pass a
    // status that fits success.
    NavigationCompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status)
        : success_(success), status_(status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        if (!success) {
            return E_POINTER;
        }
        *success = success_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
        if (!status) {
            return E_POINTER;
        }
        *status = status_;
        return S_OK;
    }

private:
    bool success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

// Adds no data to the event: the base supplies the reference counting and QueryInterface, and a
// handler has to get the new address elsewhere.
class SourceChangedArgs : public ComObject<ICoreWebView2SourceChangedEventArgs> {};

// Hands the message out exactly as the maker passed it, neither parsed nor checked, so json must
// already be serialized JSON text.
class WebMessageArgs : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    WebMessageArgs(std::wstring json, std::wstring source)
        : json_(std::move(json)), source_(std::move(source)) {}
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        return CopyOut(json_, json);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        return CopyOut(source_, source);
    }

private:
    std::wstring json_;
    std::wstring source_;
};

// Carries data both ways: the key's details go to the handlers, and their decision comes back
// through put_Handled to whoever raised the event, which reads Handled() after the handlers
// return. HandlerList passes one object to each handler, so the last put wins: TRUE and then FALSE
// leaves the key unhandled.
class AcceleratorKeyArgs : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam)
        : kind_(kind), virtualKey_(virtualKey), lParam_(lParam) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
        return Out(kind_, kind);
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) override {
        return Out(virtualKey_, virtualKey);
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override {
        return Out(lParam_, lParam);
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return Out(handled_, handled); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        // Any nonzero value becomes TRUE, so a handler that puts 2 reads back 1 and a comparison
        // with TRUE holds.
        handled_ = handled ? TRUE : FALSE;
        return S_OK;
    }
    bool Handled() const { return handled_ != FALSE; }

private:
    // T is deduced from both parameters, so a field must have exactly the type its getter writes.
    // That is why handled_ is a BOOL: a bool with a BOOL* would not compile.
    template <typename T> static HRESULT Out(T value, T* out) {
        if (!out) {
            return E_POINTER;
        }
        *out = value;
        return S_OK;
    }

    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT virtualKey_;
    INT lParam_;
    BOOL handled_ = FALSE;
};

class ServerCertificateErrorArgs
    : public ComObject<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
public:
    // Chromium keeps its own handling whatever the host chooses: its error page for a page, a
    // failed request for anything else. Going on despite the error is not offered.
    HRESULT STDMETHODCALLTYPE
    put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override {
        switch (action) {
        // Both choices match what happens anyway, so they succeed and nothing is stored.
        case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT:
        case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL:
            return S_OK;
        // Refused openly, so that the host learns its choice has no effect instead of taking S_OK
        // for consent.
        case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW:
            return E_NOTIMPL;
        default:
            return E_INVALIDARG;
        }
    }
};

} // namespace rt
