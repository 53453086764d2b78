// A download as the host sees it, and the arguments of its DownloadStarting event.
#pragma once

#include "objects/com_object.h"

#include <deque>
#include <functional>
#include <string>

namespace rt {

class DownloadOperation : public ComObject<ICoreWebView2DownloadOperation> {
public:
    DownloadOperation(std::wstring uri, std::wstring contentDisposition)
        : uri_(std::move(uri)), contentDisposition_(std::move(contentDisposition)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) override {
        return CopyOut(contentDisposition_, contentDisposition);
    }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* state) override;
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                               EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override {
        return stateChanged_.Remove(token);
    }

    HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* total) override;
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* received) override;
    HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* endTime) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override {
        return CopyOut(resultPath_, path);
    }
    HRESULT STDMETHODCALLTYPE
    add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* handler,
                             EventRegistrationToken* token) override {
        return bytesChanged_.Add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) override {
        return bytesChanged_.Remove(token);
    }
    HRESULT STDMETHODCALLTYPE Cancel() override;

    // Moves to completed or interrupted, once, and tells the handlers; they are let go then, as
    // nothing is raised after a final state.
    void Finish(COREWEBVIEW2_DOWNLOAD_STATE state);
    // What Chromium reports while the file arrives; total 0 when unknown.
    void Progress(INT64 received, INT64 total);
    void SetResultPath(std::wstring path) { resultPath_ = std::move(path); }
    // How Cancel reaches the engine; the downloads of the profile set it.
    void SetCanceller(std::function<void()> cancel) { cancel_ = std::move(cancel); }

    // The least time between two BytesReceivedChanged of one download.
    static constexpr ULONGLONG kProgressIntervalMs = 500;

private:
    void RaiseBytesChanged();
    static void CALLBACK OnProgressTimer(HWND, UINT, UINT_PTR timer, DWORD);

    std::wstring uri_;
    std::wstring contentDisposition_;
    std::wstring resultPath_;
    COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    HandlerList<ICoreWebView2StateChangedEventHandler> stateChanged_;
    HandlerList<ICoreWebView2BytesReceivedChangedEventHandler> bytesChanged_;
    std::function<void()> cancel_;
    INT64 received_ = 0;
    INT64 total_ = 0;
    INT64 raisedBytes_ = 0;
    ULONGLONG raisedAt_ = 0;    // tick of the last BytesReceivedChanged
    UINT_PTR pendingTimer_ = 0; // a raise waits for the half second to pass
    // (tick, bytes) of the last few seconds: the pace the end time is told from.
    std::deque<std::pair<ULONGLONG, INT64>> samples_;
};

class DownloadStartingArgs : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
public:
    // defaultPath: where the file goes unless a handler chooses.
    DownloadStartingArgs(ComPtr<DownloadOperation> operation, std::wstring defaultPath)
        : operation_(std::move(operation)), resultFilePath_(std::move(defaultPath)) {}

    HRESULT STDMETHODCALLTYPE
    get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override;
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) override {
        return CopyOut(resultFilePath_, resultFilePath);
    }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) override;
    // The runtime shows no download interface of its own: handled or not, nothing differs.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;

    const std::wstring& ResultFilePath() const { return resultFilePath_; }

private:
    ComPtr<DownloadOperation> operation_;
    std::wstring resultFilePath_;
    bool handled_ = false;
};

} // namespace rt
