/*
 * Opens tabs, asks the engine for a web view for each and wires that view to the tab's events.
 * OpenTab puts the tab in TabList first and then requests the view; the answer comes later in
 * OnControllerCreated, which stores the view, sets it up and only then loads something. Between
 * the two the tab is in the strip with no controller, and it may be closed, so the callbacks hold
 * it weakly and check that it is alive. Features are reached through the shared EngineHooks, while
 * the tab's own page events go straight to their handlers.
 */
#include "tabs/tab_views.h"

#include <cstddef>
#include <memory>

#include "engine/engine_host.h"
#include "engine/ev_handler.h"
#include "shell/shell.h"
#include "startup_trace.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/page_events.h"
#include "tabs/run_javascript.h"
#include "tabs/tab_notice.h"
#include "tabs/tab_order.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

// The event handlers refer to the members of this object instead of copying them, so a hook filled
// in or replaced later also takes effect in views that are already open.
WebViewHooks EngineHooks;

namespace {

// Wraps a per-tab event so the hook only ever sees a tab that still exists and is alive.
template <class Sender, class Args, class Hook>
auto TabEvent(const std::shared_ptr<Tab>& tab, const Hook& hook) {
    // The tab is held weakly because it owns the view and the view owns this handler; a strong
    // pointer would keep all three alive in a ring. The hook is held by reference and outlives
    // this call, so pass a member of EngineHooks, never a temporary.
    return [weak = std::weak_ptr<Tab>(tab), &hook](Sender* sender, Args* args) -> HRESULT {
        auto live = weak.lock();
        if (live && live->alive && hook)
            hook(live, sender, args);
        // The engine gets success even when the tab is gone or the hook is empty.
        return S_OK;
    };
}

// The text is produced once, when the view is set up, and applies to documents created after that,
// so this has to run before the view's first navigation.
void AddDocumentScript(ICoreWebView2* webview, const std::function<std::wstring()>& source) {
    if (!source)
        return;
    const std::wstring text = source();
    if (!text.empty())
        webview->AddScriptToExecuteOnDocumentCreated(text.c_str(), nullptr);
}

std::shared_ptr<Tab> OpenTab(const std::wstring& url, bool activate, bool incognito,
                             const std::shared_ptr<Tab>& opener) {
    // A script address opens no tab: it runs in the active tab, if there is one, and the caller
    // gets null.
    if (IsJavaScriptUrl(url)) {
        if (auto active = GetActiveTab())
            RunJavaScript(active, DecodeJavaScriptUrl(url));
        return nullptr;
    }

    auto tab = std::make_shared<Tab>();
    tab->incognito = incognito;
    tab->opener = opener;
    // The place is worked out before the insertion. An opener that has left the list gives the end
    // of the strip.
    const size_t index = opener ? IndexForOpenedTab(TabList, opener.get()) : TabList.size();
    // Read before the list and ActiveIndex change, while the index still points at the tab being
    // left.
    const auto left = activate ? GetActiveTab() : nullptr;
    // Inserting at the active tab's own index also pushes that tab right: with ActiveIndex 3, a
    // background tab inserted at 3 makes it 4.
    TabList.insert(TabList.begin() + static_cast<std::ptrdiff_t>(index), tab);
    // A tab placed before the active one moves it along.
    if (!activate && static_cast<int>(index) <= ActiveIndex)
        ++ActiveIndex;

    if (activate) {
        // Starts the untouched time of the tab being left, which the rest sweep measures against.
        if (left)
            left->leftAtMs = GetTickCount64();
        ActiveIndex = static_cast<int>(index);
        // The new tab has no controller yet, so this pass hides the other views; its own view is
        // dealt with when it arrives.
        for (size_t i = 0; i < TabList.size(); ++i) {
            if (TabList[i]->controller)
                TabList[i]->controller->put_IsVisible(static_cast<int>(i) == ActiveIndex);
        }
    }

    // Only the incognito environment is requested here. A normal tab goes straight on, and
    // CreateTabController returns without a view when the normal environment is not there yet.
    if (incognito && !IncognitoEnvironment) {
        // The environment may arrive after the tab was closed: hold the tab weakly.
        EnsureEnvironment(true, [weak = std::weak_ptr<Tab>(tab), url] {
            if (auto live = weak.lock())
                CreateTabController(live, url);
        });
    } else {
        CreateTabController(tab, url);
    }

    RefreshChrome();
    RepaintTabStrip();
    return tab;
}

} // namespace

void CreateNewTab(const std::wstring& url, bool activate, bool incognito) {
    OpenTab(url, activate, incognito, nullptr);
}

std::shared_ptr<Tab> CreateOpenedTab(const std::shared_ptr<Tab>& opener, bool activate) {
    if (!opener)
        return nullptr;
    // Passing the opener's kind on keeps a page opened from an incognito tab incognito.
    return OpenTab(NewTabUrl(), activate, opener->incognito, opener);
}

void CreateTabController(const std::shared_ptr<Tab>& tab, const std::wstring& url) {
    // A tab closed while its environment was on its way gets no web view.
    if (!tab || !tab->alive)
        return;
    // Recorded before the environment is checked, so a tab that gets no view now still knows its
    // address; a session capture falls back to it.
    tab->requestedUrl = url;
    ICoreWebView2Environment* environment =
        tab->incognito ? IncognitoEnvironment.Get() : NormalEnvironment.Get();
    if (!environment)
        return;
    // The completion may run after this function has returned, so it carries its own copy of the
    // address and only a weak hold on the tab.
    WithHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [weak = std::weak_ptr<Tab>(tab), url](HRESULT result, ICoreWebView2Controller* controller) {
            return OnControllerCreated(weak, url, result, controller);
        },
        [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            return CreateWebViewController(environment, tab->incognito, handler);
        });
}

HRESULT OnControllerCreated(const std::weak_ptr<Tab>& weakTab, const std::wstring& url,
                            HRESULT result, ICoreWebView2Controller* controller) {
    auto tab = weakTab.lock();
    if (!tab || !tab->alive) {
        // The tab was closed while the engine worked: the new view belongs to nobody, and left
        // open it would sit on the main window over whichever tab is active now.
        if (SUCCEEDED(result) && controller)
            controller->Close();
        return S_OK;
    }
    // On failure the tab stays in the strip without a controller or view.
    if (FAILED(result) || !controller) {
        // A page waiting for this tab as its new window gets none.
        DropNewWindow(*tab);
        return S_OK;
    }

    startup_trace::Mark("web view created");
    tab->controller = controller;
    tab->webview.Reset();
    controller->get_CoreWebView2(&tab->webview);
    // Starts hidden, as the tab may be in the background or may have stopped being the active one
    // while the engine worked.
    controller->put_IsVisible(FALSE);
    // The setting is a percentage and the engine takes a factor: 125 becomes 1.25.
    controller->put_ZoomFactor(Settings.zoom / 100.0);
    WithHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        TabEvent<ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventArgs>(
            tab, EngineHooks.acceleratorKeyPressed),
        [&](auto* h) { return controller->add_AcceleratorKeyPressed(h, nullptr); });

    // Comes before any navigation below, so the document scripts, the request filter and the event
    // handlers already cover the first page.
    SetupWebView(tab);
    if (EngineHooks.applyDarkMode)
        EngineHooks.applyDarkMode(tab);
    // Sized and shown before it loads: the page is laid out once, at its size, and its first
    // frame is not held back by a resize.
    LayoutMainWindow();

    if (url == HomeUrl) {
        // Shown below, once: a second load of the same page would only delay its first frame.
        tab->isHome = true;
    } else if (tab->webview) {
        // A script address runs in the new view without a navigation and leaves isHome as it was.
        if (IsJavaScriptUrl(url)) {
            RunJavaScript(tab, DecodeJavaScriptUrl(url));
        } else {
            tab->isHome = false;
            tab->webview->Navigate(url.c_str());
        }
    }

    // A tab opened for a page's new window shows what the page opens there, not the home page.
    if (HandOverNewWindow(*tab)) {
        // The tab may have been marked as home just above, because CreateOpenedTab opens it with
        // the new-tab address. Clearing the mark here goes with skipping ShowHomePage, which would
        // load over the page's window.
        tab->isHome = false;
        if (EngineHooks.newWindowShown)
            EngineHooks.newWindowShown(tab);
    } else if (tab->isHome) {
        ShowHomePage(tab);
    }

    RefreshChrome();
    RepaintTabStrip();
    return S_OK;
}

// Needs tab->webview to be set already and does nothing without it. Handlers are added without
// keeping a token, so they stay for the life of the view; calling this twice on one view would
// register them twice.
void SetupWebView(const std::shared_ptr<Tab>& tab) {
    ICoreWebView2* webview = tab ? tab->webview.Get() : nullptr;
    if (!webview)
        return;

    ApplyEngineSettings(webview);

    // The settings are read at setup, so the choice of scripts made here is the one this view
    // starts with.
    if (Settings.fingerprint)
        AddDocumentScript(webview, EngineHooks.fingerprintScript);
    AddDocumentScript(webview, EngineHooks.speechPolyfill);
    if (Settings.adblock)
        AddDocumentScript(webview, EngineHooks.sponsoredPostHider);

    // The engine raises WebResourceRequested only for requests that match a filter; without this
    // line the handler below would never be called.
    webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    // Used by the handlers that bypass TabEvent. They receive the weak pointer itself and have to
    // lock it and check the tab on their own.
    const std::weak_ptr<Tab> weak = tab;
    WithHandler<ICoreWebView2WebResourceRequestedEventHandler>(
        TabEvent<ICoreWebView2, ICoreWebView2WebResourceRequestedEventArgs>(
            tab, EngineHooks.webResourceRequested),
        [&](auto* h) { return webview->add_WebResourceRequested(h, nullptr); });
    WithHandler<ICoreWebView2NavigationStartingEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            return OnNavigationStarting(weak, sender, args);
        },
        [&](auto* h) { return webview->add_NavigationStarting(h, nullptr); });
    // Goes to the tab's own handler, not to EngineHooks.navigationCompleted, which is meant to run
    // after that handling.
    WithHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
            return OnNavigationCompleted(weak, sender, args);
        },
        [&](auto* h) { return webview->add_NavigationCompleted(h, nullptr); });
    WithHandler<ICoreWebView2SourceChangedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2SourceChangedEventArgs* args) {
            return OnSourceChanged(weak, sender, args);
        },
        [&](auto* h) { return webview->add_SourceChanged(h, nullptr); });
    WithHandler<ICoreWebView2HistoryChangedEventHandler>(
        [weak](ICoreWebView2* sender, IUnknown* args) {
            return OnHistoryChanged(weak, sender, args);
        },
        [&](auto* h) { return webview->add_HistoryChanged(h, nullptr); });
    WithHandler<ICoreWebView2DocumentTitleChangedEventHandler>(
        [weak](ICoreWebView2* sender, IUnknown* args) {
            return OnDocumentTitleChanged(weak, sender, args);
        },
        [&](auto* h) { return webview->add_DocumentTitleChanged(h, nullptr); });
    WithHandler<ICoreWebView2WebMessageReceivedEventHandler>(
        TabEvent<ICoreWebView2, ICoreWebView2WebMessageReceivedEventArgs>(
            tab, EngineHooks.webMessageReceived),
        [&](auto* h) { return webview->add_WebMessageReceived(h, nullptr); });
    WithHandler<ICoreWebView2NewWindowRequestedEventHandler>(
        TabEvent<ICoreWebView2, ICoreWebView2NewWindowRequestedEventArgs>(
            tab, EngineHooks.newWindowRequested),
        [&](auto* h) { return webview->add_NewWindowRequested(h, nullptr); });
    WithHandler<ICoreWebView2PermissionRequestedEventHandler>(
        TabEvent<ICoreWebView2, ICoreWebView2PermissionRequestedEventArgs>(
            tab, EngineHooks.permissionRequested),
        [&](auto* h) { return webview->add_PermissionRequested(h, nullptr); });

    // From here on each group needs a further interface of the view. When the engine does not
    // offer one, the query fails and only that group is skipped; the rest of the view works as
    // usual.
    ComPtr<ICoreWebView2_4> webview4;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_4,
                                          reinterpret_cast<void**>(webview4.GetAddressOf())))) {
        WithHandler<ICoreWebView2DownloadStartingEventHandler>(
            TabEvent<ICoreWebView2, ICoreWebView2DownloadStartingEventArgs>(
                tab, EngineHooks.downloadStarting),
            [&](auto* h) { return webview4->add_DownloadStarting(h, nullptr); });
    }
    ComPtr<ICoreWebView2_14> webview14;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_14,
                                          reinterpret_cast<void**>(webview14.GetAddressOf())))) {
        WithHandler<ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
            TabEvent<ICoreWebView2, ICoreWebView2ServerCertificateErrorDetectedEventArgs>(
                tab, EngineHooks.serverCertificateErrorDetected),
            [&](auto* h) { return webview14->add_ServerCertificateErrorDetected(h, nullptr); });
    }
    ComPtr<ICoreWebView2_16> webview16;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_16,
                                          reinterpret_cast<void**>(webview16.GetAddressOf())))) {
        // Handled by the tabs themselves rather than a hook: OnPageProcessFailed marks the tab as
        // failed, which makes NoticeFor offer Reload. It ignores the exit of the whole browser
        // process.
        WithHandler<ICoreWebView2RenderProcessFailedEventHandler>(
            [weak](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
                return OnPageProcessFailed(weak, sender, args);
            },
            [&](auto* h) { return webview16->add_ProcessFailed(h, nullptr); });
    }
    ComPtr<ICoreWebView2_11> webview11;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_11,
                                          reinterpret_cast<void**>(webview11.GetAddressOf())))) {
        WithHandler<ICoreWebView2ContextMenuRequestedEventHandler>(
            TabEvent<ICoreWebView2, ICoreWebView2ContextMenuRequestedEventArgs>(
                tab, EngineHooks.contextMenuRequested),
            [&](auto* h) { return webview11->add_ContextMenuRequested(h, nullptr); });
    }
    ComPtr<ICoreWebView2_17> webview17;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_17,
                                          reinterpret_cast<void**>(webview17.GetAddressOf())))) {
        WithHandler<ICoreWebView2FindResultChangedEventHandler>(
            TabEvent<ICoreWebView2, ICoreWebView2FindResultChangedEventArgs>(
                tab, EngineHooks.findResultChanged),
            [&](auto* h) { return webview17->add_FindResultChanged(h, nullptr); });
    }
    ComPtr<ICoreWebView2_70> webview70;
    // The list is tested first, so with no type named neither the handler nor a filter is added.
    // It is read at setup: a type added later reaches only views set up after that.
    if (!EngineHooks.documentTypes.empty() &&
        SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_70,
                                          reinterpret_cast<void**>(webview70.GetAddressOf())))) {
        WithHandler<ICoreWebView2DocumentResponseReceivedEventHandler>(
            TabEvent<ICoreWebView2, ICoreWebView2DocumentResponseReceivedEventArgs>(
                tab, EngineHooks.documentResponseReceived),
            [&](auto* h) { return webview70->add_DocumentResponseReceived(h, nullptr); });
        // One filter for each named type, added once the handler is in place to answer the
        // matching documents.
        for (const auto& type : EngineHooks.documentTypes)
            webview70->AddDocumentResponseFilter(type.c_str());
    }
    ComPtr<ICoreWebView2_12> webview12;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_12,
                                          reinterpret_cast<void**>(webview12.GetAddressOf())))) {
        // This event and the full-screen one below share an interface, so they are available
        // together or not at all. Both pass a plain IUnknown as arguments, so a hook has to turn
        // to the sending view for the new state.
        WithHandler<ICoreWebView2StatusBarTextChangedEventHandler>(
            TabEvent<ICoreWebView2, IUnknown>(tab, EngineHooks.statusBarTextChanged),
            [&](auto* h) { return webview12->add_StatusBarTextChanged(h, nullptr); });
        WithHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
            TabEvent<ICoreWebView2, IUnknown>(tab, EngineHooks.containsFullScreenElementChanged),
            [&](auto* h) { return webview12->add_ContainsFullScreenElementChanged(h, nullptr); });
    }
}
