#include "content/site_protection.h"

#include <wrl/client.h>

#include "content/filter_lists.h"
#include "content/filter_page_script.h"
#include "content/page_scripts.h"
#include "content/request_filter.h"
#include "engine/engine_string.h"
#include "engine/ev_handler.h"
#include "home/home_page.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "store/site_protection.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

std::function<void(const std::shared_ptr<Tab>&)> BlockedCountChanged;

namespace {

COREWEBVIEW2_WEB_RESOURCE_KIND KindOf(ICoreWebView2WebResourceRequestedEventArgs* args,
                                      bool* known) {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs2> args2;
    COREWEBVIEW2_WEB_RESOURCE_KIND kind = COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER;
    *known = SUCCEEDED(args->QueryInterface(IID_ICoreWebView2WebResourceRequestedEventArgs2,
                                            reinterpret_cast<void**>(args2.GetAddressOf()))) &&
             args2 && SUCCEEDED(args2->get_ResourceKind(&kind));
    return kind;
}

RequestKind EngineKind(COREWEBVIEW2_WEB_RESOURCE_KIND kind) {
    switch (kind) {
    case COREWEBVIEW2_WEB_RESOURCE_KIND_FRAME_DOCUMENT:
        return RequestKind::Subdocument;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_STYLESHEET:
        return RequestKind::Stylesheet;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE:
        return RequestKind::Image;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_MEDIA:
        return RequestKind::Media;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_FONT:
        return RequestKind::Font;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT:
        return RequestKind::Script;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST:
        return RequestKind::XmlHttpRequest;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_WEBSOCKET:
        return RequestKind::WebSocket;
    case COREWEBVIEW2_WEB_RESOURCE_KIND_PING:
        return RequestKind::Ping;
    default:
        return RequestKind::Other;
    }
}

std::string HostOf(const std::wstring& url) {
    return ToUtf8(ToLower(UrlHost(url)));
}

// A new page of the tab: its count starts again, and the document-start script of the page it
// is becoming replaces the last one. The engine runs the registration before it answers this
// request, so the script is in place before the new document exists.
void OnMainDocument(const std::shared_ptr<Tab>& tab, const std::wstring& uri) {
    if (tab->blockedRequests != 0) {
        tab->blockedRequests = 0;
        if (BlockedCountChanged)
            BlockedCountChanged(tab);
    }
    ICoreWebView2* webview = tab->webview.Get();
    if (!webview)
        return;
    for (const std::wstring& id : tab->protectionScriptIds)
        webview->RemoveScriptToExecuteOnDocumentCreated(id.c_str());
    tab->protectionScriptIds.clear();
    if (IsInternalUrl(uri) || !ProtectionOnFor(uri))
        return;
    std::string sheet;
    if (Settings.adblock) {
        if (const FilterEngine* engine = ReadyFilterEngine())
            sheet = engine->HidingStyleSheet(ToUtf8(uri));
    }
    const std::wstring noise =
        Settings.fingerprint ? FingerprintScript(Settings.fp_seed) : std::wstring();
    const std::wstring script = ProtectionScript(HostOf(uri), sheet, noise);
    if (script.empty())
        return;
    WithHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [weak = std::weak_ptr<Tab>(tab)](HRESULT result, LPCWSTR id) {
            if (auto live = weak.lock(); live && SUCCEEDED(result) && id)
                live->protectionScriptIds.push_back(id);
            return S_OK;
        },
        [&](auto* handler) {
            return webview->AddScriptToExecuteOnDocumentCreated(script.c_str(), handler);
        });
}

} // namespace

std::string SiteOfUrl(const std::wstring& url) {
    // Only pages from the web have a site; "about:", "data:" and "file:" pages have none.
    const std::wstring lower = ToLower(url.substr(0, 8));
    if (!lower.starts_with(L"http://") && !lower.starts_with(L"https://"))
        return {};
    const std::string host = HostOf(url);
    return std::string(BuiltInPublicSuffixes().RegistrableDomain(host));
}

bool ProtectionOnFor(const std::wstring& pageUrl) {
    return !IsProtectionOff(SiteOfUrl(pageUrl));
}

bool DecideRequest(const std::shared_ptr<Tab>& tab, const std::wstring& uri,
                   ICoreWebView2WebResourceRequestedEventArgs* args) {
    bool known = false;
    const COREWEBVIEW2_WEB_RESOURCE_KIND kind = KindOf(args, &known);
    if (known && kind == COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT) {
        // The view's own document is never blocked; it starts a new page.
        OnMainDocument(tab, uri);
        return false;
    }
    if (!Settings.adblock)
        return false;
    std::wstring source;
    if (tab->webview)
        source = ReadEngineString([&](LPWSTR* s) { return tab->webview->get_Source(s); });
    // The browser's own home page is never filtered (a page loaded from any other string is),
    // and a site the user switched off gets nothing of either list.
    if (IsHomePageAddress(source) || !ProtectionOnFor(source))
        return false;
    bool block = ShouldBlockRequest(uri, source, true);
    if (!block && !source.empty() && source != uri) {
        if (const FilterEngine* engine = ReadyFilterEngine()) {
            const std::string url = ToUtf8(uri), page = ToUtf8(source);
            block =
                engine->ShouldBlock({url, page, known ? EngineKind(kind) : RequestKind::Unknown});
        }
    }
    if (block) {
        ++tab->blockedRequests;
        if (BlockedCountChanged)
            BlockedCountChanged(tab);
    }
    return block;
}
