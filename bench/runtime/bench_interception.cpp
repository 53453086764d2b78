// What request interception costs a page load: the page of many sub-resources loads in turns in
// two views of one environment, the second with a "*" resource filter whose handler lets every
// request through, as the browser's blocker does for pages it does not block. A load counts
// from Navigate to NavigationCompleted.
#include "bench_engine.h"

namespace bench {
namespace {

constexpr double kLoadTimeoutMs = 30000;

struct BenchView {
    HWND host = nullptr;
    Ref<ICoreWebView2Controller> controller;
    Ref<ICoreWebView2> webView;
    bool completed = false;
};

HWND CreateHost(const wchar_t* title) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuellisInterceptionBenchHost";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, title,
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, kViewWidth,
                           kViewHeight, nullptr, nullptr, wc.hInstance, nullptr);
}

bool OpenView(ICoreWebView2Environment* environment, const wchar_t* title, BenchView& view) {
    view.host = CreateHost(title);
    bool done = false;
    auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT, ICoreWebView2Controller* created) {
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
    view.completed = false;
    double start = NowMs();
    if (FAILED(view.webView->Navigate(wide.c_str())) ||
        !PumpUntil([&] { return view.completed; }, kLoadTimeoutMs)) {
        return -1;
    }
    return NowMs() - start;
}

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

} // namespace

InterceptionFigures RunInterception(const PageServer& server) {
    InterceptionFigures figures;
    auto factory = LoadEngineFactory();
    if (!factory) {
        figures.note = "WebView2Loader.dll not found beside the benchmark";
        return figures;
    }
    std::wstring profile = ProfileFolder(L"qb-bench-interception");
    Ref<ICoreWebView2Environment> environment;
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
        !PumpUntil([&] { return outcome != E_PENDING; }, 60000) || !environment.p) {
        figures.note = "environment failed";
        return figures;
    }

    BenchView plain;
    BenchView filtered;
    int passed = 0;
    if (!OpenView(environment.p, L"without filter", plain) ||
        !OpenView(environment.p, L"with filter", filtered)) {
        figures.note = "no controller";
    } else {
        filtered.webView->AddWebResourceRequestedFilter(L"*",
                                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        // Reads the request as the browser's blocker does, and lets it through.
        auto handler = Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                ICoreWebView2WebResourceRequest* request = nullptr;
                if (SUCCEEDED(args->get_Request(&request)) && request) {
                    LPWSTR uri = nullptr;
                    if (SUCCEEDED(request->get_Uri(&uri))) {
                        CoTaskMemFree(uri);
                    }
                    request->Release();
                }
                ++passed;
                return S_OK;
            });
        filtered.webView->add_WebResourceRequested(handler.p, nullptr);

        std::string page = server.Url("/many.html");
        // One load each first: the profile's caches and connections settle.
        Load(plain, page + "?warm");
        Load(filtered, page + "?warm");
        for (int round = 0; round < kInterceptionRounds && figures.note.empty(); ++round) {
            std::string url = page + "?round=" + std::to_string(round);
            // Taken in turns, each first every other round: a drift of the machine's load
            // falls on both alike.
            double a = -1, b = -1;
            if (round % 2 == 0) {
                a = Load(plain, url);
                b = Load(filtered, url);
            } else {
                b = Load(filtered, url);
                a = Load(plain, url);
            }
            if (a < 0 || b < 0) {
                figures.note = "a load did not complete in round " + std::to_string(round + 1);
                break;
            }
            figures.plainMs.push_back(a);
            figures.filteredMs.push_back(b);
        }
        if (figures.note.empty() && passed < kSubresources) {
            figures.note = "the handler saw only " + std::to_string(passed) + " requests";
        }
    }
    Close(plain);
    Close(filtered);
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    return figures;
}

} // namespace bench
