// Measures how long after its process starts a window shows its first painted frame, by watching
// the screen: for the browser, the main window's frame (the address bar's field colour in place)
// and the home page (the page area no longer blank); for the baseline, a minimal window of one
// colour started the same way under the same Wine. Each run gets a fresh data folder: the
// per-user "Local AppData" shell folder is pointed at a temporary folder and put back afterwards.
//
// Usage: startup_bench [runs]   (QuellisBrowser.exe is taken from this program's folder)
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMinimalClass[] = L"QBBenchMinimal";
constexpr COLORREF kMinimalColour = RGB(0x33, 0x66, 0xCC);
constexpr COLORREF kAddressField = RGB(0xF1, 0xF3, 0xF4);
constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr DWORD kTimeoutMs = 60000;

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
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// ---- measuring ------------------------------------------------------------------------------

struct Run {
    double frameMs = -1; // first painted frame of the window
    double pageMs = -1;  // first painted frame of the home page (browser only)
};

std::wstring TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"qb-startup-" + std::to_wstring(GetTickCount64());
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
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return run;
    const double started = CreationMs(process.hProcess) ? CreationMs(process.hProcess) : Now();
    const DWORD deadline = GetTickCount() + kTimeoutMs;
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
                // page, which has a heading, a search box and coloured tiles.
                RECT page{client.left, client.top + 100, client.right, client.top + 500};
                const auto pixels = Grab(page);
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
    // The browser's engine processes end with it.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

void Print(const char* what, std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty()) {
        std::printf("%-44s  not seen within %lu s\n", what, kTimeoutMs / 1000);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-44s  median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--minimal-window")
        return RunMinimalWindow();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L"\\/"));
    const std::wstring browser = folder + L"\\QuellisBrowser.exe";
    if (!PathFileExistsW(browser.c_str())) {
        std::printf("QuellisBrowser.exe not found beside the benchmark\n");
        return 1;
    }

    std::vector<double> baseline, frame, page;
    std::vector<std::wstring> folders;
    for (int i = 0; i < runs; ++i) {
        baseline.push_back(Measure(self, L"--minimal-window", kMinimalClass, false).frameMs);
        const std::wstring data = TempFolder();
        SetLocalAppData(data);
        const Run run = Measure(browser, L"", L"QuellisBrowserMain", true);
        SetLocalAppData(L"%USERPROFILE%\\AppData\\Local");
        frame.push_back(run.frameMs);
        page.push_back(run.pageMs);
        std::printf("run %d: baseline %.1f ms, browser frame %.1f ms, home page %.1f ms\n", i + 1,
                    baseline.back(), run.frameMs, run.pageMs);
        Sleep(1000); // let the previous engine finish before the next start
        folders.push_back(data);
    }
    std::printf("\nProcess start to first painted frame (screen watched every ~5 ms):\n");
    Print("minimal Win32 window (baseline)", baseline);
    Print("Quellis Browser main window", frame);
    Print("Quellis Browser home page", page);
    // The engines write their profiles once more while they end: remove the folders after that.
    Sleep(3000);
    for (const auto& data : folders) DeleteTree(data);
    return 0;
}
