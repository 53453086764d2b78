#pragma once
// What the benchmarks that go through the engine's interfaces share: handler objects from
// lambdas, owned references, a message pump with a deadline and the library as the browser
// loads it.

#include "bench_common.h"

#include "webview_api.h"

#include <functional>

namespace bench {

// A COM handler object around a lambda.
template <typename Method> struct InvokeOf;
template <typename C, typename... A> struct InvokeOf<HRESULT (STDMETHODCALLTYPE C::*)(A...)> {
    template <typename I> class Object : public I {
    public:
        explicit Object(std::function<HRESULT(A...)> fn) : fn_(std::move(fn)) {}
        virtual ~Object() = default;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
            if (riid == __uuidof(IUnknown) || riid == __uuidof(I)) {
                *out = static_cast<I*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
        ULONG STDMETHODCALLTYPE Release() override {
            LONG left = InterlockedDecrement(&refs_);
            if (left == 0)
                delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return fn_(args...); }

    private:
        std::function<HRESULT(A...)> fn_;
        LONG refs_ = 1;
    };
};

// Owns one reference.
template <typename I> struct Ref {
    I* p = nullptr;
    Ref() = default;
    Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    void Reset() {
        if (p)
            p->Release();
        p = nullptr;
    }
    I* operator->() const { return p; }
};

template <typename I, typename F> Ref<I> Handler(F fn) {
    using Object = typename InvokeOf<decltype(&I::Invoke)>::template Object<I>;
    Ref<I> ref;
    ref.p = new Object(std::move(fn));
    return ref;
}

inline bool PumpUntil(const std::function<bool()>& done, double timeoutMs) {
    double deadline = NowMs() + timeoutMs;
    while (!done()) {
        double left = deadline - NowMs();
        if (left <= 0)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left < 10 ? left : 10),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

inline void PumpFor(double ms) {
    PumpUntil([] { return false; }, ms);
}

// CreateCoreWebView2EnvironmentWithOptions of the WebView2Loader.dll beside the executable.
inline CreateCoreWebView2EnvironmentWithOptionsFn LoadEngineFactory() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring library(path, length);
    library.resize(library.find_last_of(L"\\/") + 1);
    library += L"WebView2Loader.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    return module ? reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
                        reinterpret_cast<void*>(
                            GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")))
                  : nullptr;
}

// An environment on the profile folder of that name; none when it cannot be had (the library is
// missing, or the engine did not start within a minute).
Ref<ICoreWebView2Environment> CreateEnvironment(const wchar_t* profileName);

// A view filling a window of its own, shown, that notes its navigations' completion.
struct BenchView {
    HWND host = nullptr;
    Ref<ICoreWebView2Controller> controller;
    Ref<ICoreWebView2> webView;
    bool completed = false;
};
bool OpenView(ICoreWebView2Environment* environment, const wchar_t* title, BenchView& view);
// Milliseconds from Navigate to NavigationCompleted; negative when the load did not end.
double Load(BenchView& view, const std::string& url);
void Close(BenchView& view);

} // namespace bench
