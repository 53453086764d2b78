// The test executable playing Chromium as it runs on Windows: DevTools on two inherited pipe
// handles, every message ended by a NUL. It answers what the runtime asks at start and leaves at
// Browser.close or when its input ends.
#include "runtime_fixture.h"

#include "pipe/message_pipe.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace qbtest {

namespace {

// The terminating NUL is counted in text.size(), so a write that falls short by even that one byte
// returns false.
bool WriteMessage(HANDLE out, const nlohmann::json& message) {
    std::string text = message.dump();
    text.push_back('\0');
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

} // namespace

// Takes two decimal handle values joined by a comma, the input first: L"412,416" reads from 412
// and writes to 416. Without a comma it returns 3, and a part that does not start with a number
// makes stoull throw. Any other way out returns 0.
int RunFakePipeEngine(const std::wstring& handles) {
    size_t comma = handles.find(L',');
    if (comma == std::wstring::npos) {
        return 3;
    }
    auto in =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::stoull(handles.substr(0, comma))));
    auto out =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::stoull(handles.substr(comma + 1))));
    wchar_t exe[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring calls(exe, length);
    // Keeps the last separator, so the record lands beside the executable.
    calls.resize(calls.find_last_of(L"\\/") + 1);
    calls += L"calls.txt";
    FILE* record = _wfopen(calls.c_str(), L"w");

    rt::pipe::NulFramer framer;
    char buffer[65536];
    DWORD read = 0;
    // One read may hold half a message or several. The framer keeps the unfinished rest between
    // reads, and the inner loop drains each complete message before reading again.
    while (ReadFile(in, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        framer.Append(buffer, read);
        std::string text;
        while (framer.Next(text)) {
            // The false turns parse exceptions off: bad JSON comes back as a discarded value,
            // which is not an object and is skipped.
            auto message = nlohmann::json::parse(text, nullptr, false);
            if (!message.is_object() || !message.contains("id")) {
                continue;
            }
            std::string method = message.value("method", std::string());
            if (record) {
                std::fprintf(record, "%s\n", method.c_str());
                // Flushed per call, so the lines can be read while this process still runs.
                std::fflush(record);
            }
            nlohmann::json result = nlohmann::json::object();
            if (method == "Browser.getVersion") {
                result = {{"product", "FakeEngine/1.0"},
                          {"userAgent", "Mozilla/5.0 (Windows NT 10.0) HeadlessChrome/1.0"}};
            }
            WriteMessage(out, {{"id", message["id"]}, {"result", result}});
            // Checked after the reply is written, so the caller gets its answer before the process
            // leaves.
            if (method == "Browser.close") {
                if (record) {
                    std::fclose(record);
                }
                return 0;
            }
        }
    }
    if (record) {
        std::fclose(record);
    }
    return 0;
}

} // namespace qbtest
