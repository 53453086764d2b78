// A WebSocket client on WinHTTP's own implementation: text messages only, whole messages in and
// out. Chromium's DevTools endpoint is the one peer.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <mutex>
#include <string>

namespace rt::ws {

class WebSocket {
public:
    WebSocket() = default;
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Opens ws://host:port/path (blocking). On failure returns false and describes why.
    bool Connect(const std::wstring& host, int port, const std::wstring& path, int timeoutMs,
                 std::string* error);
    // Sends one text message; safe from any thread. False once the connection is gone.
    bool Send(const std::string& text);
    // Blocks until a whole message arrives (true) or the connection ends (false).
    bool Receive(std::string& message);
    // Ends the connection; a Receive blocked on another thread returns false.
    void Close();

private:
    void CloseHandles();

    std::mutex lock_; // guards the handles and serialises sends
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET socket_ = nullptr;
    std::atomic<bool> closed_{false};
};

} // namespace rt::ws
