#include "browser/launcher.h"

#include "browser/crash_guard.h"
#include "browser/lifeline.h"
#include "browser/quiet_profile.h"
#include "startup_trace.h"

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

// Under Wine, Chromium is started by a small bash script, as Wine can hand a Unix process no
// pipe. The script calls back three times over loopback (see lifeline.h), each call proving the
// key it finds in its environment, which it then drops so that Chromium never sees it: the
// lifeline, and the two directions of Chromium's DevTools pipe, which Chromium gets as its
// descriptors 3 (commands in) and 4 (replies and events out). When this process ends, however it
// ends, the lifeline closes and the script ends Chromium. Once Chromium's main process has ended
// the script removes the profile's lock links if they are Chromium's own (a killed Chromium
// leaves them pointing nowhere, and Wine can neither delete nor skip such links, so the folder
// could never be deleted; a Chromium that found the profile in use by another has touched
// nothing), with the folder under /tmp that its socket link points into (a killed Chromium
// leaves one per run), and only then closes its end, which tells us Chromium has finished with the profile.
// A script that could not do that (it was killed with its Chromium) leaves the links pointing at
// a process that no longer exists, or that has ended and waits to be reaped (a new engine can
// start within that moment): the next start's script tidies them before Chromium starts.
// The script also decides --no-sandbox from the real Unix user: Chromium cannot start sandboxed
// as root, and only the Unix side knows who we are. Standard output and error arrive closed:
// they are opened first, or the script's own descriptors would land on those numbers.
constexpr wchar_t kWatchScript[] =
    L"exec 1>/dev/null 2>&1; key=$QB_LAUNCH_KEY; unset QB_LAUNCH_KEY; "
    L"port=$1; log=$2; dir=$3; shift 3; "
    L"tidy() { s=$(readlink \"$dir/SingletonSocket\"); s=${s%/SingletonSocket}; "
    L"case \"$s\" in /tmp/org.chromium.Chromium.*/*) ;; "
    L"/tmp/org.chromium.Chromium.?*) rm -rf -- \"$s\";; esac; "
    L"rm -f \"$dir/SingletonLock\" \"$dir/SingletonCookie\" \"$dir/SingletonSocket\"; }; "
    L"l=$(readlink \"$dir/SingletonLock\"); "
    L"case \"$l\" in \"$(uname -n)\"-*[0-9]) "
    L"case \"$(sed -n 's/^State:[[:space:]]*//p' \"/proc/${l##*-}/status\" 2>/dev/null)\" in "
    L"''|Z*|X*) tidy;; esac;; esac; "
    L"if [ \"$(id -u)\" = 0 ]; then set -- \"$@\" --no-sandbox; fi; "
    L"exec 5<>/dev/tcp/127.0.0.1/$port || exit 1; printf '%s lifeline\\n' \"$key\" >&5; "
    L"exec 6<>/dev/tcp/127.0.0.1/$port || exit 1; printf '%s in\\n' \"$key\" >&6; "
    L"exec 7<>/dev/tcp/127.0.0.1/$port || exit 1; printf '%s out\\n' \"$key\" >&7; key=; "
    L"\"$@\" </dev/null >/dev/null 2>\"$log\" 3<&6 4>&7 5<&- 6<&- 7<&- & c=$!; "
    L"exec 6<&- 7<&-; (read -r _ <&5; kill $c 2>/dev/null) & w=$!; "
    L"exec 5<&-; wait $c; "
    L"case \"$(readlink \"$dir/SingletonLock\")\" in *-$c) tidy;; esac; "
    L"kill $w 2>/dev/null";

constexpr int kCallBackWaitMs = 10000;

// This process's environment with the launch key added: for the script alone, never for us.
std::wstring EnvironmentWithKey(const std::string& key) {
    std::wstring block;
    const std::wstring prefix = std::wstring(kLaunchKeyVariable) + L"=";
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
            if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) != 0) {
                block.append(entry).push_back(L'\0');
            }
        }
        FreeEnvironmentStringsW(strings);
    }
    block.append(prefix).append(Widen(key)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

bool LaunchThroughScript(const std::wstring& executable, std::vector<std::wstring> arguments,
                         const std::wstring& userDataFolder, const std::wstring& logFile,
                         LaunchedBrowser* launched, pipe::MessagePipe* pipe, std::string* error) {
    std::wstring bash = WindowsPathOfNative("/bin/bash");
    std::string key = NewLaunchKey();
    int port = 0;
    uintptr_t listener = bash.empty() || key.empty() ? kNoSocket : ListenOnLoopback(&port);
    if (listener == kNoSocket) {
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
    std::wstring environment = EnvironmentWithKey(key);
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    BOOL ok = CreateProcessW(bash.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                             nullptr, &startup, &process);
    DWORD code = GetLastError();
    SecureZeroMemory(environment.data(), environment.size() * sizeof(wchar_t));
    if (!ok) {
        CloseSocket(listener);
        *error = "cannot start the browser (" + std::to_string(code) + ")";
        return false;
    }
    startup_trace::Mark("Chromium launched");
    CloseStartedProcessHandles(process);
    ProvenCallers callers;
    bool called = AcceptProvenCallers(listener, key, kCallBackWaitMs, &callers);
    CloseSocket(listener);
    SecureZeroMemory(key.data(), key.size());
    if (!called) {
        *error = "the browser's script did not call back";
        return false;
    }
    launched->lifeline = callers.lifeline;
    GuardEngine(launched->lifeline, nullptr);
    pipe->AdoptSockets(callers.toBrowser, callers.fromBrowser);
    startup_trace::Mark("DevTools pipe connected");
    return true;
}

// On Windows Chromium takes its pipe as two inherited handles named on its command line (handle
// values mean nothing to any other process). Only these two are inherited, and a job object
// ends Chromium's processes when its last handle goes away, so with this process.
bool LaunchWithPipes(const std::wstring& executable, std::vector<std::wstring> arguments,
                     LaunchedBrowser* launched, pipe::MessagePipe* pipe, std::string* error) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE childIn = nullptr, toBrowser = nullptr, fromBrowser = nullptr, childOut = nullptr;
    // Room for a screencast frame or a page sent as text, so that neither side waits on the
    // other for every few kilobytes.
    constexpr DWORD kPipeBytes = 1 << 20;
    if (!CreatePipe(&childIn, &toBrowser, &inheritable, kPipeBytes)) {
        *error = "cannot make the browser's pipe";
        return false;
    }
    if (!CreatePipe(&fromBrowser, &childOut, &inheritable, kPipeBytes)) {
        CloseHandle(childIn);
        CloseHandle(toBrowser);
        *error = "cannot make the browser's pipe";
        return false;
    }
    SetHandleInformation(toBrowser, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromBrowser, HANDLE_FLAG_INHERIT, 0);
    pipe->AdoptHandles(toBrowser, fromBrowser);
    arguments.insert(arguments.end() - 1,
                     L"--remote-debugging-io-pipes=" +
                         std::to_wstring(reinterpret_cast<uintptr_t>(childIn)) + L"," +
                         std::to_wstring(reinterpret_cast<uintptr_t>(childOut)));

    HANDLE inherited[] = {childIn, childOut};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            inherited, sizeof(inherited), nullptr, nullptr);
    std::vector<std::wstring> line = {executable};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::wstring commandLine = JoinCommandLine(line);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    BOOL ok =
        listed && CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &startup.StartupInfo, &process);
    DWORD code = GetLastError();
    if (listed) {
        DeleteProcThreadAttributeList(attributes);
    }
    // Chromium holds its own copies now: ours would keep its input open after we close.
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (!ok) {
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
    startup_trace::Mark("Chromium launched");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    launched->job = job;
    GuardEngine(~uintptr_t(0), job);
    return true;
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

std::vector<std::wstring> BrowserArguments(const std::string& nativeUserDataFolder,
                                           const std::wstring& additionalArguments) {
    std::vector<std::wstring> arguments = {
        L"--headless",
        L"--remote-debugging-pipe",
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
                   LaunchedBrowser* launched, pipe::MessagePipe* pipe, std::string* error) {
    auto arguments = BrowserArguments(NativePath(userDataFolder), additionalArguments);
    if (IsElfBinary(executable)) {
        return LaunchThroughScript(executable, std::move(arguments), userDataFolder, logFile,
                                   launched, pipe, error);
    }
    return LaunchWithPipes(executable, std::move(arguments), launched, pipe, error);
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

void CloseStartedProcessHandles(const PROCESS_INFORMATION& process) {
    if (!process.hProcess) {
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void CloseLifeline(LaunchedBrowser& launched) {
    UnguardEngine(launched.lifeline, launched.job);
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
