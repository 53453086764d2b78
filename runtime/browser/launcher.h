// Finding and starting the Chromium of a user data folder. Everything here blocks and
// runs on the browser's own thread, never on the GUI thread.
#pragma once

#include "pipe/message_pipe.h"

#include <windows.h>

#include <string>
#include <vector>

namespace rt {

bool IsUnderWine();
// The POSIX path Chromium needs for a Windows path (the path itself outside Wine).
std::string NativePath(const std::wstring& windowsPath);
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// What the host asked for, read when it asks (the variables may change while Chromium starts):
// the browser folder given, else WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, and the extra arguments in
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS.
struct BrowserRequest {
    std::wstring executableFolder;
    std::wstring additionalArguments;
};
BrowserRequest ReadBrowserRequest(const std::wstring& executableFolder);

// The browser binary: in requestedFolder when given, otherwise the installed Chromium-family
// browser. Empty when there is none.
std::wstring FindBrowserExecutable(const std::wstring& requestedFolder);

// Command-line arguments for Chromium (without the binary): DevTools over its pipe, never a port,
// extra ones last.
std::vector<std::wstring> BrowserArguments(const std::string& nativeUserDataFolder,
                                           const std::wstring& additionalArguments);
// Quotes one argument so that the usual command-line splitting gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);
// Splits a command-line text into arguments.
std::vector<std::wstring> SplitArguments(const std::wstring& commandLine);

// Closes the handles CreateProcess gave for a started program. Wine gives none for a Unix
// program: the process handle comes back null and the thread handle holds whatever was in
// memory, often the value of another handle of this process, which closing would take away
// from its owner (a socket, a thread, a file).
void CloseStartedProcessHandles(const PROCESS_INFORMATION& process);

// A started Chromium and what ends it: under Wine a loopback socket watched by the script that
// started Chromium (closing it, or this process ending, ends Chromium); on Windows a job object
// that kills its processes when its last handle goes away.
struct LaunchedBrowser {
    uintptr_t lifeline = ~uintptr_t(0);
    HANDLE job = nullptr;
};
void CloseLifeline(LaunchedBrowser& launched);
// Waits up to timeoutMs for the started Chromium's main process to have ended (it has finished
// writing its profile then); true when it has. Chromium not started by us counts as ended.
bool WaitForBrowserExit(const LaunchedBrowser& launched, DWORD timeoutMs);

// Starts a Chromium of our own for userDataFolder, its DevTools pipe ending in pipe; its stderr
// goes to logFile. False with a reason on failure.
bool LaunchBrowser(const std::wstring& executable, const std::wstring& additionalArguments,
                   const std::wstring& userDataFolder, const std::wstring& logFile,
                   LaunchedBrowser* launched, pipe::MessagePipe* pipe, std::string* error);

} // namespace rt
