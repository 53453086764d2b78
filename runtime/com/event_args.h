// Event-argument objects handed to the host's handlers.
#pragma once

#include "com/com_object.h"

namespace rt {

// Carries the details of navigation and web message events to the host's handlers. The values are
// fixed at construction and nothing here changes them afterwards; string getters hand them out
// through CopyOut, while the others refuse a null out pointer with E_POINTER.
class NavigationStartingArgs : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }

private:
    std::wstring uri_;
};

// The two values are stored as given and not checked against each other, so whoever raises the
// event must pass a matching pair.
class NavigationCompletedArgs : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
public:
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

// Holds no data; a handler that wants the new address asks the web view's get_Source.
class SourceChangedArgs : public ComObject<ICoreWebView2SourceChangedEventArgs> {};

// The message must already be JSON when it comes in, since nothing here encodes it: the text hi
// has to arrive with its quotes.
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

} // namespace rt
