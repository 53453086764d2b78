// openssl's test server with a fresh self-signed certificate (for "bad.test"), in a folder of
// its own: a site whose certificate does not verify, for the runtime's and the browser's tests.
#pragma once

#include "runtime_fixture.h"

#include <string>

namespace qbtest {

class SelfSignedServer {
public:
    SelfSignedServer();
    ~SelfSignedServer();
    bool Ready() const { return ready_; }
    int Port() const { return port_; }
    // "https://<host>:<port>/"
    std::wstring Url(const std::string& host) const;

private:
    static int FreePort();
    bool Listening() const;
    // Starts a command line under the system's own shell. Under Wine a Linux process cannot
    // be waited on: callers watch for its effect instead.
    static void RunBash(const std::string& command);

    TempFolder folder_;
    int port_ = 0;
    bool ready_ = false;
};

} // namespace qbtest
