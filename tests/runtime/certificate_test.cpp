// Certificate errors against this machine's Chromium: an HTTPS server with a self-signed
// certificate (made with openssl when the test starts) gives Chromium's own error page for a
// page and a failed request for a picture, and the handler hears of both.
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <gtest/gtest.h>
#include <winsock2.h>

namespace qbtest {
namespace {

// openssl's test server with a fresh self-signed certificate, in a folder of its own.
class SelfSignedServer {
public:
    SelfSignedServer() {
        port_ = FreePort();
        std::string dir = rt::NativePath(folder_.Path());
        // Ends by itself after a while should the test never stop it.
        std::string script =
            "cd '" + dir +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -days 1 "
            "-subj /CN=bad.test -keyout key.pem -out cert.pem >/dev/null 2>&1 && "
            "{ timeout 600 openssl s_server -quiet -www -accept " +
            std::to_string(port_) +
            " -cert cert.pem -key key.pem >/dev/null 2>&1 </dev/null & echo $! > server.pid; }";
        RunBash(script);
        ready_ = PumpUntil([this] { return Listening(); }, 20000);
    }
    ~SelfSignedServer() {
        RunBash("cd '" + rt::NativePath(folder_.Path()) + "' && kill $(cat server.pid)");
        PumpUntil([this] { return !Listening(); }, 5000);
    }
    bool Ready() const { return ready_; }
    int Port() const { return port_; }

private:
    static int FreePort() {
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        int length = sizeof(address);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        closesocket(probe);
        return ntohs(address.sin_port);
    }
    bool Listening() const {
        SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port_));
        bool connected =
            connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        closesocket(probe);
        return connected;
    }
    // Starts a command line under the system's own shell. Under Wine a Linux process cannot
    // be waited on: callers watch for its effect instead.
    static void RunBash(const std::string& command) {
        std::wstring line = L"Z:\\bin\\bash -c \"" + rt::Widen(command) + L"\"";
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION process{};
        if (CreateProcessW(L"Z:\\bin\\bash", line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }

    TempFolder folder_;
    int port_ = 0;
    bool ready_ = false;
};

using CertificateErrors = EngineSuite;

TEST_F(CertificateErrors, ThePageGetsChromiumsErrorPageAndAPictureFails) {
    SelfSignedServer bad;
    ASSERT_TRUE(bad.Ready());
    ComPtr<ICoreWebView2_14> webView14;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView14)));
    int errors = 0;
    std::vector<HRESULT> answers;
    webView14->add_ServerCertificateErrorDetected(
        Handler<ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
                ++errors;
                answers.push_back(
                    args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW));
                answers.push_back(
                    args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT));
                return S_OK;
            })
            .Get(),
        nullptr);

    std::wstring page = L"https://bad.test:" + std::to_wstring(bad.Port()) + L"/";
    bool success = true;
    ASSERT_TRUE(NavigateAndWait(webView, page, &success));
    EXPECT_FALSE(success);
    EXPECT_EQ(1, errors);
    // Going on regardless is not offered; the default is.
    EXPECT_EQ((std::vector<HRESULT>{E_NOTIMPL, S_OK}), answers);
    std::string text = Evaluate(webView, L"document.body.innerText");
    EXPECT_NE(std::string::npos, text.find("ERR_CERT_AUTHORITY_INVALID")) << text;
    LPWSTR source = nullptr;
    webView->get_Source(&source);
    EXPECT_EQ(page, TakeString(source));

    server->Add("/picture", "<title>waiting</title><img src='" + rt::Narrow(page) +
                                "x.png' onerror='document.title = \"failed\"' "
                                "onload='document.title = \"loaded\"'>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/picture"), &success));
    EXPECT_TRUE(success);
    EXPECT_TRUE(PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"failed\""; }));
    EXPECT_EQ(2, errors);
}

} // namespace
} // namespace qbtest
