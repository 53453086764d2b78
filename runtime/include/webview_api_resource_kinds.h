// The engine contract, continued: what an intercepted request fetches, for the request
// filter's rules. Included by webview_api.h at its end, after the event arguments this extends;
// never included alone.
#pragma once

QB_ENGINE_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs2, 0x7a3c90e4, 0x51d2, 0x4b8e, 0x9f, 0x06, 0x2c, 0x6e, 0xd1, 0x47, 0xa8, 0x35)

// The kinds a request can be beside those of COREWEBVIEW2_WEB_RESOURCE_CONTEXT.
typedef enum COREWEBVIEW2_WEB_RESOURCE_KIND {
    COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER = 0,
    COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT = 1, // the document of the view itself
    COREWEBVIEW2_WEB_RESOURCE_KIND_FRAME_DOCUMENT = 2, // a frame's document
    COREWEBVIEW2_WEB_RESOURCE_KIND_STYLESHEET = 3,
    COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE = 4,
    COREWEBVIEW2_WEB_RESOURCE_KIND_MEDIA = 5,
    COREWEBVIEW2_WEB_RESOURCE_KIND_FONT = 6,
    COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT = 7,
    COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST = 8, // XHR and fetch()
    COREWEBVIEW2_WEB_RESOURCE_KIND_WEBSOCKET = 9,
    COREWEBVIEW2_WEB_RESOURCE_KIND_PING = 10, // pings and beacons
} COREWEBVIEW2_WEB_RESOURCE_KIND;

struct ICoreWebView2WebResourceRequestedEventArgs2
    : public ICoreWebView2WebResourceRequestedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE get_ResourceKind(COREWEBVIEW2_WEB_RESOURCE_KIND* kind) = 0;
};
