// The views the benchmarks that go through the engine's interfaces open: an environment on a
// profile of its own, a view in a window of its own, loads timed to NavigationCompleted.
#include "bench_engine.h"

namespace bench {

// Starts the engine and pumps until its handler has answered. The caller gets the only reference
// taken here and has to test p, which is null on every failure.
Ref<ICoreWebView2Environment> CreateEnvironment(const wchar_t* profileName) {
    Ref<ICoreWebView2Environment> environment;
    auto factory = LoadEngineFactory();
    if (!factory) {
        return environment;
    }
    std::wstring profile = ProfileFolder(profileName);
    // Not a result but the mark that the handler is still to come; the pump below waits for it to
    // change.
    HRESULT outcome = E_PENDING;
    auto environmentDone = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT result, ICoreWebView2Environment* created) {
            outcome = result;
            if (created) {
                created->AddRef();
                environment.p = created;
            }
            return S_OK;
        });
    if (FAILED(factory(nullptr, profile.c_str(), nullptr, environmentDone.p)) ||
        !PumpUntil([&] { return outcome != E_PENDING; }, 60000)) {
        environment.Reset();
    }
    return environment;
}

namespace {

constexpr double kLoadTimeoutMs = 30000;

// The result of the registration is ignored: for a second view the class already exists, and the
// creation goes by its name.
HWND CreateHost(const wchar_t* title) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuellisBenchHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, title,
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, kViewWidth,
                           kViewHeight, nullptr, nullptr, wc.hInstance, nullptr);
}

} // namespace

// Fills the view step by step. On false the window, and perhaps the controller, are already there,
// so Close is due in either case; it copes with a view that is only partly filled.
bool OpenView(ICoreWebView2Environment* environment, const wchar_t* title, BenchView& view) {
    view.host = CreateHost(title);
    bool done = false;
    auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT, ICoreWebView2Controller* created) {
            // Set whether or not a controller came, so that a failure does not wait out the 30
            // seconds.
            done = true;
            if (created) {
                created->AddRef();
                view.controller.p = created;
            }
            return S_OK;
        });
    environment->CreateCoreWebView2Controller(view.host, handler.p);
    PumpUntil([&] { return done; }, 30000);
    if (!view.controller.p || FAILED(view.controller->get_CoreWebView2(&view.webView.p))) {
        return false;
    }
    view.controller->put_Bounds({0, 0, kViewWidth, kViewHeight});
    view.controller->put_IsVisible(TRUE);
    // The handler keeps this address after the function has returned, so the BenchView must stay
    // where it is until Close.
    BenchView* target = &view;
    auto completed = Handler<ICoreWebView2NavigationCompletedEventHandler>(
        [target](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
            target->completed = true;
            return S_OK;
        });
    view.webView->add_NavigationCompleted(completed.p, nullptr);
    return true;
}

// Milliseconds from Navigate to NavigationCompleted; negative when the load did not end.
double Load(BenchView& view, const std::string& url) {
    std::wstring wide(url.begin(), url.end());
    // Cleared before Navigate: left over from the load before, it would end the wait at once with
    // a time near zero.
    view.completed = false;
    double start = NowMs();
    // Both a refused Navigate and a load still running after kLoadTimeoutMs give -1, which callers
    // tell from a time by its sign.
    if (FAILED(view.webView->Navigate(wide.c_str())) ||
        !PumpUntil([&] { return view.completed; }, kLoadTimeoutMs)) {
        return -1;
    }
    return NowMs() - start;
}

// Closes the controller while its window still exists, then drops the references and destroys the
// window last. The null checks let it take a view that never opened.
void Close(BenchView& view) {
    if (view.controller.p) {
        view.controller->Close();
    }
    view.webView.Reset();
    view.controller.Reset();
    if (view.host) {
        DestroyWindow(view.host);
    }
}

} // namespace bench
