/*
 * Builds the stamp that CachedFile compares, from the file's attributes and this process's write
 * count, without opening the file.
 */
#include "store/file_cache.h"

#include "store/data_folder.h"

FileStamp StampOf(const std::wstring& path) {
    FileStamp stamp;
    stamp.ownWrites = FileWriteCount(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // If the query fails, exists stays false and size and time stay zero.
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        stamp.exists = true;
        stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        stamp.written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
    }
    return stamp;
}
