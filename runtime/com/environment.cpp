/*
 * Takes a host from a profile folder to a working controller. CreateEnvironment settles the folder
 * and acquires a Browser, and the Environment built on it then creates a page, attaches to it and
 * wraps it in a Controller. Both steps are asynchronous: bad arguments come back as the return
 * value, later outcomes through the completion handler. The environment also makes the print
 * settings and web responses that the host fills or hands back.
 */
#include "com/environment.h"

#include "browser/launcher.h"
#include "com/controller.h"
#include "com/new_windows.h"
#include "objects/print_settings.h"
#include "objects/web_resource.h"
#include "startup_trace.h"

#include <shlobj.h>

#include <algorithm>

namespace rt {

namespace {

// Puts the folder beside the executable: C:\Apps\Host.exe gives C:\Apps\Host.exe.WebView2. A
// length of MAX_PATH means the path was cut off, so that case yields an empty string, which
// CreateEnvironment answers with E_INVALIDARG.
std::wstring DefaultUserDataFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return std::wstring(path, length) + L".WebView2";
}

// Reads from the stream's current position, without rewinding. A null stream gives an empty
// string, and a failed read ends the loop with the bytes gathered so far.
std::string ReadStream(IStream* stream) {
    std::string bytes;
    if (!stream) {
        return bytes;
    }
    char buffer[16384];
    for (;;) {
        ULONG read = 0;
        HRESULT hr = stream->Read(buffer, sizeof(buffer), &read);
        if (FAILED(hr)) {
            break;
        }
        // Appended before the end test, because S_FALSE can arrive together with the last bytes.
        // The minimum keeps a stream that reports more than it was offered from causing a read
        // past the buffer.
        bytes.append(buffer, std::min<ULONG>(read, sizeof(buffer)));
        if (read == 0 || hr == S_FALSE) {
            break;
        }
    }
    return bytes;
}

} // namespace

HRESULT ControllerOptions::get_IsInPrivateModeEnabled(BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = inPrivate_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT ControllerOptions::put_IsInPrivateModeEnabled(BOOL value) {
    inPrivate_ = value != FALSE;
    return S_OK;
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    return CreateController(parentWindow, false, handler);
}

// The caller receives the object's only reference: Detach gives it up without releasing it.
HRESULT Environment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
    if (!options) {
        return E_POINTER;
    }
    *options = MakeCom<ControllerOptions>().Detach();
    return S_OK;
}

HRESULT Environment::CreateCoreWebView2ControllerWithOptions(
    HWND parentWindow, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // Null options mean an ordinary, not in-private, controller.
    BOOL inPrivate = FALSE;
    if (options && FAILED(options->get_IsInPrivateModeEnabled(&inPrivate))) {
        return E_INVALIDARG;
    }
    return CreateController(parentWindow, inPrivate != FALSE, handler);
}

// S_OK only means the request was taken on; whether a controller exists is told to the handler.
HRESULT
Environment::CreateController(HWND parentWindow, bool inPrivate,
                              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (!handler) {
        return E_POINTER;
    }
    if (!IsWindow(parentWindow)) {
        return E_INVALIDARG;
    }
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    auto browser = browser_;
    if (!browser->IsAlive()) {
        // Posted rather than invoked here, so the handler does not run inside the host's own call.
        browser->Gui()->Post(
            [done] { done->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr); });
        return S_OK;
    }
    // A view on its way does not keep the browser: once the host has released the environment
    // and every view, Chromium must end (and leave its profile alone) even while one is made.
    std::weak_ptr<Browser> weak = browser;
    // Captured on its own instead of through this, since the host may release the environment
    // before the page is created.
    auto downloads = downloads_;
    browser->CreatePage(
        inPrivate, [weak, downloads, done, parentWindow,
                    inPrivate](bool ok, const std::string& targetId, const std::string& sessionId) {
            auto browser = weak.lock();
            if (!ok || !browser) {
                // E_ABORT says the browser went away in the meantime, E_FAIL that it is still
                // there but made no page.
                done->Invoke(browser ? E_FAIL : E_ABORT, nullptr);
                return;
            }
            // Empty selects the default context, the profile on disk; in-private pages use the
            // browser's memory context.
            const std::string context = inPrivate ? browser->MemoryContext() : std::string();
            downloads->FollowContext(context);
            auto page = std::make_shared<Page>(browser, targetId, sessionId, context);
            TrackPage(page);
            // The callback owns the page, which keeps it alive until the attach is answered.
            page->Attach([page, done, parentWindow](bool ready) {
                startup_trace::Mark("page set up");
                // The window is checked again because the host may have destroyed it while the
                // page was being set up. A page that was ready but no longer has a place reports
                // E_ABORT, a failed setup E_FAIL.
                if (!ready || page->IsClosed() || !IsWindow(parentWindow)) {
                    page->Close();
                    done->Invoke(ready ? E_ABORT : E_FAIL, nullptr);
                    return;
                }
                // A handler that wants the controller must add its own reference: this one ends
                // with the callback, and the last release closes the page.
                auto controller = MakeCom<Controller>(parentWindow, page);
                done->Invoke(S_OK, controller.Get());
            });
        });
    return S_OK;
}

HRESULT Environment::CreatePrintSettings(ICoreWebView2PrintSettings** printSettings) {
    if (!printSettings) {
        return E_POINTER;
    }
    *printSettings = MakeCom<PrintSettings>().Detach();
    return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int statusCode,
                                               LPCWSTR reasonPhrase, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    if (!response) {
        return E_POINTER;
    }
    auto result = MakeCom<WebResourceResponse>();
    result->statusCode = statusCode;
    result->reasonPhrase = Narrow(reasonPhrase ? reasonPhrase : L"");
    // The body is copied in full now, so the response does not depend on the stream afterwards.
    result->body = ReadStream(content);
    result->headers = ParseHeaderLines(Narrow(headers ? headers : L""));
    *response = result.Detach();
    return S_OK;
}

HRESULT CreateEnvironment(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler) {
        return E_POINTER;
    }
    std::wstring folder =
        userDataFolder && *userDataFolder ? userDataFolder : DefaultUserDataFolder();
    if (folder.empty()) {
        return E_INVALIDARG;
    }
    // Makes the folder and any missing parents; an existing one is fine.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The calling thread needs a dispatcher; without one the call fails before a browser is
    // acquired.
    if (!Dispatcher::ForCurrentThread()) {
        return E_FAIL;
    }
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
    startup_trace::Mark("environment call");
    Browser::Acquire(browserExecutableFolder ? browserExecutableFolder : L"", folder,
                     [done](HRESULT result, std::shared_ptr<Browser> browser) {
                         if (FAILED(result) || !browser) {
                             // A success code without a browser still counts as a failure and is
                             // reported as E_FAIL.
                             done->Invoke(FAILED(result) ? result : E_FAIL, nullptr);
                             return;
                         }
                         // Done before the host gets the environment, and so before it can create
                         // pages through it.
                         RoutePopups(browser);
                         auto environment = MakeCom<Environment>(browser);
                         done->Invoke(S_OK, environment.Get());
                     });
    return S_OK;
}

} // namespace rt
