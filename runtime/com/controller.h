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

    // The view window (tests reach the painted page and its input through it).
    HWND ViewHandle() const { return view_ ? view_->Handle() : nullptr; }

protected:
    void OnFinalRelease() override { Close(); }

private:
    void UpdateViewport();

    std::shared_ptr<Page> page_;
    ComPtr<WebView> webView_;
    std::unique_ptr<ViewWindow> view_;
    bool visible_ = false;
    RECT bounds_{};
    double zoom_ = 1.0;
    bool closed_ = false;
};

} // namespace rt
