/*
 * Ties a session id to a shared Connection: commands go out under that id, and its events come
 * back through HandleEvent into events_.
 */
#include "cdp/session.h"

namespace rt::cdp {

Session::Session(std::shared_ptr<Connection> connection, std::string sessionId)
    : connection_(std::move(connection)), id_(std::move(sessionId)) {
    // The connection keeps a plain pointer, so the destructor has to unregister it.
    connection_->Register(id_, this);
}

Session::~Session() {
    connection_->Unregister(id_, this);
}

void Session::Send(const std::string& method, nlohmann::json params, ReplyCallback callback) {
    connection_->Send(id_, method, std::move(params), std::move(callback));
}

void Session::On(const std::string& event, std::function<void(const nlohmann::json&)> handler) {
    // Wraps the handler to drop the attachment it doesn't take.
    events_.On(event, [handler = std::move(handler)](const nlohmann::json& params,
                                                     const Attachment&) { handler(params); });
}

void Session::OnWithAttachment(const std::string& event, EventHandler handler) {
    events_.On(event, std::move(handler));
}

} // namespace rt::cdp
