// Downloads: every download a page starts lands in the download folder under a name of the
// browser's choosing, never over an existing file, and is reported as a toast when it starts and
// when it ends.
#pragma once

#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

// Plugs OnDownloadStarting into every web view created from now on.
void InstallDownloadHandling();

// The DownloadStarting hook: names the file, claims its path, suppresses the engine's own
// download interface and follows the download to its end.
void OnDownloadStarting(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                        ICoreWebView2DownloadStartingEventArgs* args);

// The setting "downloadfolder" when it is set, else the user's Downloads folder, else the data
// folder's "Downloads".
std::wstring DownloadFolder();

// Paths claimed by downloads that have not ended yet: a second download of the same name takes
// the next number even though the first one's file is not there yet.
bool IsDownloadPathTaken(const std::wstring& path);
size_t RunningDownloadCount();
