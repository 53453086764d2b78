/*
 * Hands out three loopback sockets, one for each role, to callers whose first line carries the
 * launch key. ListenOnLoopback opens the port, and AcceptProvenCallers then runs one select loop
 * over the listener and the callers still sending their line. ProofLine builds the text a role
 * must send, and ProvenRole compares against that same text, so the two cannot drift apart. A
 * socket belongs to the waiting list until its proof is complete, then to a slot of ProvenCallers.
 * The listener stays open and remains the calling code's to close.
 */
#include "browser/lifeline.h"

#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <vector>

namespace rt {

namespace {

constexpr size_t kKeyBytes = 32;
// A proof is the key, a space and the longest role name; anything longer is not one.
constexpr size_t kLongestProof = kKeyBytes * 2 + 1 + 8;
// Callers waiting to prove themselves; past this the oldest is dropped for the newest.
constexpr size_t kMostWaiting = 32;

// These words travel over the socket, so the script must send exactly them. "lifeline" is the
// longest at 8 characters, the 8 in kLongestProof; a longer name needs that limit raised, or its
// proof is refused.
const char* RoleName(CallerRole role) {
    switch (role) {
    case CallerRole::Lifeline:
        return "lifeline";
    case CallerRole::ToBrowser:
        return "in";
    case CallerRole::FromBrowser:
        return "out";
    case CallerRole::None:
        break;
    }
    return "";
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Differing bits are gathered with OR, so a mismatch found early is not lost to later equal
    // characters: 'a' ^ 'b' leaves 3, and the result stays nonzero.
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// The static is set once, on the first call, so a failed start is remembered and not tried again.
bool StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

struct Caller {
    SOCKET socket = INVALID_SOCKET;
    std::string line;
};

// Null for None, which ReadProofByte takes as a refusal.
uintptr_t* SlotOf(ProvenCallers* callers, CallerRole role) {
    switch (role) {
    case CallerRole::Lifeline:
        return &callers->lifeline;
    case CallerRole::ToBrowser:
        return &callers->toBrowser;
    case CallerRole::FromBrowser:
        return &callers->fromBrowser;
    case CallerRole::None:
        break;
    }
    return nullptr;
}

bool AllProven(const ProvenCallers& callers) {
    return callers.lifeline != kNoSocket && callers.toBrowser != kNoSocket &&
           callers.fromBrowser != kNoSocket;
}

// Reads one byte of a caller's proof (the socket is readable). Returns false when the caller is
// done with: proven (then moved to its slot) or refused.
bool ReadProofByte(Caller& caller, const std::string& key, ProvenCallers* callers) {
    char byte = 0;
    // One byte at a time: select promised no more than that without blocking, and whatever follows
    // the line end stays in the socket for the slot's later user.
    if (recv(caller.socket, &byte, 1, 0) != 1) {
        closesocket(caller.socket);
        return false;
    }
    if (byte != '\n') {
        caller.line += byte;
        // A full proof is 64 + 1 + 8 = 73 characters at most, so the 74th without a line end
        // closes the caller and the line cannot grow on.
        if (caller.line.size() <= kLongestProof) {
            return true;
        }
        closesocket(caller.socket);
        return false;
    }
    uintptr_t* slot = SlotOf(callers, ProvenRole(caller.line, key));
    // The first caller to prove a role keeps it; a second proof of the same role is closed.
    if (!slot || *slot != kNoSocket) {
        closesocket(caller.socket);
        return false;
    }
    *slot = caller.socket;
    // False here only takes the caller off the waiting list; the socket stays open, now owned by
    // the slot.
    return false;
}

} // namespace

std::string NewLaunchKey() {
    unsigned char bytes[kKeyBytes];
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return {};
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string key;
    // High half first, so the byte 0xA7 becomes "a7" and leading zeros are kept.
    for (unsigned char byte : bytes) {
        key += kDigits[byte >> 4];
        key += kDigits[byte & 15];
    }
    SecureZeroMemory(bytes, sizeof(bytes));
    return key;
}

CallerRole ProvenRole(const std::string& line, const std::string& key) {
    // NewLaunchKey gives an empty key on failure; without this check the line " in" would then
    // prove a role.
    if (key.empty()) {
        return CallerRole::None;
    }
    CallerRole proven = CallerRole::None;
    // The loop goes on after a match, so the number of comparisons does not depend on the role.
    for (CallerRole role : {CallerRole::Lifeline, CallerRole::ToBrowser, CallerRole::FromBrowser}) {
        std::string expected = ProofLine(key, role);
        expected.pop_back();
        if (SameText(line, expected)) {
            proven = role;
        }
    }
    return proven;
}

std::string ProofLine(const std::string& key, CallerRole role) {
    return key + " " + RoleName(role) + "\n";
}

uintptr_t ListenOnLoopback(int* port) {
    if (!StartWinsock()) {
        return kNoSocket;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return kNoSocket;
    }
    // The port is left at zero, which makes bind choose a free one; getsockname then reads back
    // which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return kNoSocket;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

void CloseSocket(uintptr_t socket) {
    if (socket != kNoSocket) {
        closesocket(static_cast<SOCKET>(socket));
    }
}

bool AcceptProvenCallers(uintptr_t listening, const std::string& key, int timeoutMs,
                         ProvenCallers* callers) {
    auto listener = static_cast<SOCKET>(listening);
    std::vector<Caller> waiting;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The slots must come in as kNoSocket, since a filled one counts as proven.
    while (!AllProven(*callers)) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            break;
        }
        long left = static_cast<long>(deadline - now);
        // select overwrites the set, so it is rebuilt each round. The listener and 32 waiting
        // callers make 33 sockets, within Winsock's default limit of 64.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        for (const auto& caller : waiting) {
            FD_SET(caller.socket, &readable);
        }
        // Split into seconds and microseconds: 2500 ms left gives 2 and 500000.
        timeval timeout{left / 1000, (left % 1000) * 1000};
        if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) {
            continue;
        }
        // Waiting callers come before the accept below, so that each socket tested was in the set
        // given to select; a new caller is first read in the next round. The index moves on only
        // when nothing was erased.
        for (size_t i = 0; i < waiting.size();) {
            if (FD_ISSET(waiting[i].socket, &readable) &&
                !ReadProofByte(waiting[i], key, callers)) {
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        if (FD_ISSET(listener, &readable)) {
            SOCKET accepted = accept(listener, nullptr, nullptr);
            if (accepted != INVALID_SOCKET) {
                if (waiting.size() == kMostWaiting) {
                    closesocket(waiting.front().socket);
                    waiting.erase(waiting.begin());
                }
                waiting.push_back({accepted, {}});
            }
        }
    }
    // Proven sockets have already left this list, so only unfinished callers are closed.
    for (auto& caller : waiting) {
        closesocket(caller.socket);
    }
    if (AllProven(*callers)) {
        return true;
    }
    // Resetting the slots after closing keeps the caller from closing or using those socket values
    // again.
    for (uintptr_t* slot : {&callers->lifeline, &callers->toBrowser, &callers->fromBrowser}) {
        CloseSocket(*slot);
        *slot = kNoSocket;
    }
    return false;
}

} // namespace rt
