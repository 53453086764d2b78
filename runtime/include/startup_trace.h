// The start-up timeline, a switch for measuring: when the variable QB_STARTUP_TRACE names a
// file, the first time each mark is reached the line "<ms since this process started> <mark>"
// is appended to it. The browser and the engine library are two modules of one process; each
// keeps its own copy of this state and both append to the same file. Without the variable a mark
// costs one check. Any thread.
#pragma once

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace startup_trace {

constexpr wchar_t kVariable[] = L"QB_STARTUP_TRACE";

inline double FileTimeMs(const FILETIME& time) {
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                               time.dwLowDateTime) /
           10000.0;
}

// Milliseconds since this process was created, on the clock the benchmark reads too.
inline double MsSinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    GetSystemTimePreciseAsFileTime(&now);
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    return FileTimeMs(now) - FileTimeMs(created);
}

struct State {
    std::mutex lock;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::set<std::string> marked;
};

inline State& Trace() {
    static State* state = [] {
        auto* s = new State; // never destroyed: marks may come from threads ending late
        wchar_t path[MAX_PATH];
        DWORD length = GetEnvironmentVariableW(kVariable, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            s->file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        return s;
    }();
    return *state;
}

inline bool Enabled() {
    return Trace().file != INVALID_HANDLE_VALUE;
}

// Records the mark the first time it is reached.
inline void Mark(const char* name) {
    State& state = Trace();
    if (state.file == INVALID_HANDLE_VALUE) {
        return;
    }
    const double at = MsSinceProcessStart();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.marked.insert(name).second) {
        return;
    }
    char line[160];
    int length = std::snprintf(line, sizeof(line), "%.1f %s\n", at, name);
    if (length > 0) {
        DWORD written = 0;
        WriteFile(state.file, line, static_cast<DWORD>(length), &written, nullptr);
    }
}

// Whether this module has recorded the mark.
inline bool Marked(const char* name) {
    State& state = Trace();
    if (state.file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::lock_guard<std::mutex> hold(state.lock);
    return state.marked.count(name) > 0;
}

} // namespace startup_trace
