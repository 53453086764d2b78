// The controller: the page's place in the host window (bounds, visibility, zoom) and its view
// window. Releasing the last reference closes the page.
#pragma once

#include "com/webview.h"
#include "view/view_window.h"

namespace rt {

class Controller : public ComObject<ICoreWebView2Controller> {
public:
    Controller(HWND parent, std::shared_ptr<Page> page);
    ~Controller() override;

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) override;

    // The view window (tests reach the painted page and its input through it).
    HWND ViewHandle() const { return view_ ? view_->Handle() : nullptr; }

protected:
    void OnFinalRelease() override { Close(); }

private:
    void UpdateViewport();
    // The view's question whether the host takes a key; true when a handler marked it handled.
    bool OfferAcceleratorKey(UINT message, unsigned virtualKey, LPARAM lParam);

    std::shared_ptr<Page> page_;
    ComPtr<WebView> webView_;
    std::unique_ptr<ViewWindow> view_;
    bool visible_ = false;
    RECT bounds_{};
    double zoom_ = 1.0;
    bool closed_ = false;
    HandlerList<ICoreWebView2AcceleratorKeyPressedEventHandler> acceleratorKeyPressed_;
};

} // namespace rt
