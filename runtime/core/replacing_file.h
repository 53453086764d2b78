// A file written whole or not at all: the bytes go to a new file beside the target, which takes
// the target's place only when everything is written. Whatever was at the target stays until
// then, and stays for good when writing fails.
#pragma once

#include <windows.h>

#include <string>

namespace rt {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile(); // a file not committed is deleted
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts the new file in the target's folder. The target must be an absolute path.
    HRESULT Open(const std::wstring& target);
    HRESULT Append(const void* data, size_t size);
    // Puts the written file in the target's place (replacing a file there); the writer is done
    // with either outcome.
    HRESULT Commit();

private:
    void Discard();

    std::wstring target_;
    std::wstring temporary_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

// What a failed file-system call says, as an HRESULT (E_FAIL when it says nothing).
HRESULT LastErrorResult();

} // namespace rt
