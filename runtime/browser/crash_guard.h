// What ends the engines of a process that crashed. A crashed process can be kept alive by the
// system's crash handler (under Wine the debugger it starts holds the process, and with it every
// socket and handle), so the engines it started, which end when their lifeline closes, would
// outlive it and keep growing. The process's unhandled-exception path ends them first.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt {

// Watches a started engine's lifeline socket or job until Unguard: a crash of this process closes
// the socket (the engine's script then ends it) or terminates the job. The first call installs
// the process's unhandled-exception filter, which passes the crash on to any filter before it.
void GuardEngine(uintptr_t lifeline, HANDLE job);
void UnguardEngine(uintptr_t lifeline, HANDLE job);

} // namespace rt
