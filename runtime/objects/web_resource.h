// The objects of a resource request: the request the host reads, the response it builds with
// the environment, and the event arguments that carry both.
#pragma once

#include "objects/com_object.h"

#include <string>
#include <utility>
#include <vector>

namespace rt {

// Answers QueryInterface only on responses this runtime built, so that a response of another
// origin is refused instead of being taken for one of ours.
struct RuntimeResponseTag : public IUnknown {};

} // namespace rt

__CRT_UUID_DECL(rt::RuntimeResponseTag, 0x3b1f6f0e, 0x54d2, 0x4c55, 0x9a, 0x1e, 0x5e, 0x0c, 0x6d,
                0x27, 0x81, 0x4a)

namespace rt {

// A response the host built: what Chromium answers a paused request with.
class WebResourceResponse : public ComObject<ICoreWebView2WebResourceResponse, RuntimeResponseTag> {
public:
    int statusCode = 200;
    std::string reasonPhrase;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The runtime's own response behind an interface pointer, or null for anything else.
    static WebResourceResponse* From(ICoreWebView2WebResourceResponse* response);
};

// "Name: value" lines separated by CR LF (or LF) as pairs; lines without a name are skipped.
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(const std::string& text);

class WebResourceRequest : public ComObject<ICoreWebView2WebResourceRequest> {
public:
    explicit WebResourceRequest(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }

private:
    std::wstring uri_;
};

class WebResourceRequestedArgs
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs2,
                       ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit WebResourceRequestedArgs(
        std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_KIND kind = COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER)
        : request_(MakeCom<WebResourceRequest>(std::move(uri))), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE get_ResourceKind(COREWEBVIEW2_WEB_RESOURCE_KIND* kind) override {
        if (!kind)
            return E_POINTER;
        *kind = kind_;
        return S_OK;
    }

    // The response a handler put, if any.
    const ComPtr<WebResourceResponse>& Response() const { return response_; }

private:
    ComPtr<WebResourceRequest> request_;
    ComPtr<WebResourceResponse> response_;
    COREWEBVIEW2_WEB_RESOURCE_KIND kind_;
};

// A document response of a type the host takes over, with its whole body.
class DocumentResponseArgs : public ComObject<ICoreWebView2DocumentResponseReceivedEventArgs> {
public:
    DocumentResponseArgs(std::wstring uri, std::wstring mimeType, std::wstring contentDisposition,
                         std::string body)
        : uri_(std::move(uri)), mimeType_(std::move(mimeType)),
          contentDisposition_(std::move(contentDisposition)), body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) override {
        return CopyOut(mimeType_, mimeType);
    }
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) override {
        return CopyOut(contentDisposition_, contentDisposition);
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;

    const ComPtr<WebResourceResponse>& Response() const { return response_; }

private:
    std::wstring uri_;
    std::wstring mimeType_;
    std::wstring contentDisposition_;
    std::string body_;
    ComPtr<WebResourceResponse> response_;
};

} // namespace rt
