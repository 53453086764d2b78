// A file's parsed contents kept in memory and parsed again only when the file changed: for
// readers that run often (every keystroke in the address bar) over files that may be large.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "store/data_folder.h"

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
    // parse turns the file's text (empty for a missing file) into the value.
    explicit CachedFile(std::function<T(const std::wstring& text)> parse)
        : parse_(std::move(parse)) {}

    // The value of the file at path as it is now; reads it only when its stamp changed.
    const T& Get(const std::wstring& path) {
        const FileStamp stamp = StampOf(path);
        if (!loaded_ || path != path_ || !(stamp == stamp_)) {
            value_ = parse_(ReadUtf8File(path));
            path_ = path;
            stamp_ = stamp;
            loaded_ = true;
        }
        return value_;
    }

private:
    std::function<T(const std::wstring&)> parse_;
    std::wstring path_;
    FileStamp stamp_;
    T value_{};
    bool loaded_ = false;
};
