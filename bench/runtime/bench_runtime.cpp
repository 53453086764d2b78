// The engine runtime as the browser uses it: WebView2Loader.dll loaded from beside the
// executable, an environment, a controller on a window of ours, Navigate, and the
// view's own paints (a frame counts once the view has painted it on the screen).
#include "bench_common.h"
#include "bench_engine.h"

#include <cstring>
#include <vector>

namespace bench {
namespace {

// What the view window painted. The view paints frames as they arrive, through its own device
// context rather than in WM_PAINT, so its paints are watched where they happen: the engine
// module's import of StretchDIBits is pointed at a wrapper that counts what lands on the view
// and looks at its centre afterwards.
struct PaintWatch {
    // While null, the wrapper only passes calls on. It is set once the view exists and cleared
    // before the view is closed.
    HWND view = nullptr;
    // Runs on without end; whoever measures sets it to zero first.
    int paints = 0;
    // Cleared by the first match, so matchedMs keeps the time of the earliest fitting paint and
    // later paints skip the pixel test.
    bool waiting = false;
    COLORREF wanted = 0;
    // Negative means no match yet, which is what Painted polls for.
    double matchedMs = -1;
    bool recording = false;
    std::vector<double> paintTimes; // while recording
};
// Global because the signature of StretchDIBits leaves no room for a context pointer. It has no
// lock, so painting and reading must happen on the same thread.
PaintWatch gWatch;

using StretchDIBitsFn = int(WINAPI*)(HDC, int, int, int, int, int, int, int, int, const void*,
                                     const BITMAPINFO*, UINT, DWORD);
// The real function, and also the mark that the import has been redirected. Redirecting twice
// would store the wrapper here, and it would then call itself without end.
StretchDIBitsFn gStretchDIBits = nullptr;

int WINAPI WatchedStretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX,
                                int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                                const BITMAPINFO* info, UINT usage, DWORD rop) {
    // The real paint comes first, so the pixel read below is the one just drawn; its result is
    // handed back unchanged.
    int lines = gStretchDIBits(dc, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight,
                               bits, info, usage, rop);
    // WindowFromDC gives null for a memory context, so without the first test such a paint would
    // count whenever no view is watched.
    if (gWatch.view && WindowFromDC(dc) == gWatch.view) {
        ++gWatch.paints;
        if (gWatch.recording)
            gWatch.paintTimes.push_back(NowMs());
        // Reading a pixel back from the screen takes time, so it is done only while a colour is
        // awaited and does not burden the frame counts.
        if (gWatch.waiting) {
            RECT client;
            GetClientRect(gWatch.view, &client);
            if (ColourMatches(GetPixel(dc, client.right / 2, client.bottom / 2), gWatch.wanted)) {
                gWatch.matchedMs = NowMs();
                gWatch.waiting = false;
            }
        }
    }
    return lines;
}

// Points the module's import of gdi32's StretchDIBits at the watch.
bool WatchPaintsOf(HMODULE module) {
    // A module handle is the address the module is loaded at, and the offsets in its headers count
    // from there.
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return false;
    // The descriptors have no count; an entry whose Name is zero ends the list.
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "gdi32.dll") != 0)
            continue;
        // The loader overwrites FirstThunk with resolved addresses, while OriginalFirstThunk still
        // leads to the names. Both are walked in step, so the slot reached belongs to the name
        // found.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* named = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), "StretchDIBits") != 0)
                continue;
            DWORD was = 0;
            // The import table may be read-only once the module is loaded, so the slot is made
            // writable for the swap and gets its old protection back afterwards.
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE,
                                &was))
                return false;
            // The real address is saved before the slot changes, because the wrapper needs it from
            // the first redirected call on.
            gStretchDIBits = reinterpret_cast<StretchDIBitsFn>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&WatchedStretchDIBits);
            // VirtualProtect fails without a place for the old protection, so the same variable
            // serves as input and output.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), was, &was);
            return true;
        }
    }
    return false;
}

// Must be called before the action that causes the paint, or a quick paint would be missed.
// Resetting matchedMs keeps Painted from accepting the previous match.
void Expect(COLORREF colour) {
    gWatch.wanted = colour;
    gWatch.matchedMs = -1;
    gWatch.waiting = true;
}

// Pumps messages while it waits, so the view can go on working on this thread. False means the
// time ran out without a match.
bool Painted(double timeoutMs) {
    return PumpUntil([] { return gWatch.matchedMs >= 0; }, timeoutMs);
}

// Turns each byte into one wide character, which is right for ASCII only.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

HWND CreateHostWindow() {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuellisRuntimeBenchHost";
    // The result is ignored: from the second round on the class is already registered and the call
    // fails, but the window can still be created.
    RegisterClassExW(&wc);
    RECT frame{0, 0, kViewWidth, kViewHeight};
    // Grows the wanted client size by borders and caption, so the inside of the window, not its
    // outside, has the view's size.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps the host from drawing its own background over the view.
    return CreateWindowExW(0, wc.lpszClassName, L"runtime bench",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// Navigation, animation and input in turn, all read through gWatch, which must already point at
// the view.
void MeasurePage(ICoreWebView2* webView, HWND view, const PageServer& server, Figures& figures) {
    for (int round = 0; round < kNavigateRounds; ++round) {
        const bool first = round % 2 == 0;
        // Neighbouring rounds expect different colours, so a late paint of the previous page
        // cannot pass for the new one.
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
    // Pumps instead of sleeping, since the engine's callbacks and window messages need this
    // thread's message loop.
    PumpFor(kAnimationSeconds * 1000);
    CountFrames(figures, gWatch.paints, counting, cpu);

    Expect(kInputColourA);
    webView->Navigate(Wide(server.Url("/input.html")).c_str());
    if (!Painted(15000)) {
        figures.note = "the input page never showed";
        return;
    }
    // Button messages take their position in client coordinates, so the middle of the view needs
    // no conversion.
    LPARAM centre = MAKELPARAM(kViewWidth / 2, kViewHeight / 2);
    for (int round = 0; round < kInputRounds; ++round) {
        Expect(round % 2 == 0 ? kInputColourB : kInputColourA);
        double pressed = NowMs();
        // Posted, not sent: the messages go through the queue as real input does and are
        // dispatched by the pump inside Painted. The first parameter names the buttons held, hence
        // none on release.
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

// Resizes as the browser's window does: the host window, then the view's bounds; the time runs
// until a frame laid out at the new width is painted.
void MeasureResize(ICoreWebView2Controller* controller, HWND host, const PageServer& server,
                   ICoreWebView2* webView, Figures& figures) {
    // The page has to show its narrow colour at the starting size first, so that the wide colour
    // can only come from the first resize.
    Expect(kNarrowLayoutColour);
    webView->Navigate(Wide(server.Url("/resize.html")).c_str());
    if (!Painted(15000)) {
        figures.note = "the resize page never showed";
        return;
    }
    PumpFor(300);
    for (int round = 0; round < kResizeRounds; ++round) {
        // Even rounds widen and odd rounds go back, so each resize crosses to the other layout and
        // changes the colour awaited.
        const bool wide = round % 2 == 0;
        const int width = wide ? kWideWidth : kViewWidth;
        const int height = wide ? kWideHeight : kViewHeight;
        RECT frame{0, 0, width, height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        Expect(wide ? kWideLayoutColour : kNarrowLayoutColour);
        // Read before both steps, so the figure includes resizing the host as well as the view.
        const double resized = NowMs();
        // The flags keep position, stacking order and activation, so the two zeros for the
        // position are ignored.
        SetWindowPos(host, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        controller->put_Bounds({0, 0, width, height});
        if (!Painted(5000)) {
            figures.note = "no frame at the new size after resize " + std::to_string(round + 1);
            break;
        }
        figures.resizeMs.push_back(gWatch.matchedMs - resized);
        PumpFor(300);
    }
}

} // namespace

// Every creation step is asynchronous: a handler stores the result in a local, and this thread
// pumps until it has come. The handlers refer to those locals, which therefore must outlive the
// wait.
Figures RunRuntime(const PageServer& server, int round) {
    Figures figures;
    // Comes before the paint watch, which needs the library already in memory to find its import
    // table.
    auto factory = LoadEngineFactory();
    if (!factory) {
        figures.note = "WebView2Loader.dll not found beside the benchmark";
        return figures;
    }

    std::wstring profile = ProfileFolder((L"qb-bench-runtime-" + std::to_wstring(round)).c_str());
    Ref<ICoreWebView2Environment> environment;
    // E_PENDING stands for no answer yet, so that success and failure alike end the wait.
    HRESULT outcome = E_PENDING;
    auto environmentDone = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT result, ICoreWebView2Environment* created) {
            outcome = result;
            if (created) {
                // The pointer is only lent for the length of the callback; the added reference is
                // the one Ref releases later.
                created->AddRef();
                environment.p = created;
            }
            return S_OK;
        });
    // Needed once per process: the library stays loaded between rounds, and so does the redirected
    // import.
    if (!gStretchDIBits && !WatchPaintsOf(GetModuleHandleW(L"WebView2Loader.dll"))) {
        figures.note = "the view's paints cannot be watched";
        return figures;
    }
    double start = NowMs();
    HRESULT started = factory(nullptr, profile.c_str(), nullptr, environmentDone.p);
    // Covers three cases: the call is refused at once, no completion arrives within a minute, or
    // the completion brings no environment.
    if (FAILED(started) || !PumpUntil([&] { return outcome != E_PENDING; }, 60000) ||
        !environment.p) {
        figures.note = "environment failed";
        return figures;
    }
    // Covers the environment alone; the window and the controller are created after it.
    figures.startMs = NowMs() - start;

    HWND host = CreateHostWindow();
    Ref<ICoreWebView2Controller> controller;
    // A flag of its own, because a failed creation also calls back, with no controller, and should
    // not use up the whole timeout.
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
    // The engine's view is a child of the host, found by its class name. Clicks are posted to it
    // and its paints are the ones watched.
    HWND view = FindWindowExW(host, nullptr, L"QuellisRuntimeView", nullptr);
    Ref<ICoreWebView2> webView;
    if (controller.p)
        controller->get_CoreWebView2(&webView.p);
    if (!controller.p || !webView.p || !view) {
        figures.note = "no controller or view";
    } else {
        controller->put_Bounds({0, 0, kViewWidth, kViewHeight});
        controller->put_IsVisible(TRUE);
        gWatch.view = view;
        MeasurePage(webView.p, view, server, figures);
        MeasureResize(controller.p, host, server, webView.p, figures);
        // Cleared before closing, so nothing painted during the shutdown is taken for a result.
        gWatch.view = nullptr;
        controller->Close();
    }
    webView.Reset();
    controller.Reset();
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    DestroyWindow(host);
    return figures;
}

// The wheel over the long page as the user turns it: one WM_MOUSEWHEEL every 1/60 s posted to
// the view, which turns each into the page's input; a frame counts once the view painted it.
ScrollFigures RunScrollRuntime(const PageServer& server, int round) {
    ScrollFigures figures;
    // The factory itself is not used here; the call makes sure the library is loaded, so that its
    // import can be redirected.
    if (!LoadEngineFactory()) {
        figures.note = "WebView2Loader.dll not found beside the benchmark";
        return figures;
    }
    if (!gStretchDIBits && !WatchPaintsOf(GetModuleHandleW(L"WebView2Loader.dll"))) {
        figures.note = "the view's paints cannot be watched";
        return figures;
    }
    Ref<ICoreWebView2Environment> environment =
        CreateEnvironment((L"qb-bench-scroll-runtime-" + std::to_wstring(round)).c_str());
    BenchView bench;
    HWND view = nullptr;
    if (!environment.p) {
        // The child is looked up only after OpenView succeeded, because the search needs the host
        // window it created.
        figures.note = "environment failed";
    } else if (!OpenView(environment.p, L"scroll", bench) ||
               !(view = FindWindowExW(bench.host, nullptr, L"QuellisRuntimeView", nullptr))) {
        figures.note = "no controller or view";
    } else {
        gWatch.view = view;
        Load(bench, server.Url("/long.html"));
        PumpFor(1500); // the load and its first frames settle
        RECT client;
        GetClientRect(view, &client);
        POINT centre{client.right / 2, client.bottom / 2};
        // Unlike button messages, WM_MOUSEWHEEL carries screen coordinates, so the centre has to
        // be converted.
        ClientToScreen(view, &centre);
        const LPARAM where = MAKELPARAM(centre.x, centre.y);
        const double interval = 1000.0 / kWheelNotchesPerSecond;
        const int notches = kWheelNotchesPerSecond * kScrollSeconds;
        // gWatch outlives the run, so times from an earlier round are removed before recording
        // starts.
        gWatch.paintTimes.clear();
        gWatch.recording = true;
        const double from = NowMs();
        for (int notch = 0; notch < notches; ++notch) {
            const double due = from + notch * interval;
            // Keeps messages moving until the notch is due; the extra 100 ms is only an upper
            // bound. A notch already due is posted at once.
            PumpUntil([due] { return NowMs() >= due; }, interval + 100);
            // The wheel distance sits in the high word as a signed value: -120, one notch towards
            // the user, becomes 0xFF88 and scrolls down. The zero low word means no key or button
            // is held.
            PostMessageW(view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                         where);
        }
        const double to = from + notches * interval;
        PumpUntil([to] { return NowMs() >= to; }, interval + 100);
        // Stopped before the times are read, so the list no longer grows while frames are counted.
        gWatch.recording = false;
        CountScrollFrames(figures, gWatch.paintTimes, from, to);
        gWatch.view = nullptr;
    }
    // Reached on the failure branches too, so whatever was opened is closed before the environment
    // goes.
    Close(bench);
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    return figures;
}

} // namespace bench
