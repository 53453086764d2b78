/*
 * Runs an openssl TLS server through bash for the lifetime of one object. The constructor picks a
 * port, has the script write key and certificate into folder_ and start the server in the
 * background, then pumps messages until the port accepts a connection. The destructor kills the
 * process by the id saved in server.pid and waits for the port to close. A failed start shows only
 * as Ready() being false.
 */
#include "self_signed_server.h"

#include "browser/launcher.h"

#include <winsock2.h>

namespace qbtest {

SelfSignedServer::SelfSignedServer() {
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

SelfSignedServer::~SelfSignedServer() {
    // folder_ is destroyed after this body, so server.pid still exists when the shell reads it.
    RunBash("cd '" + rt::NativePath(folder_.Path()) + "' && kill $(cat server.pid)");
    PumpUntil([this] { return !Listening(); }, 5000);
}

std::wstring SelfSignedServer::Url(const std::string& host) const {
    return L"https://" + rt::Widen(host) + L":" + std::to_wstring(port_) + L"/";
}

int SelfSignedServer::FreePort() {
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system choose; getsockname reads the choice back.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    int length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(probe);
    return ntohs(address.sin_port);
}

bool SelfSignedServer::Listening() const {
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port_));
    bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    closesocket(probe);
    return connected;
}

void SelfSignedServer::RunBash(const std::string& command) {
    // The command goes inside double quotes, so it must contain none itself.
    std::wstring line = L"Z:\\bin\\bash -c \"" + rt::Widen(command) + L"\"";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    if (CreateProcessW(L"Z:\\bin\\bash", line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process)) {
        rt::CloseStartedProcessHandles(process);
    }
}

} // namespace qbtest
