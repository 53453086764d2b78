#include "store/data_folder.h"

#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

std::wstring& OverriddenFolder() {
    static std::wstring folder;
    return folder;
}

// Used only when the shell cannot name the local application-data folder: the browser then
// keeps its data beside the executable rather than failing to start.
std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : folder.substr(0, slash);
}

// Closes a kernel handle when the scope ends.
struct FileHandle {
    HANDLE handle;
    explicit FileHandle(HANDLE h) : handle(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) {
            CloseHandle(handle);
        }
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

// The text form of the SID of the user the process runs as; empty when it cannot be read.
std::wstring CurrentUserSidText() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return L"";
    }
    std::wstring text;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

// Whether the process runs on Wine: its ntdll names its version.
bool OnWine() {
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// The SID that stands for nobody: no process's token holds it.
constexpr wchar_t kNobodySid[] = L"S-1-0-0";

// A descriptor that gives the user the rights named in SDDL and nobody else any, not taken from
// the folder above.
//
// Wine keeps no descriptor beside a Unix file: it makes the file's mode from the one the file is
// created with, and reads the mode back as one. An entry for a SID of the process's own token
// (the user's, or any of its groups') gives the owner's bits and the group's alike: the user's
// entry alone makes rw-rw---- (rw-r----- under a umask of 022). Only an entry for the
// descriptor's owner, when that owner is no SID of the token, gives the owner's bits alone, and
// then the token's entries give none. So on Wine the owner named is nobody, with an entry that
// makes the bits (rw-------, a folder rwx------); the user's own entry beside it gives the
// Windows side its rights, as the mode read back does. Windows refuses an owner outside the
// token: there the user's entry is the whole descriptor.
struct UserOnlyDescriptor {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    UserOnlyDescriptor(const wchar_t* entry, bool ownedByNobody) {
        const std::wstring sid = CurrentUserSidText();
        const std::wstring user = L"(A;" + std::wstring(entry) + L";;;" + sid + L")";
        const std::wstring text = ownedByNobody
                                      ? L"O:" + std::wstring(kNobodySid) + L"D:P(A;" +
                                            std::wstring(entry) + L";;;" + kNobodySid + L")" + user
                                      : L"D:P" + user;
        if (!sid.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                text.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
            attributes.lpSecurityDescriptor = descriptor;
        }
    }
    UserOnlyDescriptor(const UserOnlyDescriptor&) = delete;
    UserOnlyDescriptor& operator=(const UserOnlyDescriptor&) = delete;
    ~UserOnlyDescriptor() { LocalFree(descriptor); }
    SECURITY_ATTRIBUTES* get() { return descriptor ? &attributes : nullptr; }
};

// Set once a creation was refused for the owner named (a Wine that checks owners as Windows
// does): from then on the descriptors are the user's entry alone.
std::atomic<bool> NobodyOwnerRefused{false};

bool OwnedByNobody() {
    return OnWine() && !NobodyOwnerRefused.load();
}

// Everything, passed on to what the folder holds.
constexpr wchar_t kFolderEntry[] = L"OICI;FA";
// Reading, writing, replacing and deleting; a data file is nothing to run.
constexpr wchar_t kFileEntry[] = L";FRFWSDRCWDWO";

// Runs create with the attributes of the kind; when the platform refuses their owner, once more
// with the user's entry alone.
template <class Create>
bool CreateUserOnly(SECURITY_ATTRIBUTES* (*access)(), const Create& create) {
    if (create(access())) {
        return true;
    }
    if (GetLastError() != ERROR_INVALID_OWNER || !OwnedByNobody()) {
        return false;
    }
    NobodyOwnerRefused = true;
    return create(access());
}

// A data folder that an earlier version made on Wine kept its group's bits: once a run it gets
// the folder descriptor too, whose bits close what it holds to others as well.
void CloseEarlierDataFolder(const std::wstring& folder) {
    static std::mutex lock;
    static std::wstring closed;
    const std::lock_guard guard(lock);
    if (!OwnedByNobody() || folder == closed) {
        return;
    }
    closed = folder;
    if (SECURITY_ATTRIBUTES* access = UserOnlyFolderAccess()) {
        SetFileSecurityW(folder.c_str(),
                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                             PROTECTED_DACL_SECURITY_INFORMATION,
                         access->lpSecurityDescriptor);
    }
}

} // namespace

SECURITY_ATTRIBUTES* UserOnlyFolderAccess() {
    static UserOnlyDescriptor nobodyOwns(kFolderEntry, true), plain(kFolderEntry, false);
    return OwnedByNobody() ? nobodyOwns.get() : plain.get();
}

SECURITY_ATTRIBUTES* UserOnlyFileAccess() {
    static UserOnlyDescriptor nobodyOwns(kFileEntry, true), plain(kFileEntry, false);
    return OwnedByNobody() ? nobodyOwns.get() : plain.get();
}

bool CreateUserOnlyFolder(const std::wstring& folder, bool* existed) {
    if (existed) {
        *existed = false;
    }
    if (CreateUserOnly(UserOnlyFolderAccess, [&](SECURITY_ATTRIBUTES* access) {
            return CreateDirectoryW(folder.c_str(), access) != FALSE;
        })) {
        return true;
    }
    const bool there = GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed) {
        *existed = there;
    }
    return there;
}

HANDLE CreateUserOnlyFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE file = INVALID_HANDLE_VALUE;
    CreateUserOnly(UserOnlyFileAccess, [&](SECURITY_ATTRIBUTES* attributes) {
        file = CreateFileW(path.c_str(), access, share, attributes, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    return file;
}

std::wstring DataFolder() {
    std::wstring folder = OverriddenFolder();
    if (folder.empty()) {
        wchar_t base[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                       base))) {
            folder = base;
        } else {
            folder = ExecutableFolder();
        }
        folder += L"\\QuellisBrowser";
    }
    bool existed = false;
    if (CreateUserOnlyFolder(folder, &existed) && existed) {
        CloseEarlierDataFolder(folder);
    }
    return folder;
}

void OverrideDataFolder(const std::wstring& folder) {
    OverriddenFolder() = folder;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            size, nullptr, nullptr);
    }
    return bytes;
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(size > 0 ? size : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                            size);
    }
    return text;
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
    // Sizes are kept to a signed 32-bit count: a larger file is not read at all.
    constexpr size_t kLargest = 0x7FFFFFFF;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        (data.nFileSizeHigh != 0 || data.nFileSizeLow > kLargest)) {
        bytes.clear();
        return false;
    }
    return ReadFileHead(path, kLargest, bytes, nullptr);
}

bool FileIsMissing(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool ReadFileHead(const std::wstring& path, size_t maxBytes, std::string& bytes, bool* whole) {
    bytes.clear();
    if (whole) {
        *whole = false;
    }
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0) {
        return false;
    }
    const ULONGLONG fileSize = static_cast<ULONGLONG>(size.QuadPart);
    bytes.assign(static_cast<size_t>(std::min<ULONGLONG>(fileSize, maxBytes)), '\0');
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                      &read, nullptr) ||
            read == 0) {
            break;
        }
        done += read;
    }
    bytes.resize(done);
    if (whole) {
        *whole = done == fileSize;
    }
    return true;
}

namespace {

std::wstring DecodeStoreBytes(std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
    }
    return FromUtf8(bytes);
}

} // namespace

std::wstring ReadUtf8File(const std::wstring& path) {
    std::string bytes;
    ReadFileBytes(path, bytes);
    return DecodeStoreBytes(bytes);
}

std::wstring ReadUtf8FileHead(const std::wstring& path, size_t maxBytes, bool* whole) {
    std::string bytes;
    ReadFileHead(path, maxBytes, bytes, whole);
    return DecodeStoreBytes(bytes);
}

size_t Utf8Size(const std::wstring& text) {
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            bytes += 4; // a pair
            ++i;
        } else {
            bytes += 3; // also a lone surrogate, which the converter replaces by U+FFFD
        }
    }
    return bytes;
}

bool MoveFileReplacing(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

namespace {

// Creates or truncates the file, writes every byte and flushes it to the disk (unless told not
// to).
bool WriteAndFlush(const std::wstring& path, const std::string& bytes, bool flush = true) {
    // A new file is its user's alone: the records say where the user went and what they keep.
    FileHandle file(CreateUserOnlyFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    if (!file.valid()) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file.handle, bytes.data() + done, chunk, &wrote, nullptr) ||
            wrote != chunk) {
            return false;
        }
        done += wrote;
    }
    return !flush || FlushFileBuffers(file.handle) != FALSE;
}

// The filter lists' loader writes its cache from a worker thread: the counts take a lock.
std::mutex WriteCountsLock;

unsigned long long& WriteCountOf(const std::wstring& path) {
    static std::unordered_map<std::wstring, unsigned long long> counts;
    return counts[path];
}

} // namespace

unsigned long long FileWriteCount(const std::wstring& path) {
    const std::lock_guard lock(WriteCountsLock);
    return WriteCountOf(path);
}

namespace {

// Truncating the target in place would leave a torn file if the program or the machine stopped
// mid-write. The new content goes to a sibling file first (same folder, so the replace is a
// rename on one volume) and takes the target's place in one step; flushed, its bytes are on the
// disk before the rename makes them the file of record.
bool WriteThroughSibling(const std::wstring& path, const std::string& bytes,
                         const ReplaceFileStep& replace, bool flush) {
    {
        const std::lock_guard lock(WriteCountsLock);
        ++WriteCountOf(path);
    }
    const std::wstring temporary = path + L".tmp";
    if (!WriteAndFlush(temporary, bytes, flush) || !replace(temporary, path)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::wstring& path, const std::string& bytes,
                         const ReplaceFileStep& replace) {
    return WriteThroughSibling(path, bytes, replace, true);
}

bool WriteFileAtomicallyUnflushed(const std::wstring& path, const std::string& bytes) {
    return WriteThroughSibling(
        path, bytes,
        [](const std::wstring& from, const std::wstring& to) {
            return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        },
        false);
}

bool EditFileAtomically(const std::wstring& path,
                        const std::function<void(const std::wstring& copy)>& edit,
                        const ReplaceFileStep& replace) {
    ++WriteCountOf(path);
    std::string bytes;
    if (!ReadFileBytes(path, bytes) &&
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // Written afresh rather than copied: a copy keeps the old file's time stamp, and the
    // profile functions take an unchanged time stamp for an unchanged file.
    const std::wstring copy = path + L".new";
    if (!WriteAndFlush(copy, bytes)) {
        DeleteFileW(copy.c_str());
        return false;
    }
    edit(copy);
    bool flushed = false;
    {
        FileHandle file(CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        flushed = file.valid() && FlushFileBuffers(file.handle);
    }
    if (!flushed || !replace(copy, path)) {
        DeleteFileW(copy.c_str());
        return false;
    }
    return true;
}

bool WriteUtf8File(const std::wstring& path, const std::wstring& text) {
    return WriteFileAtomically(path, ToUtf8(text));
}
