// Helpers of the runtime tests: a message pump with a deadline, temporary folders, a loopback
// HTTP server, handler objects from lambdas, and environments and controllers on real Chromium.
#pragma once

#include "objects/com_object.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qbtest {

using rt::ComPtr;

// Pumps the GUI thread's messages until done() holds or timeoutMs passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
void PumpFor(int milliseconds);

// A fresh folder under the temporary folder, removed with everything in it at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// What the server answers for one path.
struct Route {
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::string headers; // more header lines, each ending in CR LF
    // Sends only this many bytes of the body, then drops the connection.
    size_t dropAfter = std::string::npos;
    // Sends only this many bytes of the body, then holds the connection until the server stops.
    size_t holdAfter = std::string::npos;
    // Sends the body in pieces of this many bytes with a pause between them: a slow server.
    size_t pieceBytes = 0;
    int pieceGapMs = 0;
};

// Serves fixed pages on 127.0.0.1 from a thread of its own. Host names *.test map to it.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    void Add(const std::string& path, const std::string& html);
    void Add(const std::string& path, Route route);
    int Port() const { return port_; }
    // "http://<host>:<port><path>"
    std::wstring Url(const std::string& host, const std::string& path) const;
    // "<host><path>" of every request so far, the host without its port, the path without query;
    // "<server name> (tls)" for a connection that opened with a TLS handshake.
    std::vector<std::string> Requests();

private:
    void Serve();
    void Answer(uintptr_t client);
    uintptr_t listener_ = ~uintptr_t(0);
    int port_ = 0;
    std::map<std::string, Route> pages_;
    std::vector<std::string> requests_;
    std::mutex lock_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> answering_; // one per connection; the serving thread alone adds
};

// A COM handler object around a lambda: Handler<ICoreWebView2…Handler>(lambda).
template <typename Method> struct InvokeOf;
template <typename C, typename... A> struct InvokeOf<HRESULT (STDMETHODCALLTYPE C::*)(A...)> {
    template <typename I> class Object : public rt::ComObject<I> {
    public:
        explicit Object(std::function<HRESULT(A...)> fn) : fn_(std::move(fn)) {}
        HRESULT STDMETHODCALLTYPE Invoke(A... args) override { return fn_(args...); }

    private:
        std::function<HRESULT(A...)> fn_;
    };
};
template <typename I, typename F> ComPtr<I> Handler(F fn) {
    using Object = typename InvokeOf<decltype(&I::Invoke)>::template Object<I>;
    return rt::MakeCom<Object>(std::move(fn));
}

std::wstring TakeString(LPWSTR text); // frees it with CoTaskMemFree
std::string Utf8(const std::wstring& text);
// A whole file's bytes; empty when it cannot be opened (another process may be writing it).
std::string ReadFileBytes(const std::wstring& path);
// Writes bytes as the whole of the file, replacing what was there.
void WriteFileBytes(const std::wstring& path, const std::string& bytes);

CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory();
// Creates an environment on folder (pumping until it completes); null on failure.
ComPtr<ICoreWebView2Environment> CreateEnvironmentOn(const std::wstring& folder,
                                                     HRESULT* result = nullptr);

// A shown top-level window with a visible controller filling width x height of it.
struct View {
    HWND window = nullptr;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webView;
    HWND ViewWindow() const; // the runtime's child window that paints the page
    ~View();
};
std::unique_ptr<View> CreateView(ICoreWebView2Environment* environment, int width = 480,
                                 int height = 360, bool inPrivate = false);

// Navigates and pumps until NavigationCompleted; false on timeout.
bool NavigateAndWait(ICoreWebView2* webView, const std::wstring& url, bool* success = nullptr);
// Runs a script and pumps until its JSON result is in (empty on timeout).
std::string Evaluate(ICoreWebView2* webView, const std::wstring& script);

// Processes whose command line names folder (the Chromium started for it), and their command
// lines with the arguments separated by spaces.
int CountBrowsersOn(const std::wstring& folder);
std::vector<std::string> BrowserCommandLines(const std::wstring& folder);
struct BrowserProcess {
    int pid; // the Linux process id
    std::string commandLine;
};
std::vector<BrowserProcess> BrowserProcessesOn(const std::wstring& folder);
// Kills the main Chromium process of folder as a crash would (SIGKILL); false when there is none.
bool KillBrowserOn(const std::wstring& folder);
// Starts the system's shell on script, with argument as its $0 when given. Nothing can wait for
// it: Wine gives no handle of a Unix process.
bool StartUnixShell(const std::wstring& script, const std::wstring& argument = {});
// Kills every page process (renderer) of folder's Chromium; returns how many it killed.
int KillRenderersOn(const std::wstring& folder);

// A suite of cases on one environment (one Chromium, started once for the suite) with host names
// *.test mapped to a loopback server, and a view for each case.
class EngineSuite : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override { view.reset(); }

    // Paths of the requests the server saw for host ("/path"), oldest first.
    static std::vector<std::string> SeenFor(const std::string& host);

    static inline HttpServer* server = nullptr;
    static inline TempFolder* folder = nullptr; // the environment's user data folder
    static inline ICoreWebView2Environment* environment = nullptr;
    std::unique_ptr<View> view;
    ICoreWebView2* webView = nullptr;
};

// The child roles of the test executable (see main.cpp).
int RunChildEnvironment(const std::wstring& folder);
int RunCrashingChild(const std::wstring& folder);
// A stand-in for Chromium on Windows: speaks DevTools on the two pipe handles named by
// --remote-debugging-io-pipes=<in>,<out> and notes each method it gets in calls.txt beside
// itself.
int RunFakePipeEngine(const std::wstring& handles);

} // namespace qbtest
