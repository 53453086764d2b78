// The engine contract, continued: what a browser drawing its own chrome learns of the page under
// the pointer and of its full-screen state. Included by webview_api.h at its end, after the view
// interfaces these extend; never included alone.
#pragma once

// Where a link goes: the text the engine would show in its status bubble (the address of the link
// under the pointer, or nothing), for a browser that draws the bubble itself; and a page's own
// full-screen request, for a browser that shows full screen itself.
QB_ENGINE_INTERFACE(ICoreWebView2_12, 0x2b2c6f3d, 0x5a41, 0x4e87, 0x9c, 0x6e, 0x1d, 0x73, 0xb8, 0x20, 0x4f, 0x95)
QB_ENGINE_INTERFACE(ICoreWebView2StatusBarTextChangedEventHandler, 0x71d0e6a2, 0x3c8b, 0x4f1e, 0xa4, 0x57, 0x90, 0x2e, 0x6b, 0xd1, 0x38, 0xc4)

QB_ENGINE_INTERFACE(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0x5d8b3e41, 0x7c2a, 0x4b90, 0x8e, 0x13, 0xa6, 0x4f, 0x0c, 0x92, 0xd7, 0x58)

QB_HANDLER(ICoreWebView2StatusBarTextChangedEventHandler, ICoreWebView2* sender, IUnknown* args);
QB_HANDLER(ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2* sender,
           IUnknown* args);

struct ICoreWebView2_12 : public ICoreWebView2_70 {
    // Raised on the GUI thread when the status text changed: the pointer came onto a link of the
    // page's main frame or of a frame of the same origin (the text is the link's absolute
    // address), moved to another link, or left it (the text is empty). Raised whatever
    // IsStatusBarEnabled says, since the engine draws no bubble of its own.
    virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(
        ICoreWebView2StatusBarTextChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) = 0;
    // The current status text; empty when the pointer is on no link.
    virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) = 0;
    // Raised on the GUI thread when the page's main document gains or loses its full-screen
    // element (a video's full-screen button, requestFullscreen, exitFullscreen, the document
    // going away). The host decides what full screen looks like: the engine only tells.
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;
};
