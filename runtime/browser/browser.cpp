#include "browser/browser.h"

#include "browser/launcher.h"
#include "browser/quiet_profile.h"
#include "core/json_bounds.h"
#include "pipe/message_pipe.h"
#include "startup_trace.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cwctype>
#include <map>
#include <mutex>

namespace rt {

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kExitWaitMs = 5000;
// A DevTools message wraps a page's value in a few levels of its own.
constexpr size_t kMostProtocolDepth = kMostJsonDepth + 16;

std::wstring FolderKey(const std::wstring& folder) {
    std::wstring key = folder;
    std::replace(key.begin(), key.end(), L'/', L'\\');
    while (key.size() > 3 && key.back() == L'\\') {
        key.pop_back();
    }
    std::transform(key.begin(), key.end(), key.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return key;
}

// Browsers of this process by folder; the GUI thread alone touches it.
std::map<std::wstring, std::weak_ptr<Browser>>& LiveBrowsers() {
    static std::map<std::wstring, std::weak_ptr<Browser>> browsers;
    return browsers;
}

std::string DesktopUserAgent(std::string userAgent) {
    const std::string headless = "HeadlessChrome";
    size_t at = userAgent.find(headless);
    if (at != std::string::npos) {
        userAgent.replace(at, headless.size(), "Chrome");
    }
    return userAgent;
}

// The newest frame of each page of the connection, for as long as its view holds it: the next
// frame of the page is compared with it, so that the view repaints only what changed. Reader
// thread only.
class LastFrames {
public:
    cdp::Attachment Decode(const std::string& session, const std::string& base64Jpeg) {
        auto found = frames_.find(session);
        if (found == frames_.end()) {
            std::erase_if(frames_, [](const auto& entry) { return entry.second.expired(); });
            found = frames_.emplace(session, std::weak_ptr<const void>()).first;
        }
        cdp::Attachment frame = DecodeFrameOnReader(base64Jpeg, found->second.lock());
        found->second = frame;
        return frame;
    }

private:
    std::map<std::string, std::weak_ptr<const void>> frames_;
};

} // namespace

// Shared by the GUI side and the reader thread.
struct Browser::Link {
    pipe::MessagePipe pipe;
    std::shared_ptr<TaskQueue> queue;
    std::weak_ptr<cdp::Connection> connection;
    std::atomic<bool> cancelled{false};
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    LaunchedBrowser launched; // written by the thread before it reports the start
    ~Link() {
        CloseHandle(finished);
        CloseLifeline(launched);
    }
};

Browser::Browser(std::shared_ptr<Dispatcher> dispatcher, std::wstring userDataFolder)
    : dispatcher_(std::move(dispatcher)), userDataFolder_(std::move(userDataFolder)),
      link_(std::make_shared<Link>()) {
    link_->queue = dispatcher_->Queue();
    std::weak_ptr<Link> link = link_;
    connection_ = std::make_shared<cdp::Connection>(
        [link](const std::string& text) {
            auto strong = link.lock();
            return strong && strong->pipe.Post(text);
        },
        [queue = dispatcher_->Queue()](std::function<void()> task) {
            queue->Post(std::move(task));
        });
    link_->connection = connection_;
    root_ = std::make_unique<cdp::Session>(connection_, "");
}

void Browser::Acquire(const std::wstring& executableFolder, const std::wstring& userDataFolder,
                      StartCallback done) {
    auto dispatcher = Dispatcher::ForCurrentThread();
    if (!dispatcher) {
        return;
    }
    auto& live = LiveBrowsers();
    std::wstring key = FolderKey(userDataFolder);
    if (auto existing = live[key].lock()) {
        if (existing->state_ == State::Starting) {
            existing->waiters_.push_back(std::move(done));
            return;
        }
        if (existing->IsAlive()) {
            dispatcher->Post([done, existing] { done(S_OK, existing); });
            return;
        }
    }
    auto browser = std::make_shared<Browser>(dispatcher, userDataFolder);
    live[key] = browser;
    // The waiter keeps the browser alive until its start ends.
    browser->waiters_.push_back(
        [done, browser](HRESULT result, std::shared_ptr<Browser> ready) { done(result, ready); });
    browser->Start(executableFolder);
}

void Browser::Start(const std::wstring& executableFolder) {
    std::wstring folder = userDataFolder_;
    std::weak_ptr<Browser> self = weak_from_this();
    auto link = link_;
    thread_ = std::thread([link, folder, request = ReadBrowserRequest(executableFolder), self] {
        auto report = [&](bool ok, std::string error) {
            link->queue->Post([self, ok, error] {
                if (auto browser = self.lock()) {
                    browser->OnConnected(ok, error);
                }
            });
        };
        // Always a Chromium of our own: one found running on the folder (or whatever listens
        // where it once did) is nothing this process can trust.
        std::wstring executable = FindBrowserExecutable(request.executableFolder);
        std::string error;
        if (!executable.empty()) {
            QuietProfilePreferences(folder);
        }
        startup_trace::Mark("Chromium launch started");
        if (executable.empty() ||
            !LaunchBrowser(executable, request.additionalArguments, folder,
                           folder + L"\\engine.log", &link->launched, &link->pipe, &error)) {
            report(false, executable.empty() ? "no browser found" : error);
            SetEvent(link->finished);
            return;
        }
        report(true, {});
        // Acknowledgements the reader sends itself, numbered far above the connection's ids
        // (Chromium takes 32-bit ids only): their replies match nothing and are dropped.
        constexpr int kFirstAckId = 1 << 30;
        int nextAckId = kFirstAckId;
        LastFrames lastFrames;
        std::string text;
        while (!link->cancelled && link->pipe.Receive(text)) {
            auto message = nlohmann::json::parse(text, nullptr, false);
            if (message.is_discarded()) {
                continue;
            }
            auto method = message.find("method");
            const bool frame = method != message.end() && *method == "Page.screencastFrame";
            // Frames, most of the traffic, have a fixed shape and carry no page values: their
            // picture's text is not scanned again.
            if (!frame && !JsonDepthWithin(text, kMostProtocolDepth)) {
                // A page's value nested past any real one: copying or writing it out would
                // overflow the stack. A reply becomes a failure, so that its caller still hears;
                // an event is dropped.
                auto id = message.find("id");
                if (id == message.end() || !id->is_number_integer()) {
                    continue;
                }
                nlohmann::json failure = {
                    {"id", *id},
                    {"error", {{"code", -32000}, {"message", "the value is nested too deeply"}}}};
                if (auto session = message.find("sessionId");
                    session != message.end() && session->is_string()) {
                    failure["sessionId"] = *session;
                }
                message = std::move(failure);
            }
            cdp::Attachment attachment;
            if (frame) {
                // Acknowledged at once, so that Chromium paints the next frame while this one
                // is decoded and shown; without an acknowledgement it stops after a few.
                // Decoding here keeps the GUI thread free; the text itself is not needed again.
                auto params = message.find("params");
                auto session = message.find("sessionId");
                if (params != message.end() && params->is_object() && session != message.end() &&
                    session->is_string()) {
                    nlohmann::json ack = {
                        {"id", nextAckId},
                        {"method", "Page.screencastFrameAck"},
                        {"params", {{"sessionId", params->value("sessionId", 0)}}},
                        {"sessionId", *session}};
                    link->pipe.Send(ack.dump());
                    nextAckId = nextAckId == INT_MAX ? kFirstAckId : nextAckId + 1;
                }
                if (params != message.end() && params->contains("data") &&
                    (*params)["data"].is_string()) {
                    const bool traced = startup_trace::Marked("first navigation sent");
                    if (traced) {
                        startup_trace::Mark("first frame received");
                    }
                    attachment = lastFrames.Decode(session != message.end() && session->is_string()
                                                       ? session->get<std::string>()
                                                       : std::string(),
                                                   (*params)["data"].get<std::string>());
                    params->erase("data");
                    if (traced) {
                        startup_trace::Mark("first frame decoded");
                    }
                }
            }
            link->queue->Post(
                [connection = link->connection, message = std::move(message), attachment] {
                    if (auto strong = connection.lock()) {
                        strong->Dispatch(message, attachment);
                    }
                });
        }
        link->queue->Post([connection = link->connection] {
            if (auto strong = connection.lock()) {
                strong->Close("the browser connection closed");
            }
        });
        SetEvent(link->finished);
    });
}

void Browser::OnConnected(bool ok, const std::string& /*error*/) {
    if (!ok) {
        FinishStart(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        return;
    }
    std::weak_ptr<Browser> self = weak_from_this();
    connection_->On("Target.attachedToTarget",
                    [self](const nlohmann::json& params, const cdp::Attachment&) {
                        if (auto browser = self.lock()) {
                            browser->OnAttachedToTarget(params);
                        }
                    });
    connection_->On(
        "Target.detachedFromTarget", [self](const nlohmann::json& params, const cdp::Attachment&) {
            auto browser = self.lock();
            if (browser && browser->launchPage_ &&
                params.value("sessionId", std::string()) == browser->launchPage_->sessionId) {
                browser->launchPage_.reset(); // closed or crashed before it was used
            }
        });
    connection_->OnClosed([self](const std::string&) {
        auto browser = self.lock();
        if (!browser) {
            return;
        }
        auto claims = std::move(browser->claims_);
        browser->claims_.clear();
        for (auto& [targetId, claim] : claims) {
            claim(false, targetId, {});
        }
        if (browser->state_ == State::Starting) {
            browser->FinishStart(E_FAIL);
        }
    });
    ArmStartDeadline();
    cdp::TargetSetDiscoverTargets(*root_);
    cdp::TargetSetAutoAttach(*root_, true);
    // None until the profile's downloads are followed (page/downloads): without a behaviour,
    // headless Chromium saves silently into the user's own Downloads folder.
    cdp::BrowserSetDownloadBehavior(*root_, "deny", {}, {});
    cdp::BrowserGetVersion(*root_, [self](const cdp::Reply& reply) {
        auto browser = self.lock();
        if (!browser) {
            return;
        }
        if (!reply.ok) {
            browser->FinishStart(E_FAIL);
            return;
        }
        browser->userAgent_ = DesktopUserAgent(reply.result.value("userAgent", std::string()));
        startup_trace::Mark("DevTools answered");
        browser->FinishStart(S_OK);
    });
}

// A Chromium that starts but never answers would leave the host waiting for ever: the start
// fails after a while, as it would if no Chromium had been found. The wait is a timer of the
// GUI thread's own: a timer of the system's queue would keep a thread of its own, a megabyte of
// stack, for the rest of the process for this one wait.
struct Browser::StartDeadline {
    UINT_PTR timer = 0;

    // A browser may end on another thread, whose KillTimer misses; the timer then finds itself
    // gone from here when it fires.
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::map<UINT_PTR, std::weak_ptr<Browser>>& Waiting() {
        static std::map<UINT_PTR, std::weak_ptr<Browser>> waiting;
        return waiting;
    }

    static void CALLBACK Expired(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        std::weak_ptr<Browser> waiting;
        {
            std::lock_guard lock(Lock());
            auto node = Waiting().extract(timer);
            if (node.empty()) {
                return;
            }
            waiting = std::move(node.mapped());
        }
        if (auto browser = waiting.lock()) {
            browser->OnStartDeadline();
        }
    }
};

void Browser::ArmStartDeadline() {
    startDeadline_ = std::make_unique<StartDeadline>();
    startDeadline_->timer = SetTimer(nullptr, 0, kStartTimeoutMs, &StartDeadline::Expired);
    if (!startDeadline_->timer) {
        startDeadline_.reset();
        return;
    }
    std::lock_guard lock(StartDeadline::Lock());
    StartDeadline::Waiting()[startDeadline_->timer] = weak_from_this();
}

void Browser::DisarmStartDeadline() {
    if (startDeadline_) {
        KillTimer(nullptr, startDeadline_->timer);
        std::lock_guard lock(StartDeadline::Lock());
        StartDeadline::Waiting().erase(startDeadline_->timer);
        startDeadline_.reset();
    }
}

void Browser::OnStartDeadline() {
    if (state_ != State::Starting) {
        return;
    }
    // Chromium reads the end of its input and closes; its pipe ending ends the reader.
    link_->pipe.Close();
    connection_->Close("the browser did not answer in time");
}

void Browser::FinishStart(HRESULT result) {
    if (state_ != State::Starting) {
        return;
    }
    DisarmStartDeadline();
    state_ = SUCCEEDED(result) ? State::Ready : State::Failed;
    auto waiters = std::move(waiters_);
    waiters_.clear();
    auto self = shared_from_this();
    for (auto& waiter : waiters) {
        waiter(result, SUCCEEDED(result) ? self : nullptr);
    }
}

void Browser::CreatePage(bool inMemory, PageCallback done) {
    if (!inMemory && launchPage_) {
        LaunchPage page = std::move(*launchPage_);
        launchPage_.reset();
        startup_trace::Mark("launch page taken");
        dispatcher_->Post([done, page] { done(true, page.targetId, page.sessionId); });
        return;
    }
    if (!inMemory || !memoryContext_.empty()) {
        CreateTarget(inMemory ? memoryContext_ : std::string(), std::move(done));
        return;
    }
    memoryContextWaiters_.push_back(std::move(done));
    if (memoryContextWaiters_.size() > 1) {
        return; // the context is on its way
    }
    std::weak_ptr<Browser> self = weak_from_this();
    cdp::TargetCreateBrowserContext(*root_, [self](const cdp::Reply& reply) {
        auto browser = self.lock();
        if (!browser) {
            return;
        }
        auto waiters = std::move(browser->memoryContextWaiters_);
        browser->memoryContextWaiters_.clear();
        browser->memoryContext_ =
            reply.ok ? reply.result.value("browserContextId", std::string()) : "";
        for (auto& waiter : waiters) {
            if (browser->memoryContext_.empty()) {
                waiter(false, {}, {});
            } else {
                browser->CreateTarget(browser->memoryContext_, std::move(waiter));
            }
        }
    });
}

void Browser::CreateTarget(const std::string& browserContextId, PageCallback done) {
    ++pendingCreates_;
    std::weak_ptr<Browser> self = weak_from_this();
    startup_trace::Mark("target asked");
    cdp::TargetCreateTarget(
        *root_, "about:blank", browserContextId, [self, done](const cdp::Reply& reply) {
            startup_trace::Mark("target created");
            auto browser = self.lock();
            if (!browser) {
                done(false, {}, {});
                return;
            }
            --browser->pendingCreates_;
            std::string targetId = reply.ok ? reply.result.value("targetId", std::string()) : "";
            if (targetId.empty()) {
                done(false, {}, {});
            } else if (auto held = browser->heldTargets_.find(targetId);
                       held != browser->heldTargets_.end()) {
                std::string sessionId = held->second.value("sessionId", std::string());
                browser->heldTargets_.erase(held);
                done(true, targetId, sessionId);
            } else {
                // The attach event is still to come.
                browser->claims_[targetId] = done;
            }
            if (browser->pendingCreates_ == 0) {
                browser->ReleaseHeldTargets();
            }
        });
}

void Browser::OnAttachedToTarget(const nlohmann::json& params) {
    std::string sessionId = params.value("sessionId", std::string());
    const auto& info = params.contains("targetInfo") ? params["targetInfo"] : nlohmann::json();
    std::string targetId = info.is_object() ? info.value("targetId", std::string()) : "";
    if (sessionId.empty() || targetId.empty()) {
        return;
    }
    if (auto claim = claims_.find(targetId); claim != claims_.end()) {
        startup_trace::Mark("target attached");
        PageCallback done = std::move(claim->second);
        claims_.erase(claim);
        done(true, targetId, sessionId);
        return;
    }
    if (pendingCreates_ > 0) {
        // Possibly ours: the reply naming it may still be on its way. Keep it paused until then.
        heldTargets_[targetId] = params;
        return;
    }
    HandOverUnclaimed(params);
}

void Browser::ReleaseHeldTargets() {
    auto held = std::move(heldTargets_);
    heldTargets_.clear();
    for (auto& [targetId, params] : held) {
        HandOverUnclaimed(params);
    }
}

void Browser::HandOverUnclaimed(const nlohmann::json& params) {
    if (unclaimedPageHandler_ && unclaimedPageHandler_(params)) {
        return;
    }
    std::string sessionId = params.value("sessionId", std::string());
    const auto& info = params.contains("targetInfo") ? params["targetInfo"] : nlohmann::json();
    // The launch page is the first page seen, blank and opened by nobody.
    const std::string url = info.is_object() ? info.value("url", std::string()) : "";
    if (!launchPageSeen_ && info.is_object() && info.value("type", std::string()) == "page" &&
        (url == "about:blank" || url.empty()) && info.value("openerId", std::string()).empty()) {
        launchPage_ = LaunchPage{info.value("targetId", std::string()), sessionId};
    }
    launchPageSeen_ = true;
    // Not ours (a popup nobody asked for), or the launch page: let it run.
    connection_->Send(sessionId, "Runtime.runIfWaitingForDebugger", nlohmann::json::object());
}

Browser::~Browser() {
    DisarmStartDeadline();
    auto& live = LiveBrowsers();
    auto it = live.find(FolderKey(userDataFolder_));
    if (it != live.end() && it->second.expired()) {
        live.erase(it);
    }
    link_->cancelled = true;
    // Views still on their way are told they will not come, later, as their creators expect.
    if (!claims_.empty() || !memoryContextWaiters_.empty()) {
        dispatcher_->Post(
            [claims = std::move(claims_), waiters = std::move(memoryContextWaiters_)] {
                for (const auto& [targetId, done] : claims) {
                    done(false, {}, {});
                }
                for (const auto& done : waiters) {
                    done(false, {}, {});
                }
            });
    }
    if (!connection_->IsClosed()) {
        cdp::BrowserClose(*root_);
    }
    if (thread_.joinable()) {
        // Chromium closes its pipe as it exits, which ends the reader. One that does not close
        // is ended through its lifeline (or its job), which ends the pipe too; closing our ends
        // is the last resort.
        if (WaitForSingleObject(link_->finished, kCloseWaitMs) != WAIT_OBJECT_0) {
            CloseLifeline(link_->launched);
            if (WaitForSingleObject(link_->finished, 2000) != WAIT_OBJECT_0) {
                link_->pipe.Close();
                WaitForSingleObject(link_->finished, 1000);
            }
        }
        if (WaitForSingleObject(link_->finished, 0) == WAIT_OBJECT_0) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }
    root_.reset();
    connection_->Close("the browser was released");
    if (WaitForSingleObject(link_->finished, 0) == WAIT_OBJECT_0) {
        // Chromium drops its pipe before it has flushed its profile; the host may delete the
        // folder as soon as we return, so wait for the process itself. Closing the lifeline
        // then ends a Chromium that did not close by itself.
        WaitForBrowserExit(link_->launched, kExitWaitMs);
        CloseLifeline(link_->launched);
    }
}

} // namespace rt
