// The engine is reachable by this process alone: a port file left behind names nothing we
// connect to, Chromium opens no DevTools port, a second Chromium on a profile in use leaves the
// live one's locks alone, and on Windows the pipe travels as two inherited handles.
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <winsock2.h>

#include <gtest/gtest.h>

namespace qbtest {
namespace {

bool FileExists(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(path.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(find);
    return true;
}

// A program posing as the engine: it listens where a stale port file points and counts who
// connected.
class FakeEngineListener {
public:
    FakeEngineListener() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(listener_, 16);
        int length = sizeof(address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~FakeEngineListener() { closesocket(listener_); }
    int Port() const { return port_; }
    // Connections made so far (the system completes them without an accept of ours).
    int TakeConnections() {
        int count = 0;
        for (;;) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            timeval now{0, 0};
            if (select(0, &ready, nullptr, nullptr, &now) != 1) {
                return count;
            }
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return count;
            }
            closesocket(client);
            ++count;
        }
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
};

TEST(EngineSecurity, AStalePortFileIsIgnoredAndAChromiumOfOurOwnStarts) {
    HttpServer server;
    server.Add("/own", "<title>own</title>");
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    TempFolder folder;
    FakeEngineListener fake;
    WriteFileBytes(folder.Path() + L"\\DevToolsActivePort",
                   std::to_string(fake.Port()) + "\n/devtools/browser/left-behind\n");
    {
        auto environment = CreateEnvironmentOn(folder.Path());
        ASSERT_TRUE(environment);
        auto view = CreateView(environment.Get());
        ASSERT_TRUE(view);
        bool success = false;
        ASSERT_TRUE(NavigateAndWait(view->webView.Get(), server.Url("a.test", "/own"), &success));
        EXPECT_TRUE(success);
        EXPECT_EQ("\"own\"", Evaluate(view->webView.Get(), L"document.title"));

        // The main process carries the DevTools switches (its helpers carry none).
        int mainProcesses = 0;
        for (const auto& line : BrowserCommandLines(folder.Path())) {
            EXPECT_EQ(std::string::npos, line.find("--remote-debugging-port")) << line;
            if (line.find(" --type=") == std::string::npos) {
                ++mainProcesses;
                EXPECT_NE(std::string::npos, line.find("--remote-debugging-pipe")) << line;
            }
        }
        EXPECT_EQ(1, mainProcesses);
    }
    EXPECT_EQ(0, fake.TakeConnections());
    EXPECT_TRUE(PumpUntil([&] { return CountBrowsersOn(folder.Path()) == 0; }, 15000));
}

TEST(EngineSecurity, AChromiumFindingTheProfileInUseEndsAndLeavesTheLiveOneAlone) {
    TempFolder folder;
    auto environment = CreateEnvironmentOn(folder.Path());
    ASSERT_TRUE(environment);
    // Chromium writes this file exactly when it opens a port: it has none.
    EXPECT_FALSE(FileExists(folder.Path() + L"\\DevToolsActivePort"));

    // What a second copy of the host would start on the same profile, twice: each finds the
    // profile locked and ends at once, which the second would not if the first had removed the
    // live Chromium's lock.
    rt::BrowserRequest request = rt::ReadBrowserRequest(L"");
    std::wstring executable = rt::FindBrowserExecutable(request.executableFolder);
    for (int attempt = 0; attempt < 2; ++attempt) {
        rt::LaunchedBrowser other;
        rt::pipe::MessagePipe pipe;
        std::string error;
        ASSERT_TRUE(rt::LaunchBrowser(executable, request.additionalArguments, folder.Path(),
                                      folder.Path() + L"\\other.log", &other, &pipe, &error))
            << error;
        EXPECT_TRUE(rt::WaitForBrowserExit(other, 20000)) << "attempt " << attempt;
        rt::CloseLifeline(other);
    }

    // The live Chromium still serves its environment.
    auto view = CreateView(environment.Get());
    ASSERT_TRUE(view);
    EXPECT_EQ("2", Evaluate(view->webView.Get(), L"1 + 1"));
}

TEST(EngineSecurity, OnWindowsTheEngineTalksOverTwoInheritedPipeHandles) {
    TempFolder folder;
    TempFolder browserFolder;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(CopyFileW(self, (browserFolder.Path() + L"\\chrome.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", browserFolder.Path().c_str());
    HRESULT result = E_FAIL;
    auto environment = CreateEnvironmentOn(folder.Path(), &result);
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_HRESULT_SUCCEEDED(result);
    ASSERT_TRUE(environment);
    environment.Reset();
    // Released: the runtime closed the browser and waited for it to end.
    std::string calls = ReadFileBytes(browserFolder.Path() + L"\\calls.txt");
    for (const char* method : {"Target.setAutoAttach", "Browser.getVersion", "Browser.close"}) {
        EXPECT_NE(std::string::npos, calls.find(method)) << method << " in " << calls;
    }
}

} // namespace
} // namespace qbtest
