// One DevTools session: the browser itself ("" id) or an attached target (a page or a frame).
#pragma once

#include "cdp/connection.h"

namespace rt::cdp {

class Session {
public:
    // Registers with the connection for events of sessionId until destroyed.
    Session(std::shared_ptr<Connection> connection, std::string sessionId);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& Id() const { return id_; }
    Connection& Conn() const { return *connection_; }
    const std::shared_ptr<Connection>& SharedConnection() const { return connection_; }

    void Send(const std::string& method, nlohmann::json params, ReplyCallback callback = {});
    void On(const std::string& event, std::function<void(const nlohmann::json&)> handler);
    void OnWithAttachment(const std::string& event, EventHandler handler);

private:
    friend class Connection;
    void HandleEvent(const std::string& event, const nlohmann::json& params,
                     const Attachment& attachment) const {
        events_.Raise(event, params, attachment);
    }

    std::shared_ptr<Connection> connection_;
    std::string id_;
    EventTable events_;
};

} // namespace rt::cdp
