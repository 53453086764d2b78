#include "downloads/downloads.h"

#include <shlobj.h>

#include <algorithm>
#include <set>

#include "downloads/download_list.h"
#include "downloads/download_names.h"
#include "engine/ev_handler.h"
#include "shell/shell.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace {

// Result paths of the downloads still running, lower-cased as the file system compares them.
std::set<std::wstring> RunningPaths;

std::wstring PathKey(std::wstring path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return path;
}

std::wstring EngineString(HRESULT (ICoreWebView2DownloadOperation::*getter)(LPWSTR*),
                          ICoreWebView2DownloadOperation* operation) {
    LPWSTR text = nullptr;
    std::wstring result;
    if (SUCCEEDED((operation->*getter)(&text)) && text)
        result = text;
    CoTaskMemFree(text);
    return result;
}

// The file name of the path the engine proposes: a page's link with the download attribute
// names its file there, and so does a header in a form the browser's own reading leaves alone.
// The engine numbers its name around the files of its own folder; the browser numbers around
// its own, so it takes the name as it was before that.
std::wstring ProposedName(ICoreWebView2DownloadStartingEventArgs* args) {
    LPWSTR proposed = nullptr;
    std::wstring path;
    if (SUCCEEDED(args->get_ResultFilePath(&proposed)) && proposed)
        path = proposed;
    CoTaskMemFree(proposed);
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder =
        slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    const std::wstring unnumbered = UnnumberedName(name);
    if (unnumbered != name &&
        GetFileAttributesW((folder + unnumbered).c_str()) != INVALID_FILE_ATTRIBUTES)
        return unnumbered;
    return name;
}

bool PathTaken(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || IsDownloadPathTaken(path);
}

// One download from its start to its end. The engine's operation is the handler's sender, so
// the handler holds no reference to it: once the handler is removed, nothing is kept.
struct DownloadRecord {
    std::wstring name; // as shown to the user, without the " (n)" of the path
    std::wstring path;
    EventRegistrationToken token{};
    bool registered = false;
    bool ended = false;
    // Its row in the session's list, which holds the operation while it runs (for Cancel).
    std::shared_ptr<SessionDownload> row;
    EventRegistrationToken bytesToken{};
    bool bytesRegistered = false;
};

HRESULT OnDownloadStateChanged(const std::shared_ptr<DownloadRecord>& download,
                               ICoreWebView2DownloadOperation* operation) {
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    if (download->ended || !operation || FAILED(operation->get_State(&state)) ||
        state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
        return S_OK;
    download->ended = true;
    RunningPaths.erase(PathKey(download->path));
    // Finished means a file is there to open; anything else is a failure the user must hear of.
    const bool complete = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED &&
                          GetFileAttributesW(download->path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (download->bytesRegistered) {
        download->bytesRegistered = false;
        operation->remove_BytesReceivedChanged(download->bytesToken);
    }
    const bool cancelled = download->row && download->row->cancelAsked && !complete;
    if (download->row)
        NoteDownloadEnded(*download->row, complete);
    if (complete) {
        Notify(L"Download finished: " + download->name, Success);
    } else if (cancelled) {
        Notify(L"Download cancelled: " + download->name, Info);
    } else {
        Notify(L"Download failed: " + download->name, Warning);
    }
    if (download->row && download->row->incognito &&
        std::none_of(TabList.begin(), TabList.end(),
                     [](const auto& tab) { return tab->incognito; }))
        ForgetIncognitoDownloads(); // it outlived its incognito session
    if (download->registered) {
        download->registered = false;
        operation->remove_StateChanged(download->token);
    }
    return S_OK;
}

} // namespace

void InstallDownloadHandling() {
    EngineHooks.downloadStarting = OnDownloadStarting;
    IncognitoSessionEnded = ForgetIncognitoDownloads;
}

bool IsDownloadPathTaken(const std::wstring& path) {
    return RunningPaths.count(PathKey(path)) != 0;
}

size_t RunningDownloadCount() {
    return RunningPaths.size();
}

std::wstring DownloadFolder() {
    if (!Settings.downloadfolder.empty())
        return Settings.downloadfolder;
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known)) && known)
        folder = known;
    CoTaskMemFree(known);
    return folder.empty() ? DataFolder() + L"\\Downloads" : folder;
}

void OnDownloadStarting(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                        ICoreWebView2DownloadStartingEventArgs* args) {
    if (!tab || !tab->alive || !args)
        return;
    Microsoft::WRL::ComPtr<ICoreWebView2DownloadOperation> operation;
    if (FAILED(args->get_DownloadOperation(&operation)) || !operation)
        return;

    auto download = std::make_shared<DownloadRecord>();
    download->name = DownloadFileName(
        EngineString(&ICoreWebView2DownloadOperation::get_ContentDisposition, operation.Get()),
        EngineString(&ICoreWebView2DownloadOperation::get_Uri, operation.Get()),
        ProposedName(args));
    const std::wstring folder = DownloadFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    download->path = FirstFreePath(folder, download->name, PathTaken);
    // No free name at all, or the engine refused the path: its own handling applies.
    if (download->path.empty() || FAILED(args->put_ResultFilePath(download->path.c_str())))
        return;
    args->put_Handled(TRUE);
    RunningPaths.insert(PathKey(download->path));
    download->row = AddSessionDownload(
        download->name, download->path,
        EngineString(&ICoreWebView2DownloadOperation::get_Uri, operation.Get()), tab);
    download->row->operation = operation;
    Notify(L"Download started: " + download->name, Info);
    const std::weak_ptr<SessionDownload> row = download->row;
    download->bytesRegistered =
        SUCCEEDED(WithHandler<ICoreWebView2BytesReceivedChangedEventHandler>(
            [row](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                if (const auto shown = row.lock())
                    NoteDownloadProgress(*shown, sender);
                return S_OK;
            },
            [&](ICoreWebView2BytesReceivedChangedEventHandler* handler) {
                return operation->add_BytesReceivedChanged(handler, &download->bytesToken);
            }));

    const HRESULT added = WithHandler<ICoreWebView2StateChangedEventHandler>(
        [download](ICoreWebView2DownloadOperation* sender, IUnknown*) {
            return OnDownloadStateChanged(download, sender);
        },
        [&](ICoreWebView2StateChangedEventHandler* handler) {
            return operation->add_StateChanged(handler, &download->token);
        });
    download->registered = SUCCEEDED(added);
    // Without a state handler the end is never heard of: the path must not stay claimed, and
    // the row is not left running for ever.
    if (!download->registered) {
        RunningPaths.erase(PathKey(download->path));
        if (download->bytesRegistered) {
            download->bytesRegistered = false;
            operation->remove_BytesReceivedChanged(download->bytesToken);
        }
        NoteDownloadEnded(*download->row, false);
    }
}
