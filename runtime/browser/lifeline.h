// The loopback calls of the script that starts Chromium under Wine. The script opens three
// connections back to a listener of ours: the lifeline (it ends Chromium when this process ends)
// and the two directions of Chromium's DevTools pipe. Any local user can connect to a loopback
// port, so each caller first proves a key that only the two ends know: it is made fresh for each
// start and reaches the script in its environment (readable by the same user alone, unlike a
// command line); the script keeps it from Chromium. A caller that cannot prove it is dropped and
// the listener waits on for the real ones.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

constexpr uintptr_t kNoSocket = ~uintptr_t(0);
// The variable of the script's environment that carries the key (the script in launcher.cpp
// reads it by this name).
constexpr wchar_t kLaunchKeyVariable[] = L"QB_LAUNCH_KEY";

// A fresh key: 64 hex digits from the system's random generator; empty when there is none.
std::string NewLaunchKey();

enum class CallerRole { None, Lifeline, ToBrowser, FromBrowser };
// What the first line of a caller ("<key> <role>", without its line end) proves.
CallerRole ProvenRole(const std::string& line, const std::string& key);
// The line a caller sends for role, line end included.
std::string ProofLine(const std::string& key, CallerRole role);

// A socket listening on 127.0.0.1 at a port the system chose; kNoSocket on failure.
uintptr_t ListenOnLoopback(int* port);
void CloseSocket(uintptr_t socket);

struct ProvenCallers {
    uintptr_t lifeline = kNoSocket;
    uintptr_t toBrowser = kNoSocket;
    uintptr_t fromBrowser = kNoSocket;
};
// Accepts callers on listener until every role has been proven once, or timeoutMs has passed.
// A caller that sends anything but a proof is closed at once, and one that stays silent when
// the others have arrived too. True with all three; false with none (what arrived is closed).
bool AcceptProvenCallers(uintptr_t listener, const std::string& key, int timeoutMs,
                         ProvenCallers* callers);

} // namespace rt
