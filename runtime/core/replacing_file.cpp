/*
 * Writes a file through a temporary one in the target's folder: Open creates it, Append fills it,
 * and Commit flushes, closes and renames it over the target. A failed write or commit goes through
 * Discard, which closes and deletes the temporary file; later calls then return E_UNEXPECTED until
 * Open succeeds again.
 */
#include "core/replacing_file.h"

#include <shlwapi.h>

namespace rt {

HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

ReplacingFile::~ReplacingFile() {
    Discard();
}

void ReplacingFile::Discard() {
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (!temporary_.empty()) {
        DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

HRESULT ReplacingFile::Open(const std::wstring& target) {
    Discard();
    if (target.empty() || PathIsRelativeW(target.c_str())) {
        return E_INVALIDARG;
    }
    const size_t slash = target.find_last_of(L"\\/");
    // Refuses a path without a file name: in "C:\data\" the last slash is at 7 and the size is 8.
    if (slash == std::wstring::npos || slash + 1 == target.size()) {
        return E_INVALIDARG;
    }
    // Beside the target, so that putting it in place is a rename within one volume.
    const std::wstring folder = target.substr(0, slash + 1);
    wchar_t name[MAX_PATH + 16] = {};
    if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"qbw", 0, name)) {
        return LastErrorResult();
    }
    // Recorded before opening, since GetTempFileNameW has already created the file and Discard
    // must be able to delete it.
    temporary_ = name;
    file_ = CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        // Read before Discard, whose own system calls may overwrite the thread's last error.
        const HRESULT failure = LastErrorResult();
        Discard();
        return failure;
    }
    target_ = target;
    return S_OK;
}

HRESULT ReplacingFile::Append(const void* data, size_t size) {
    if (file_ == INVALID_HANDLE_VALUE) {
        return E_UNEXPECTED;
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD piece = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file_, bytes, piece, &written, nullptr) || written == 0) {
            const HRESULT failure = LastErrorResult();
            Discard();
            return failure;
        }
        bytes += written;
        size -= written;
    }
    return S_OK;
}

HRESULT ReplacingFile::Commit() {
    if (file_ == INVALID_HANDLE_VALUE) {
        return E_UNEXPECTED;
    }
    // Flushed before the rename, so the target's name never points to unwritten data; closed too,
    // as the handle shares no access.
    const bool flushed = FlushFileBuffers(file_) != FALSE;
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    if (!flushed || !MoveFileExW(temporary_.c_str(), target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const HRESULT failure = LastErrorResult();
        Discard();
        return failure;
    }
    temporary_.clear();
    return S_OK;
}

} // namespace rt
