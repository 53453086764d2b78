#include "content/dark_mode.h"

#include <wrl/client.h>

#include "content/page_scripts.h"
#include "engine/ev_handler.h"
#include "store/settings.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

bool DarkTheme() {
    return Settings.theme == 1;
}

void SetPreferredColorScheme(ICoreWebView2* webview) {
    ComPtr<ICoreWebView2_13> webview13;
    if (FAILED(webview->QueryInterface(IID_ICoreWebView2_13,
                                       reinterpret_cast<void**>(webview13.GetAddressOf()))))
        return;
    ComPtr<ICoreWebView2Profile> profile;
    if (FAILED(webview13->get_Profile(&profile)) || !profile)
        return;
    profile->put_PreferredColorScheme(DarkTheme() ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                                  : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

// The engine reports the id of an added dark style later than the call. The theme may have
// turned light meanwhile, or another registration may have been stored: then this one is
// removed again, so a tab never keeps a stray or a second dark style.
HRESULT OnDarkScriptAdded(const std::weak_ptr<Tab>& weakTab, HRESULT result, LPCWSTR id) {
    auto tab = weakTab.lock();
    if (!tab)
        return S_OK;
    tab->darkScriptAdding = false;
    if (FAILED(result) || !id || !tab->alive || !tab->webview)
        return S_OK;
    if (DarkTheme() && tab->darkScriptId.empty()) {
        tab->darkScriptId = id;
    } else {
        tab->webview->RemoveScriptToExecuteOnDocumentCreated(id);
    }
    return S_OK;
}

} // namespace

void ApplyDarkModeToTab(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview)
        return;
    ICoreWebView2* webview = tab->webview.Get();
    SetPreferredColorScheme(webview);

    if (!DarkTheme()) {
        // The style already in the current document stays until the page reloads.
        if (!tab->darkScriptId.empty()) {
            webview->RemoveScriptToExecuteOnDocumentCreated(tab->darkScriptId.c_str());
            tab->darkScriptId.clear();
        }
        return;
    }
    if (!tab->darkScriptId.empty() || tab->darkScriptAdding)
        return;
    tab->darkScriptAdding = true;
    const HRESULT hr =
        WithHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [weak = std::weak_ptr<Tab>(tab)](HRESULT result, LPCWSTR id) {
                return OnDarkScriptAdded(weak, result, id);
            },
            [&](auto* handler) {
                return webview->AddScriptToExecuteOnDocumentCreated(DarkModeScript(), handler);
            });
    // A refused call reports nothing later: the next dark switch tries again.
    if (FAILED(hr))
        tab->darkScriptAdding = false;
}

void ApplyDarkModeToAllTabs() {
    // A copy: nothing here may see the list change under it.
    const auto tabs = TabList;
    for (const auto& tab : tabs) {
        if (!tab || !tab->webview)
            continue;
        ApplyDarkModeToTab(tab);
        if (!tab->isHome && tab->webview)
            tab->webview->Reload();
    }
}
