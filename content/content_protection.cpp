#include "content/content_protection.h"

#include <wrl/client.h>

#include <string>

#include "content/dark_mode.h"
#include "content/page_scripts.h"
#include "content/request_filter.h"
#include "content/site_protection.h"
#include "engine/engine_host.h"
#include "engine/engine_string.h"
#include "engine/ev_handler.h"
#include "store/settings.h"
#include "store/site_protection.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

void InstallContentProtection() {
    // The noise comes with each page's document-start script (site_protection.cpp), which
    // leaves out the sites where the user switched protection off.
    EngineHooks.fingerprintScript = nullptr;
    LoadUnprotectedSites();
    EngineHooks.speechPolyfill = [] { return std::wstring(SpeechPolyfillScript()); };
    EngineHooks.sponsoredPostHider = [] { return std::wstring(SponsoredPostHiderScript()); };
    EngineHooks.applyDarkMode = ApplyDarkModeToTab;
    EngineHooks.webResourceRequested = OnWebResourceRequested;
    EngineHooks.newWindowRequested = OnNewWindowRequested;
    EngineHooks.newWindowShown = OnNewWindowShown;
    EngineHooks.permissionRequested = OnPermissionRequested;
    EngineHooks.serverCertificateErrorDetected = OnServerCertificateError;
}

void OnWebResourceRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                            ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!args)
        return;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request)
        return;
    const std::wstring uri = ReadEngineString([&](LPWSTR* s) { return request->get_Uri(s); });
    if (uri.empty())
        return;
    // The setting is read per request, so switching it acts at once on every open tab.
    if (!DecideRequest(tab, uri, args))
        return;

    ICoreWebView2Environment* environment =
        tab->incognito ? IncognitoEnvironment.Get() : NormalEnvironment.Get();
    if (!environment)
        return;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment->CreateWebResourceResponse(nullptr, 200, L"OK",
                                                         L"Content-Type: text/plain", &response)) &&
        response)
        args->put_Response(response.Get());
}

namespace {

// A link the user opened in a tab of its own (a middle click or Ctrl+click) opens behind the
// current tab, as in every desktop browser.
bool OpensInBackground(ICoreWebView2NewWindowRequestedEventArgs* args) {
    ComPtr<ICoreWebView2NewWindowRequestedEventArgs2> args2;
    BOOL background = FALSE;
    return SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                          reinterpret_cast<void**>(args2.GetAddressOf()))) &&
           SUCCEEDED(args2->get_IsBackgroundTab(&background)) && background;
}

} // namespace

void OnNewWindowRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                          ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args)
        return;
    // A "javascript:" home page runs in the current tab instead of opening one: the page gets
    // no window, and no tab is left holding a request its opener would wait on.
    if (auto opened = CreateOpenedTab(tab, !OpensInBackground(args)))
        HoldNewWindow(*opened, args);
    args->put_Handled(TRUE);
}

void OnNewWindowShown(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    // Both scripts leave a document they already served as it is, so running them after every
    // completed navigation of this tab touches only the pop-up's first page.
    WithHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [weak = std::weak_ptr<Tab>(tab)](ICoreWebView2* sender,
                                         ICoreWebView2NavigationCompletedEventArgs*) {
            auto live = weak.lock();
            if (!live || !live->alive || !sender)
                return S_OK;
            if (Settings.theme == 1)
                sender->ExecuteScript(DarkModeScript(), nullptr);
            if (Settings.adblock)
                sender->ExecuteScript(SponsoredPostHiderScript(), nullptr);
            return S_OK;
        },
        [&](auto* handler) { return tab->webview->add_NavigationCompleted(handler, nullptr); });
}

COREWEBVIEW2_PERMISSION_STATE PermissionDecision(COREWEBVIEW2_PERMISSION_KIND kind) {
    return kind == COREWEBVIEW2_PERMISSION_KIND_MICROPHONE ? COREWEBVIEW2_PERMISSION_STATE_DEFAULT
                                                           : COREWEBVIEW2_PERMISSION_STATE_DENY;
}

void OnPermissionRequested(const std::shared_ptr<Tab>&, ICoreWebView2*,
                           ICoreWebView2PermissionRequestedEventArgs* args) {
    COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
    if (!args || FAILED(args->get_PermissionKind(&kind)))
        return;
    args->put_State(PermissionDecision(kind));
}

void OnServerCertificateError(const std::shared_ptr<Tab>&, ICoreWebView2*,
                              ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
    if (args)
        args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT);
}
