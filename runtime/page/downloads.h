// The downloads of one browser (one profile). Chromium saves each download under its guid into
// a folder of the profile; the page that started it raises DownloadStarting, where the host
// chooses the result path, and once Chromium has the whole file it moves there, never over a
// file that exists by then. A download that fails, is cancelled, cannot be moved or is cut off
// by the engine's end ends interrupted and leaves nothing behind. GUI thread only.
#pragma once

#include "browser/browser.h"
#include "objects/download.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace rt {

// Where a download goes when no handler chooses: the user's Downloads folder, under the name
// Chromium suggests (a device name gets a "_" after it), made unique with " (2)", " (3)" … before
// the extension.
std::wstring DefaultDownloadPath(const std::wstring& suggestedName);
// A name Windows opens as a device (CON, NUL, LPT1 …), also with an extension.
bool IsReservedDeviceName(const std::wstring& name);

class Downloads : public std::enable_shared_from_this<Downloads> {
public:
    // The downloads of browser, made (and Chromium told to save into the profile) on first use;
    // they are followed as long as someone holds them.
    static std::shared_ptr<Downloads> Of(const std::shared_ptr<Browser>& browser);
    ~Downloads();

    // Calls the host's DownloadStarting handlers.
    using Raise = std::function<void(ICoreWebView2DownloadStartingEventArgs*)>;
    // A page saw a download begin (Page.downloadWillBegin); contentDisposition is the header of
    // its response as sent.
    void Begin(const nlohmann::json& params, const std::string& contentDisposition,
               const Raise& raise);

    // Follows the downloads of one more browser context of the browser (the default one is
    // followed from the start); a context already followed is left as it is.
    void FollowContext(const std::string& context);

    explicit Downloads(const std::shared_ptr<Browser>& browser);

private:
    struct Entry {
        ComPtr<DownloadOperation> operation;
        std::wstring resultPath;
        bool raising = false; // the handlers run: a final state waits for their choice
        bool raised = false;
        std::string finalState; // Chromium's, when it came while the handlers ran
        INT64 received = 0;     // Chromium's last report, carried to the operation handed out
        INT64 total = 0;
    };

    void Subscribe();
    void OnWillBegin(const nlohmann::json& params);
    void OnProgress(const nlohmann::json& params);
    void Finish(const std::string& guid, const std::string& state);
    // Asks Chromium to stop the download; it then reports it canceled.
    void Cancel(const std::string& guid);
    // The engine is gone: every download still running ends interrupted.
    void EndAll();
    std::wstring PendingFile(const std::string& guid) const;
    void RemovePending(const std::string& guid) const;

    std::weak_ptr<Browser> browser_;
    std::wstring folder_; // where Chromium saves
    std::map<std::string, Entry> entries_;
    std::set<std::string> contexts_{""}; // the browser contexts whose downloads come here
};

} // namespace rt
