/*
 * Recognises the responses this runtime built, parses header text, and implements the event
 * argument methods through which a host reads a request or document and puts a response. Both
 * put_Response methods go through From, so what they store is always the runtime's own class and
 * its fields can be read directly.
 */
#include "objects/web_resource.h"

#include <shlwapi.h>

namespace rt {

WebResourceResponse* WebResourceResponse::From(ICoreWebView2WebResourceResponse* response) {
    if (!response) {
        return nullptr;
    }
    // Serves only to prove identity; the smart pointer releases the reference QueryInterface
    // added.
    ComPtr<IUnknown> tag;
    if (FAILED(response->QueryInterface(__uuidof(RuntimeResponseTag),
                                        reinterpret_cast<void**>(tag.GetAddressOf())))) {
        return nullptr;
    }
    // The tag answers with the primary interface of a WebResourceResponse.
    return static_cast<WebResourceResponse*>(response);
}

// Keeps order and duplicates, and strips blanks only in front of a value. "A: 1", "bad", ":x" and
// "B:" on four lines give ("A", "1") and ("B", "").
std::vector<std::pair<std::string, std::string>> ParseHeaderLines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> headers;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t colon = line.find(':');
        if (colon != std::string::npos && colon > 0) {
            size_t value = line.find_first_not_of(" \t", colon + 1);
            headers.emplace_back(line.substr(0, colon),
                                 value == std::string::npos ? "" : line.substr(value));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return headers;
}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    if (!request) {
        return E_POINTER;
    }
    return request_.CopyTo(request);
}

// Null withdraws an earlier response; a foreign one is refused and the earlier one stays.
HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    if (!response) {
        response_.Reset();
        return S_OK;
    }
    WebResourceResponse* ours = WebResourceResponse::From(response);
    if (!ours) {
        return E_INVALIDARG;
    }
    response_ = ours;
    return S_OK;
}

// Each call makes a new stream with its own copy of the body, so one reader's position does not
// affect another's.
HRESULT DocumentResponseArgs::get_Content(IStream** content) {
    if (!content) {
        return E_POINTER;
    }
    *content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()),
                                 static_cast<UINT>(body_.size()));
    return *content ? S_OK : E_OUTOFMEMORY;
}

HRESULT DocumentResponseArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    if (!response) {
        response_.Reset();
        return S_OK;
    }
    WebResourceResponse* ours = WebResourceResponse::From(response);
    if (!ours) {
        return E_INVALIDARG;
    }
    response_ = ours;
    return S_OK;
}

} // namespace rt
