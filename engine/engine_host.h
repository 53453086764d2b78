// The engine host: the loader library, the two environments, and what every new web view is
// given (its settings, its user agent, its parent window). It knows nothing of tabs: the tab
// layer above asks it for views and learns of new environments through EnvironmentEvents.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "webview_api.h"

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
// one is on its way, later callers wait for the same one. A creation that fails shows the
// runtime-missing message, unless any caller waiting for it gave a failed continuation: then
// every such one runs instead (an engine that stopped and does not come back is not a missing
// runtime). They run as well when the engine lets go of the creation without ever answering.
void EnsureEnvironment(bool incognito, std::function<void()> continuation,
                       std::function<void()> failed = {});

// Asks for the ordinary environment before there is a window, so that Chromium starts while the
// window is made; nothing is shown from here. A failure is kept for EnsureStartEnvironment.
// Needs the loaded library (PrepareEngineLoader).
void StartEngineEarly();

// The first load's request: joins the early one (or finds its outcome) and runs the
// continuation once the ordinary environment exists. A failure, the early one's too, shows the
// runtime-missing message, which is why this waits for the main window: the message must be
// owned by it and have the keyboard.
void EnsureStartEnvironment(std::function<void()> continuation);

// Whether a creation of the kind's environment is on its way.
bool EnvironmentRequested(bool incognito);

// Asks the environment for a web view on the main window. An incognito view is made in-private:
// what its pages store stays in the engine's memory and never reaches the incognito profile
// folder. An engine without controller options makes an ordinary view, whose traces the
// folder's deletion at start and at close removes.
HRESULT CreateWebViewController(ICoreWebView2Environment* environment, bool incognito,
                                ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);

// The settings every web view of the browser runs with, and the user agent of the Desktop Mode
// setting (the engine's own agent is learnt from the first view).
void ApplyEngineSettings(ICoreWebView2* webview);

// The message that the engine runtime is missing: no engine can be started.
void ShowRuntimeMissingMessage();

// The environment completion: fills the environment reference the request named and runs the
// continuation; a failure shows the runtime-missing message.
HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment,
                             Microsoft::WRL::ComPtr<ICoreWebView2Environment>& target,
                             const std::function<void()>& continuation);

// The engine's user agent without the "; wv" marker and the "Version/..." token.
std::wstring StripEngineUserAgent(const std::wstring& engineUserAgent);

// What the layers above learn of the environments; app/ wires it at start-up.
struct EnvironmentHooks {
    // A new environment is ready (the tab layer watches its engine for death).
    std::function<void(ICoreWebView2Environment*, bool incognito)> created;
};
extern EnvironmentHooks EnvironmentEvents;
