// The DevTools connection of one browser process: request ids, the registry of pending replies,
// and routing of incoming messages by session, then id, then event name. It lives on the GUI
// thread; the transport below it only moves text.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace rt::cdp {

// The outcome of one command: the reply's result, or why there is none.
struct Reply {
    bool ok = false;
    // The "result" object when ok; an empty object otherwise, so that a reader asking a failed
    // reply for a field gets its default instead of an exception from a null.
    nlohmann::json result = nlohmann::json::object();
    std::string error;  // the protocol's message, or a transport failure
    std::string method; // the command it answers, kept for diagnosis
};

using ReplyCallback = std::function<void(const Reply&)>;
// Extra data the reader thread attached to a message (a decoded screencast frame).
using Attachment = std::shared_ptr<const void>;
using EventHandler = std::function<void(const nlohmann::json& params, const Attachment&)>;

class Session;

// Event handlers by name; a name may have several.
class EventTable {
public:
    void On(const std::string& event, EventHandler handler);
    void Raise(const std::string& event, const nlohmann::json& params,
               const Attachment& attachment) const;

private:
    std::multimap<std::string, EventHandler> handlers_;
};

class Connection {
public:
    // send writes one message to the transport (false when it is gone); post runs a task later
    // on the connection's thread, so that failures never call back inside the failing call.
    using SendFn = std::function<bool(const std::string&)>;
    using PostFn = std::function<void(std::function<void()>)>;
    Connection(SendFn send, PostFn post);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a command of a session ("" for the browser itself); the callback, if any, gets the
    // reply, or a failure when the connection closes first.
    void Send(const std::string& sessionId, const std::string& method, nlohmann::json params,
              ReplyCallback callback = {});
    // Routes one incoming message.
    void Dispatch(const nlohmann::json& message, const Attachment& attachment = {});
    // The transport is gone: every pending command fails now, later ones fail when posted.
    void Close(const std::string& reason);
    bool IsClosed() const { return closed_; }
    size_t PendingCount() const { return pending_.size(); }

    // Events of the browser session.
    void On(const std::string& event, EventHandler handler) { browserEvents_.On(event, handler); }
    // Called once when the connection closes.
    void OnClosed(std::function<void(const std::string& reason)> handler);

private:
    friend class Session;
    void Register(const std::string& sessionId, Session* session);
    void Unregister(const std::string& sessionId, Session* session);

    struct Pending {
        std::string method;
        ReplyCallback callback;
    };
    SendFn send_;
    PostFn post_;
    int64_t nextId_ = 1;
    std::unordered_map<int64_t, Pending> pending_;
    std::unordered_map<std::string, Session*> sessions_;
    EventTable browserEvents_;
    std::vector<std::function<void(const std::string&)>> closedHandlers_;
    bool closed_ = false;
    std::string closeReason_;
};

} // namespace rt::cdp
