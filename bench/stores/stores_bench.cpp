// Measures the time from a key in the address bar to its suggestion list, in-process: the address
// bar, the popup and the suggestion code of the browser, over a data folder that holds a 50 MB
// hostile history in several shapes (long visits, one endless line, a flood of tiny records),
// beside an ordinary history. Each shape is timed for the first key after the file appeared
// (which reads it), for the first key after a visit rewrote it, and for a later key; the summary
// is the slowest of the hostile shapes' first keys.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nav/address_bar.h"
#include "shell/shell.h"
#include "store/data_folder.h"
#include "store/records.h"
#include "tabs/tabs.h"

namespace {

constexpr size_t kHostileBytes = 50u << 20;
constexpr int kWarmKeys = 15;
constexpr int kRounds = 5;

bool Typing = false; // EN_CHANGE from the bench's own resets is not a key

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_ADDRESS_BAR && HIWORD(wParam) == EN_CHANGE) {
        if (Typing)
            UpdateSuggestions();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool MakeWindows() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const struct {
        const wchar_t* name;
        WNDPROC proc;
    } classes[] = {{L"QBStoresBenchHost", HostProc}, {L"QBStoresBenchSuggest", SuggestWndProc}};
    for (const auto& c : classes) {
        WNDCLASSEXW wc{sizeof wc};
        wc.lpfnWndProc = c.proc;
        wc.hInstance = instance;
        wc.lpszClassName = c.name;
        RegisterClassExW(&wc);
    }
    Main.window = CreateWindowExW(0, L"QBStoresBenchHost", L"Stores bench", WS_OVERLAPPEDWINDOW, 0,
                                  0, 800, 300, nullptr, nullptr, instance, nullptr);
    Main.addressBar =
        CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 120, 46, 600, 32,
                        Main.window, reinterpret_cast<HMENU>(IDC_ADDRESS_BAR), instance, nullptr);
    Main.suggestPopup = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                        L"QBStoresBenchSuggest", L"", WS_POPUP | WS_BORDER, 0, 0, 0,
                                        0, Main.window, nullptr, instance, nullptr);
    if (!Main.window || !Main.addressBar || !Main.suggestPopup)
        return false;
    ShowWindow(Main.window, SW_SHOW);
    Pump();
    return true;
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One key: "vis" is in the address bar, "i" is typed; milliseconds until the list is filled.
double KeyToSuggestions() {
    Typing = false;
    SetWindowTextW(Main.addressBar, L"vis");
    SendMessageW(Main.addressBar, EM_SETSEL, 3, 3);
    Typing = true;
    const double start = Now();
    SendMessageW(Main.addressBar, WM_CHAR, L'i', 0);
    const double took = Now() - start;
    Typing = false;
    Pump();
    return took;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Repeat(const std::function<std::string(int)>& line, size_t bytes) {
    std::string text;
    text.reserve(bytes + 65536);
    for (int i = 0; text.size() < bytes; ++i)
        text += line(i);
    return text;
}

std::string Visit(int i, size_t padding) {
    std::string n = std::to_string(i);
    std::string line = "Visit ";
    line.append(n).append("\thttps://site").append(n).append(".test/");
    line.append(padding, 'p').append("\n");
    return line;
}

size_t PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize >> 20;
}

} // namespace

int main() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"qb-stores-bench-" + std::to_wstring(GetCurrentProcessId());
    OverrideDataFolder(folder);
    const std::wstring history = DataFolder() + L"\\" + HistoryFileName;
    if (!MakeWindows()) {
        std::printf("stores: could not make the windows\n");
        return 1;
    }

    const struct {
        const char* name;
        std::function<std::string()> bytes;
    } shapes[] = {
        {"ordinary", [] { return Repeat([](int i) { return Visit(i, 40); }, 8000); }},
        {"long_visits",
         [] { return Repeat([](int i) { return Visit(i, 15000); }, kHostileBytes); }},
        {"one_line", [] { return std::string(kHostileBytes, 'x'); }},
        {"tiny_records", [] { return Repeat([](int i) { return Visit(i, 0); }, kHostileBytes); }},
    };
    // The first key of the process also makes the popup's window and its font: not the stores'.
    WriteBytes(history, shapes[0].bytes());
    KeyToSuggestions();

    double worst = 0;
    for (const auto& shape : shapes) {
        const std::string bytes = shape.bytes();
        std::vector<double> first, afterVisit, later;
        for (int round = 0; round < kRounds; ++round) {
            WriteBytes(history, bytes);
            first.push_back(KeyToSuggestions());
            later.push_back(KeyToSuggestions());
            RecordVisit(L"Visit now", L"https://now" + std::to_wstring(round) + L".test/");
            afterVisit.push_back(KeyToSuggestions());
        }
        const double file = static_cast<double>(std::filesystem::file_size(history)) / 1024.0;
        std::printf("stores: history %-13s first key %7.2f ms, after a visit %7.2f ms, later keys "
                    "%6.2f ms, file after a visit %.0f KB (medians of %d)\n",
                    shape.name, Median(first), Median(afterVisit), Median(later), file, kRounds);
        if (std::string(shape.name) != "ordinary")
            worst = std::max({worst, Median(first), Median(afterVisit)});
    }

    // Bookmarks are searched first and in full; a hostile file of them, beside the history.
    const std::wstring bookmarks = DataFolder() + L"\\" + BookmarksFileName;
    WriteBytes(bookmarks, Repeat([](int i) { return Visit(i, 400); }, kHostileBytes));
    const double first = KeyToSuggestions();
    std::vector<double> warm;
    for (int i = 0; i < kWarmKeys; ++i)
        warm.push_back(KeyToSuggestions());
    std::printf("stores: bookmarks long_list   first key %7.2f ms, later keys %6.2f ms (median)\n",
                first, Median(warm));
    std::printf("stores: peak working set %zu MB\n", PeakMegabytes());
    std::printf("summary hostile_history_suggest_ms %.1f\n", worst);

    DestroyWindow(Main.window);
    OverrideDataFolder(L"");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
