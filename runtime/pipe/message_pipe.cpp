#include "pipe/message_pipe.h"

#include <winsock2.h>

#include <cstring>

namespace rt::pipe {

namespace {

constexpr uintptr_t kNoSocket = ~uintptr_t(0);
// Screencast frames run to a few hundred kilobytes: read them in few steps.
constexpr int kChunkSize = 256 * 1024;
// A writer with nothing to write for this long ends, and the next post starts another: under
// Wine every thread holds about a megabyte of stack resident, which a pipe at rest (a page
// being read) need not keep.
constexpr DWORD kWriterIdleMs = 2000;

} // namespace

void NulFramer::Append(const char* data, size_t size) {
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

bool NulFramer::Next(std::string& message) {
    const char* from = buffer_.data() + start_ + scanned_;
    size_t left = buffer_.size() - start_ - scanned_;
    const void* nul = left ? std::memchr(from, '\0', left) : nullptr;
    if (!nul) {
        scanned_ += left;
        return false;
    }
    size_t end = static_cast<const char*>(nul) - buffer_.data();
    if (start_ == 0 && end + 1 == buffer_.size()) {
        // The whole buffer is one message, as it mostly is: hand it over without a copy.
        buffer_.pop_back();
        message.swap(buffer_);
        buffer_.clear();
    } else {
        message.assign(buffer_, start_, end - start_);
        start_ = end + 1;
    }
    scanned_ = 0;
    return true;
}

MessagePipe::~MessagePipe() {
    AcquireSRWLockExclusive(&outgoingLock_);
    writerStopping_ = true;
    ReleaseSRWLockExclusive(&outgoingLock_);
    WakeConditionVariable(&outgoingReady_);
    if (writer_.joinable()) {
        writer_.join();
    }
    for (uintptr_t socket : {toSocket_, fromSocket_}) {
        if (socket != kNoSocket) {
            closesocket(static_cast<SOCKET>(socket));
        }
    }
    for (HANDLE handle : {toHandle_, fromHandle_}) {
        if (handle) {
            CloseHandle(handle);
        }
    }
}

void MessagePipe::AdoptSockets(uintptr_t toBrowser, uintptr_t fromBrowser) {
    std::lock_guard lock(endsLock_);
    toSocket_ = toBrowser;
    fromSocket_ = fromBrowser;
    // Commands go out as they are written, never held back to be merged with the next one.
    BOOL noDelay = TRUE;
    setsockopt(static_cast<SOCKET>(toSocket_), IPPROTO_TCP, TCP_NODELAY,
               reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    if (closed_) {
        shutdown(static_cast<SOCKET>(toSocket_), SD_BOTH);
        shutdown(static_cast<SOCKET>(fromSocket_), SD_BOTH);
    }
}

void MessagePipe::AdoptHandles(HANDLE toBrowser, HANDLE fromBrowser) {
    std::lock_guard lock(endsLock_);
    toHandle_ = toBrowser;
    fromHandle_ = fromBrowser;
    if (closed_) {
        CloseHandle(toHandle_);
        toHandle_ = nullptr;
    }
}

bool MessagePipe::Send(const std::string& text) {
    if (closed_) {
        return false;
    }
    // One write per message: a NUL written after it would travel on its own.
    std::string framed;
    framed.reserve(text.size() + 1);
    framed.append(text).push_back('\0');
    std::lock_guard lock(writeLock_);
    return Write(framed.data(), framed.size());
}

bool MessagePipe::Post(const std::string& text) {
    if (closed_ || writeFailed_) {
        return false;
    }
    {
        std::lock_guard lock(endsLock_);
        if (toSocket_ == kNoSocket && !toHandle_) {
            return false;
        }
    }
    AcquireSRWLockExclusive(&outgoingLock_);
    if (!writerRunning_) {
        // The one that ended idle needs the lock no more.
        if (writer_.joinable()) {
            writer_.join();
        }
        writerRunning_ = true;
        writer_ = std::thread([this] { WriteOutgoing(); });
    }
    outgoing_.append(text).push_back('\0');
    const bool wake = writerWaiting_;
    writerWaiting_ = false;
    ReleaseSRWLockExclusive(&outgoingLock_);
    // Only a sleeping writer needs waking; a busy one takes what came meanwhile when it is done.
    if (wake) {
        WakeConditionVariable(&outgoingReady_);
    }
    return true;
}

void MessagePipe::WriteOutgoing() {
    std::string batch;
    AcquireSRWLockExclusive(&outgoingLock_);
    for (;;) {
        bool idle = false;
        while (outgoing_.empty() && !writerStopping_ && !idle) {
            writerWaiting_ = true;
            idle = !SleepConditionVariableSRW(&outgoingReady_, &outgoingLock_, kWriterIdleMs, 0) &&
                   outgoing_.empty();
        }
        writerWaiting_ = false;
        if (writerStopping_ || idle) {
            break;
        }
        batch.clear();
        batch.swap(outgoing_);
        ReleaseSRWLockExclusive(&outgoingLock_);
        bool written = false;
        if (!closed_) {
            std::lock_guard lock(writeLock_);
            written = Write(batch.data(), batch.size());
        }
        if (!written) {
            writeFailed_ = true;
        }
        AcquireSRWLockExclusive(&outgoingLock_);
        if (!written) {
            outgoing_.clear();
        }
    }
    writerRunning_ = false;
    ReleaseSRWLockExclusive(&outgoingLock_);
}

bool MessagePipe::Write(const char* data, size_t size) {
    uintptr_t socket;
    HANDLE handle;
    {
        std::lock_guard lock(endsLock_);
        socket = toSocket_;
        handle = toHandle_;
    }
    while (size > 0) {
        int step = static_cast<int>(size < (1u << 30) ? size : (1u << 30));
        int written = -1;
        if (socket != kNoSocket) {
            written = send(static_cast<SOCKET>(socket), data, step, 0);
        } else if (handle) {
            DWORD done = 0;
            if (WriteFile(handle, data, step, &done, nullptr)) {
                written = static_cast<int>(done);
            }
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

int MessagePipe::Read(char* buffer, int size) {
    uintptr_t socket;
    HANDLE handle;
    {
        std::lock_guard lock(endsLock_);
        socket = fromSocket_;
        handle = fromHandle_;
    }
    if (socket != kNoSocket) {
        return recv(static_cast<SOCKET>(socket), buffer, size, 0);
    }
    DWORD read = 0;
    if (!handle || !ReadFile(handle, buffer, size, &read, nullptr)) {
        return -1;
    }
    return static_cast<int>(read);
}

bool MessagePipe::Receive(std::string& message) {
    if (!chunk_) {
        chunk_ = std::make_unique<char[]>(kChunkSize);
    }
    while (!framer_.Next(message)) {
        if (closed_) {
            return false;
        }
        int got = Read(chunk_.get(), kChunkSize);
        if (got <= 0) {
            return false;
        }
        framer_.Append(chunk_.get(), got);
    }
    return true;
}

void MessagePipe::Close() {
    closed_ = true;
    std::lock_guard lock(endsLock_);
    for (uintptr_t socket : {toSocket_, fromSocket_}) {
        if (socket != kNoSocket) {
            shutdown(static_cast<SOCKET>(socket), SD_BOTH);
        }
    }
    // A shut-down socket does not end a receive already waiting on it under Wine; cancelling
    // does, without closing the handle under the reader.
    if (fromSocket_ != kNoSocket) {
        CancelIoEx(reinterpret_cast<HANDLE>(fromSocket_), nullptr);
    }
    if (fromHandle_) {
        CancelIoEx(fromHandle_, nullptr);
    }
    // Closing our end of Chromium's input tells it to close; a write blocked on it (Chromium
    // no longer reading) keeps the handle until the destructor.
    if (toHandle_ && writeLock_.try_lock()) {
        CloseHandle(toHandle_);
        toHandle_ = nullptr;
        writeLock_.unlock();
    }
}

} // namespace rt::pipe
