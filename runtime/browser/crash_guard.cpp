#include "browser/crash_guard.h"

#include <winsock2.h>

#include <atomic>
#include <mutex>

namespace rt {
namespace {

// Fixed slots read without a lock: the filter runs on a crashed thread, which may hold any lock.
// A process starts one engine per data folder; a few dozen slots are plenty, and an engine that
// finds none is only unguarded.
constexpr int kSlots = 64;
std::atomic<uintptr_t> lifelines[kSlots]; // socket + 1; 0 is a free slot
std::atomic<HANDLE> jobs[kSlots];
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
std::once_flag installed;

LONG WINAPI EndEnginesOnCrash(EXCEPTION_POINTERS* exception) {
    for (auto& slot : lifelines) {
        if (uintptr_t stored = slot.exchange(0)) {
            auto socket = static_cast<SOCKET>(stored - 1);
            shutdown(socket, SD_BOTH);
            closesocket(socket);
        }
    }
    for (auto& slot : jobs) {
        if (HANDLE job = slot.exchange(nullptr)) {
            TerminateJobObject(job, 1);
        }
    }
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

template <typename T> void Put(std::atomic<T>* slots, T value) {
    for (int i = 0; i < kSlots; ++i) {
        T empty{};
        if (slots[i].compare_exchange_strong(empty, value)) {
            return;
        }
    }
}

template <typename T> void Take(std::atomic<T>* slots, T value) {
    for (int i = 0; i < kSlots; ++i) {
        T expected = value;
        if (slots[i].compare_exchange_strong(expected, T{})) {
            return;
        }
    }
}

} // namespace

void GuardEngine(uintptr_t lifeline, HANDLE job) {
    std::call_once(installed,
                   [] { previousFilter = SetUnhandledExceptionFilter(&EndEnginesOnCrash); });
    if (lifeline != ~uintptr_t(0)) {
        Put(lifelines, lifeline + 1);
    }
    if (job) {
        Put(jobs, job);
    }
}

void UnguardEngine(uintptr_t lifeline, HANDLE job) {
    if (lifeline != ~uintptr_t(0)) {
        Take(lifelines, lifeline + 1);
    }
    if (job) {
        Take(jobs, job);
    }
}

} // namespace rt
