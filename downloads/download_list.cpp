/*
 * Holds the session's downloads in one list, newest first, and carries out what is asked of a row.
 * An entry starts out running in AddSessionDownload, takes figures from NoteDownloadProgress and
 * is settled once by NoteDownloadEnded. The row commands look an entry up by id and do nothing
 * when it is gone or its state does not allow them. Changes to the list or its figures are
 * announced through DownloadsChanged. The list and the id counter are plain globals without a
 * lock, so calls belong on one thread.
 */
#include "downloads/download_list.h"

#include <shellapi.h>

#include <algorithm>

#include "shell/shell.h"
#include "store/address.h"
#include "tabs/tabs.h"

namespace {

std::vector<std::shared_ptr<SessionDownload>> Downloads;
// Counts up and is not wound back when rows are removed, so an id kept for a forgotten row finds
// nothing instead of another download.
int NextId = 1;

// A folder at the path counts as no file, and so does a path whose attributes cannot be read.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Changed() {
    if (DownloadsChanged)
        DownloadsChanged();
}

// The tab a download is asked for again in: the one it started in while that is open, else the
// active tab or any other of the same kind (a normal download never goes to an incognito tab,
// nor the other way round).
std::shared_ptr<Tab> TabForRetry(const SessionDownload& download) {
    // The webview is required here because RetrySessionDownload navigates it without a further
    // check.
    const auto usable = [&download](const std::shared_ptr<Tab>& tab) {
        return tab && tab->alive && tab->webview && tab->incognito == download.incognito;
    };
    // The lock fails once the tab is destroyed; the search in TabList also passes over a closed
    // tab that something else still holds.
    if (auto tab = download.tab.lock();
        usable(tab) && std::find(TabList.begin(), TabList.end(), tab) != TabList.end())
        return tab;
    if (auto active = GetActiveTab(); usable(active))
        return active;
    for (const auto& tab : TabList) {
        if (usable(tab))
            return tab;
    }
    return nullptr;
}

} // namespace

std::function<void()> DownloadsChanged;

// OpenSessionDownload and ShowSessionDownloadInFolder both go through this variable, so assigning
// another callable redirects them.
std::function<void(const std::wstring& file, const std::wstring& parameters)> ShellOpen =
    [](const std::wstring& file, const std::wstring& parameters) {
        ShellExecuteW(Main.window, L"open", file.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
    };

const std::vector<std::shared_ptr<SessionDownload>>& SessionDownloads() {
    return Downloads;
}

std::shared_ptr<SessionDownload> FindSessionDownload(int id) {
    for (const auto& download : Downloads) {
        if (download->id == id)
            return download;
    }
    return nullptr;
}

// RetrySessionDownload consults this list too, so a retry is carried out only where it is offered.
std::vector<downloads::Action> ActionsOf(const SessionDownload& download) {
    return downloads::ActionsFor(download.outcome, IsHttpUrl(download.uri));
}

downloads::Progress ProgressOf(const SessionDownload& download) {
    downloads::Progress progress;
    progress.outcome = download.outcome;
    progress.received = download.received;
    progress.total = download.total;
    if (download.outcome == downloads::Outcome::Running) {
        progress.bytesPerSecond = download.pace.BytesPerSecond(GetTickCount64());
        // The engine's end time is as old as its last report: a download that stalled since
        // has no end to foretell.
        if (!progress.bytesPerSecond || *progress.bytesPerSecond > 0) {
            // Reached with an unknown speed as well as a positive one; only a measured zero leaves
            // the time unset.
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            progress.secondsLeft = downloads::SecondsUntil(download.estimatedEndTime, now);
        }
    }
    return progress;
}

std::optional<double> RunningDownloadsFraction() {
    std::vector<downloads::Progress> all;
    for (const auto& download : Downloads)
        all.push_back(ProgressOf(*download));
    return downloads::OverallFraction(all);
}

std::shared_ptr<SessionDownload> AddSessionDownload(std::wstring name, std::wstring path,
                                                    std::wstring uri,
                                                    const std::shared_ptr<Tab>& tab) {
    auto download = std::make_shared<SessionDownload>();
    download->id = NextId++;
    download->name = std::move(name);
    download->path = std::move(path);
    download->uri = std::move(uri);
    // Copied now because the entry holds its tab weakly, and the kind must still be known after
    // the tab is gone.
    download->incognito = tab && tab->incognito;
    download->tab = tab;
    // A sample of zero bytes at the start gives the first progress report something to be measured
    // against.
    download->pace.Add(GetTickCount64(), 0);
    Downloads.insert(Downloads.begin(), download);
    Changed();
    return download;
}

void NoteDownloadProgress(SessionDownload& download, ICoreWebView2DownloadOperation* operation) {
    // A late report must not overwrite the final figures of an ended download.
    if (download.outcome != downloads::Outcome::Running || !operation)
        return;
    INT64 received = 0;
    INT64 total = 0;
    operation->get_BytesReceived(&received);
    operation->get_TotalBytesToReceive(&total);
    // A failed read or a negative count becomes 0, which NoteDownloadEnded takes as not told.
    download.received = std::max<INT64>(received, 0);
    download.total = std::max<INT64>(total, 0);
    LPWSTR end = nullptr;
    download.estimatedEndTime.clear();
    if (SUCCEEDED(operation->get_EstimatedEndTime(&end)) && end)
        download.estimatedEndTime = end;
    // The engine's string is the caller's to free; a null pointer is fine here.
    CoTaskMemFree(end);
    download.pace.Add(GetTickCount64(), download.received);
    Changed();
}

void NoteDownloadEnded(SessionDownload& download, bool complete) {
    if (download.outcome != downloads::Outcome::Running)
        return;
    if (download.operation) {
        INT64 received = 0;
        if (SUCCEEDED(download.operation->get_BytesReceived(&received)) && received > 0)
            download.received = received;
    }
    // Completion wins over a cancel request that came too late; cancelAsked only tells Cancelled
    // from Failed.
    download.outcome = complete               ? downloads::Outcome::Finished
                       : download.cancelAsked ? downloads::Outcome::Cancelled
                                              : downloads::Outcome::Failed;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    WIN32_FILE_ATTRIBUTE_DATA file{};
    if (complete && download.received <= 0 &&
        GetFileAttributesExW(download.path.c_str(), GetFileExInfoStandard, &file)) {
        // An engine that told no count: the file itself says how large it is.
        download.received = static_cast<INT64>((static_cast<ULONGLONG>(file.nFileSizeHigh) << 32) |
                                               file.nFileSizeLow);
    }
    // Must follow the size lookup above, so that an untold total takes the corrected count.
    if (complete && download.total <= 0)
        download.total = download.received;
    download.operation.Reset();
    download.estimatedEndTime.clear();
    Changed();
}

void CancelSessionDownload(int id) {
    const auto download = FindSessionDownload(id);
    if (!download || download->outcome != downloads::Outcome::Running || !download->operation)
        return;
    // Set before Cancel(), since NoteDownloadEnded may run inside that call and would otherwise
    // record a failure.
    download->cancelAsked = true;
    // Kept through the call: the engine may end the download inside it.
    auto operation = download->operation;
    operation->Cancel();
}

void OpenSessionDownload(int id) {
    const auto download = FindSessionDownload(id);
    if (!download || download->outcome != downloads::Outcome::Finished)
        return;
    if (!FileExists(download->path)) {
        Notify(L"The file is no longer there: " + download->name, Warning);
        return;
    }
    ShellOpen(download->path, L"");
}

void ShowSessionDownloadInFolder(int id) {
    const auto download = FindSessionDownload(id);
    if (!download || download->outcome != downloads::Outcome::Finished)
        return;
    if (FileExists(download->path)) {
        // The quotes keep a path with spaces in one piece, as in /select,"C:\My Files\a.txt".
        ShellOpen(L"explorer.exe", L"/select,\"" + download->path + L"\"");
        return;
    }
    // The file went; its folder is still worth showing.
    const size_t slash = download->path.find_last_of(L"\\/");
    // "C:\Files\a.txt" opens "C:\Files"; a path without a separator opens nothing.
    if (slash != std::wstring::npos)
        ShellOpen(download->path.substr(0, slash), L"");
}

void RetrySessionDownload(int id) {
    const auto download = FindSessionDownload(id);
    // An unknown id yields no actions, so the one search below turns it away too.
    const auto actions = download ? ActionsOf(*download) : std::vector<downloads::Action>{};
    if (std::find(actions.begin(), actions.end(), downloads::Action::Retry) == actions.end())
        return;
    const auto tab = TabForRetry(*download);
    // Checked before the row is erased, so it stays for another try when no tab fits.
    if (!tab) {
        Notify(L"Open a tab to download " + download->name + L" again", Warning);
        return;
    }
    // The new attempt comes as a download of its own, at the top; the failed row makes way.
    std::erase(Downloads, download);
    Changed();
    // The local shared pointer keeps the erased entry, and thus its address, alive for this call.
    tab->webview->Navigate(download->uri.c_str());
}

void ForgetEndedDownloads() {
    std::erase_if(Downloads, [](const auto& download) {
        return download->outcome != downloads::Outcome::Running;
    });
    Changed();
}

// Running incognito downloads keep their rows, and normal ones are untouched.
void ForgetIncognitoDownloads() {
    std::erase_if(Downloads, [](const auto& download) {
        return download->incognito && download->outcome != downloads::Outcome::Running;
    });
    Changed();
}

// Drops running rows too without cancelling them; afterwards their ids can no longer be used to
// cancel.
void ClearSessionDownloads() {
    Downloads.clear();
    Changed();
}
