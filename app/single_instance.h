// One browser per user profile. The first start claims the data folder with a named mutex
// (scoped to the user and the folder) and marks its main window; a later start finds that
// window, hands it the address from its command line (if any) in a WM_COPYDATA message and
// exits, so no second engine ever runs on the profile and no file is written twice at once.
// The first brings its window to the front and opens a new tab there, treating the address as
// typed text: the message comes from outside and is checked like any outside input.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The WM_COPYDATA request of a second start: dwData is kOpenTabRequest, lpData the address as
// UTF-16 without a terminator (nothing for a new tab at the usual page).
constexpr ULONG_PTR kOpenTabRequest = 0x51424F54;
// The longest address taken, in characters.
constexpr size_t kMaxHandedAddress = 8192;

// The name of the claim on a data folder for a user (a SID text): the same for every start of
// that user on that folder, whatever the case of the path or a trailing backslash.
std::wstring ProfileClaimName(const std::wstring& dataFolder, const std::wstring& userSid);

// The address a start was given: the first argument after the program, trimmed; empty without.
std::wstring StartAddress(const wchar_t* commandLine);

// The text as an address a start may hand over: trimmed; none when it is too long or holds a
// control character (a typed address never does).
std::optional<std::wstring> AcceptableAddress(const std::wstring& text);

// The address a request carries; none when the message is not a well-formed request.
std::optional<std::wstring> HandedAddress(const COPYDATASTRUCT* data);

// At start, before anything touches the data folder's files: true when this process holds the
// profile and runs the browser; false when another browser runs on it and took the address
// (or does not answer), and this process is to end.
bool ClaimProfileOrHandOver(const std::wstring& address);

// Marks the main window as the one later starts hand their addresses to.
void MarkProfileWindow(HWND window);

// WM_COPYDATA of the main window: TRUE when a request was taken (the window comes to the front
// and the new tab opens), FALSE for anything else. The later start is answered at once; its tab
// opens from WM_QB_OPEN_HANDED_TAB, posted to the window, so that a busy moment here never
// runs out the later start's wait.
LRESULT OnSecondStart(HWND window, const COPYDATASTRUCT* data);
// WM_QB_OPEN_HANDED_TAB: opens the oldest handed address not yet opened, once the engine
// library is loaded.
void OpenHandedTab();
// Opens every handed address still waiting (the first load, after the first tab).
void OpenHandedTabs();
