#include "objects/download.h"

#include <shlwapi.h>

namespace rt {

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

void DownloadOperation::Finish(COREWEBVIEW2_DOWNLOAD_STATE state) {
    if (state_ != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) {
        return;
    }
    state_ = state;
    // Kept alive through the calls: a handler may drop the host's last reference.
    ComPtr<DownloadOperation> self(this);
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
