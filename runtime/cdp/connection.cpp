/*
 * Matches Chromium's replies to the commands that asked for them and hands its events to the
 * listeners. Send numbers a command, keeps its callback in pending_ and passes the text to the
 * transport; Dispatch takes the entry out when a message with that id arrives and treats a message
 * without an id as an event. Close fails what is still pending, then tells the close handlers. A
 * failure that Send itself finds goes through post_.
 */
#include "cdp/connection.h"

#include "cdp/session.h"

#include <vector>

namespace rt::cdp {

namespace {

// A handler that meets a message of a shape it did not expect (a field of another type, a
// reply without the object it reads) loses that message, never the browser: the library
// reports such reads by throwing, and nothing above the connection would catch it.
template <class Call> void Guarded(Call&& call) {
    // Only the JSON library's exceptions stop here; others pass through.
    try {
        call();
    } catch (const nlohmann::json::exception&) {
    }
}

} // namespace

// Handlers of one name run in the order they were added, as a multimap puts a new entry after its
// equals.
void EventTable::On(const std::string& event, EventHandler handler) {
    handlers_.emplace(event, std::move(handler));
}

void EventTable::Raise(const std::string& event, const nlohmann::json& params,
                       const Attachment& attachment) const {
    auto [first, last] = handlers_.equal_range(event);
    if (first == last) {
        return;
    }
    // A handler may add handlers or destroy the owner of this table: call copies.
    std::vector<EventHandler> calls;
    for (auto it = first; it != last; ++it) {
        calls.push_back(it->second);
    }
    // Each call has its own guard, so a handler that throws on a bad field does not keep the rest
    // from running. A handler added meanwhile first hears the next event.
    for (auto& call : calls) {
        Guarded([&] { call(params, attachment); });
    }
}

Connection::Connection(SendFn send, PostFn post) : send_(std::move(send)), post_(std::move(post)) {}

// The members still exist while this body runs, so a callback failed here can still call Send.
Connection::~Connection() {
    Close("connection destroyed");
}

void Connection::Send(const std::string& sessionId, const std::string& method,
                      nlohmann::json params, ReplyCallback callback) {
    auto fail = [this, &method, &callback](const std::string& why) {
        if (!callback) {
            return;
        }
        // The task holds copies and not this, so it may run after the connection is gone.
        post_([callback, reply = Reply{false, nlohmann::json::object(), why, method}] {
            Guarded([&] { callback(reply); });
        });
    };
    if (closed_) {
        fail(closeReason_);
        return;
    }
    // One counter serves all sessions, so the id alone finds the command.
    int64_t id = nextId_++;
    nlohmann::json message = {{"id", id}, {"method", method}};
    if (!params.is_null()) {
        message["params"] = std::move(params);
    } else {
        message["params"] = nlohmann::json::object();
    }
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    // Register first: the reply may be dispatched before send returns on a fake transport.
    pending_[id] = Pending{method, std::move(callback)};
    // Bytes that are not valid UTF-8 become replacement characters; the default handling would
    // throw.
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!send_(text)) {
        // The entry is gone already if the transport closed the connection during the call: Close
        // has then failed it, and the callback must not run twice.
        auto node = pending_.extract(id);
        if (!node.empty()) {
            ReplyCallback cb = std::move(node.mapped().callback);
            if (cb) {
                post_([cb, reply = Reply{false, nlohmann::json::object(), "send failed", method}] {
                    Guarded([&] { cb(reply); });
                });
            }
        }
    }
}

void Connection::Dispatch(const nlohmann::json& message, const Attachment& attachment) {
    if (!message.is_object()) {
        return;
    }
    auto id = message.find("id");
    if (id != message.end()) {
        if (!id->is_number_integer()) {
            return;
        }
        // Taken out before its callback runs, so a repeated reply finds nothing.
        auto node = pending_.extract(id->get<int64_t>());
        if (node.empty()) {
            return;
        }
        Pending pending = std::move(node.mapped());
        if (!pending.callback) {
            return;
        }
        Reply reply;
        reply.method = pending.method;
        auto error = message.find("error");
        if (error != message.end()) {
            reply.ok = false;
            reply.error = error->is_object() ? error->value("message", std::string("error"))
                                             : std::string("error");
        } else {
            reply.ok = true;
            auto result = message.find("result");
            // Only an object: a reply with another kind of result (a damaged or hostile one)
            // reads as an empty one.
            if (result != message.end() && result->is_object()) {
                reply.result = *result;
            }
        }
        Guarded([&] { pending.callback(reply); });
        return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        return;
    }
    static const nlohmann::json kEmpty = nlohmann::json::object();
    auto params = message.find("params");
    const nlohmann::json& p = params != message.end() && params->is_object() ? *params : kEmpty;
    const std::string& name = method->get_ref<const std::string&>();
    auto sessionId = message.find("sessionId");
    // An event without a session id gets the empty key; a session registered under it is served
    // before the browser handlers.
    std::string key = sessionId != message.end() && sessionId->is_string()
                          ? sessionId->get_ref<const std::string&>()
                          : std::string();
    auto session = sessions_.find(key);
    if (session != sessions_.end()) {
        session->second->HandleEvent(name, p, attachment);
    }
    if (key.empty()) {
        browserEvents_.Raise(name, p, attachment);
    }
}

void Connection::Close(const std::string& reason) {
    if (closed_) {
        return;
    }
    // Set before the callbacks run: a command sent from one is then posted as a failure instead of
    // joining the pending ones, and a nested Close returns at once.
    closed_ = true;
    closeReason_ = reason;
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, entry] : pending) {
        if (entry.callback) {
            Guarded([&] {
                entry.callback(Reply{false, nlohmann::json::object(), reason, entry.method});
            });
        }
    }
    auto handlers = std::move(closedHandlers_);
    closedHandlers_.clear();
    for (auto& handler : handlers) {
        handler(reason);
    }
}

void Connection::OnClosed(std::function<void(const std::string&)> handler) {
    // A late handler still hears of the closing, but not inside this call.
    if (closed_) {
        post_([handler, reason = closeReason_] { handler(reason); });
        return;
    }
    closedHandlers_.push_back(std::move(handler));
}

void Connection::Register(const std::string& sessionId, Session* session) {
    // The pointer is not owned: a session has to unregister before it is destroyed, or Dispatch
    // would call into freed memory.
    sessions_[sessionId] = session;
}

void Connection::Unregister(const std::string& sessionId, Session* session) {
    auto it = sessions_.find(sessionId);
    // A newer session may have taken over the id; the older one's late call must not remove it.
    if (it != sessions_.end() && it->second == session) {
        sessions_.erase(it);
    }
}

} // namespace rt::cdp
