#include "engine/engine_host.h"

#include <optional>
#include <future>
#include <utility>
#include <memory>
#include <vector>

#include "engine/ev_handler.h"
#include "engine/image_resource.h"
#include "engine/profile_folders.h"
#include "shell/shell.h"
#include "startup_trace.h"
#include "store/data_folder.h"
#include "store/settings.h"

using Microsoft::WRL::ComPtr;

// Null until the loader library is in place. The worker thread may write it, so
// PrepareEngineLoader has to return before another thread reads it. The library is not unloaded
// here, which keeps the pointer valid.
CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory = nullptr;
ComPtr<ICoreWebView2Environment> NormalEnvironment;
ComPtr<ICoreWebView2Environment> IncognitoEnvironment;

const wchar_t* const DesktopUserAgent =
    L"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/120.0.0.0 Safari/537.36";
// Empty until ApplyEngineSettings first reads the engine's own agent; kept from then on for later
// views.
std::wstring DefaultUserAgent;

EnvironmentHooks EnvironmentEvents;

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

} // namespace

void ApplyEngineSettings(ICoreWebView2* webview) {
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
    // The engine's agent must be read before the first put_UserAgent below: afterwards the getter
    // would report the override, perhaps the desktop agent, as the default.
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

bool WriteLoaderIfChanged(const std::wstring& path, const void* data, size_t size) {
    if (!data || size == 0)
        return false;
    const std::string image(static_cast<const char*>(data), size);
    // Compared byte for byte: a damaged library of the right size would otherwise fail every
    // start. Written beside its place and moved there, so a crash never leaves half a library.
    // Read no further than one byte past the image's size: a file that differs in size is
    // replaced without reading it through.
    std::string existing;
    bool whole = false;
    if (ReadFileHead(path, size + 1, existing, &whole) && whole && existing == image)
        return false;
    // Not flushed: the comparison above catches a file a power cut left short, at the next
    // start, and nothing waits for 3 MB to reach the disk meanwhile.
    return WriteFileAtomicallyUnflushed(path, image);
}

namespace {

std::future<bool>& LoaderWork() {
    static std::future<bool> work;
    return work;
}

bool LoadEngineLibrary() {
    const std::wstring folder = DataFolder();
    CreateUserOnlyFolder(folder);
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

    startup_trace::Mark("engine library written");
    SetDllDirectoryW(folder.c_str());
    HMODULE library = LoadLibraryW(path.c_str());
    startup_trace::Mark("engine library mapped");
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
    // The start may ask early (to launch the engine while the window is made) and again at the
    // first load: the library is written and loaded once.
    static std::optional<bool> loaded;
    if (!loaded)
        loaded = LoaderWork().valid() ? LoaderWork().get() : LoadEngineLibrary();
    return *loaded;
}

// "(Linux; wv) Version/4.0 Chrome/120" becomes "(Linux) Chrome/120": four characters go for ";
// wv", then everything from "Version/" through the next space. A version token with no space after
// it stays.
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

// The target is set before the hook and the continuation run, so both can already use the global.
// std::addressof is needed because ComPtr overloads the & operator. Failure shows the message and
// still returns S_OK.
HRESULT OnEnvironmentCreated(HRESULT result, ICoreWebView2Environment* environment,
                             ComPtr<ICoreWebView2Environment>& target,
                             const std::function<void()>& continuation) {
    if (SUCCEEDED(result) && environment) {
        startup_trace::Mark("environment created");
        target = environment;
        if (EnvironmentEvents.created)
            EnvironmentEvents.created(environment, std::addressof(target) ==
                                                       std::addressof(IncognitoEnvironment));
        if (continuation)
            continuation();
        return S_OK;
    }
    ShowRuntimeMissingMessage();
    return S_OK;
}

namespace {

// An environment on its way: whoever asks for it meanwhile waits for the same one. Every
// caller's failed continuation is kept, so one that joined a request started without any still
// hears of its end; a request the engine lets go of without an answer runs them too.
struct EnvironmentRequest {
    std::vector<std::function<void()>> continuations;
    std::vector<std::function<void()>> failed;

    EnvironmentRequest() = default;
    EnvironmentRequest(const EnvironmentRequest&) = delete;
    EnvironmentRequest& operator=(const EnvironmentRequest&) = delete;
    // Runs whatever callbacks are left when the last owner lets go. After a normal answer the list
    // has already been taken, so nothing runs twice.
    ~EnvironmentRequest() { RunFailed(TakeFailed()); }

    std::vector<std::function<void()>> TakeFailed() { return std::exchange(failed, {}); }
    static void RunFailed(const std::vector<std::function<void()>>& callbacks) {
        for (const auto& callback : callbacks)
            callback();
    }
};

// Expires when the request completes, or when the engine drops it without an answer.
std::weak_ptr<EnvironmentRequest>& RequestInFlight(bool incognito) {
    // Weak on purpose: the completion handler owns the request. A strong pointer here would keep a
    // dropped request alive, and its failed callbacks would never run.
    static std::weak_ptr<EnvironmentRequest> normal, incognitoRequest;
    return incognito ? incognitoRequest : normal;
}

} // namespace

void EnsureEnvironment(bool incognito, std::function<void()> continuation,
                       std::function<void()> failed) {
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
        if (failed)
            request->failed.push_back(std::move(failed));
        return;
    }
    // Without a loaded factory (the loader failed at start) there is nothing to create with.
    if (!EnvironmentFactory) {
        if (failed)
            failed();
        return;
    }
    const std::wstring folder = UserDataFolder(incognito);
    CreateUserOnlyFolder(folder);
    startup_trace::Mark("environment asked");
    auto request = std::make_shared<EnvironmentRequest>();
    if (continuation)
        request->continuations.push_back(std::move(continuation));
    if (failed)
        request->failed.push_back(std::move(failed));
    RequestInFlight(incognito) = request;
    const HRESULT asked = WithHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&target, incognito, request](HRESULT result, ICoreWebView2Environment* environment) {
            auto continuations = std::move(request->continuations);
            request->continuations.clear();
            RequestInFlight(incognito).reset();
            auto failed = request->TakeFailed();
            if ((FAILED(result) || !environment) && !failed.empty()) {
                EnvironmentRequest::RunFailed(failed);
                return S_OK;
            }
            return OnEnvironmentCreated(result, environment, target, [&continuations] {
                for (const auto& next : continuations)
                    next();
            });
        },
        [&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
            return EnvironmentFactory(nullptr, folder.c_str(), nullptr, handler);
        });
    // Refused at once: no answer will come.
    if (FAILED(asked)) {
        RequestInFlight(incognito).reset();
        EnvironmentRequest::RunFailed(request->TakeFailed());
    }
}

namespace {
// The early start's failure is kept only until the first load asks: after that, the first
// load's own failed continuation hears of it.
enum class EarlyStart { none, waiting, failed };
EarlyStart Early = EarlyStart::none;
} // namespace

void StartEngineEarly() {
    Early = EarlyStart::waiting;
    EnsureEnvironment(false, {}, [] {
        if (Early == EarlyStart::waiting)
            Early = EarlyStart::failed;
    });
}

void EnsureStartEnvironment(std::function<void()> continuation) {
    const bool failed = std::exchange(Early, EarlyStart::none) == EarlyStart::failed;
    // Failed already: no second launch, which would only fail again after as long.
    if (failed) {
        ShowRuntimeMissingMessage();
        return;
    }
    EnsureEnvironment(false, std::move(continuation), ShowRuntimeMissingMessage);
}

bool EnvironmentRequested(bool incognito) {
    return !RequestInFlight(incognito).expired();
}

// The steps are chained, so the first that fails, such as an older runtime without the options
// interface, leads to the plain controller below. The handler is passed to exactly one of the two
// calls.
HRESULT
CreateWebViewController(ICoreWebView2Environment* environment, bool incognito,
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
