/*
 * Connect turns an HTTP GET into a WebSocket and keeps three WinHTTP handles, of which Send and
 * Receive use only the socket. One thread can sit in Receive while others call Send or Close: the
 * mutex covers the handles, and the atomic closed_ tells each side that the connection is over.
 * Nothing sets closed_ back to false, so an object whose connection has ended cannot carry
 * another.
 */
#include "ws/websocket.h"

#include <vector>

namespace rt::ws {

namespace {

std::string DescribeError(const char* step, DWORD code) {
    return std::string(step) + " failed (" + std::to_string(code) + ")";
}

} // namespace

// A Receive on another thread must have returned by now, since it still writes closed_ on its way
// out; Close makes it return.
WebSocket::~WebSocket() {
    CloseHandles();
}

bool WebSocket::Connect(const std::wstring& host, int port, const std::wstring& path, int timeoutMs,
                        std::string* error) {
    auto fail = [&](const char* step) {
        if (error) {
            *error = DescribeError(step, GetLastError());
        }
        CloseHandles();
        return false;
    };
    session_ = WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_) {
        return fail("WinHttpOpen");
    }
    // The limit applies to resolving, connecting, sending and receiving separately, so the whole
    // call may take longer than timeoutMs.
    WinHttpSetTimeouts(session_, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    connection_ = WinHttpConnect(session_, host.c_str(), static_cast<INTERNET_PORT>(port), 0);
    if (!connection_) {
        return fail("WinHttpConnect");
    }
    HINTERNET request = WinHttpOpenRequest(connection_, L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (!request) {
        return fail("WinHttpOpenRequest");
    }
    // No Origin header is sent: Chromium refuses origins it was not told about.
    bool ok = WinHttpSetOption(request, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0) &&
              WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                                 0, 0, 0) &&
              WinHttpReceiveResponse(request, nullptr);
    if (!ok) {
        // Closing the request may change the last error, which fail reads, so the code is put back
        // afterwards.
        DWORD code = GetLastError();
        WinHttpCloseHandle(request);
        SetLastError(code);
        return fail("WebSocket handshake");
    }
    // Stays 0 if the query fails, which is then refused like any status but 101.
    DWORD status = 0;
    DWORD size = sizeof(status);
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status != 101) {
        WinHttpCloseHandle(request);
        // The status travels as the last error: a 403 is reported as "failed (403)".
        SetLastError(status);
        return fail("WebSocket upgrade (HTTP status)");
    }
    socket_ = WinHttpWebSocketCompleteUpgrade(request, 0);
    WinHttpCloseHandle(request);
    if (!socket_) {
        return fail("WinHttpWebSocketCompleteUpgrade");
    }
    // Receive waits for as long as the browser stays quiet.
    DWORD infinite = 0;
    WinHttpSetOption(socket_, WINHTTP_OPTION_RECEIVE_TIMEOUT, &infinite, sizeof(infinite));
    return true;
}

bool WebSocket::Send(const std::string& text) {
    std::lock_guard lock(lock_);
    if (closed_ || !socket_) {
        return false;
    }
    DWORD result =
        WinHttpWebSocketSend(socket_, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE,
                             const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
    return result == NO_ERROR;
}

bool WebSocket::Receive(std::string& message) {
    message.clear();
    HINTERNET socket = nullptr;
    {
        // Held only to copy the handle: keeping the lock during the blocking receive would stall
        // Send and Close.
        std::lock_guard lock(lock_);
        socket = socket_;
    }
    std::vector<char> buffer(1 << 16);
    while (socket && !closed_) {
        DWORD read = 0;
        WINHTTP_WEB_SOCKET_BUFFER_TYPE type{};
        DWORD result = WinHttpWebSocketReceive(socket, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), &read, &type);
        if (result != NO_ERROR) {
            break;
        }
        switch (type) {
        case WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE:
            message.append(buffer.data(), read);
            return true;
        case WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE:
            message.append(buffer.data(), read);
            // Large messages (screencast frames) come in many pieces: read bigger ones.
            if (buffer.size() < (1u << 20)) {
                // Four fragments take it from 64 KiB to the 1 MiB limit; the next call starts at
                // 64 KiB again.
                buffer.resize(buffer.size() * 2);
            }
            continue;
        case WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE:
        case WINHTTP_WEB_SOCKET_BINARY_FRAGMENT_BUFFER_TYPE:
            // The protocol is text only; a binary message is dropped whole.
            message.clear();
            continue;
        case WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE:
        default:
            break;
        }
        // A break inside the switch leaves only the switch; this one ends the loop after a close
        // frame.
        break;
    }
    closed_ = true;
    return false;
}

void WebSocket::Close() {
    // Set before waiting for the lock, so a Send that gets the lock first already gives up.
    closed_ = true;
    std::lock_guard lock(lock_);
    if (socket_) {
        // Closing the handle is what unblocks a receive on another thread.
        WinHttpCloseHandle(socket_);
        socket_ = nullptr;
    }
}

void WebSocket::CloseHandles() {
    std::lock_guard lock(lock_);
    // Children go before their parents, and a cleared handle makes a second call do nothing.
    for (HINTERNET* handle : {&socket_, &connection_, &session_}) {
        if (*handle) {
            WinHttpCloseHandle(*handle);
            *handle = nullptr;
        }
    }
}

} // namespace rt::ws
