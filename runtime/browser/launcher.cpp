#include "browser/launcher.h"

#include "browser/quiet_profile.h"

#include <winsock2.h>
#include <shlobj.h>

#include <cstdio>

namespace rt {

namespace {

using WineUnixNameFn = char*(CDECL*)(const wchar_t*);
using WineDosNameFn = wchar_t*(CDECL*)(const char*);

template <typename Fn> Fn Kernel32Export(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring EnvironmentText(const wchar_t* name) {
    wchar_t buffer[4096];
    DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    if (length == 0 || length >= ARRAYSIZE(buffer)) {
        return {};
    }
    return std::wstring(buffer, length);
}

std::wstring WindowsPathOfNative(const char* nativePath) {
    if (!IsUnderWine()) {
        return Widen(nativePath);
    }
    auto toDos = Kernel32Export<WineDosNameFn>("wine_get_dos_file_name");
    if (!toDos) {
        return {};
    }
    wchar_t* dos = toDos(nativePath);
    if (!dos) {
        return {};
    }
    std::wstring result = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        result = path;
    }
    CoTaskMemFree(path);
    return result;
}

bool IsElfBinary(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char magic[4] = {};
    DWORD read = 0;
    ReadFile(file, magic, sizeof(magic), &read, nullptr);
    CloseHandle(file);
    return read == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const auto& argument : arguments) {
        if (!line.empty()) {
            line += L' ';
        }
        line += QuoteArgument(argument);
    }
    return line;
}

// Under Wine, Chromium is started by a small bash script that first connects back to us over
// loopback (the lifeline): when this process ends, however it ends, the socket closes and the
// script ends Chromium. (Wine hands no pipe to a Unix process as its input, so a socket it is.)
// Once Chromium's main process has ended the script removes the profile's lock links (a killed
// Chromium leaves them pointing nowhere, and Wine can neither delete nor skip such links, so the
// folder could never be deleted) and only then closes its end, which tells us Chromium has
// finished with the profile. The script also decides --no-sandbox from the real Unix user:
// Chromium cannot start sandboxed as root, and only the Unix side knows who we are. Standard
// output and error arrive closed: they are opened first, or the script's own descriptors would
// land on those numbers.
constexpr wchar_t kWatchScript[] =
    L"exec 1>/dev/null 2>&1; port=$1; log=$2; dir=$3; shift 3; "
    L"if [ \"$(id -u)\" = 0 ]; then set -- \"$@\" --no-sandbox; fi; "
    L"exec 3<>/dev/tcp/127.0.0.1/$port || exit 1; "
    L"\"$@\" </dev/null >/dev/null 2>\"$log\" 3<&- & c=$!; "
    L"(read -r _ <&3; kill $c 2>/dev/null) & w=$!; "
    L"exec 3<&-; wait $c; "
    L"rm -f \"$dir/SingletonLock\" \"$dir/SingletonCookie\" \"$dir/SingletonSocket\"; "
    L"kill $w 2>/dev/null";

constexpr int kLifelineWaitMs = 10000;

// A listening loopback socket for the script to call back; 0 port on failure.
SOCKET ListenOnLoopback(int* port) {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        return INVALID_SOCKET;
    }
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

SOCKET AcceptWithin(SOCKET listener, int timeoutMs) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(listener, &ready);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, &ready, nullptr, nullptr, &timeout) != 1) {
        return INVALID_SOCKET;
    }
    return accept(listener, nullptr, nullptr);
}

} // namespace

bool IsUnderWine() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::string NativePath(const std::wstring& windowsPath) {
    if (!IsUnderWine()) {
        return Narrow(windowsPath);
    }
    auto toUnix = Kernel32Export<WineUnixNameFn>("wine_get_unix_file_name");
    if (!toUnix) {
        return {};
    }
    char* unixName = toUnix(windowsPath.c_str());
    if (!unixName) {
        return {};
    }
    std::string result = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
}

BrowserRequest ReadBrowserRequest(const std::wstring& executableFolder) {
    return {executableFolder.empty() ? EnvironmentText(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")
                                     : executableFolder,
            EnvironmentText(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")};
}

std::wstring FindBrowserExecutable(const std::wstring& requestedFolder) {
    std::wstring folder = requestedFolder;
    if (!folder.empty()) {
        if (folder.back() != L'\\' && folder.back() != L'/') {
            folder += L'\\';
        }
        for (const wchar_t* name : {L"chromium", L"chrome", L"msedge.exe", L"chrome.exe"}) {
            if (FileExists(folder + name)) {
                return folder + name;
            }
        }
        return {};
    }
    std::vector<std::wstring> candidates;
    if (IsUnderWine()) {
        // The real binary, not the distribution's wrapper script.
        for (const char* path : {"/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium",
                                 "/opt/google/chrome/chrome"}) {
            std::wstring windowsPath = WindowsPathOfNative(path);
            if (!windowsPath.empty()) {
                candidates.push_back(windowsPath);
            }
        }
    }
    for (REFKNOWNFOLDERID id :
         {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFiles, FOLDERID_LocalAppData}) {
        std::wstring base = KnownFolder(id);
        if (base.empty()) {
            continue;
        }
        candidates.push_back(base + L"\\Microsoft\\Edge\\Application\\msedge.exe");
        candidates.push_back(base + L"\\Google\\Chrome\\Application\\chrome.exe");
        candidates.push_back(base + L"\\Chromium\\Application\\chrome.exe");
    }
    for (const auto& candidate : candidates) {
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::optional<DevToolsEndpoint> ParseDevToolsActivePort(const std::string& text) {
    size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        return std::nullopt;
    }
    std::string portText = text.substr(0, newline);
    if (!portText.empty() && portText.back() == '\r') {
        portText.pop_back();
    }
    std::string path = text.substr(newline + 1);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r' || path.back() == ' ')) {
        path.pop_back();
    }
    if (portText.empty() || portText.size() > 5 || path.rfind("/devtools/browser/", 0) != 0) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : portText) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port <= 0 || port > 65535) {
        return std::nullopt;
    }
    return DevToolsEndpoint{port, Widen(path)};
}

std::optional<DevToolsEndpoint> ReadDevToolsActivePort(const std::wstring& userDataFolder) {
    HANDLE file = CreateFileW((userDataFolder + L"\\DevToolsActivePort").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    char buffer[512];
    DWORD read = 0;
    BOOL ok = ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
    CloseHandle(file);
    if (!ok) {
        return std::nullopt;
    }
    return ParseDevToolsActivePort(std::string(buffer, read));
}

std::vector<std::wstring> BrowserArguments(const std::string& nativeUserDataFolder,
                                           const std::wstring& additionalArguments) {
    std::vector<std::wstring> arguments = {
        L"--headless",
        L"--remote-debugging-port=0",
        L"--user-data-dir=" + Widen(nativeUserDataFolder),
        L"--no-first-run",
        L"--no-default-browser-check",
        L"--disable-default-apps",
        L"--disable-extensions",
        L"--disable-auto-reload",
        L"--disable-blink-features=AutomationControlled",
    };
    for (auto& quiet : QuietBrowserArguments()) {
        arguments.push_back(std::move(quiet));
    }
    for (auto& extra : SplitArguments(additionalArguments)) {
        arguments.push_back(std::move(extra));
    }
    arguments.push_back(L"about:blank");
    return arguments;
}

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += argument[i];
    }
    quoted += L'"';
    return quoted;
}

std::vector<std::wstring> SplitArguments(const std::wstring& commandLine) {
    std::vector<std::wstring> arguments;
    std::wstring current;
    bool inArgument = false;
    bool inQuotes = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        wchar_t c = commandLine[i];
        if (c == L'\\') {
            size_t backslashes = 0;
            while (i < commandLine.size() && commandLine[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < commandLine.size() && commandLine[i] == L'"') {
                current.append(backslashes / 2, L'\\');
                if (backslashes % 2) {
                    current += L'"';
                } else {
                    inQuotes = !inQuotes;
                }
            } else {
                current.append(backslashes, L'\\');
                --i;
            }
            inArgument = true;
        } else if (c == L'"') {
            inQuotes = !inQuotes;
            inArgument = true;
        } else if ((c == L' ' || c == L'\t') && !inQuotes) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

bool LaunchBrowser(const std::wstring& executable, const std::wstring& additionalArguments,
                   const std::wstring& userDataFolder, const std::wstring& logFile,
                   LaunchedBrowser* launched, std::string* error) {
    auto arguments = BrowserArguments(NativePath(userDataFolder), additionalArguments);
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (IsElfBinary(executable)) {
        std::wstring bash = WindowsPathOfNative("/bin/bash");
        int port = 0;
        SOCKET listener = bash.empty() ? INVALID_SOCKET : ListenOnLoopback(&port);
        if (listener == INVALID_SOCKET) {
            *error = "cannot prepare the browser's lifeline";
            return false;
        }
        std::vector<std::wstring> line = {bash,
                                          L"-c",
                                          kWatchScript,
                                          L"bash",
                                          std::to_wstring(port),
                                          Widen(NativePath(logFile)),
                                          Widen(NativePath(userDataFolder)),
                                          Widen(NativePath(executable))};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::wstring commandLine = JoinCommandLine(line);
        BOOL ok = CreateProcessW(bash.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        DWORD code = GetLastError();
        if (!ok) {
            closesocket(listener);
            *error = "cannot start the browser (" + std::to_string(code) + ")";
            return false;
        }
        // Under Wine these handles stand for nothing that can be waited on or ended.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        SOCKET lifeline = AcceptWithin(listener, kLifelineWaitMs);
        closesocket(listener);
        if (lifeline == INVALID_SOCKET) {
            *error = "the browser's script did not call back";
            return false;
        }
        launched->lifeline = lifeline;
        return true;
    }
    std::vector<std::wstring> line = {executable};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::wstring commandLine = JoinCommandLine(line);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    BOOL ok =
        CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    if (!ok) {
        DWORD code = GetLastError();
        if (job) {
            CloseHandle(job);
        }
        *error = "cannot start the browser (" + std::to_string(code) + ")";
        return false;
    }
    if (job) {
        AssignProcessToJobObject(job, process.hProcess);
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    launched->job = job;
    return true;
}

} // namespace rt

namespace rt {

bool WaitForBrowserExit(const LaunchedBrowser& launched, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    if (launched.lifeline != ~uintptr_t(0)) {
        auto lifeline = static_cast<SOCKET>(launched.lifeline);
        for (;;) {
            ULONGLONG now = GetTickCount64();
            if (now >= deadline) {
                return false;
            }
            long left = static_cast<long>(deadline - now);
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(lifeline, &readable);
            timeval timeout{left / 1000, (left % 1000) * 1000};
            if (select(0, &readable, nullptr, nullptr, &timeout) != 1) {
                return false;
            }
            // The script never writes: anything readable is its end closing.
            char byte;
            int got = recv(lifeline, &byte, 1, 0);
            if (got <= 0) {
                return true;
            }
        }
    }
    if (launched.job) {
        for (;;) {
            JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
            if (!QueryInformationJobObject(launched.job, JobObjectBasicAccountingInformation,
                                           &accounting, sizeof(accounting), nullptr)) {
                return false;
            }
            if (accounting.ActiveProcesses == 0) {
                return true;
            }
            if (GetTickCount64() >= deadline) {
                return false;
            }
            Sleep(50);
        }
    }
    return true;
}

void CloseLifeline(LaunchedBrowser& launched) {
    if (launched.lifeline != ~uintptr_t(0)) {
        closesocket(static_cast<SOCKET>(launched.lifeline));
        launched.lifeline = ~uintptr_t(0);
    }
    if (launched.job) {
        CloseHandle(launched.job);
        launched.job = nullptr;
    }
}

} // namespace rt
