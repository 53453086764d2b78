// Engine callbacks as closures: one COM adapter per handler interface, all sharing the
// reference counting and interface identity of EvHandler<I>.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "webview_api.h"

// Maps a handler interface to its concrete adapter class; specialised below for each one.
template <class I> struct EvHandlerImplOf;

// Leaves Invoke to the derived class, so this type stays abstract. Release finds the concrete
// class through EvHandlerImplOf, which means that every object built on this base must be exactly
// the mapped type: another class derived from it would be deleted through the wrong type.
template <class I> class EvHandler : public I {
public:
    // The engine knows an adapter by its address and counts references to that one object, so a
    // copy would mean nothing to the holders.
    EvHandler(const EvHandler&) = delete;
    EvHandler& operator=(const EvHandler&) = delete;

    // Both accepted ids yield the same pointer, as COM identity requires. The out-pointer is set
    // to null on refusal, so a caller that ignores the result does not use a stale value.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(I) || iid == IID_IUnknown) {
            *object = static_cast<I*>(this);
            // The pointer handed out is a reference of its own, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The count is atomic, so references may be taken and dropped on different threads; nothing
    // here serialises calls to the callable itself.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }

    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because count_ no longer exists once the delete has run, and because
        // only the thread that sees zero may delete.
        const ULONG left = --count_;
        // The interface has no virtual destructor: only the concrete class can free itself,
        // and with it the callable and everything the callable captured.
        if (left == 0)
            delete static_cast<typename EvHandlerImplOf<I>::type*>(this);
        return left;
    }

protected:
    EvHandler() = default;
    // Protected, so outside code cannot delete through an EvHandler pointer, which would skip the
    // callable.
    ~EvHandler() = default;

private:
    // Starts at one for the creator. An engine that keeps the adapter makes it 2 and WithHandler's
    // Release brings it back to 1; if nothing kept it, that Release reaches 0 and frees it.
    std::atomic<LONG> count_{1};
};

// The callable's parameter list is exactly Invoke's; the adapter forwards both arguments.
template <class I, class... Args> class EvHandlerWith : public EvHandler<I> {
public:
    using Callback = std::function<HRESULT(Args...)>;
    // The callable must not be empty, since Invoke does not test it, and must be copyable, as
    // std::function demands: a lambda that captures a unique_ptr does not compile.
    explicit EvHandlerWith(Callback callback) : callback_(std::move(callback)) {}
    // Pointers are passed on without an added reference, so a callable that keeps one beyond the
    // call must take its own.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return callback_(args...); }

private:
    // Captures live until the last Release. One that owns the object holding this handler forms a
    // cycle that keeps both alive.
    Callback callback_;
};

// The variadic part carries Invoke's parameter types, commas included. The inherited constructor
// takes the callable, and the specialisation is what lets Release and WithHandler get from the
// interface to the class.
#define QB_EV_HANDLER_IMPL(I, ...)                                                                 \
    class I##Impl final : public EvHandlerWith<I, __VA_ARGS__> {                                   \
    public:                                                                                        \
        using EvHandlerWith::EvHandlerWith;                                                        \
    };                                                                                             \
    template <> struct EvHandlerImplOf<I> { using type = I##Impl; }

QB_EV_HANDLER_IMPL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                   ICoreWebView2Environment*);
QB_EV_HANDLER_IMPL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                   ICoreWebView2Controller*);
QB_EV_HANDLER_IMPL(ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebResourceRequestedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                   ICoreWebView2NavigationStartingEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                   ICoreWebView2NavigationCompletedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2SourceChangedEventHandler, ICoreWebView2*,
                   ICoreWebView2SourceChangedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2HistoryChangedEventHandler, ICoreWebView2*, IUnknown*);
QB_EV_HANDLER_IMPL(ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*);
QB_EV_HANDLER_IMPL(ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebMessageReceivedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2NewWindowRequestedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2PermissionRequestedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                   ICoreWebView2DownloadStartingEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2*,
                   ICoreWebView2ServerCertificateErrorDetectedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation*,
                   IUnknown*);
QB_EV_HANDLER_IMPL(ICoreWebView2BytesReceivedChangedEventHandler, ICoreWebView2DownloadOperation*,
                   IUnknown*);
QB_EV_HANDLER_IMPL(ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                   ICoreWebView2AcceleratorKeyPressedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2ProcessFailedEventHandler, ICoreWebView2Environment*,
                   ICoreWebView2ProcessFailedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2RenderProcessFailedEventHandler, ICoreWebView2*,
                   ICoreWebView2ProcessFailedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2ContextMenuRequestedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2FindResultChangedEventHandler, ICoreWebView2*,
                   ICoreWebView2FindResultChangedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR);
QB_EV_HANDLER_IMPL(ICoreWebView2ExecuteScriptWithResultCompletedHandler, HRESULT,
                   ICoreWebView2ExecuteScriptResult*);
QB_EV_HANDLER_IMPL(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                   LPCWSTR);
QB_EV_HANDLER_IMPL(ICoreWebView2PrintToPdfCompletedHandler, HRESULT, BOOL);
QB_EV_HANDLER_IMPL(ICoreWebView2SavePageCompletedHandler, HRESULT, BOOL);
// Documents the browser shows in its own way (the PDF viewer).
QB_EV_HANDLER_IMPL(ICoreWebView2DocumentResponseReceivedEventHandler, ICoreWebView2*,
                   ICoreWebView2DocumentResponseReceivedEventArgs*);
QB_EV_HANDLER_IMPL(ICoreWebView2StatusBarTextChangedEventHandler, ICoreWebView2*, IUnknown*);
QB_EV_HANDLER_IMPL(ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*,
                   IUnknown*);

#undef QB_EV_HANDLER_IMPL

// Creates an adapter around a callable and hands it to an engine call, then drops the creator's
// reference: from then on only the engine keeps the adapter (and the callable's captures) alive.
template <class I, class Callable, class EngineCall>
HRESULT WithHandler(Callable&& callable, EngineCall&& call) {
    // Callers name I, while the other two types are deduced. The initial reference keeps the
    // adapter alive throughout the call, even if the engine completes before returning.
    auto* handler = new typename EvHandlerImplOf<I>::type(std::forward<Callable>(callable));
    const HRESULT hr = call(static_cast<I*>(handler));
    // Runs on failure too, so an adapter the engine did not keep is freed here.
    handler->Release();
    return hr;
}
