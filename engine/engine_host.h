// The engine host: the loader library, the two environments and the creation of tabs' web views.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

extern CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory;
extern Microsoft::WRL::ComPtr<ICoreWebView2Environment> NormalEnvironment;
extern Microsoft::WRL::ComPtr<ICoreWebView2Environment> IncognitoEnvironment;

extern const wchar_t* const DesktopUserAgent;
extern std::wstring DefaultUserAgent;

// Writes the loader library from the executable's resource into the data folder and loads it;
// false when it cannot be loaded or lacks the environment factory. After BeginEngineLoader, it
// waits for that work instead of doing it again.
bool PrepareEngineLoader();

// Starts PrepareEngineLoader's work on a thread of its own, so that writing and loading the
// library overlaps the creation of the main window. Called once, at process start.
void BeginEngineLoader();

// Writes the loader image to path unless the file there already holds exactly these bytes (a
// file that cannot be replaced, for example because it is loaded, is left as it is). Returns
// true when the file was written.
bool WriteLoaderIfChanged(const std::wstring& path, const void* data, size_t size);

// Makes sure the environment of the requested kind exists, then runs the continuation. While
// one is on its way, later callers wait for the same one.
void EnsureEnvironment(bool incognito, std::function<void()> continuation);

void CreateNewTab(const std::wstring& url, bool activate, bool incognito);
void CreateTabController(const std::shared_ptr<Tab>& tab, const std::wstring& url);
void SetupWebView(const std::shared_ptr<Tab>& tab);

// The message that the engine runtime is missing: no engine can be started.
void ShowRuntimeMissingMessage();

// The environment completion: fills the environment reference the request named and runs the
// continuation; a failure shows the runtime-missing message.
HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment,
                             Microsoft::WRL::ComPtr<ICoreWebView2Environment>& target,
                             const std::function<void()>& continuation);

// The controller completion of a tab's web view creation.
HRESULT OnControllerCreated(const std::weak_ptr<Tab>& weakTab, const std::wstring& url,
                            HRESULT result, ICoreWebView2Controller* controller);

// The engine's user agent without the "; wv" marker and the "Version/..." token.
std::wstring StripEngineUserAgent(const std::wstring& engineUserAgent);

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
    // A key pressed in the page, offered before the page sees it (registered on the controller).
    std::function<void(const std::shared_ptr<Tab>&, ICoreWebView2Controller*,
                       ICoreWebView2AcceleratorKeyPressedEventArgs*)>
        acceleratorKeyPressed;
};
extern WebViewHooks EngineHooks;
