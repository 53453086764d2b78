// The DevTools pipe and the script's calls back: NUL framing, the pipe over loopback sockets,
// and the key that a caller must prove before it is taken for the lifeline or the pipe.
#include "browser/lifeline.h"
#include "pipe/message_pipe.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using rt::CallerRole;

// Tests the layers beneath the browser pipe, from cutting bytes into messages to deciding which
// connection may carry them. NulFramer gathers reads and gives out what ends in a NUL; MessagePipe
// writes commands to one socket and reads events from another; the launch key lets
// AcceptProvenCallers match connections to roles. The tests hold both ends of loopback sockets, so
// they play the browser or the calling script themselves. A pipe must adopt its sockets before it
// can send, and after Close it refuses further messages.
std::vector<std::string> Frame(rt::pipe::NulFramer& framer, const std::string& bytes) {
    framer.Append(bytes.data(), bytes.size());
    std::vector<std::string> messages;
    std::string message;
    // Next gives one message at a time. Bytes after the last NUL stay in the framer and begin the
    // next message, so a caller can pass successive reads to the same framer.
    while (framer.Next(message)) {
        messages.push_back(message);
    }
    return messages;
}

TEST(NulFramer, CutsMessagesAtEachNulWhereverTheReadsEnd) {
    using namespace std::string_literals;
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> messages;
        size_t leftOver;
    };
    // In the fourth case the first read yields "a" and keeps "b"; the second completes "bc" and
    // keeps "d", so one byte is left over. Two NULs in a row give two empty messages. The s suffix
    // matters: a plain literal turned into a string would end at its first NUL.
    const Case cases[] = {
        {{"{\"id\":1}\0"s}, {"{\"id\":1}"}, 0},
        {{"{\"id\":1}\0{\"id\":2}\0"s}, {"{\"id\":1}", "{\"id\":2}"}, 0},
        {{"{\"id\"", ":1}", "\0"s}, {"{\"id\":1}"}, 0},
        {{"a\0b"s, "c\0d"s}, {"a", "bc"}, 1},
        {{"\0\0"s}, {"", ""}, 0},
        {{"no end yet"}, {}, 10},
    };
    for (const auto& c : cases) {
        rt::pipe::NulFramer framer;
        std::vector<std::string> messages;
        for (const auto& read : c.reads) {
            for (auto& message : Frame(framer, read)) {
                messages.push_back(message);
            }
        }
        EXPECT_EQ(c.messages, messages);
        EXPECT_EQ(c.leftOver, framer.Buffered());
    }
}

TEST(NulFramer, AMessageOfManyMegabytesComesOutWhole) {
    rt::pipe::NulFramer framer;
    std::string big(3 << 20, 'x');
    std::string message;
    // 3 MiB goes in as 48 pieces of 64 KiB, and with no NUL yet none of them may release a
    // message.
    for (size_t at = 0; at < big.size(); at += 65536) {
        framer.Append(big.data() + at, std::min<size_t>(65536, big.size() - at));
        EXPECT_FALSE(framer.Next(message));
    }
    // The explicit length is needed, since a length taken from the text itself would be zero.
    framer.Append("\0", 1);
    ASSERT_TRUE(framer.Next(message));
    EXPECT_EQ(big, message);
}

// Two connected loopback sockets of this process.
struct SocketPair {
    SOCKET ours = INVALID_SOCKET;
    SOCKET theirs = INVALID_SOCKET;
    // One thread can do both sides, because the system completes a loopback connection into the
    // listener's backlog before accept is called. Nothing here closes the pair: the tests leave
    // ours to the pipe and close theirs themselves.
    SocketPair() {
        int port = 0;
        auto listener = static_cast<SOCKET>(rt::ListenOnLoopback(&port));
        ours = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        connect(ours, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        theirs = accept(listener, nullptr, nullptr);
        closesocket(listener);
    }
};

// Reads byte by byte so that nothing after the NUL is taken from the socket. A closed or failed
// connection also ends the loop, and the text so far is returned.
std::string ReadUntilNul(SOCKET socket) {
    std::string text;
    char byte = 0;
    while (recv(socket, &byte, 1, 0) == 1 && byte != '\0') {
        text += byte;
    }
    return text;
}

TEST(MessagePipe, CarriesWholeMessagesBothWaysOverTwoSockets) {
    SocketPair commands;
    SocketPair events;
    rt::pipe::MessagePipe pipe;
    pipe.AdoptSockets(commands.ours, events.ours);
    ASSERT_TRUE(pipe.Send("{\"id\":1,\"method\":\"Browser.getVersion\"}"));
    EXPECT_EQ("{\"id\":1,\"method\":\"Browser.getVersion\"}", ReadUntilNul(commands.theirs));

    std::string frame(1 << 20, 'f'); // a screencast frame's size
    // Both messages travel in one stream, so the pipe has to keep what it read past the first NUL
    // for the next Receive.
    std::string stream = "{\"id\":1}" + std::string(1, '\0') + frame + std::string(1, '\0');
    // Sending over 1 MiB may block until the other side reads, so it needs its own thread while
    // this one receives.
    std::thread writer(
        [&] { send(events.theirs, stream.data(), static_cast<int>(stream.size()), 0); });
    std::string message;
    ASSERT_TRUE(pipe.Receive(message));
    EXPECT_EQ("{\"id\":1}", message);
    ASSERT_TRUE(pipe.Receive(message));
    EXPECT_EQ(frame, message);
    writer.join();

    // Chromium closing its end ends the reader.
    closesocket(events.theirs);
    EXPECT_FALSE(pipe.Receive(message));
    closesocket(commands.theirs);
}

// Messages handed to the writer in a burst go out in fewer writes, but each whole, NUL-ended and
// in the order posted, between messages sent directly from another thread too.
TEST(MessagePipe, PostedMessagesArriveWholeAndInOrder) {
    SocketPair commands;
    SocketPair events;
    rt::pipe::MessagePipe pipe;
    EXPECT_FALSE(pipe.Post("{}")); // no ends yet: nowhere to write
    pipe.AdoptSockets(commands.ours, events.ours);
    constexpr int kPosted = 2000;
    std::thread acks([&] {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(pipe.Send("{\"ack\":" + std::to_string(i) + "}"));
    });
    // Message 7 carries this payload, so small messages stand before and after a large one, and a
    // partial write would break the framing or the order.
    const std::string big(300 * 1024, 'b'); // larger than one write of the socket
    for (int i = 0; i < kPosted; ++i) {
        ASSERT_TRUE(pipe.Post("{\"id\":" + std::to_string(i) + (i == 7 ? ",\"x\":\"" + big + "\"" : "") + "}"));
    }
    acks.join();
    rt::pipe::NulFramer received;
    // An empty string stands for a closed or failed socket; that is unambiguous here because none
    // of the messages sent is empty.
    auto nextMessage = [&] {
        std::string message;
        char chunk[64 * 1024];
        while (!received.Next(message)) {
            const int got = recv(commands.theirs, chunk, sizeof(chunk), 0);
            if (got <= 0)
                return std::string();
            received.Append(chunk, static_cast<size_t>(got));
        }
        return message;
    };
    // Posted and directly sent messages may interleave in any way, but each kind must keep its own
    // order, so each has its own counter.
    int nextId = 0, nextAck = 0;
    while (nextId < kPosted || nextAck < 200) {
        const std::string message = nextMessage();
        ASSERT_FALSE(message.empty());
        if (message.rfind("{\"ack\":", 0) == 0) {
            EXPECT_EQ(message, "{\"ack\":" + std::to_string(nextAck) + "}");
            ++nextAck;
        } else {
            EXPECT_EQ(message, "{\"id\":" + std::to_string(nextId) +
                                   (nextId == 7 ? ",\"x\":\"" + big + "\"" : "") + "}");
            ++nextId;
        }
    }
    pipe.Close();
    EXPECT_FALSE(pipe.Post("{}"));
    closesocket(commands.theirs);
    closesocket(events.theirs);
}

TEST(MessagePipe, ClosingEndsABlockedReaderAndLaterSends) {
    SocketPair commands;
    SocketPair events;
    rt::pipe::MessagePipe pipe;
    pipe.AdoptSockets(commands.ours, events.ours);
    // Manual reset, because the event is waited on twice: an auto-reset event would be cleared by
    // the first wait, and the second would wrongly report a stuck reader.
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([&] {
        std::string message;
        while (pipe.Receive(message)) {
        }
        SetEvent(ended);
    });
    // Gives the reader time to block in Receive, so that Close is tested against a waiting read.
    Sleep(100);
    pipe.Close();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended, 10000));
    // If Close did not wake the reader, join would hang the whole run; ending the other side of
    // the connection lets it finish, with the failure already recorded.
    if (WaitForSingleObject(ended, 0) != WAIT_OBJECT_0) {
        closesocket(events.theirs); // let the reader go before the pipe is destroyed
    }
    reader.join();
    EXPECT_FALSE(pipe.Send("{}"));
    // The browser's side reads the end of its input.
    char byte = 0;
    // Zero from recv means an orderly end of the stream, not an error.
    EXPECT_EQ(0, recv(commands.theirs, &byte, 1, 0));
    CloseHandle(ended);
    closesocket(commands.theirs);
    closesocket(events.theirs);
}

TEST(LaunchKey, IsFreshHexEachTime) {
    std::string first = rt::NewLaunchKey();
    std::string second = rt::NewLaunchKey();
    // 64 hex digits carry 32 bytes.
    EXPECT_EQ(64u, first.size());
    EXPECT_EQ(std::string::npos, first.find_first_not_of("0123456789abcdef"));
    EXPECT_NE(first, second);
}

TEST(LaunchKey, OnlyTheExactProofNamesARole) {
    const std::string key = rt::NewLaunchKey();
    const std::string other = rt::NewLaunchKey();
    // Drops the last character of a proof line, since ProvenRole is given the line without its
    // terminator.
    auto line = [](const std::string& text) { return text.substr(0, text.size() - 1); };
    // A proof is the full key, one space and the role's word, with nothing after it. The near
    // misses each break one part: a key of 63 digits, a doubled space, a trailing space or
    // carriage return, or a missing half.
    const std::pair<std::string, CallerRole> cases[] = {
        {line(rt::ProofLine(key, CallerRole::Lifeline)), CallerRole::Lifeline},
        {line(rt::ProofLine(key, CallerRole::ToBrowser)), CallerRole::ToBrowser},
        {line(rt::ProofLine(key, CallerRole::FromBrowser)), CallerRole::FromBrowser},
        {line(rt::ProofLine(other, CallerRole::Lifeline)), CallerRole::None},
        {key.substr(0, 63) + " lifeline", CallerRole::None},
        {key + "  lifeline", CallerRole::None},
        {key + " lifeline ", CallerRole::None},
        {key + " lifeline\r", CallerRole::None},
        {key, CallerRole::None},
        {" lifeline", CallerRole::None},
        {"", CallerRole::None},
        {"GET / HTTP/1.1\r", CallerRole::None},
    };
    for (const auto& [text, role] : cases) {
        EXPECT_EQ(role, rt::ProvenRole(text, key)) << text;
    }
    // No key, nothing proven: not even an empty one.
    EXPECT_EQ(CallerRole::None, rt::ProvenRole(" lifeline", ""));
}

// The connection completes in the listener's backlog, so callers can connect and send before
// AcceptProvenCallers runs.
SOCKET ConnectTo(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    return s;
}

void SendText(SOCKET s, const std::string& text) {
    send(s, text.data(), static_cast<int>(text.size()), 0);
}

// True when the listener's side closed this caller (it reads the end, or is reset).
bool WasDropped(SOCKET s) {
    // Winsock takes this timeout as a DWORD of milliseconds. It keeps a connection that is still
    // open from blocking the test: a timeout means not dropped, while zero or another error, such
    // as a reset, means dropped.
    DWORD timeoutMs = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof(timeoutMs));
    char byte = 0;
    int got = recv(s, &byte, 1, 0);
    return got == 0 || (got < 0 && WSAGetLastError() != WSAETIMEDOUT);
}

TEST(LaunchCallers, OnlyCallersWithTheKeyAreTakenAndTheRestAreDropped) {
    const std::string key = rt::NewLaunchKey();
    int port = 0;
    uintptr_t listener = rt::ListenOnLoopback(&port);
    ASSERT_NE(rt::kNoSocket, listener);

    // Hostile callers come first: another user's guess, a web client, a caller repeating a
    // role with a wrong key, one that never stops talking, and one that says nothing at all.
    SOCKET wrongKey = ConnectTo(port);
    SendText(wrongKey, rt::ProofLine(rt::NewLaunchKey(), CallerRole::FromBrowser));
    SOCKET web = ConnectTo(port);
    SendText(web, "GET /json/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    SOCKET endless = ConnectTo(port);
    SendText(endless, std::string(4096, 'a'));
    SOCKET silent = ConnectTo(port);
    // Then the script's three, and a second caller for a role already proven.
    SOCKET lifeline = ConnectTo(port);
    SendText(lifeline, rt::ProofLine(key, CallerRole::Lifeline));
    SOCKET in = ConnectTo(port);
    SendText(in, rt::ProofLine(key, CallerRole::ToBrowser));
    SOCKET again = ConnectTo(port);
    SendText(again, rt::ProofLine(key, CallerRole::ToBrowser));
    // Lets the earlier lines arrive before the last role connects, so the repeated ToBrowser proof
    // is already waiting when the set can be completed.
    Sleep(200);
    SOCKET out = ConnectTo(port);
    SendText(out, rt::ProofLine(key, CallerRole::FromBrowser));

    rt::ProvenCallers callers;
    ASSERT_TRUE(rt::AcceptProvenCallers(listener, key, 10000, &callers));
    // Closing the listener also resets connections still in its backlog, so WasDropped holds for a
    // caller that was not accepted at all.
    rt::CloseSocket(listener);
    // Each proven socket is the far end of the right caller: what one sends, the other reads.
    const std::pair<uintptr_t, SOCKET> pairs[] = {
        {callers.lifeline, lifeline}, {callers.toBrowser, in}, {callers.fromBrowser, out}};
    for (const auto& [accepted, caller] : pairs) {
        SendText(static_cast<SOCKET>(accepted), "!");
        char byte = 0;
        EXPECT_EQ(1, recv(caller, &byte, 1, 0));
        EXPECT_EQ('!', byte);
    }
    for (SOCKET hostile : {wrongKey, web, endless, silent}) {
        EXPECT_TRUE(WasDropped(hostile));
        closesocket(hostile);
    }
    // The pairs above matched toBrowser with the earlier caller, so a role stays with the first to
    // prove it and a valid key does not win it again.
    EXPECT_TRUE(WasDropped(again));
    closesocket(again);
    for (const auto& [accepted, caller] : pairs) {
        rt::CloseSocket(accepted);
        closesocket(caller);
    }
}

TEST(LaunchCallers, WithoutEveryRoleInTimeNothingIsTaken) {
    const std::string key = rt::NewLaunchKey();
    int port = 0;
    uintptr_t listener = rt::ListenOnLoopback(&port);
    SOCKET lifeline = ConnectTo(port);
    SendText(lifeline, rt::ProofLine(key, CallerRole::Lifeline));
    rt::ProvenCallers callers;
    // One proven role of three is not enough: after 500 ms the call fails and must leave every
    // field at kNoSocket, so the caller has nothing to close.
    EXPECT_FALSE(rt::AcceptProvenCallers(listener, key, 500, &callers));
    EXPECT_EQ(rt::kNoSocket, callers.lifeline);
    EXPECT_EQ(rt::kNoSocket, callers.toBrowser);
    // The listener is still open here, so the drop has to come from the failed call giving up the
    // socket it had accepted.
    EXPECT_TRUE(WasDropped(lifeline));
    closesocket(lifeline);
    rt::CloseSocket(listener);
}

} // namespace
