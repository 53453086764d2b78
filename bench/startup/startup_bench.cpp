// Measures how long after its process starts a window shows its first painted frame, by watching
// the screen: for the browser, the main window's frame (the address bar's field colour in place)
// and the home page (the page area no longer blank); for the baselines, a minimal window of one
// colour started the same way under the same Wine, and Chromium alone showing the same home page
// document at the same size (chromium_alone.cpp). Each browser run gets a fresh data folder: the
// per-user "Local AppData" shell folder is pointed at a temporary folder and put back afterwards.
// The browser writes its start-up timeline (the QB_STARTUP_TRACE switch) for every run, and the
// minimal window a short one of its own (so both pay for the trace file); the medians of their
// marks are printed. After the home page, two more tabs are opened and the
// browser process's resident memory is read beside the minimal window's.
//
// Usage: startup_bench [runs]   (QuellisBrowser.exe is taken from this program's folder)
#include <windows.h>

#include <psapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "chromium_alone.h"
#include "home/home_page.h"
#include "startup_trace.h"
#include "store/data_folder.h"

namespace {

constexpr wchar_t kMinimalClass[] = L"QBBenchMinimal";
constexpr COLORREF kMinimalColour = RGB(0x33, 0x66, 0xCC);
constexpr COLORREF kAddressField = RGB(0xF1, 0xF3, 0xF4);
constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr DWORD kTimeoutMs = 60000;
constexpr int kNewTabCommand = 1004; // the main window's "New tab"
constexpr int kTabs = 3;
constexpr DWORD kMemorySettleMs = 3000;

double Now() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000.0;
}

double CreationMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return ((static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime) /
           10000.0;
}

// Reads the screen's pixels of a rectangle (screen coordinates) as 0x00RRGGBB values.
std::vector<DWORD> Grab(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<DWORD> pixels;
    if (w <= 0 || h <= 0)
        return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + w * h);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (auto& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

DWORD Rgb(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

bool ClientRectOnScreen(HWND window, RECT* r) {
    if (!IsWindowVisible(window) || !GetClientRect(window, r))
        return false;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(r, origin.x, origin.y);
    return true;
}

// ---- the baseline window ------------------------------------------------------------------

LRESULT CALLBACK MinimalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(kMinimalColour);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunMinimalWindow() {
    // Its own timeline, beside the browser's: where a bare process spends its start under Wine.
    startup_trace::Mark("main entered");
    WNDCLASSW wc{};
    wc.lpfnWndProc = MinimalProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMinimalClass;
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, kMinimalClass, L"Baseline", WS_OVERLAPPEDWINDOW,
                                  (GetSystemMetrics(SM_CXSCREEN) - 1100) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - 760) / 2, 1100, 760, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    startup_trace::Mark("window created");
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    startup_trace::Mark("window shown");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// ---- measuring ------------------------------------------------------------------------------

struct Run {
    double frameMs = -1; // first painted frame of the window
    double pageMs = -1;  // first painted frame of the home page (browser only)
    double residentMb = -1;
    int pageWidth = 0, pageHeight = 0;                 // the web view (browser only)
    double lookMs = 0; // what one look at the page area costs the watcher, on average
    std::vector<std::pair<std::string, double>> marks; // the browser's timeline
};

double ResidentMb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{sizeof(counters)};
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters)))
        return -1;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

int CountViews(HWND main) {
    int views = 0;
    for (HWND child = FindWindowExW(main, nullptr, L"QuellisRuntimeView", nullptr); child;
         child = FindWindowExW(main, child, L"QuellisRuntimeView", nullptr))
        ++views;
    return views;
}

// Lines "<ms> <mark>" of the trace file, then the file is removed.
std::vector<std::pair<std::string, double>> ReadTrace(const std::wstring& path) {
    std::vector<std::pair<std::string, double>> marks;
    std::string text;
    ReadFileBytes(path, text);
    DeleteFileW(path.c_str());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        marks.emplace_back(line.substr(space + 1), std::atof(line.substr(0, space).c_str()));
    }
    return marks;
}

std::wstring TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int made = 0;
    std::wstring folder = std::wstring(base) + L"qb-startup-" + std::to_wstring(GetTickCount64()) +
                          L"-" + std::to_wstring(++made);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Removes a run's data folder; the engine's lock links are removed by name, as they may point
// nowhere and are then not listed.
void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                DeleteTree(path);
            else if (!DeleteFileW(path.c_str()))
                RemoveDirectoryW(path.c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    for (const wchar_t* link : {L"SingletonLock", L"SingletonCookie", L"SingletonSocket"})
        DeleteFileW((folder + L"\\" + link).c_str());
    RemoveDirectoryW(folder.c_str());
}

void SetLocalAppData(const std::wstring& value) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, L"Local AppData", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

Run Measure(const std::wstring& exe, const std::wstring& arguments, const wchar_t* windowClass,
            bool browser) {
    Run run;
    std::wstring line = L"\"" + exe + L"\" " + arguments;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring trace =
        std::wstring(temp) + L"qb-startup-trace-" + std::to_wstring(GetTickCount64()) + L".txt";
    SetEnvironmentVariableW(startup_trace::kVariable, trace.c_str());
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        SetEnvironmentVariableW(startup_trace::kVariable, nullptr);
        return run;
    }
    SetEnvironmentVariableW(startup_trace::kVariable, nullptr);
    const double started = CreationMs(process.hProcess) ? CreationMs(process.hProcess) : Now();
    const DWORD deadline = GetTickCount() + kTimeoutMs;
    double lookingMs = 0;
    int looks = 0;
    while (GetTickCount() < deadline && (run.frameMs < 0 || (browser && run.pageMs < 0))) {
        HWND window = FindWindowW(windowClass, nullptr);
        RECT client;
        if (window && ClientRectOnScreen(window, &client)) {
            if (run.frameMs < 0) {
                // Baseline: its colour in the middle. Browser: the address bar's field colour.
                RECT probe = browser ? RECT{client.left + 300, client.top + 60, client.left + 302,
                                            client.top + 62}
                                     : RECT{client.left + 500, client.top + 300, client.left + 502,
                                            client.top + 302};
                const auto pixels = Grab(probe);
                const DWORD want = Rgb(browser ? kAddressField : kMinimalColour);
                if (!pixels.empty() &&
                    std::all_of(pixels.begin(), pixels.end(), [&](DWORD p) { return p == want; }))
                    run.frameMs = Now() - started;
            }
            if (browser && run.frameMs >= 0 && run.pageMs < 0) {
                // The page area: blank (one colour) until the engine's first frame of the home
                // page, which has a heading, a search box and coloured tiles, all centred: a
                // narrow column down the middle crosses them. Reading the whole area took 18-26
                // ms under Wine and, repeated every 5 ms, kept a core busy during the very start
                // it measured (Chromium alone is not watched that way).
                const double lookStart = Now();
                const LONG middle = (client.left + client.right) / 2;
                const auto pixels =
                    Grab(RECT{middle - 1, client.top + 100, middle + 1, client.top + 500});
                lookingMs += Now() - lookStart;
                ++looks;
                size_t differing = 0;
                if (!pixels.empty())
                    for (DWORD p : pixels)
                        differing += p != pixels.front();
                if (differing > pixels.size() / 100)
                    run.pageMs = Now() - started;
            }
        }
        Sleep(5);
    }
    HWND window = FindWindowW(windowClass, nullptr);
    if (browser && window && run.pageMs >= 0) {
        for (HWND view = FindWindowExW(window, nullptr, L"QuellisRuntimeView", nullptr); view;
             view = FindWindowExW(window, view, L"QuellisRuntimeView", nullptr)) {
            RECT r;
            if (IsWindowVisible(view) && GetClientRect(view, &r)) {
                run.pageWidth = r.right;
                run.pageHeight = r.bottom;
            }
        }
        // Three tabs, each with its home page, then a moment for the memory to settle.
        for (int i = 1; i < kTabs; ++i)
            PostMessageW(window, WM_COMMAND, kNewTabCommand, 0);
        const DWORD tabsDeadline = GetTickCount() + 20000;
        while (CountViews(window) < kTabs && GetTickCount() < tabsDeadline)
            Sleep(50);
        if (CountViews(window) >= kTabs) {
            Sleep(kMemorySettleMs);
            run.residentMb = ResidentMb(process.hProcess);
        }
    } else if (!browser && run.frameMs >= 0) {
        Sleep(kMemorySettleMs);
        run.residentMb = ResidentMb(process.hProcess);
    }
    // The browser's engine processes end with it.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.marks = ReadTrace(trace);
    if (looks)
        run.lookMs = lookingMs / looks;
    return run;
}

double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints the median, min and max of the figures seen; returns the median (-1: none seen).
double Print(const char* what, std::vector<double> values, const char* unit = "ms") {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty()) {
        std::printf("%-44s  not seen\n", what);
        return -1;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-44s  median %7.1f %s   min %7.1f   max %7.1f   (%zu runs)\n", what,
                values[values.size() / 2], unit, values.front(), values.back(), values.size());
    return values[values.size() / 2];
}

// Each mark's median over the runs, in the order of the medians.
void PrintTimeline(const char* title,
                   const std::vector<std::vector<std::pair<std::string, double>>>& runs) {
    std::map<std::string, std::vector<double>> byMark;
    for (const auto& marks : runs)
        for (const auto& [name, ms] : marks)
            byMark[name].push_back(ms);
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [name, values] : byMark)
        rows.emplace_back(Median(values), name);
    std::sort(rows.begin(), rows.end());
    std::printf("\n%s (median of %zu runs, ms):\n", title, runs.size());
    double previous = 0;
    for (const auto& [ms, name] : rows) {
        std::printf("  %8.1f  %+8.1f  %s\n", ms, ms - previous, name.c_str());
        previous = ms;
    }
}

void PrintRatio(const char* what, double value, double base, const char* summary) {
    if (value > 0 && base > 0) {
        std::printf("%-44s  %.2f\n", what, value / base);
        std::printf("summary %s %.2f\n", summary, value / base);
    } else {
        std::printf("%-44s  n/a\n", what);
        std::printf("summary %s n/a\n", summary);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--minimal-window")
        return RunMinimalWindow();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // "--memory" after the runs: the resident memory alone, without Chromium started beside it,
    // for a quick look at what a change costs or saves.
    const bool memoryOnly = argc > 2 && std::string(argv[2]) == "--memory";

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    const std::wstring browser = folder + L"\\QuellisBrowser.exe";
    if (!PathFileExistsW(browser.c_str())) {
        std::printf("QuellisBrowser.exe not found beside the benchmark\n");
        return 1;
    }

    // The home page document of a fresh data folder, as the browser builds it.
    const std::wstring homeFolder = TempFolder();
    OverrideDataFolder(homeFolder);
    const std::wstring homePage = BuildHomePage(false);
    OverrideDataFolder(L"");

    std::vector<double> baseline, frame, page, alone, baselineMb, browserMb;
    std::vector<std::vector<std::pair<std::string, double>>> timelines, aloneTimelines,
        minimalTimelines;
    std::vector<std::wstring> folders{homeFolder};
    for (int i = 0; i < runs; ++i) {
        Run minimal = Measure(self, L"--minimal-window", kMinimalClass, false);
        baseline.push_back(minimal.frameMs);
        if (minimal.frameMs >= 0)
            minimal.marks.emplace_back("window on screen (watched)", minimal.frameMs);
        minimalTimelines.push_back(minimal.marks);
        baselineMb.push_back(minimal.residentMb);
        const std::wstring data = TempFolder();
        SetLocalAppData(data);
        Run run = Measure(browser, L"", L"QuellisBrowserMain", true);
        SetLocalAppData(L"%USERPROFILE%\\AppData\\Local");
        frame.push_back(run.frameMs);
        page.push_back(run.pageMs);
        browserMb.push_back(run.residentMb);
        if (run.frameMs >= 0)
            run.marks.emplace_back("main window on screen (watched)", run.frameMs);
        if (run.pageMs >= 0)
            run.marks.emplace_back("home page on screen (watched)", run.pageMs);
        timelines.push_back(run.marks);
        folders.push_back(data);
        Sleep(1000); // let the previous engine finish before the next start
        if (memoryOnly) {
            std::printf("run %d: minimal window %.1f MB, browser with %d tabs %.1f MB\n", i + 1,
                        minimal.residentMb, kTabs, run.residentMb);
            std::fflush(stdout);
            continue;
        }

        // Chromium alone, at the page size the browser showed (its default when none was seen).
        const int width = run.pageWidth > 0 ? run.pageWidth : 1084;
        const int height = run.pageHeight > 0 ? run.pageHeight : 634;
        const std::wstring profile = TempFolder();
        folders.push_back(profile);
        bench::AloneRun direct = bench::RunChromiumAlone(homePage, width, height, profile);
        alone.push_back(direct.pageMs);
        aloneTimelines.push_back(direct.marks);
        std::printf("run %d: baseline %.1f ms, browser frame %.1f ms, home page %.1f ms, "
                    "Chromium alone %.1f ms (%dx%d), a look at the page %.1f ms%s%s\n",
                    i + 1, minimal.frameMs, run.frameMs, run.pageMs, direct.pageMs, width, height,
                    run.lookMs, direct.note.empty() ? "" : ", ", direct.note.c_str());
        std::fflush(stdout);
        Sleep(500);
    }
    if (!memoryOnly) {
        PrintTimeline("Browser start-up timeline, ms since the process started", timelines);
        PrintTimeline("Minimal Win32 window, ms since the process started", minimalTimelines);
        PrintTimeline("Chromium alone, ms since its launch began", aloneTimelines);

        std::printf("\nProcess start to first painted frame (screen watched every ~5 ms):\n");
        const double bare = Print("minimal Win32 window (baseline)", baseline);
        const double window = Print("Quellis Browser main window", frame);
        PrintRatio("main window / minimal window", window, bare, "main_window");
        const double home = Print("Quellis Browser home page", page);
        const double direct = Print("Chromium alone: launch to the home page", alone);
        PrintRatio("home page start-up / Chromium alone", home, direct, "startup_home");
    }

    std::printf("\nResident memory of the process (%d tabs in the browser):\n", kTabs);
    const double minimalMb = Print("minimal Win32 window", baselineMb, "MB");
    const double browserResident = Print("Quellis Browser, 3 tabs", browserMb, "MB");
    if (minimalMb > 0 && browserResident > 0) {
        std::printf("%-44s  %.1f MB\n", "browser above the minimal window",
                    browserResident - minimalMb);
        std::printf("summary memory_delta_mb %.1f\n", browserResident - minimalMb);
    } else {
        std::printf("summary memory_delta_mb n/a\n");
    }
    // The engines write their profiles once more while they end: remove the folders after that.
    Sleep(3000);
    for (const auto& data : folders)
        DeleteTree(data);
    return 0;
}
