// One Chromium process per user data folder, always one this process started, reached over its
// DevTools pipe: started by a thread of its own, which then stays as the reader of that pipe.
// Everything else runs on the GUI thread.
#pragma once

#include "cdp/methods.h"
#include "core/dispatcher.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rt {

// Decodes a screencast frame on the reader thread (provided by the view layer); previous is
// the page's frame before it, if still held, to note what changed since.
cdp::Attachment DecodeFrameOnReader(const std::string& base64Jpeg,
                                    const cdp::Attachment& previous);

class Browser : public std::enable_shared_from_this<Browser> {
public:
    using StartCallback = std::function<void(HRESULT, std::shared_ptr<Browser>)>;
    // A page target created for a web view: paused until its session has been set up.
    using PageCallback =
        std::function<void(bool ok, const std::string& targetId, const std::string& sessionId)>;

    // GUI thread. Starts the Chromium of userDataFolder; a browser already live in this process
    // for the folder is shared. done runs later on this thread.
    static void Acquire(const std::wstring& executableFolder, const std::wstring& userDataFolder,
                        StartCallback done);
    ~Browser();

    cdp::Session& Root() { return *root_; }
    const std::shared_ptr<cdp::Connection>& Conn() const { return connection_; }
    const std::shared_ptr<Dispatcher>& Gui() const { return dispatcher_; }
    bool IsAlive() const { return state_ == State::Ready && !connection_->IsClosed(); }
    // The engine's own user agent, as a desktop browser would send it.
    const std::string& UserAgent() const { return userAgent_; }
    const std::wstring& UserDataFolder() const { return userDataFolder_; }
    // The colour scheme every page of this profile prefers ("light", "dark"; "" for the
    // engine's own).
    const std::string& PreferredColorScheme() const { return preferredColorScheme_; }
    void SetPreferredColorScheme(std::string scheme) { preferredColorScheme_ = std::move(scheme); }

    // A new page target: in the default context (the profile on disk), or in memory, in the
    // one in-memory context of this browser, made with its first page. A page that should be
    // in memory is never made on disk instead: it fails.
    void CreatePage(bool inMemory, PageCallback done);
    // The in-memory context's id; "" until it was made.
    const std::string& MemoryContext() const { return memoryContext_; }
    // A page target this process did not ask for (a popup): called with its attach event.
    void SetUnclaimedPageHandler(std::function<bool(const nlohmann::json&)> handler) {
        unclaimedPageHandler_ = std::move(handler);
    }

    Browser(std::shared_ptr<Dispatcher> dispatcher, std::wstring userDataFolder);

private:
    struct Link;
    struct StartDeadline;
    enum class State { Starting, Ready, Failed };

    void Start(const std::wstring& executableFolder);
    void OnConnected(bool ok, const std::string& error);
    void ArmStartDeadline();
    void DisarmStartDeadline();
    void OnStartDeadline();
    void FinishStart(HRESULT result);
    void CreateTarget(const std::string& browserContextId, PageCallback done);
    void OnAttachedToTarget(const nlohmann::json& params);
    void ReleaseHeldTargets();
    // A page nobody claimed: a popup for its opener, the blank page Chromium opened at launch
    // kept for the first web view, anything else let run.
    void HandOverUnclaimed(const nlohmann::json& params);

    std::shared_ptr<Dispatcher> dispatcher_;
    std::wstring userDataFolder_;
    std::shared_ptr<Link> link_;
    std::shared_ptr<cdp::Connection> connection_;
    std::unique_ptr<cdp::Session> root_;
    std::thread thread_;
    std::unique_ptr<StartDeadline> startDeadline_;
    State state_ = State::Starting;
    std::vector<StartCallback> waiters_;
    std::string userAgent_;
    std::string preferredColorScheme_;
    int pendingCreates_ = 0;
    std::string memoryContext_;
    std::vector<PageCallback> memoryContextWaiters_;    // pages waiting for the context to exist
    std::map<std::string, nlohmann::json> heldTargets_; // target id -> its attach event
    std::map<std::string, PageCallback> claims_;        // target id -> creator waiting for attach
    // The page Chromium opened at launch, running and attached: the first web view takes it
    // instead of waiting for a new target (and its renderer) to be made.
    struct LaunchPage {
        std::string targetId;
        std::string sessionId;
    };
    std::optional<LaunchPage> launchPage_;
    bool launchPageSeen_ = false;
    std::function<bool(const nlohmann::json&)> unclaimedPageHandler_;
};

} // namespace rt
