/*
 * Gives the runtime tests a real engine to drive and a local HTTP server for it to load pages
 * from. A suite starts the server, a temporary profile folder and one WebView2 environment, each
 * test gets a fresh view in its own window, and teardown undoes this in an order that lets
 * Chromium leave the folder first. Engine callbacks arrive as window messages on the test thread,
 * so the asynchronous helpers start a call and then pump messages until a flag is set or time runs
 * out. The server runs on threads of its own and shares its routes and request log with the tests
 * under one lock. Process helpers look through Wine at the Linux process list to find, count or
 * kill the Chromium processes of one profile folder.
 */
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <algorithm>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace qbtest {

// Tests the condition before it pumps, so one that already holds returns at once. The condition
// runs again after each batch of messages, which is where callbacks set the flags it reads. At the
// deadline it gets one last look, so work finished by the last batch still counts.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        // The subtraction is unsigned, so the elapsed time stays right when the tick count wraps
        // to zero.
        if (static_cast<int>(GetTickCount() - start) > timeoutMs) {
            return done();
        }
        // Wakes on a new message or after 20 ms, so conditions that no message announces, such as
        // a process ending or a pixel changing, are looked at again as well.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter keeps folders
    // made within one tick apart, and the tick count tells apart runs that happen to get the same
    // process id.
    path_ = std::wstring(base) + L"qb-runtime-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount());
    CreateDirectoryW(path_.c_str(), nullptr);
}

namespace {

// Deletes what it can and never loops: std::filesystem::remove_all was seen spinning forever
// under Wine on a profile folder a killed Chromium had just left.
bool DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            std::wstring path = folder + L"\\" + name;
            // A folder that is a reparse point is not entered, so whatever it points to outside
            // this tree keeps its contents.
            bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (isFolder) {
                DeleteTree(path);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // The search handle holds the folder open, so it has to be closed before the folder can be
        // removed.
        FindClose(find);
    }
    // A folder that is already gone counts as deleted. Results of the inner calls need no check:
    // anything left below makes this removal fail too, and so the failure reaches the outermost
    // call.
    return RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace

TempFolder::~TempFolder() {
    // A Chromium that has just ended may still be closing files: a few tries, then give up.
    for (int attempt = 0; attempt < 10 && !DeleteTree(path_); ++attempt) {
        Sleep(200);
    }
}

HttpServer::HttpServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname reads back which one it was. Url
    // needs that number.
    address.sin_port = 0;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 64);
    int length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listener_ = listener;
    // Started last, because Serve uses listener_ from its first step. The socket is listening by
    // then, so a connection made early waits in the queue.
    thread_ = std::thread([this] { Serve(); });
}

HttpServer::~HttpServer() {
    // The flag comes first, since it is what ends Serve and the Answer threads. Joining thread_
    // waits for both, and the listening socket is closed after that because Serve still selects on
    // it until it leaves its loop.
    stopping_ = true;
    thread_.join();
    closesocket(static_cast<SOCKET>(listener_));
}

void HttpServer::Add(const std::string& path, const std::string& html) {
    Route route;
    route.body = html;
    Add(path, std::move(route));
}

// A second Add for the same path replaces the route. Answers already under way keep the copy they
// took.
void HttpServer::Add(const std::string& path, Route route) {
    std::lock_guard lock(lock_);
    pages_[path] = std::move(route);
}

std::vector<std::string> HttpServer::Requests() {
    std::lock_guard lock(lock_);
    return requests_;
}

// The host can be any name under .test: the resolver rule set in SetUpTestSuite sends them all to
// this machine. The path must bring its own leading slash.
std::wstring HttpServer::Url(const std::string& host, const std::string& path) const {
    return rt::Widen("http://" + host + ":" + std::to_string(port_) + path);
}

void HttpServer::Serve() {
    while (!stopping_) {
        // Wine does not end a blocked accept when the socket closes: wait in short steps.
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(static_cast<SOCKET>(listener_), &ready);
        // A tenth of a second: the longest an idle server takes to notice stopping_.
        timeval step{0, 100000};
        if (select(0, &ready, nullptr, nullptr, &step) != 1) {
            continue;
        }
        SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET) {
            break;
        }
        // Chromium opens connections ahead of its requests and keeps some idle: each one gets
        // its own thread, or one idle connection would hold up every page behind it.
        answering_.emplace_back([this, client] { Answer(client); });
    }
    // Threads are added and joined on this same thread, so the list needs no lock, and once
    // thread_ has ended no Answer is still using the server.
    for (auto& thread : answering_) {
        thread.join();
    }
}

namespace {

// The server name a TLS ClientHello asks for (empty when it names none or is cut short).
std::string ServerNameOf(const std::string& hello) {
    // Reading past the end gives 0, so a hello that was cut short is walked without touching
    // memory outside the string.
    auto byte = [&](size_t at) { return at < hello.size() ? uint8_t(hello[at]) : 0u; };
    // Two bytes, high one first: 0x01 0x02 gives 258.
    auto pair = [&](size_t at) { return size_t(byte(at)) << 8 | byte(at + 1); };
    // Record header 5, handshake header 4, version 2, random 32.
    size_t at = 5 + 4 + 2 + 32;
    // Each of these steps skips a length field and what it counts. With a 32-byte session id, at
    // moves from 43 to 43 + 1 + 32 = 76, where the length of the cipher suites stands.
    at += 1 + byte(at); // session id
    at += 2 + pair(at); // cipher suites
    at += 1 + byte(at); // compression methods
    size_t end = std::min(hello.size(), at + 2 + pair(at));
    // Each extension is a two-byte type, a two-byte length and its data. Both the loop and the
    // name taken from it are bounded by end, the smaller of the announced size and the bytes at
    // hand.
    for (at += 2; at + 4 <= end;) {
        size_t type = pair(at), length = pair(at + 2);
        at += 4;
        if (type == 0 && at + 5 <= end) { // server_name: list length, name type, name length
            return hello.substr(at + 5, std::min(pair(at + 3), end - at - 5));
        }
        at += length;
    }
    return {};
}

} // namespace

// Serves one connection on its own thread: reads up to the blank line that ends the headers, logs
// host and path, then sends the route with whatever slowness or break it asks for. It owns the
// socket and closes it on every way out.
void HttpServer::Answer(uintptr_t socket) {
    auto client = static_cast<SOCKET>(socket);
    DWORD timeoutMs = 2000; // an idle connection ends in time for the server to stop
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof(timeoutMs));
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
        int read = recv(client, buffer, sizeof(buffer), 0);
        if (read <= 0) {
            // A receive timeout is no failure: it just brings the loop back to its check of
            // stopping_.
            if (read < 0 && WSAGetLastError() == WSAETIMEDOUT) {
                continue;
            }
            break;
        }
        request.append(buffer, read);
        // Bytes 3 and 4 hold the record's length, high byte first, after a 5-byte header. For 0x02
        // 0x00 that is 512, so the hello is parsed once 517 bytes have come in; until then the
        // loop reads on.
        if (request[0] == 0x16 && request.size() >= 5 &&
            request.size() >= 5 + (size_t(uint8_t(request[3])) << 8 | uint8_t(request[4]))) {
            // A TLS handshake: this server speaks none, but says whom it was meant for.
            std::lock_guard lock(lock_);
            requests_.push_back(ServerNameOf(request) + " (tls)");
            closesocket(client);
            return;
        }
    }
    if (request.find("\r\n\r\n") == std::string::npos) {
        closesocket(client);
        return;
    }
    std::string path;
    size_t space = request.find(' ');
    if (space != std::string::npos) {
        // From "GET /a?b=1 HTTP/1.1" this takes "/a?b=1" and cuts it to "/a". Routes are looked up
        // and logged without their query.
        size_t end = request.find(' ', space + 1);
        path = request.substr(space + 1, end - space - 1);
        size_t query = path.find('?');
        if (query != std::string::npos) {
            path.resize(query);
        }
    }
    std::string host;
    size_t hostLine = request.find("\r\nHost: ");
    if (hostLine != std::string::npos) {
        // Skips the 8 characters of the searched text, line break included. The name ends at a
        // colon or at the line's end, so "resize.test:5000" is logged as "resize.test".
        size_t start = hostLine + 8;
        host = request.substr(start, request.find_first_of(":\r", start) - start);
    }
    Route route;
    bool found = false;
    {
        // The route is copied out under the lock and sent without it. A slow or held answer would
        // otherwise block Add, Requests and every other connection.
        std::lock_guard lock(lock_);
        requests_.push_back(host + path);
        auto page = pages_.find(path);
        if (page != pages_.end()) {
            route = page->second;
            found = true;
        }
    }
    // Content-Length gives the whole body even when the route stops early, which is how the client
    // can tell that a dropped or held answer is incomplete. The route's extra headers go in just
    // before the closing blank line, so each must end with its own line break.
    std::string response = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                           "\r\nContent-Type: " + route.contentType +
                           "\r\nContent-Length: " + std::to_string(route.body.size()) +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n" + route.headers +
                           "\r\n";
    // npos in dropAfter or holdAfter means not set and drops out of the minimum. A body of 1000
    // bytes with dropAfter 300 and no holdAfter sends 300.
    const size_t bodyBytes = std::min({route.dropAfter, route.holdAfter, route.body.size()});
    if (route.pieceBytes == 0) {
        response += route.body.substr(0, bodyBytes);
        send(client, response.data(), static_cast<int>(response.size()), 0);
    } else {
        // The headers go out alone, then the body in pieces: 10 bytes in pieces of 4 leave as 4, 4
        // and 2, with the gap after each.
        bool open = send(client, response.data(), static_cast<int>(response.size()), 0) > 0;
        for (size_t sent = 0; open && sent < bodyBytes && !stopping_;) {
            const size_t piece = std::min(route.pieceBytes, bodyBytes - sent);
            open = send(client, route.body.data() + sent, static_cast<int>(piece), 0) > 0;
            sent += piece;
            Sleep(route.pieceGapMs); // the client closing meanwhile ends the loop at the next send
        }
    }
    if (route.holdAfter != std::string::npos) {
        // Keeps the connection open and silent until the server stops. A route that also sets
        // dropAfter is reset after that.
        while (!stopping_) {
            Sleep(50);
        }
    }
    if (route.dropAfter != std::string::npos) {
        // Ends the connection with a reset rather than an orderly close.
        linger abort{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                   sizeof(abort));
    } else {
        shutdown(client, SD_SEND);
    }
    closesocket(client);
}

// Takes ownership of a string the engine allocated: it is copied, then freed, so the caller must
// not use the pointer again. Null gives an empty string.
std::wstring TakeString(LPWSTR text) {
    std::wstring result = text ? text : L"";
    CoTaskMemFree(text);
    return result;
}

std::string Utf8(const std::wstring& text) {
    return rt::Narrow(text);
}

std::string ReadFileBytes(const std::wstring& path) {
    // Sharing for writing lets a file be read while another process still has it open for writing.
    // A file that cannot be opened gives an empty string, just as an empty file does.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed ASSERT returns from this function alone; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << Utf8(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The library as the browser loads it: the built WebView2Loader.dll beside this executable.
CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory() {
    // Loaded once per process and never unloaded. A failure is remembered too, as null, which
    // CreateEnvironmentOn reports as ERROR_MOD_NOT_FOUND.
    static const CreateCoreWebView2EnvironmentWithOptionsFn factory = [] {
        wchar_t path[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path, length);
        folder.resize(folder.find_last_of(L"\\/") + 1);
        HMODULE library = LoadLibraryW((folder + L"WebView2Loader.dll").c_str());
        return library ? reinterpret_cast<CreateCoreWebView2EnvironmentWithOptionsFn>(
                             reinterpret_cast<void*>(GetProcAddress(
                                 library, "CreateCoreWebView2EnvironmentWithOptions")))
                       : nullptr;
    }();
    return factory;
}

ComPtr<ICoreWebView2Environment> CreateEnvironmentOn(const std::wstring& folder, HRESULT* result) {
    ComPtr<ICoreWebView2Environment> environment;
    bool done = false;
    // What the caller sees if the callback does not come within the minute: E_PENDING and a null
    // environment.
    HRESULT outcome = E_PENDING;
    auto handler = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Environment* created) {
            outcome = hr;
            environment = created;
            done = true;
            return S_OK;
        });
    auto factory = EnvironmentFactory();
    HRESULT started = factory ? factory(nullptr, folder.c_str(), nullptr, handler.Get())
                              : HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    if (FAILED(started)) {
        outcome = started;
    } else {
        PumpUntil([&] { return done; }, 60000);
    }
    if (result) {
        *result = outcome;
    }
    return environment;
}

HWND View::ViewWindow() const {
    return GetWindow(window, GW_CHILD);
}

View::~View() {
    // The controller is closed while its parent window still exists; then the references go, and
    // the window last.
    if (controller) {
        controller->Close();
    }
    webView.Reset();
    controller.Reset();
    if (window) {
        DestroyWindow(window);
    }
}

std::unique_ptr<View> CreateView(ICoreWebView2Environment* environment, int width, int height,
                                 bool inPrivate) {
    // A window class can be registered under one name only once per process, so the static does it
    // on the first call.
    static const ATOM registered = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QBRuntimeTestHost";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    auto view = std::make_unique<View>();
    // Width and height mean the client area. The frame is added around them so that the bounds
    // given to the controller below fill the window exactly.
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    view->window = CreateWindowExW(0, L"QBRuntimeTestHost", L"runtime test",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(view->window, SW_SHOW);
    bool done = false;
    HRESULT outcome = E_PENDING;
    auto handler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&](HRESULT hr, ICoreWebView2Controller* created) {
            outcome = hr;
            view->controller = created;
            done = true;
            return S_OK;
        });
    // Stays in place if any step towards private mode fails, so a private view is either made as
    // asked or not at all, never replaced by an ordinary one.
    HRESULT started = E_NOINTERFACE;
    if (inPrivate) {
        ComPtr<ICoreWebView2Environment10> withOptions;
        ComPtr<ICoreWebView2ControllerOptions> options;
        if (SUCCEEDED(environment->QueryInterface(IID_PPV_ARGS(&withOptions))) &&
            SUCCEEDED(withOptions->CreateCoreWebView2ControllerOptions(&options)) &&
            SUCCEEDED(options->put_IsInPrivateModeEnabled(TRUE))) {
            started = withOptions->CreateCoreWebView2ControllerWithOptions(
                view->window, options.Get(), handler.Get());
        }
    } else {
        started = environment->CreateCoreWebView2Controller(view->window, handler.Get());
    }
    if (FAILED(started) || !PumpUntil([&] { return done; }) || FAILED(outcome) ||
        !view->controller) {
        return nullptr;
    }
    view->controller->get_CoreWebView2(&view->webView);
    view->controller->put_Bounds(RECT{0, 0, width, height});
    view->controller->put_IsVisible(TRUE);
    return view;
}

// The return value says that the navigation completed in time, not that the page loaded: one that
// ends in an error returns true and puts FALSE in success. If Navigate itself fails, success is
// left untouched.
bool NavigateAndWait(ICoreWebView2* webView, const std::wstring& url, bool* success) {
    bool started = false;
    bool done = false;
    BOOL ok = FALSE;
    EventRegistrationToken token{};
    // A navigation still open (one that became a download, say) completes, cancelled, as this
    // one starts: only a completion after this one's start is its own.
    auto starting = Handler<ICoreWebView2NavigationStartingEventHandler>(
        [&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {
            started = true;
            return S_OK;
        });
    auto handler = Handler<ICoreWebView2NavigationCompletedEventHandler>(
        [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            if (started) {
                args->get_IsSuccess(&ok);
                done = true;
            }
            return S_OK;
        });
    // Handlers cannot be removed: these are muted once they have seen their navigation.
    auto live = std::make_shared<bool>(true);
    // The inner handlers refer to locals of this call, while the registered wrappers outlive it.
    // The shared flag is held by value, so a later navigation of the same view finds it false and
    // never reaches those locals.
    auto guardedStart = Handler<ICoreWebView2NavigationStartingEventHandler>(
        [live, starting](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
            return *live ? starting->Invoke(sender, args) : S_OK;
        });
    auto guarded = Handler<ICoreWebView2NavigationCompletedEventHandler>(
        [live, handler](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) {
            return *live ? handler->Invoke(sender, args) : S_OK;
        });
    webView->add_NavigationStarting(guardedStart.Get(), &token);
    webView->add_NavigationCompleted(guarded.Get(), &token);
    if (FAILED(webView->Navigate(url.c_str()))) {
        *live = false;
        return false;
    }
    bool finished = PumpUntil([&] { return done; });
    *live = false;
    if (success) {
        *success = ok;
    }
    return finished;
}

std::string Evaluate(ICoreWebView2* webView, const std::wstring& script) {
    bool done = false;
    std::string result;
    auto handler =
        Handler<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT hr, LPCWSTR json) {
            // The result is JSON, so a script that yields the string a gives it with its quotes.
            // "<failed>" is not valid JSON and cannot be mistaken for a script's own result.
            result = SUCCEEDED(hr) && json ? Utf8(json) : "<failed>";
            done = true;
            return S_OK;
        });
    if (FAILED(webView->ExecuteScript(script.c_str(), handler.Get()))) {
        return "<failed>";
    }
    PumpUntil([&] { return done; });
    return result;
}

std::vector<BrowserProcess> BrowserProcessesOn(const std::wstring& folder) {
    std::string needle = "--user-data-dir=" + rt::NativePath(folder);
    std::vector<BrowserProcess> found;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return found;
    }
    do {
        std::wstring name = entry.cFileName;
        // Entries of /proc named by digits alone are processes; the name is the process id.
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        HANDLE file =
            CreateFileW((L"Z:\\proc\\" + name + L"\\cmdline").c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        // The process may have ended since it was listed.
        if (file == INVALID_HANDLE_VALUE) {
            continue;
        }
        std::string text;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
            text.append(buffer, read);
        }
        CloseHandle(file);
        // Chromium's own processes only (the script that started it names the folder too).
        std::string program = text.substr(0, text.find('\0'));
        // Arguments in cmdline are separated by zero bytes. They become spaces once the program
        // name has been cut off at the first one, so callers can search for " --type=" as plain
        // text.
        for (char& c : text) {
            if (c == '\0') {
                c = ' ';
            }
        }
        if (text.find(needle) != std::string::npos && program.find("chrom") != std::string::npos) {
            found.push_back({std::stoi(name), text});
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return found;
}

std::vector<std::string> BrowserCommandLines(const std::wstring& folder) {
    std::vector<std::string> lines;
    for (const auto& process : BrowserProcessesOn(folder)) {
        lines.push_back(process.commandLine);
    }
    return lines;
}

// Returns as soon as bash has started and does not wait for the script. The argument, when given,
// reaches the script as $0, because that is where bash puts the first word after the -c text.
bool StartUnixShell(const std::wstring& script, const std::wstring& argument) {
    std::wstring line = L"Z:\\bin\\bash -c " + rt::QuoteArgument(script);
    if (!argument.empty()) {
        line += L" " + rt::QuoteArgument(argument);
    }
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(L"Z:\\bin\\bash", line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started)) {
        return false;
    }
    rt::CloseStartedProcessHandles(started);
    return true;
}

namespace {

// A Linux process: only the system's own shell reaches it from here.
bool KillLinuxProcess(int pid) {
    // True means that the shell was started, not that the process is gone. A caller that needs it
    // gone has to wait for that.
    return StartUnixShell(L"kill -KILL " + std::to_wstring(pid));
}

} // namespace

bool KillBrowserOn(const std::wstring& folder) {
    for (const auto& process : BrowserProcessesOn(folder)) {
        // Chromium's child processes carry a --type= switch and the main browser process does not,
        // so the first one without it is the browser.
        if (process.commandLine.find(" --type=") == std::string::npos) {
            return KillLinuxProcess(process.pid);
        }
    }
    return false;
}

int KillRenderersOn(const std::wstring& folder) {
    int killed = 0;
    for (const auto& process : BrowserProcessesOn(folder)) {
        if (process.commandLine.find(" --type=renderer") != std::string::npos &&
            KillLinuxProcess(process.pid)) {
            ++killed;
        }
    }
    return killed;
}

// Counts every Chromium process on the folder, renderers and other children included, so 0 means
// that the whole tree has ended.
int CountBrowsersOn(const std::wstring& folder) {
    return static_cast<int>(BrowserCommandLines(folder).size());
}

void EngineSuite::SetUpTestSuite() {
    server = new HttpServer();
    // Must be set before the environment is created, since Chromium takes its arguments when it
    // starts.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    folder = new TempFolder();
    HRESULT result = E_FAIL;
    // Detach hands the reference to the suite's plain pointer; TearDownTestSuite releases it.
    environment = CreateEnvironmentOn(folder->Path(), &result).Detach();
    ASSERT_TRUE(environment) << std::hex << result;
}

void EngineSuite::TearDownTestSuite() {
    if (environment) {
        environment->Release();
        environment = nullptr;
    }
    // Releasing the environment ends its Chromium.
    EXPECT_TRUE(PumpUntil([] { return CountBrowsersOn(folder->Path()) == 0; }, 15000));
    // The folder goes after the wait, as running processes would still hold files in it. The wait
    // is an EXPECT, so folder and server are deleted even when it fails.
    delete folder;
    folder = nullptr;
    delete server;
    server = nullptr;
}

void EngineSuite::SetUp() {
    ASSERT_TRUE(environment);
    view = CreateView(environment);
    ASSERT_TRUE(view);
    webView = view->webView.Get();
}

std::vector<std::string> EngineSuite::SeenFor(const std::string& host) {
    std::vector<std::string> seen;
    for (const auto& request : server->Requests()) {
        // A prefix test that includes the slash: "a.test/x" gives "/x" for a.test, while "a.test
        // (tls)" and longer host names do not match.
        if (request.rfind(host + "/", 0) == 0) {
            seen.push_back(request.substr(host.size()));
        }
    }
    return seen;
}

int RunChildEnvironment(const std::wstring& folder) {
    HRESULT result = E_FAIL;
    auto environment = CreateEnvironmentOn(folder, &result);
    if (!environment) {
        // Tells the parent by exit code that no environment came up; the kill below ends with 0.
        return 2;
    }
    // Killed with the environment alive: nothing of ours runs at exit.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

namespace {

// Stands in for a crash handler that keeps the crashed process (the debugger Wine starts does).
LONG WINAPI HoldTheCrashedProcess(EXCEPTION_POINTERS*) {
    Sleep(INFINITE);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

// Brings up an engine, leaves a marker file in the folder, then writes through a null pointer. The
// filter, installed before anything else, sleeps for good, so the crashed process stays until it
// is killed from outside.
int RunCrashingChild(const std::wstring& folder) {
    SetUnhandledExceptionFilter(&HoldTheCrashedProcess);
    auto environment = CreateEnvironmentOn(folder);
    if (!environment) {
        return 2;
    }
    // Tells the test that the engine is up and the crash comes now.
    CloseHandle(CreateFileW((folder + L"\\crashing").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr));
    *static_cast<volatile int*>(nullptr) = 1;
    return 0;
}

} // namespace qbtest
