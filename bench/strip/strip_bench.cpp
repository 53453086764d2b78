// Measures the time to paint the tab strip with 10, 50 and 200 tabs: the strip's own window in a
// top-level window 1280 pixels wide, repainted through WM_PAINT (the chips into the off-screen
// picture, then the copy to the screen), with the active tab at the start, in the middle (the
// chips scrolled) and at the end. A frame at 60 Hz lasts 16.7 ms.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "tabs/tabs.h"
#include "ui/tab_strip.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kRounds = 200;
constexpr int kCounts[] = {10, 50, 200};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND MakeStrip() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW host{sizeof host};
    host.lpfnWndProc = DefWindowProcW;
    host.hInstance = instance;
    host.lpszClassName = L"QBStripBenchHost";
    RegisterClassExW(&host);
    WNDCLASSEXW strip{sizeof strip};
    strip.lpfnWndProc = TabStripProc;
    strip.hInstance = instance;
    strip.lpszClassName = L"QBStripBenchStrip";
    RegisterClassExW(&strip);
    Main.window =
        CreateWindowExW(0, L"QBStripBenchHost", L"strip bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                        0, kWidth + 40, 200, nullptr, nullptr, instance, nullptr);
    if (!Main.window)
        return nullptr;
    Main.tabStrip = CreateWindowExW(0, L"QBStripBenchStrip", L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                    kWidth, 40, Main.window, nullptr, instance, nullptr);
    Pump();
    return Main.tabStrip;
}

void FillTabs(int count) {
    TabList.clear();
    for (int i = 0; i < count; ++i) {
        auto tab = std::make_shared<Tab>();
        tab->isHome = false;
        tab->url = L"https://site" + std::to_wstring(i) + L".example/page";
        tab->title = L"Page " + std::to_wstring(i) + L": a title long enough to be cut short";
        tab->incognito = i % 7 == 3;
        TabList.push_back(tab);
    }
}

double Percentile(std::vector<double> times, double share) {
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, static_cast<size_t>(share * times.size()))];
}

// Times full repaints of the strip; every other round activates a neighbouring tab, so half the
// paints also scroll the active chip into view.
std::vector<double> TimePaints(HWND strip, int active) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        ActiveIndex = std::min(active + round % 2, static_cast<int>(TabList.size()) - 1);
        const auto start = std::chrono::steady_clock::now();
        InvalidateRect(strip, nullptr, FALSE);
        UpdateWindow(strip);
        GdiFlush();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        Pump();
    }
    return times;
}

} // namespace

int main() {
    UiFont = CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                         L"Segoe UI");
    HWND strip = MakeStrip();
    if (!strip) {
        std::printf("strip: could not make the windows\n");
        return 1;
    }
    double worst = 0;
    for (int count : kCounts) {
        FillTabs(count);
        const struct {
            const char* name;
            int active;
        } places[] = {{"start", 0}, {"middle", count / 2}, {"end", count - 2}};
        for (const auto& place : places) {
            const auto times = TimePaints(strip, place.active);
            const double median = Percentile(times, 0.5);
            const double p95 = Percentile(times, 0.95);
            worst = std::max(worst, median);
            std::printf("strip: %3d tabs, active at the %-6s paint %6.3f ms median, %6.3f ms "
                        "p95\n",
                        count, place.name, median, p95);
        }
    }
    std::printf("summary strip_paint_ms %.3f\n", worst);
    TabList.clear();
    DestroyWindow(Main.window);
    DeleteObject(UiFont);
    return 0;
}
