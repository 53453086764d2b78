// The engine contract: every interface, enumeration and export the browser uses to reach its web
// engine. The runtime library (WebView2Loader.dll) implements it; the browser includes nothing
// else of the runtime. Interface identifiers are this project's own. Methods appear in one
// fixed order, which is the binary layout: never reorder, only append.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>
#include <eventtoken.h>

#define QB_ENGINE_INTERFACE(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                      \
    struct name;                                                                                 \
    inline constexpr IID IID_##name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};             \
    __CRT_UUID_DECL(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

// ---------------------------------------------------------------------------------------------
// Enumerations (values are part of the contract)

typedef enum COREWEBVIEW2_BROWSING_DATA_KINDS {
    COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE = 16,
    COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE = 32,
    COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES = 64,
    COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE = 256,
    COREWEBVIEW2_BROWSING_DATA_KINDS_DOWNLOAD_HISTORY = 512,
    COREWEBVIEW2_BROWSING_DATA_KINDS_BROWSING_HISTORY = 4096,
} COREWEBVIEW2_BROWSING_DATA_KINDS;

typedef enum COREWEBVIEW2_PERMISSION_KIND {
    COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
    COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
    COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
    COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
    COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
    COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS = 5,
    COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ = 6,
} COREWEBVIEW2_PERMISSION_KIND;

typedef enum COREWEBVIEW2_PERMISSION_STATE {
    COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
    COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
    COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
} COREWEBVIEW2_PERMISSION_STATE;

typedef enum COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION {
    COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW = 0,
    COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL = 1,
    COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT = 2,
} COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION;

typedef enum COREWEBVIEW2_PREFERRED_COLOR_SCHEME {
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_AUTO = 0,
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT = 1,
    COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK = 2,
} COREWEBVIEW2_PREFERRED_COLOR_SCHEME;

typedef enum COREWEBVIEW2_DOWNLOAD_STATE {
    COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS = 0,
    COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED = 1,
    COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED = 2,
} COREWEBVIEW2_DOWNLOAD_STATE;

typedef enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET = 2,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE = 3,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA = 4,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT = 5,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT = 6,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST = 7,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH = 8,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER = 16,
} COREWEBVIEW2_WEB_RESOURCE_CONTEXT;

// Why a navigation failed; UNKNOWN also covers success.
typedef enum COREWEBVIEW2_WEB_ERROR_STATUS {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
    COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
    COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
    COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
    COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
    COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
    COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
} COREWEBVIEW2_WEB_ERROR_STATUS;

// Which key message an accelerator key event reports: WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or
// WM_SYSKEYUP.
typedef enum COREWEBVIEW2_KEY_EVENT_KIND {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
} COREWEBVIEW2_KEY_EVENT_KIND;

// Why an engine stopped serving its environment.
typedef enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    // The browser process ended or its connection dropped: every view of the environment is
    // dead, and creating a new environment starts a new browser process.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // The process that ran one view's page ended (it crashed or was killed): that view shows
    // nothing until it is reloaded or navigated, which starts a new one. Other views go on.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The process that runs one view's page stopped answering.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
} COREWEBVIEW2_PROCESS_FAILED_KIND;

// Why the host moves the keyboard focus into a view.
typedef enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
} COREWEBVIEW2_MOVE_FOCUS_REASON;

// ---------------------------------------------------------------------------------------------
// Interface identifiers

QB_ENGINE_INTERFACE(ICoreWebView2EnvironmentOptions, 0x61cbbd46, 0xc8d6, 0x4591, 0x9d, 0x8c, 0x77, 0x6e, 0xba, 0x7a, 0x52, 0xe9)
QB_ENGINE_INTERFACE(ICoreWebView2Environment, 0xf0e16452, 0x2e9f, 0x4ff3, 0x85, 0xa8, 0x3d, 0x93, 0x4d, 0x2d, 0xeb, 0xb2)
QB_ENGINE_INTERFACE(ICoreWebView2Environment10, 0xe8a30566, 0xb091, 0x41cc, 0xb1, 0xae, 0x22, 0xcc, 0x1d, 0x83, 0xf9, 0x02)
QB_ENGINE_INTERFACE(ICoreWebView2ControllerOptions, 0xdf8c5e82, 0xd481, 0x4cd2, 0xa9, 0x43, 0xeb, 0x80, 0x65, 0xc6, 0xe3, 0xaf)
QB_ENGINE_INTERFACE(ICoreWebView2Controller, 0xafc1bdf7, 0xc509, 0x49d9, 0xb5, 0x54, 0x4f, 0x16, 0x99, 0x1a, 0xbf, 0xfc)
QB_ENGINE_INTERFACE(ICoreWebView2, 0xbf8f2496, 0xf2e6, 0x4a50, 0x9c, 0xcc, 0xca, 0xc7, 0x5b, 0x41, 0x68, 0xcd)
QB_ENGINE_INTERFACE(ICoreWebView2_2, 0x7098b55f, 0x7786, 0x4135, 0xb4, 0xef, 0x89, 0x58, 0x98, 0x7c, 0x48, 0x1d)
QB_ENGINE_INTERFACE(ICoreWebView2_4, 0xbee64723, 0xc8d7, 0x4181, 0xb7, 0x5d, 0x04, 0x72, 0x58, 0xf1, 0xaa, 0x9a)
QB_ENGINE_INTERFACE(ICoreWebView2_13, 0x9c032c1f, 0xef94, 0x4057, 0xad, 0x57, 0x6e, 0xb0, 0x79, 0x62, 0x24, 0xbe)
QB_ENGINE_INTERFACE(ICoreWebView2_14, 0x2dab435c, 0x3658, 0x4b59, 0xbd, 0x44, 0x50, 0xd4, 0xd3, 0x87, 0x92, 0xd6)
QB_ENGINE_INTERFACE(ICoreWebView2Settings, 0xae105185, 0x5aeb, 0x493f, 0x86, 0xb1, 0x45, 0xa6, 0x18, 0x39, 0x12, 0x57)
QB_ENGINE_INTERFACE(ICoreWebView2Settings2, 0xc3874072, 0xf332, 0x47d0, 0xa2, 0x54, 0xcb, 0xc4, 0x37, 0x21, 0x87, 0x9d)
QB_ENGINE_INTERFACE(ICoreWebView2CookieManager, 0xce39da9e, 0x7cfe, 0x4e9b, 0xaa, 0x1f, 0x54, 0x62, 0xf0, 0x95, 0x89, 0x38)
QB_ENGINE_INTERFACE(ICoreWebView2Profile, 0xdd047595, 0x1c83, 0x4042, 0xb6, 0x3e, 0xf7, 0xf8, 0xf8, 0xea, 0x6f, 0x39)
QB_ENGINE_INTERFACE(ICoreWebView2Profile2, 0xd4ce2073, 0x62cd, 0x47da, 0xa3, 0xf4, 0x36, 0x55, 0x33, 0x6f, 0x91, 0xe7)
QB_ENGINE_INTERFACE(ICoreWebView2Deferral, 0xab5914b7, 0x9032, 0x4461, 0x8a, 0xe1, 0xd1, 0x32, 0x6d, 0xfc, 0xc6, 0x50)
QB_ENGINE_INTERFACE(ICoreWebView2NavigationStartingEventArgs, 0xafb989cc, 0x67d9, 0x4b32, 0x92, 0xab, 0x54, 0x92, 0x1b, 0x83, 0x53, 0x22)
QB_ENGINE_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, 0xc8efa994, 0x8c48, 0x4121, 0x93, 0xa5, 0x44, 0xb8, 0x0c, 0xf6, 0x41, 0x51)
QB_ENGINE_INTERFACE(ICoreWebView2SourceChangedEventArgs, 0x199680e2, 0x890f, 0x49c4, 0x81, 0xae, 0x72, 0x5b, 0x85, 0xf9, 0x19, 0x99)
QB_ENGINE_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, 0x60c0469c, 0xa34d, 0x4be9, 0x8f, 0xa5, 0xe7, 0xe4, 0xd6, 0x52, 0xd8, 0xaa)
QB_ENGINE_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, 0xc75849ea, 0x771a, 0x4e19, 0x91, 0xe6, 0x80, 0xd2, 0x27, 0x5f, 0xd9, 0xdf)
QB_ENGINE_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, 0x209f6784, 0xd097, 0x4397, 0xbd, 0x3b, 0x89, 0x25, 0x5e, 0x65, 0xed, 0x5c)
QB_ENGINE_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventArgs, 0x58483652, 0xa2e5, 0x4901, 0x80, 0x1d, 0x2c, 0xed, 0x6c, 0x40, 0x50, 0x46)
QB_ENGINE_INTERFACE(ICoreWebView2WebResourceRequest, 0x24c0bcff, 0xd107, 0x4e6e, 0x8e, 0x04, 0x18, 0x5b, 0xfa, 0x51, 0x53, 0xde)
QB_ENGINE_INTERFACE(ICoreWebView2WebResourceResponse, 0x641ae684, 0x9f65, 0x4026, 0x8f, 0xc8, 0xd4, 0x0e, 0x3a, 0xad, 0xdc, 0xfe)
QB_ENGINE_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, 0x4bf87325, 0xd678, 0x4a86, 0x8b, 0x87, 0xd2, 0x6f, 0x4b, 0x1e, 0xd6, 0xaf)
QB_ENGINE_INTERFACE(ICoreWebView2DownloadOperation, 0x84f73d01, 0x8933, 0x48ca, 0xa3, 0xb6, 0xf2, 0xf2, 0x31, 0x67, 0x9b, 0xd5)
QB_ENGINE_INTERFACE(ICoreWebView2DownloadStartingEventArgs, 0xc49c4ed6, 0xe6cd, 0x4df0, 0x81, 0xc2, 0x8d, 0xed, 0x21, 0x3d, 0x4b, 0x19)
QB_ENGINE_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0xc12348ec, 0xa98e, 0x413d, 0x8a, 0x43, 0xbe, 0x24, 0xdc, 0xba, 0xf6, 0x1f)
QB_ENGINE_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x70b3b58f, 0xa802, 0x4dd6, 0xa0, 0xc7, 0x18, 0xec, 0x21, 0x39, 0x24, 0x55)
QB_ENGINE_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler, 0x61527a7a, 0x5597, 0x4cfa, 0xa3, 0xed, 0x07, 0x69, 0xa6, 0x6e, 0x20, 0xb6)
QB_ENGINE_INTERFACE(ICoreWebView2NavigationStartingEventHandler, 0x1218ceac, 0x50ad, 0x452a, 0xa2, 0xcd, 0x5e, 0x12, 0x75, 0xb7, 0x6a, 0x24)
QB_ENGINE_INTERFACE(ICoreWebView2NavigationCompletedEventHandler, 0xe1cdd314, 0x7fee, 0x4705, 0xaf, 0x97, 0xcb, 0xc6, 0x75, 0xba, 0x45, 0xad)
QB_ENGINE_INTERFACE(ICoreWebView2SourceChangedEventHandler, 0x6ae1dd1d, 0x5a96, 0x41aa, 0xa7, 0x6e, 0xa4, 0x79, 0xd6, 0xb2, 0x95, 0x84)
QB_ENGINE_INTERFACE(ICoreWebView2HistoryChangedEventHandler, 0x0a5b5716, 0x81a4, 0x4b60, 0x90, 0xfc, 0x9d, 0xc3, 0x44, 0x0b, 0x38, 0x49)
QB_ENGINE_INTERFACE(ICoreWebView2DocumentTitleChangedEventHandler, 0x040e397a, 0x25da, 0x483b, 0x83, 0x68, 0x17, 0x4b, 0xa9, 0xe1, 0x81, 0xf2)
QB_ENGINE_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler, 0x92ef26ec, 0x77f6, 0x494b, 0x9a, 0x6b, 0x2f, 0x80, 0xe7, 0xb2, 0x3c, 0xb9)
QB_ENGINE_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler, 0xc965b6a7, 0xc5d4, 0x450c, 0x80, 0x11, 0x9c, 0x86, 0xc0, 0x6c, 0x71, 0xcf)
QB_ENGINE_INTERFACE(ICoreWebView2PermissionRequestedEventHandler, 0x2591b9f2, 0xe9cd, 0x4c17, 0xb5, 0xc9, 0xc8, 0x9b, 0x3e, 0xb5, 0xd1, 0x78)
QB_ENGINE_INTERFACE(ICoreWebView2DownloadStartingEventHandler, 0xec45dce3, 0xe865, 0x49de, 0x96, 0x51, 0x15, 0x5f, 0xde, 0xc2, 0xa3, 0x05)
QB_ENGINE_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventHandler, 0x9ab0e861, 0xd212, 0x4e2b, 0x91, 0x31, 0xc2, 0x76, 0xf7, 0xf3, 0x2f, 0xf0)
QB_ENGINE_INTERFACE(ICoreWebView2StateChangedEventHandler, 0x143a1d76, 0x7bab, 0x42d5, 0x8a, 0xcc, 0xce, 0x67, 0x3b, 0xf6, 0x4d, 0xaa)
QB_ENGINE_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler, 0x947c0de8, 0xe72c, 0x494d, 0xbf, 0xaf, 0x95, 0x2d, 0x85, 0x7e, 0x3a, 0xe7)
QB_ENGINE_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 0xb4c33878, 0xd35a, 0x47b7, 0x87, 0x78, 0x63, 0x7e, 0xaa, 0x45, 0xea, 0xb7)
QB_ENGINE_INTERFACE(ICoreWebView2ClearBrowsingDataCompletedHandler, 0x7dd11b95, 0xf7e5, 0x44c6, 0x96, 0xa3, 0x29, 0x9c, 0xf1, 0x6a, 0xd4, 0xcd)
QB_ENGINE_INTERFACE(ICoreWebView2AcceleratorKeyPressedEventArgs, 0xeec7f5e4, 0xa1e6, 0x4bf1, 0xa5, 0xe0, 0xc1, 0x41, 0x46, 0x77, 0xb6, 0x4e)
QB_ENGINE_INTERFACE(ICoreWebView2AcceleratorKeyPressedEventHandler, 0x00fe0c2d, 0x9c2f, 0x4817, 0x95, 0xf3, 0x13, 0xe1, 0x7a, 0x55, 0xbe, 0x0b)
QB_ENGINE_INTERFACE(ICoreWebView2_15, 0x52137d7c, 0xa765, 0x461d, 0xa5, 0xe7, 0xfb, 0xef, 0x58, 0x73, 0x1f, 0xe6)
QB_ENGINE_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs2, 0xe01dfb6a, 0x4a79, 0x416f, 0xba, 0xdb, 0x72, 0xd8, 0x26, 0x6b, 0xf2, 0x79)
QB_ENGINE_INTERFACE(ICoreWebView2Environment2, 0xf003e2e1, 0xe889, 0x4197, 0xa6, 0x13, 0xc3, 0xab, 0x48, 0x56, 0xd0, 0xa5)
QB_ENGINE_INTERFACE(ICoreWebView2ProcessFailedEventArgs, 0xb4da4ec1, 0xe2f9, 0x4f77, 0xb7, 0xe4, 0xd3, 0xca, 0x43, 0xfc, 0xc6, 0x8f)
QB_ENGINE_INTERFACE(ICoreWebView2ProcessFailedEventHandler, 0x32d6d152, 0xb819, 0x4faf, 0x80, 0x7e, 0x59, 0xc7, 0xb3, 0xfe, 0xdf, 0x02)
QB_ENGINE_INTERFACE(ICoreWebView2_16, 0x70c52fde, 0xa190, 0x4e4e, 0x95, 0xed, 0x25, 0xbf, 0x8d, 0xc4, 0xb2, 0x11)
QB_ENGINE_INTERFACE(ICoreWebView2RenderProcessFailedEventHandler, 0x3e642591, 0x9a2b, 0x406c, 0x82, 0xaf, 0xa5, 0xf1, 0x37, 0x72, 0x67, 0x45)
QB_ENGINE_INTERFACE(ICoreWebView2BytesReceivedChangedEventHandler, 0x8d7a1c5e, 0x3b64, 0x4f21, 0x9e, 0x07, 0x5a, 0xc3, 0x12, 0x8f, 0x6e, 0xb4)

// ---------------------------------------------------------------------------------------------
// Handlers the browser implements: one Invoke each, called on the GUI thread.

#define QB_HANDLER(name, ...)                                                                     \
    struct name : public IUnknown {                                                              \
        virtual HRESULT STDMETHODCALLTYPE Invoke(__VA_ARGS__) = 0;                               \
    }

QB_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT errorCode,
           ICoreWebView2Environment* result);
QB_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT errorCode,
           ICoreWebView2Controller* result);
QB_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2* sender,
           ICoreWebView2WebResourceRequestedEventArgs* args);
QB_HANDLER(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2* sender,
           ICoreWebView2NavigationStartingEventArgs* args);
QB_HANDLER(ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2* sender,
           ICoreWebView2NavigationCompletedEventArgs* args);
QB_HANDLER(ICoreWebView2SourceChangedEventHandler, ICoreWebView2* sender,
           ICoreWebView2SourceChangedEventArgs* args);
QB_HANDLER(ICoreWebView2HistoryChangedEventHandler, ICoreWebView2* sender, IUnknown* args);
QB_HANDLER(ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2* sender, IUnknown* args);
QB_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2* sender,
           ICoreWebView2WebMessageReceivedEventArgs* args);
QB_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2* sender,
           ICoreWebView2NewWindowRequestedEventArgs* args);
QB_HANDLER(ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2* sender,
           ICoreWebView2PermissionRequestedEventArgs* args);
QB_HANDLER(ICoreWebView2DownloadStartingEventHandler, ICoreWebView2* sender,
           ICoreWebView2DownloadStartingEventArgs* args);
QB_HANDLER(ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2* sender,
           ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);
QB_HANDLER(ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation* sender,
           IUnknown* args);
QB_HANDLER(ICoreWebView2BytesReceivedChangedEventHandler, ICoreWebView2DownloadOperation* sender,
           IUnknown* args);
QB_HANDLER(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT errorCode,
           LPCWSTR resultObjectAsJson);
QB_HANDLER(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT errorCode,
           LPCWSTR id);
QB_HANDLER(ICoreWebView2ClearBrowsingDataCompletedHandler, HRESULT errorCode);
QB_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller* sender,
           ICoreWebView2AcceleratorKeyPressedEventArgs* args);
QB_HANDLER(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2Environment* sender,
           ICoreWebView2ProcessFailedEventArgs* args);
QB_HANDLER(ICoreWebView2RenderProcessFailedEventHandler, ICoreWebView2* sender,
           ICoreWebView2ProcessFailedEventArgs* args);


// ---------------------------------------------------------------------------------------------
// Engine objects. Strings handed out are allocated with CoTaskMemAlloc; the caller frees them.

// Reserved for creation options; callers pass null.
struct ICoreWebView2EnvironmentOptions : public IUnknown {};

struct ICoreWebView2Environment : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // headers: "Name: value" lines separated by CR LF; content may be null (empty body).
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) = 0;
};

struct ICoreWebView2Environment2 : public ICoreWebView2Environment {
    // Raised once, later and on the GUI thread, when the engine behind the environment has
    // died (also when it had already died by the time the handler was added). Its views are
    // dead from then on: their calls fail and they raise no more events.
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
};

// How a controller is to be made, before it is made.
struct ICoreWebView2ControllerOptions : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;
    // An in-private view keeps what its pages store (cookies, local storage, cache, history) in
    // the engine's memory, shared with the other in-private views of its environment and gone
    // with the environment: nothing of it is written to the user data folder.
    virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;
};

struct ICoreWebView2Environment10 : public ICoreWebView2Environment2 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(
        ICoreWebView2ControllerOptions** options) = 0;
    // As CreateCoreWebView2Controller; options may be null (the defaults). An in-private view
    // that the engine cannot keep in memory is not made: the handler gets a failure.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parentWindow, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
};

struct ICoreWebView2Controller : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
    // Gives the view the keyboard focus (it takes it too when the user clicks into it).
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // Raised while the view has the keyboard focus, before the page sees the key, for every
    // key that may be a shortcut: pressed or released with Ctrl or Alt held, or a key that
    // types no text (function keys, Escape, Tab, arrows...). Raised synchronously while the
    // key's window message is processed, so GetKeyState tells the modifiers. A key pressed and
    // marked handled never reaches the page: neither its press, its character nor its release.
    // A handler may close the controller.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
};

struct ICoreWebView2Settings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings2 : public ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* userAgent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR userAgent) = 0;
};

struct ICoreWebView2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(
        LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
    // Event registration: the token pointer may be null.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(
        ICoreWebView2SourceChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(
        ICoreWebView2HistoryChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler* handler,
        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler,
        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler* handler,
        EventRegistrationToken* token) = 0;
};

struct ICoreWebView2_2 : public ICoreWebView2 {
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(
        ICoreWebView2CookieManager** cookieManager) = 0;
};

struct ICoreWebView2_4 : public ICoreWebView2_2 {
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(
        ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token) = 0;
};

struct ICoreWebView2_13 : public ICoreWebView2_4 {
    virtual HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) = 0;
};

struct ICoreWebView2_14 : public ICoreWebView2_13 {
    virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(
        ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
        EventRegistrationToken* token) = 0;
};

struct ICoreWebView2_15 : public ICoreWebView2_14 {
    // Reloads the page and everything it loads from the network, bypassing the cache.
    virtual HRESULT STDMETHODCALLTYPE ReloadIgnoringCache() = 0;
};

struct ICoreWebView2_16 : public ICoreWebView2_15 {
    // Raised on the GUI thread when the process behind this view's page ended or stopped
    // answering (a render process kind). The view stays usable: Reload or Navigate brings the
    // page back in a new process. The death of the whole engine is the environment's event.
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2RenderProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
};

struct ICoreWebView2CookieManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DeleteAllCookies() = 0;
};

struct ICoreWebView2Profile : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_PreferredColorScheme(
        COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) = 0;
};

struct ICoreWebView2Profile2 : public ICoreWebView2Profile {
    // kinds: a bitwise OR of COREWEBVIEW2_BROWSING_DATA_KINDS; the handler may be null.
    virtual HRESULT STDMETHODCALLTYPE ClearBrowsingData(
        COREWEBVIEW2_BROWSING_DATA_KINDS dataKinds,
        ICoreWebView2ClearBrowsingDataCompletedHandler* handler) = 0;
};

// Lets an event handler finish its work after Invoke has returned.
struct ICoreWebView2Deferral : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// ---------------------------------------------------------------------------------------------
// Event arguments

struct ICoreWebView2NavigationStartingEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(
        COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
};

struct ICoreWebView2SourceChangedEventArgs : public IUnknown {};

struct ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessageAsJson) = 0;
    // The address of the document that posted the message.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
};

// A page asks for a new window. The window is decided when the handler returns, or, when the
// handler took a deferral, when the deferral completes (or is released without completing):
// the web view set with put_NewWindow then shows the new window's page, with the opener
// relation; without one, no window opens.
struct ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    // The address the new window is to load (empty when the page gave none).
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs2 : public ICoreWebView2NewWindowRequestedEventArgs {
    // TRUE when the user asked for a link in a tab of its own (a middle click or Ctrl+click on
    // it), which desktop browsers open behind the current tab; such a window has no opener.
    virtual HRESULT STDMETHODCALLTYPE get_IsBackgroundTab(BOOL* isBackgroundTab) = 0;
};

// A page asks to use a capability. DEFAULT (the state unless a handler sets another) makes the
// engine ask the user; DENY refuses without asking; ALLOW grants.
struct ICoreWebView2PermissionRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(
        COREWEBVIEW2_PERMISSION_KIND* permissionKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) = 0;
    // The origin of the document that asks ("https://example.org").
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

struct ICoreWebView2ServerCertificateErrorDetectedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE put_Action(
        COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) = 0;
};

struct ICoreWebView2WebResourceRequest : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

// A response the host builds with CreateWebResourceResponse; opaque to the host.
struct ICoreWebView2WebResourceResponse : public IUnknown {};

struct ICoreWebView2WebResourceRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

struct ICoreWebView2DownloadOperation : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* downloadState) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_StateChanged(
        ICoreWebView2StateChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) = 0;
    // Progress while the download runs, from what the engine has written so far. The total is
    // 0 while the size is not known (no Content-Length); a finished download reports its whole
    // size in both.
    virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* totalBytesToReceive) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* bytesReceived) = 0;
    // When the download should end at its recent pace, as UTC in ISO 8601
    // ("2027-01-04T18:40:12Z"); empty while that cannot be told (no total, no pace yet, ended).
    virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* estimatedEndTime) = 0;
    // The path the file goes to (the one DownloadStarting's handler chose).
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
    // Raised on the GUI thread when BytesReceived grew, at most twice a second per download
    // (the newest count is raised once the half second is over); never after a final state.
    virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(
        ICoreWebView2BytesReceivedChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) = 0;
    // Stops a running download: it ends interrupted and leaves no file. Nothing happens to one
    // that has ended.
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
};

struct ICoreWebView2DownloadStartingEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(
        ICoreWebView2DownloadOperation** downloadOperation) = 0;
    // The path the engine proposes until a handler chooses: its download folder and the name it
    // takes from the response (the Content-Disposition header in any of its forms, else the
    // link's download attribute, else the address).
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
    // The key message's lParam: repeat count, scan code, extended, previous state.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(
        COREWEBVIEW2_PROCESS_FAILED_KIND* processFailedKind) = 0;
};

// ---------------------------------------------------------------------------------------------
// The loader export

// Creates (or attaches to) the engine for userDataFolder and completes later, on the calling
// thread through its message loop, with the environment or a failure code. browserExecutableFolder
// null means the installed engine. The calling thread must be a single-threaded COM apartment
// running a message loop.
extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

typedef HRESULT(STDAPICALLTYPE* CreateCoreWebView2EnvironmentWithOptionsFn)(
    PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// The largest document NavigateToString takes, in bytes of UTF-8; a larger one is refused
// (E_INVALIDARG) and the view keeps its page. The document travels to the engine as a base64
// data address, which must stay within the 2 MiB an address may have.
inline constexpr size_t COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES = 1536 * 1024 - 64;

// The page tools (context menu, find in page) extend the view; their part of the contract is kept
// apart.
#include "webview_api_page_tools.h"

// Scripts with their outcome: what ExecuteScript's plain JSON cannot say, whether the script ran
// or threw (a syntax error included), and where.
QB_ENGINE_INTERFACE(ICoreWebView2_21, 0x4c49e584, 0x118c, 0x40d7, 0x9f, 0x55, 0xfc, 0x62, 0xdb, 0x3c, 0xa3, 0xea)
QB_ENGINE_INTERFACE(ICoreWebView2ScriptException, 0xe5390d73, 0x4160, 0x4e7b, 0xae, 0xbb, 0x5c, 0xa3, 0x16, 0x35, 0xa3, 0x04)
QB_ENGINE_INTERFACE(ICoreWebView2ExecuteScriptResult, 0x9b6f66de, 0x0fa5, 0x417e, 0x8a, 0xfa, 0x4c, 0x6f, 0x52, 0x35, 0xfc, 0xaa)
QB_ENGINE_INTERFACE(ICoreWebView2ExecuteScriptWithResultCompletedHandler, 0xaf8ac721, 0x5735, 0x4ff0, 0x90, 0xa4, 0xb9, 0xa2, 0xd2, 0xcc, 0x58, 0x01)

QB_HANDLER(ICoreWebView2ExecuteScriptWithResultCompletedHandler, HRESULT errorCode,
           ICoreWebView2ExecuteScriptResult* result);

// A script's uncaught exception. Line and column count from 0 in the script as passed.
struct ICoreWebView2ScriptException : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_LineNumber(UINT32* lineNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ColumnNumber(UINT32* columnNumber) = 0;
    // The error's kind ("SyntaxError", "TypeError"), empty for a thrown value of no class.
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) = 0;
};

struct ICoreWebView2ExecuteScriptResult : public IUnknown {
    // False when the script threw, or did not parse.
    virtual HRESULT STDMETHODCALLTYPE get_Succeeded(BOOL* succeeded) = 0;
    // The script's value as JSON, "null" when it threw.
    virtual HRESULT STDMETHODCALLTYPE get_ResultAsJson(LPWSTR* jsonResult) = 0;
    // The exception when the script threw; null otherwise.
    virtual HRESULT STDMETHODCALLTYPE get_Exception(ICoreWebView2ScriptException** exception) = 0;
};

struct ICoreWebView2_21 : public ICoreWebView2_17 {
    // As ExecuteScript, and the handler learns whether the script ran or threw.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(
        LPCWSTR javaScript, ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler) = 0;
};

// Printing and saving the page.
#include "webview_api_page_files.h"
#include "webview_api_resource_kinds.h"
// Documents the host shows in its own way (PDF).
#include "webview_api_documents.h"
// Where a link goes, and a page's own full screen.
#include "webview_api_status.h"

#undef QB_HANDLER

// The back and forward list as a host may keep it.
#include "webview_api_history.h"
