#include "tabs/profile_data.h"

#include <wrl/client.h>

#include <memory>
#include <vector>

#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

// The engine keeps one profile per environment, and the browser has two environments: normal
// and incognito. Data is cleared through one live web view of each, the active tab's first, so
// that clearing from an incognito tab still reaches the normal profile.
std::vector<ComPtr<ICoreWebView2>> OneWebViewPerProfile() {
    std::vector<ComPtr<ICoreWebView2>> webviews;
    bool found[2] = {false, false};
    auto take = [&](const std::shared_ptr<Tab>& tab) {
        if (!tab || !tab->webview || !tab->alive || found[tab->incognito])
            return;
        found[tab->incognito] = true;
        webviews.push_back(tab->webview);
    };
    take(GetActiveTab());
    for (const auto& tab : TabList)
        take(tab);
    return webviews;
}

} // namespace

void ClearProfileData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds) {
    for (const auto& webview : OneWebViewPerProfile()) {
        ComPtr<ICoreWebView2_13> webview13;
        if (FAILED(webview.As(&webview13)) || !webview13)
            continue;
        ComPtr<ICoreWebView2Profile> profile;
        if (FAILED(webview13->get_Profile(&profile)) || !profile)
            continue;
        ComPtr<ICoreWebView2Profile2> profile2;
        if (FAILED(profile.As(&profile2)) || !profile2)
            continue;
        profile2->ClearBrowsingData(kinds, nullptr);
    }
}

void ClearProfileCookies() {
    for (const auto& webview : OneWebViewPerProfile()) {
        ComPtr<ICoreWebView2_2> webview2;
        if (FAILED(webview.As(&webview2)) || !webview2)
            continue;
        ComPtr<ICoreWebView2CookieManager> cookies;
        if (SUCCEEDED(webview2->get_CookieManager(&cookies)) && cookies)
            cookies->DeleteAllCookies();
    }
}
