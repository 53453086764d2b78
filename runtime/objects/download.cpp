/*
 * Keeps the state and byte counts of one download and tells the host's handlers about them at a
 * bounded rate. Progress takes in each report, records a sample for the pace and either raises the
 * change at once or leaves it to a thread timer, whose callback finds the operation through a
 * shared map. Finish ends all this once: it cancels the waiting timer, settles the counts and
 * raises the state change. Timers and map have no locking, so these calls belong on the GUI
 * thread.
 */
#include "objects/download.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace rt {

namespace {

// The pace is taken over this much of the recent past.
constexpr ULONGLONG kPaceWindowMs = 5000;
// Less than this of the past says nothing of the pace yet.
constexpr ULONGLONG kLeastPaceSpanMs = 300;

// Thread timers of the GUI thread whose raise waits; the GUI thread alone touches it.
std::map<UINT_PTR, ComPtr<DownloadOperation>>& WaitingRaises() {
    static std::map<UINT_PTR, ComPtr<DownloadOperation>> waiting;
    return waiting;
}

// A FILETIME counts 100-nanosecond units, 10000 to the millisecond, so 1500 ms adds 15000000. A
// time too large to convert yields an empty string.
std::wstring UtcIn(ULONGLONG milliseconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER when;
    when.LowPart = now.dwLowDateTime;
    when.HighPart = now.dwHighDateTime;
    when.QuadPart += milliseconds * 10000;
    FILETIME later{when.LowPart, when.HighPart};
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&later, &utc)) {
        return {};
    }
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay,
             utc.wHour, utc.wMinute, utc.wSecond);
    return text;
}

} // namespace

HRESULT DownloadOperation::get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) {
    if (!state) {
        return E_POINTER;
    }
    *state = state_;
    return S_OK;
}

HRESULT DownloadOperation::add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                            EventRegistrationToken* token) {
    return stateChanged_.Add(handler, token);
}

HRESULT DownloadOperation::get_TotalBytesToReceive(INT64* total) {
    if (!total) {
        return E_POINTER;
    }
    *total = total_;
    return S_OK;
}

HRESULT DownloadOperation::get_BytesReceived(INT64* received) {
    if (!received) {
        return E_POINTER;
    }
    *received = received_;
    return S_OK;
}

// Pace is bytes over time between the oldest and newest sample: 1000000 bytes at tick 10000 and
// 5000000 at 12000 give 2000 bytes per ms, so 4000000 bytes left end 2 seconds from now. Without a
// known total or enough samples the caller gets an empty string and S_OK.
HRESULT DownloadOperation::get_EstimatedEndTime(LPWSTR* endTime) {
    std::wstring text;
    if (state_ == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS && total_ > 0 && samples_.size() >= 2) {
        const auto& [firstTick, firstBytes] = samples_.front();
        const auto& [lastTick, lastBytes] = samples_.back();
        if (lastTick - firstTick >= kLeastPaceSpanMs && lastBytes > firstBytes) {
            const double perMs = static_cast<double>(lastBytes - firstBytes) /
                                 static_cast<double>(lastTick - firstTick);
            const INT64 left = total_ > received_ ? total_ - received_ : 0;
            text = UtcIn(static_cast<ULONGLONG>(static_cast<double>(left) / perMs));
        }
    }
    return CopyOut(text, endTime);
}

// Only asks the engine to stop; state_ stays in progress until Finish is called.
HRESULT DownloadOperation::Cancel() {
    if (state_ == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS && cancel_) {
        cancel_();
    }
    return S_OK;
}

void DownloadOperation::Progress(INT64 received, INT64 total) {
    if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS || received < 0) {
        return;
    }
    // An unknown total (0) must not wipe out one learned earlier.
    if (total > 0) {
        total_ = total;
    }
    if (received <= received_) {
        return;
    }
    received_ = received;
    const ULONGLONG now = GetTickCount64();
    samples_.emplace_back(now, received);
    // Two samples stay however old they are, since a pace needs both ends.
    while (samples_.size() > 2 && now - samples_.front().first > kPaceWindowMs) {
        samples_.pop_front();
    }
    if (pendingTimer_) {
        return; // the waiting raise will carry the newest count
    }
    const ULONGLONG since = now - raisedAt_;
    if (raisedAt_ == 0 || since >= kProgressIntervalMs) {
        RaiseBytesChanged();
        return;
    }
    // Waits out the rest of the interval: a report 200 ms after the last raise sets a 300 ms
    // timer.
    pendingTimer_ =
        SetTimer(nullptr, 0, static_cast<UINT>(kProgressIntervalMs - since), OnProgressTimer);
    if (pendingTimer_) {
        // The callback receives just the timer id; this entry leads it back to the operation and
        // holds a reference until then.
        WaitingRaises()[pendingTimer_] = ComPtr<DownloadOperation>(this);
    }
}

void CALLBACK DownloadOperation::OnProgressTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    // A Windows timer repeats until killed, and this raise is due once.
    KillTimer(nullptr, timer);
    auto node = WaitingRaises().extract(timer);
    // A timer message already queued can still arrive after Finish killed the timer and erased its
    // entry.
    if (node.empty()) {
        return;
    }
    ComPtr<DownloadOperation> operation = std::move(node.mapped());
    // Cleared before raising, so a handler that leads back into Progress or Finish finds no stale
    // timer.
    operation->pendingTimer_ = 0;
    if (operation->state_ == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
        operation->RaiseBytesChanged();
    }
}

void DownloadOperation::RaiseBytesChanged() {
    if (received_ == raisedBytes_) {
        return;
    }
    raisedBytes_ = received_;
    raisedAt_ = GetTickCount64();
    ComPtr<DownloadOperation> self(this);
    bytesChanged_.Invoke(static_cast<ICoreWebView2DownloadOperation*>(this),
                         static_cast<IUnknown*>(nullptr));
}

void DownloadOperation::Finish(COREWEBVIEW2_DOWNLOAD_STATE state) {
    if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
        return;
    }
    state_ = state;
    // Kept alive through the calls: a handler may drop the host's last reference.
    ComPtr<DownloadOperation> self(this);
    if (pendingTimer_) {
        KillTimer(nullptr, pendingTimer_);
        WaitingRaises().erase(pendingTimer_);
        pendingTimer_ = 0;
    }
    // With 900 of 1000 reported both become 1000; with an unknown total and 700 received both
    // become 700. An interrupted download keeps its counts.
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
        // The whole file is there, whatever the last report said.
        total_ = std::max(total_, received_);
        received_ = total_;
    }
    samples_.clear();
    bytesChanged_.Clear();
    stateChanged_.Invoke(static_cast<ICoreWebView2DownloadOperation*>(this),
                         static_cast<IUnknown*>(nullptr));
    stateChanged_.Clear();
}

HRESULT DownloadStartingArgs::get_DownloadOperation(ICoreWebView2DownloadOperation** operation) {
    if (!operation) {
        return E_POINTER;
    }
    return operation_.CopyTo(operation);
}

HRESULT DownloadStartingArgs::put_ResultFilePath(LPCWSTR resultFilePath) {
    // A full path: a relative one would land wherever the process happens to stand.
    if (!resultFilePath || !*resultFilePath || PathIsRelativeW(resultFilePath)) {
        return E_INVALIDARG;
    }
    resultFilePath_ = resultFilePath;
    return S_OK;
}

HRESULT DownloadStartingArgs::put_Handled(BOOL handled) {
    handled_ = !!handled;
    return S_OK;
}

} // namespace rt
