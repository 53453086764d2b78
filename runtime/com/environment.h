// The environment: one browser (one user data folder) that creates controllers.
#pragma once

#include "browser/browser.h"
#include "com/process_failed.h"
#include "objects/com_object.h"
#include "page/downloads.h"

namespace rt {

class ControllerOptions : public ComObject<ICoreWebView2ControllerOptions> {
public:
    HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override;

private:
    bool inPrivate_ = false;
};

// Owns its browser jointly with others and hands it to what is built from it. The initialisers
// after browser_ read the member, not the parameter, because the parameter has already been moved
// from.
class Environment : public ComObject<ICoreWebView2Environment6, ICoreWebView2Environment10,
                                     ICoreWebView2Environment2, ICoreWebView2Environment> {
public:
    explicit Environment(std::shared_ptr<Browser> browser)
        : browser_(std::move(browser)), downloads_(Downloads::Of(browser_)), death_(browser_) {
        // The watch stores this pointer without a reference, so the environment does not keep
        // itself alive. That holds because the watch is a member: it is destroyed with the
        // environment and its handlers are not raised afterwards.
        death_.SetSender(this);
    }

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parentWindow, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CreatePrintSettings(ICoreWebView2PrintSettings** printSettings) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
        ICoreWebView2WebResourceResponse** response) override;
    // A handler added after the browser has died is still told: Add then posts another raise to
    // the message loop.
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        return death_.Add(handler, token);
    }

    // The reference is to the member, so copy the shared_ptr to keep the browser beyond this
    // environment.
    const std::shared_ptr<Browser>& GetBrowser() const { return browser_; }

private:
    // An in-private view's page lives in the browser's in-memory context.
    HRESULT CreateController(HWND parentWindow, bool inPrivate,
                             ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);

    // Must stay declared before downloads_ and death_: members are initialised in declaration
    // order, and both are built from it.
    std::shared_ptr<Browser> browser_;
    // Followed from the start: no page of this environment downloads unseen.
    std::shared_ptr<Downloads> downloads_;
    // Declared last, so destroyed first: when browser_ is let go, the watch is already gone and a
    // closing connection is not reported as a death.
    ProcessFailedWatch death_;
};

// Starts the environment of userDataFolder; handler is called later on this thread.
HRESULT CreateEnvironment(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

} // namespace rt
