// The transport to Chromium: its DevTools pipe, where every message is one JSON text ended by a
// NUL byte. There is no port and no port file: only the process that started Chromium holds the
// other ends. On Windows they are two anonymous pipes; under Wine, which can hand a Unix process
// no pipe, they are two loopback sockets that the script starting Chromium opened back to us
// and proved with a key (see browser/lifeline.h). One socket per direction keeps each one
// one-way, so that neither side ever holds back an acknowledgement and small messages arrive at
// once.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rt::pipe {

// Cuts a byte stream into NUL-ended messages. Bytes after the last NUL wait for more.
class NulFramer {
public:
    void Append(const char* data, size_t size);
    // The next whole message (without its NUL); false when none is complete yet.
    bool Next(std::string& message);
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    size_t start_ = 0;   // where the next message begins
    size_t scanned_ = 0; // bytes from start_ known to hold no NUL
};

class MessagePipe {
public:
    MessagePipe() = default;
    ~MessagePipe();
    MessagePipe(const MessagePipe&) = delete;
    MessagePipe& operator=(const MessagePipe&) = delete;

    // Takes the connected ends, one per direction (any thread, before the reader starts). Ends
    // adopted after Close are closed at once.
    void AdoptSockets(uintptr_t toBrowser, uintptr_t fromBrowser);
    void AdoptHandles(HANDLE toBrowser, HANDLE fromBrowser);

    // Writes one message and its NUL; safe from any thread. False once the pipe is gone.
    bool Send(const std::string& text);
    // Hands one message to the pipe's writer thread and returns at once; messages posted while
    // it writes go out together in its next write, in the order posted. Under Wine every write
    // is several round trips to its server (a fifth of a millisecond): a thread answering a
    // burst of events (paused requests, input) would otherwise spend most of its time writing.
    // False when the pipe has no ends yet, is closed or a write has failed.
    bool Post(const std::string& text);
    // The reader's call: blocks until a whole message arrives (true) or the pipe ends (false).
    bool Receive(std::string& message);
    // Ends both directions: Chromium reads the end of its input and closes, and a Receive
    // blocked on another thread returns.
    void Close();

private:
    bool Write(const char* data, size_t size);
    void WriteOutgoing();
    int Read(char* buffer, int size);

    std::mutex endsLock_;  // guards the ends below
    std::mutex writeLock_; // one message at a time; Close never waits for it
    uintptr_t toSocket_ = ~uintptr_t(0);
    uintptr_t fromSocket_ = ~uintptr_t(0);
    HANDLE toHandle_ = nullptr;
    HANDLE fromHandle_ = nullptr;
    std::atomic<bool> closed_{false};
    // The writer's queue. Slim locks and condition variables stay inside the process under
    // Wine, where a mutex or an event of the C++ library may be a round trip to its server.
    SRWLOCK outgoingLock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE outgoingReady_ = CONDITION_VARIABLE_INIT;
    std::string outgoing_;         // framed messages waiting for the writer
    bool writerWaiting_ = false;   // asleep on outgoingReady_
    bool writerStopping_ = false;
    bool writerRunning_ = false;   // started and not yet ended idle
    std::atomic<bool> writeFailed_{false};
    std::thread writer_;
    // The reader's alone.
    NulFramer framer_;
    std::unique_ptr<char[]> chunk_;
};

} // namespace rt::pipe
