// A file's parsed contents kept in memory and parsed again only when the file changed: for
// readers that run often (every keystroke in the address bar) over files that may be large.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

// What tells one state of a file from another without reading it: whether it is there, its size
// and last-write time, and how often this process has written it (two writes within the clock's
// resolution can leave the same size and time).
struct FileStamp {
    bool exists = false;
    ULONGLONG size = 0;
    ULONGLONG written = 0;
    unsigned long long ownWrites = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::wstring& path);

template <class T> class CachedFile {
public:
    // read turns the file at a path (missing or not) into the value; it is the store's own
    // reader, which reads no more of the file than the store keeps.
    explicit CachedFile(std::function<T(const std::wstring& path)> read) : read_(std::move(read)) {}

    // The value of the file at path as it is now; reads it only when its stamp changed.
    const T& Get(const std::wstring& path) {
        const FileStamp stamp = StampOf(path);
        if (!loaded_ || path != path_ || !(stamp == stamp_)) {
            value_ = read_(path);
            path_ = path;
            stamp_ = stamp;
            loaded_ = true;
        }
        return value_;
    }

private:
    std::function<T(const std::wstring&)> read_;
    std::wstring path_;
    FileStamp stamp_;
    T value_{};
    bool loaded_ = false;
};
