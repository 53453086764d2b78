// Each tab's web view: a new tab and its view, the view's setup, and the hooks through which the
// features (content protection, downloads, the page bridge, the keyboard) plug into every new
// view without the tabs knowing them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webview_api.h"

struct Tab;

void CreateNewTab(const std::wstring& url, bool activate, bool incognito);
// A tab for what the opener's page opens (a link in a tab of its own, a pop-up), of the opener's
// kind, placed right after the opener and the tabs already opened from it, showing the new-tab
// page until the page's window arrives. Null when no tab opened (a "javascript:" home page runs
// in the active tab instead).
std::shared_ptr<Tab> CreateOpenedTab(const std::shared_ptr<Tab>& opener, bool activate);
void CreateTabController(const std::shared_ptr<Tab>& tab, const std::wstring& url);
void SetupWebView(const std::shared_ptr<Tab>& tab);

// The controller completion of a tab's web view creation.
HRESULT OnControllerCreated(const std::weak_ptr<Tab>& weakTab, const std::wstring& url,
                            HRESULT result, ICoreWebView2Controller* controller);

// Work that content protection, downloads and the page bridge plug into every new web view.
// Each hook is optional: an empty one is skipped (its event is still registered and answered).
// Per-tab hooks are only called while their tab exists and is alive.
struct WebViewHooks {
    // Texts of the document-created scripts; an empty text is not added.
    std::function<std::wstring()> fingerprintScript;  // added while the setting is on
    std::function<std::wstring()> speechPolyfill;     // always added
    std::function<std::wstring()> sponsoredPostHider; // added while ad blocking is on
    // The theme's page style, applied once the web view is set up.
    std::function<void(const std::shared_ptr<Tab>&)> applyDarkMode;
    // The tab's web view was handed to a page as its new window.
    std::function<void(const std::shared_ptr<Tab>&)> newWindowShown;

    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2WebResourceRequestedEventArgs*)>
        webResourceRequested;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2WebMessageReceivedEventArgs*)>
        webMessageReceived;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2NewWindowRequestedEventArgs*)>
        newWindowRequested;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2PermissionRequestedEventArgs*)>
        permissionRequested;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2DownloadStartingEventArgs*)>
        downloadStarting;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2ServerCertificateErrorDetectedEventArgs*)>
        serverCertificateErrorDetected;
    // The user asked for a context menu on the page (the page did not take the request).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2ContextMenuRequestedEventArgs*)>
        contextMenuRequested;
    // A key pressed in the page, offered before the page sees it (registered on the controller).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2Controller*,
                       ICoreWebView2AcceleratorKeyPressedEventArgs*)>
        acceleratorKeyPressed;
    // Find in page answered a call (registered when the engine offers finding).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2FindResultChangedEventArgs*)>
        findResultChanged;
    // The page's navigation ended, after the tab's own handling of it (page_events.cpp).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2NavigationCompletedEventArgs*)>
        navigationCompleted;
    // Document types the browser shows in its own way (the PDF viewer), and the handler that
    // answers each such document (registered when the engine offers it and a type is named).
    std::vector<std::wstring> documentTypes;
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*,
                       ICoreWebView2DocumentResponseReceivedEventArgs*)>
        documentResponseReceived;
    // The link under the pointer changed (registered when the engine tells it).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*, IUnknown*)>
        statusBarTextChanged;
    // The page's document gained or lost its full-screen element.
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2*, IUnknown*)>
        containsFullScreenElementChanged;
};
extern WebViewHooks EngineHooks;
