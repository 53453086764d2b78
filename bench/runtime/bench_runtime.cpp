// The engine runtime as the browser uses it: WebView2Loader.dll loaded from beside the
// executable, an environment, a controller on a window of ours, Navigate, and the view
// window's own paints (a frame counts once the view has painted it on the screen).
#include "bench_common.h"
#include "bench_engine.h"

namespace bench {
namespace {

// What the view window painted, watched from a subclass of it.
struct PaintWatch {
    WNDPROC original = nullptr;
    int paints = 0;
    bool waiting = false;
    COLORREF wanted = 0;
    double matchedMs = -1;
};
PaintWatch gWatch;

LRESULT CALLBACK WatchedViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallWindowProcW(gWatch.original, hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        ++gWatch.paints;
        if (gWatch.waiting) {
            RECT client;
            GetClientRect(hwnd, &client);
            HDC dc = GetDC(hwnd);
            COLORREF centre = GetPixel(dc, client.right / 2, client.bottom / 2);
            ReleaseDC(hwnd, dc);
            if (ColourMatches(centre, gWatch.wanted)) {
                gWatch.matchedMs = NowMs();
                gWatch.waiting = false;
            }
        }
    }
    return result;
}

void Expect(COLORREF colour) {
    gWatch.wanted = colour;
    gWatch.matchedMs = -1;
    gWatch.waiting = true;
}

bool Painted(double timeoutMs) {
    return PumpUntil([] { return gWatch.matchedMs >= 0; }, timeoutMs);
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

HWND CreateHostWindow() {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuellisRuntimeBenchHost";
    RegisterClassExW(&wc);
    RECT frame{0, 0, kViewWidth, kViewHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExW(0, wc.lpszClassName, L"runtime bench",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

void MeasurePage(ICoreWebView2* webView, HWND view, const PageServer& server, Figures& figures) {
    for (int round = 0; round < kNavigateRounds; ++round) {
        const bool first = round % 2 == 0;
        Expect(first ? kFirstPageColour : kSecondPageColour);
        double navigate = NowMs();
        webView->Navigate(Wide(server.Url(first ? "/first.html" : "/second.html")).c_str());
        if (!Painted(15000))
            break;
        figures.navigateMs.push_back(gWatch.matchedMs - navigate);
        PumpFor(200);
    }

    webView->Navigate(Wide(server.Url("/animation.html")).c_str());
    PumpFor(1000); // let the load settle before counting
    gWatch.paints = 0;
    const double counting = NowMs(), cpu = ProcessCpuMs();
    PumpFor(kAnimationSeconds * 1000);
    CountFrames(figures, gWatch.paints, counting, cpu);

    Expect(kInputColourA);
    webView->Navigate(Wide(server.Url("/input.html")).c_str());
    if (!Painted(15000)) {
        figures.note = "the input page never showed";
        return;
    }
    LPARAM centre = MAKELPARAM(kViewWidth / 2, kViewHeight / 2);
    for (int round = 0; round < kInputRounds; ++round) {
        Expect(round % 2 == 0 ? kInputColourB : kInputColourA);
        double pressed = NowMs();
        PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        PostMessageW(view, WM_LBUTTONUP, 0, centre);
        if (!Painted(5000)) {
            figures.note = "no frame showed click " + std::to_string(round + 1);
            break;
        }
        figures.inputMs.push_back(gWatch.matchedMs - pressed);
        PumpFor(100);
    }
}

} // namespace

Figures RunRuntime(const PageServer& server, int round) {
    Figures figures;
    auto factory = LoadEngineFactory();
    if (!factory) {
        figures.note = "WebView2Loader.dll not found beside the benchmark";
        return figures;
    }

    std::wstring profile = ProfileFolder((L"qb-bench-runtime-" + std::to_wstring(round)).c_str());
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
    double start = NowMs();
    HRESULT started = factory(nullptr, profile.c_str(), nullptr, environmentDone.p);
    if (FAILED(started) || !PumpUntil([&] { return outcome != E_PENDING; }, 60000) ||
        !environment.p) {
        figures.note = "environment failed";
        return figures;
    }
    figures.startMs = NowMs() - start;

    HWND host = CreateHostWindow();
    Ref<ICoreWebView2Controller> controller;
    bool controllerDone = false;
    auto controllerHandler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT, ICoreWebView2Controller* created) {
            controllerDone = true;
            if (created) {
                created->AddRef();
                controller.p = created;
            }
            return S_OK;
        });
    environment->CreateCoreWebView2Controller(host, controllerHandler.p);
    PumpUntil([&] { return controllerDone; }, 30000);
    HWND view = FindWindowExW(host, nullptr, L"QuellisRuntimeView", nullptr);
    Ref<ICoreWebView2> webView;
    if (controller.p)
        controller->get_CoreWebView2(&webView.p);
    if (!controller.p || !webView.p || !view) {
        figures.note = "no controller or view";
    } else {
        controller->put_Bounds({0, 0, kViewWidth, kViewHeight});
        controller->put_IsVisible(TRUE);
        gWatch.original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedViewProc)));
        MeasurePage(webView.p, view, server, figures);
        controller->Close();
    }
    webView.Reset();
    controller.Reset();
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    DestroyWindow(host);
    return figures;
}

} // namespace bench
