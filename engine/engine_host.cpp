#include "engine/engine_host.h"

#include <memory>

#include "engine/engine_return.h"
#include "engine/image_resource.h"
#include "engine/ev_handler.h"
#include "startup_trace.h"
#include "engine/profile_folders.h"
#include "nav/address.h"
#include "nav/page_events.h"
#include "scripts/run_javascript.h"
#include "shell/shell.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/tabs.h"

#include <future>
#include <vector>

using Microsoft::WRL::ComPtr;

CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory = nullptr;
ComPtr<ICoreWebView2Environment> NormalEnvironment;
ComPtr<ICoreWebView2Environment> IncognitoEnvironment;

const wchar_t* const DesktopUserAgent =
    L"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/120.0.0.0 Safari/537.36";
std::wstring DefaultUserAgent;

WebViewHooks EngineHooks;

namespace {

constexpr int kLoaderResourceId = 200;
constexpr wchar_t kLoaderFileName[] = L"\\WebView2Loader.dll";
constexpr char kFactoryExport[] = "CreateCoreWebView2EnvironmentWithOptions";

constexpr wchar_t kRuntimeMissingText[] =
    L"Microsoft Edge WebView2 Runtime not found.\n"
    L"\n"
    L"Quellis Browser needs the WebView2 Runtime to show web pages.\n"
    L"It is built into Windows 11 and most Windows 10 PCs.\n"
    L"If it is missing, download \"Microsoft Edge WebView2 Runtime\"\n"
    L"from microsoft.com and install it, then start Quellis Browser again.";

// Wraps a per-tab event so the hook only ever sees a tab that still exists and is alive.
template <class Sender, class Args, class Hook>
auto TabEvent(const std::shared_ptr<Tab>& tab, const Hook& hook) {
    return [weak = std::weak_ptr<Tab>(tab), &hook](Sender* sender, Args* args) -> HRESULT {
        auto live = weak.lock();
        if (live && live->alive && hook)
            hook(live, sender, args);
        return S_OK;
    };
}

void AddDocumentScript(ICoreWebView2* webview, const std::function<std::wstring()>& source) {
    if (!source)
        return;
    const std::wstring text = source();
    if (!text.empty())
        webview->AddScriptToExecuteOnDocumentCreated(text.c_str(), nullptr);
}

void ApplySettings(ICoreWebView2* webview) {
    ComPtr<ICoreWebView2Settings> settings;
    if (FAILED(webview->get_Settings(&settings)) || !settings)
        return;
    settings->put_IsScriptEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsZoomControlEnabled(TRUE);

    ComPtr<ICoreWebView2Settings2> settings2;
    if (FAILED(settings.As(&settings2)))
        return;
    if (DefaultUserAgent.empty()) {
        LPWSTR engineAgent = nullptr;
        if (SUCCEEDED(settings2->get_UserAgent(&engineAgent)) && engineAgent) {
            if (*engineAgent)
                DefaultUserAgent = StripEngineUserAgent(engineAgent);
        }
        CoTaskMemFree(engineAgent);
    }
    settings2->put_UserAgent(Settings.desktop ? DesktopUserAgent : DefaultUserAgent.c_str());
}

} // namespace

bool WriteLoaderIfChanged(const std::wstring& path, const void* data, size_t size) {
    if (!data || size == 0)
        return false;
    const std::string image(static_cast<const char*>(data), size);
    // Compared byte for byte: a damaged library of the right size would otherwise fail every
    // start. Written beside its place and moved there, so a crash never leaves half a library.
    std::string existing;
    if (ReadFileBytes(path, existing) && existing == image)
        return false;
    return WriteFileAtomically(path, image);
}

namespace {

std::future<bool>& LoaderWork() {
    static std::future<bool> work;
    return work;
}

bool LoadEngineLibrary() {
    const std::wstring folder = DataFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + kLoaderFileName;

    HMODULE self = GetModuleHandleW(nullptr);
    if (HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(kLoaderResourceId), RT_RCDATA)) {
        if (std::optional<std::string> image = ReadResourceFromImageFile(self, resource)) {
            WriteLoaderIfChanged(path, image->data(), image->size());
        } else {
            HGLOBAL loaded = LoadResource(self, resource);
            const void* data = loaded ? LockResource(loaded) : nullptr;
            WriteLoaderIfChanged(path, data, SizeofResource(self, resource));
        }
    }

    SetDllDirectoryW(folder.c_str());
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library)
        return false;
    EnvironmentFactory = reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
        reinterpret_cast<void*>(GetProcAddress(library, kFactoryExport)));
    return EnvironmentFactory != nullptr;
}

} // namespace

void BeginEngineLoader() {
    LoaderWork() = std::async(std::launch::async, LoadEngineLibrary);
}

bool PrepareEngineLoader() {
    if (LoaderWork().valid())
        return LoaderWork().get();
    return LoadEngineLibrary();
}

std::wstring StripEngineUserAgent(const std::wstring& engineUserAgent) {
    std::wstring agent = engineUserAgent;
    if (const size_t wv = agent.find(L"; wv"); wv != std::wstring::npos)
        agent.erase(wv, 4);
    if (const size_t version = agent.find(L"Version/"); version != std::wstring::npos) {
        if (const size_t space = agent.find(L' ', version); space != std::wstring::npos)
            agent.erase(version, space - version + 1);
    }
    return agent;
}

void ShowRuntimeMissingMessage() {
    ShowMessageBox(Main.window, kRuntimeMissingText, L"Quellis Browser", MB_OK | MB_ICONWARNING);
}

HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment,
                             ComPtr<ICoreWebView2Environment>& target,
                             const std::function<void()>& continuation) {
    if (SUCCEEDED(result) && environment) {
        startup_trace::Mark("environment created");
        target = environment;
        WatchEngine(environment, std::addressof(target) == std::addressof(IncognitoEnvironment));
        if (continuation)
            continuation();
        return S_OK;
    }
    ShowRuntimeMissingMessage();
    return S_OK;
}

namespace {

// An environment on its way: whoever asks for it meanwhile waits for the same one.
struct EnvironmentRequest {
    std::vector<std::function<void()>> continuations;
};

// Expires when the request completes, or when the engine drops it without an answer.
std::weak_ptr<EnvironmentRequest>& RequestInFlight(bool incognito) {
    static std::weak_ptr<EnvironmentRequest> normal, incognitoRequest;
    return incognito ? incognitoRequest : normal;
}

} // namespace

void EnsureEnvironment(bool incognito, std::function<void()> continuation) {
    ComPtr<ICoreWebView2Environment>& target = incognito ? IncognitoEnvironment : NormalEnvironment;
    if (target) {
        if (continuation)
            continuation();
        return;
    }
    // A second start or an incognito tab during a start: one environment, watched once.
    if (auto request = RequestInFlight(incognito).lock()) {
        if (continuation)
            request->continuations.push_back(std::move(continuation));
        return;
    }
    // Without a loaded factory (the loader failed at start) there is nothing to create with.
    if (!EnvironmentFactory)
        return;
    const std::wstring folder = UserDataFolder(incognito);
    CreateDirectoryW(folder.c_str(), nullptr);
    startup_trace::Mark("environment asked");
    auto request = std::make_shared<EnvironmentRequest>();
    if (continuation)
        request->continuations.push_back(std::move(continuation));
    RequestInFlight(incognito) = request;
    WithHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&target, incognito, request](HRESULT result, ICoreWebView2Environment* environment) {
            auto continuations = std::move(request->continuations);
            request->continuations.clear();
            RequestInFlight(incognito).reset();
            return OnEnvironmentCreated(result, environment, target, [&continuations] {
                for (const auto& next : continuations)
                    next();
            });
        },
        [&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
            return EnvironmentFactory(nullptr, folder.c_str(), nullptr, handler);
        });
}

void CreateNewTab(const std::wstring& url, bool activate, bool incognito) {
    if (IsJavaScriptUrl(url)) {
        if (auto active = GetActiveTab())
            RunJavaScript(active, DecodeJavaScriptUrl(url));
        return;
    }

    auto tab = std::make_shared<Tab>();
    tab->incognito = incognito;
    TabList.push_back(tab);

    if (activate) {
        ActiveIndex = static_cast<int>(TabList.size()) - 1;
        for (size_t i = 0; i < TabList.size(); ++i) {
            if (TabList[i]->controller)
                TabList[i]->controller->put_IsVisible(static_cast<int>(i) == ActiveIndex);
        }
    }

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
}

namespace {

// An incognito tab's view is made in-private: what its pages store stays in the engine's memory
// and never reaches the incognito profile folder. An engine without controller options makes an
// ordinary view, whose traces the folder's deletion at start and at close removes.
HRESULT CreateController(ICoreWebView2Environment* environment, bool incognito,
                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    ComPtr<ICoreWebView2Environment10> withOptions;
    ComPtr<ICoreWebView2ControllerOptions> options;
    if (incognito &&
        SUCCEEDED(
            environment->QueryInterface(IID_ICoreWebView2Environment10,
                                        reinterpret_cast<void**>(withOptions.GetAddressOf()))) &&
        SUCCEEDED(withOptions->CreateCoreWebView2ControllerOptions(&options)) && options &&
        SUCCEEDED(options->put_IsInPrivateModeEnabled(TRUE)))
        return withOptions->CreateCoreWebView2ControllerWithOptions(Main.window, options.Get(),
                                                                    handler);
    return environment->CreateCoreWebView2Controller(Main.window, handler);
}

} // namespace

void CreateTabController(const std::shared_ptr<Tab>& tab, const std::wstring& url) {
    // A tab closed while its environment was on its way gets no web view.
    if (!tab || !tab->alive)
        return;
    tab->requestedUrl = url;
    ICoreWebView2Environment* environment =
        tab->incognito ? IncognitoEnvironment.Get() : NormalEnvironment.Get();
    if (!environment)
        return;
    WithHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [weak = std::weak_ptr<Tab>(tab), url](HRESULT result, ICoreWebView2Controller* controller) {
            return OnControllerCreated(weak, url, result, controller);
        },
        [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            return CreateController(environment, tab->incognito, handler);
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
    if (FAILED(result) || !controller) {
        // A page waiting for this tab as its new window gets none.
        DropNewWindow(*tab);
        return S_OK;
    }

    startup_trace::Mark("web view created");
    tab->controller = controller;
    tab->webview.Reset();
    controller->get_CoreWebView2(&tab->webview);
    controller->put_IsVisible(FALSE);
    controller->put_ZoomFactor(Settings.zoom / 100.0);
    WithHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        TabEvent<ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventArgs>(
            tab, EngineHooks.acceleratorKeyPressed),
        [&](auto* h) { return controller->add_AcceleratorKeyPressed(h, nullptr); });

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
        if (IsJavaScriptUrl(url)) {
            RunJavaScript(tab, DecodeJavaScriptUrl(url));
        } else {
            tab->isHome = false;
            tab->webview->Navigate(url.c_str());
        }
    }

    // A tab opened for a page's new window shows what the page opens there, not the home page.
    if (HandOverNewWindow(*tab)) {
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

void SetupWebView(const std::shared_ptr<Tab>& tab) {
    ICoreWebView2* webview = tab ? tab->webview.Get() : nullptr;
    if (!webview)
        return;

    ApplySettings(webview);

    if (Settings.fingerprint)
        AddDocumentScript(webview, EngineHooks.fingerprintScript);
    AddDocumentScript(webview, EngineHooks.speechPolyfill);
    if (Settings.adblock)
        AddDocumentScript(webview, EngineHooks.sponsoredPostHider);

    webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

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
}
