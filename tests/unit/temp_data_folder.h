// A fresh data folder for one test: the stores and the settings use it instead of the user's.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "store/data_folder.h"

// Gives one test a folder path of its own under the system's temporary directory and points the
// data folder at it from construction to destruction. The file helpers resolve names against the
// same path, so a test can plant a file before the code under test reads it, or look at what that
// code wrote. The destructor changes the override before it removes the files.
class TempDataFolder {
public:
    TempDataFolder() {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        static unsigned counter = 0;
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // folders within one process apart: process 4120 gets names ending in 4120-1, then 4120-2.
        path_ = std::wstring(base) + L"qb-unit-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        // Process ids are reused, so a folder left by an earlier run may be here. A missing one is
        // no error.
        std::filesystem::remove_all(path_);
        OverrideDataFolder(path_);
    }
    ~TempDataFolder() {
        OverrideDataFolder(L"");
        std::error_code ignored;
        // Destructors are noexcept by default: the throwing overload would end the test program if
        // a file were still held open.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would remove the folder while the first object still uses it.
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Raw bytes, for files the browser did not write itself.
    void WriteBytes(const std::wstring& name, const std::string& bytes) const {
        HANDLE file = CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    // A file that cannot be opened and an empty file both give an empty string; Exists tells them
    // apart.
    std::string ReadBytes(const std::wstring& name) const {
        std::string bytes;
        HANDLE file = CreateFileW(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return bytes;
        }
        char chunk[4096];
        DWORD read = 0;
        while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) {
            bytes.append(chunk, read);
        }
        CloseHandle(file);
        return bytes;
    }
    // A text file as the browser wrote it: UTF-16 after a byte-order mark, else UTF-8.
    std::wstring ReadText(const std::wstring& name) const {
        const std::string bytes = ReadBytes(name);
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
            std::wstring text;
            // The low byte comes first: FF FE 41 00 gives "A". A single byte left at the end is
            // dropped.
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8);
            }
            return text;
        }
        return FromUtf8(bytes);
    }
    bool Exists(const std::wstring& name) const {
        return GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    std::wstring path_;
};
