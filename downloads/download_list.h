// This session's downloads, newest first, as the downloads panel and the toolbar's button show
// them: each one's name, file, progress and outcome, and what the user can do with it. The list
// lives as long as the browser runs; nothing of it is saved.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "downloads/download_rules.h"
#include "webview_api.h"

struct Tab;

struct SessionDownload {
    int id = 0;        // unique in the session
    std::wstring name; // as shown to the user
    std::wstring path;
    std::wstring uri;
    bool incognito = false;
    downloads::Outcome outcome = downloads::Outcome::Running;
    INT64 received = 0;
    INT64 total = 0;
    std::wstring estimatedEndTime; // the engine's, ISO 8601 UTC; empty when it cannot tell
    downloads::Pace pace;
    bool cancelAsked = false;
    // Held while running, for Cancel; let go at the end.
    Microsoft::WRL::ComPtr<ICoreWebView2DownloadOperation> operation;
    std::weak_ptr<Tab> tab; // the tab it started in, for Retry
};

// Newest first.
const std::vector<std::shared_ptr<SessionDownload>>& SessionDownloads();
std::shared_ptr<SessionDownload> FindSessionDownload(int id);

// The buttons of its row. Only a download from a web address is asked for again: a page's own
// data: or blob: address, loaded in a tab, would be a page that page made up, shown there as if
// it were the browser's own.
std::vector<downloads::Action> ActionsOf(const SessionDownload& download);

// What the panel shows of one download now (its pace and time left included).
downloads::Progress ProgressOf(const SessionDownload& download);
// The share of all running downloads that has arrived; nothing when none runs.
std::optional<double> RunningDownloadsFraction();

// A download began, progressed or ended: the panel and the toolbar's button refresh. Set by
// app/; progress arrives at most twice a second per download, as the engine raises it.
extern std::function<void()> DownloadsChanged;

// A new running download at the top of the list; returns it.
std::shared_ptr<SessionDownload> AddSessionDownload(std::wstring name, std::wstring path,
                                                    std::wstring uri,
                                                    const std::shared_ptr<Tab>& tab);
void NoteDownloadProgress(SessionDownload& download, ICoreWebView2DownloadOperation* operation);
void NoteDownloadEnded(SessionDownload& download, bool complete);

// The row actions. Each does nothing to a download in a state that does not offer it.
void CancelSessionDownload(int id);
void OpenSessionDownload(int id);
void ShowSessionDownloadInFolder(int id);
void RetrySessionDownload(int id);

// How a file is opened or shown in its folder (ShellExecute); tests replace it.
extern std::function<void(const std::wstring& file, const std::wstring& parameters)> ShellOpen;

// Clearing the history clears the download history too: the ended downloads leave the list
// (their files stay); the running ones stay, as they can still be cancelled.
void ForgetEndedDownloads();

// The incognito session ended: its ended downloads leave the list (their files stay, as the
// user saved them); a running one leaves it when it ends, after its toast.
void ForgetIncognitoDownloads();

// Forgets the session's downloads (tests).
void ClearSessionDownloads();
