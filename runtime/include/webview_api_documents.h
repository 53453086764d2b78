// The engine contract, continued: documents the engine cannot show itself. Included by
// webview_api.h at its end, after the view interfaces these extend; never included alone.
//
// The host names the types it shows in its own way (PDF: the engine's own viewer draws nothing
// into the view's frames); the engine hands it each such document as received, and the host
// answers with the document the view shows in its place, at the same address.
#pragma once

QB_ENGINE_INTERFACE(ICoreWebView2_70, 0x1d6a0c3e, 0x7b42, 0x4f19, 0x9e, 0x2d, 0x61, 0xc8, 0x05, 0xa7, 0x3b, 0x94)
QB_ENGINE_INTERFACE(ICoreWebView2DocumentResponseReceivedEventArgs, 0x5c0e8b17, 0x2f6d, 0x4a83, 0xb1, 0x9a, 0x7e, 0x44, 0xd2, 0x06, 0xc5, 0x38)
QB_ENGINE_INTERFACE(ICoreWebView2DocumentResponseReceivedEventHandler, 0xa3f1d920, 0x6c57, 0x4e0b, 0x8d, 0x14, 0x39, 0xb6, 0x7a, 0xe2, 0x51, 0x0f)

QB_HANDLER(ICoreWebView2DocumentResponseReceivedEventHandler, ICoreWebView2* sender,
           ICoreWebView2DocumentResponseReceivedEventArgs* args);

struct ICoreWebView2_70 : public ICoreWebView2_40 {
    // From now on a successful (2xx) document response of this MIME type ("application/pdf";
    // compared without parameters and case) raises DocumentResponseReceived before the view
    // shows it, in the main frame and in frames. A response the server marks as an attachment
    // stays a download and is not raised.
    virtual HRESULT STDMETHODCALLTYPE AddDocumentResponseFilter(LPCWSTR mimeType) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentResponseReceived(
        ICoreWebView2DocumentResponseReceivedEventHandler* handler,
        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentResponseReceived(
        EventRegistrationToken token) = 0;
};

// One document response, raised on the GUI thread once its whole body has arrived. The view
// shows the response a handler put, with the document's address and the cookies the server set;
// without one, the response as received.
struct ICoreWebView2DocumentResponseReceivedEventArgs : public IUnknown {
    // The document's address (without its fragment).
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // The response's MIME type, lower case, without parameters.
    virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) = 0;
    // The Content-Disposition header as sent ("" when none): it may name the file.
    virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;
    // The body as received, a new stream at its start on every call.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    // A response built with CreateWebResourceResponse.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};
