// A download as the host sees it, and the arguments of its DownloadStarting event.
#pragma once

#include "objects/com_object.h"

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

    // Moves to completed or interrupted, once, and tells the handlers; they are let go then, as
    // nothing is raised after a final state.
    void Finish(COREWEBVIEW2_DOWNLOAD_STATE state);

private:
    std::wstring uri_;
    std::wstring contentDisposition_;
    COREWEBVIEW2_DOWNLOAD_STATE state_ = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    HandlerList<ICoreWebView2StateChangedEventHandler> stateChanged_;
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
