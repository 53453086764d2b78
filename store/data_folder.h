// The per-user data folder and the UTF-8 text files every store keeps in it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// "<local application data>\QuellisBrowser", created (one level) when missing; no trailing
// backslash. Cheap: callers ask for it before every file access.
std::wstring DataFolder();

// What the browser creates for its user (the data folder, its files, the engines' folders) is
// that user's alone: a descriptor that gives the user the rights and nobody else any (for a
// folder, inherited by what it holds). On Wine it makes the Unix mode rw------- (a folder
// rwx------); data_folder.cpp says how. Null when it cannot be made (the system's default then
// applies). A data folder that an earlier version left with its group's bits gets the folder's
// descriptor once a run.
SECURITY_ATTRIBUTES* UserOnlyFolderAccess();
SECURITY_ATTRIBUTES* UserOnlyFileAccess();

// CreateDirectoryW and CreateFileW with those descriptors (the file's attributes normal). A
// platform that refuses their owner gets the user's entry alone, from then on. The folder's
// result is true when the folder exists afterwards; existed tells whether it was there before.
bool CreateUserOnlyFolder(const std::wstring& folder, bool* existed = nullptr);
HANDLE CreateUserOnlyFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition);

// Points DataFolder() at another folder (created like the real one) so tests never touch the
// user's data; an empty path restores the real folder.
void OverrideDataFolder(const std::wstring& folder);

// UTF-16 <-> UTF-8 with the system converters, no flags (invalid input is replaced, never
// rejected).
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& bytes);

// The whole file as it is on disk; false (and no bytes) when it is missing or cannot be read.
bool ReadFileBytes(const std::wstring& path, std::string& bytes);

// At most maxBytes from the start of the file: what a store reads, so that a file grown past
// what the store keeps costs no more than the store's own limit. whole tells whether the file
// ended within them. False (and no bytes) when it is missing or cannot be read.
bool ReadFileHead(const std::wstring& path, size_t maxBytes, std::string& bytes, bool* whole);

// Whether nothing is at path: a file that exists but cannot be opened now is not missing.
bool FileIsMissing(const std::wstring& path);

// The whole file decoded from UTF-8, a leading byte-order mark dropped; a missing or unreadable
// file reads as the empty text. No line-ending translation.
std::wstring ReadUtf8File(const std::wstring& path);

// The bytes of ReadFileHead decoded as ReadUtf8File does.
std::wstring ReadUtf8FileHead(const std::wstring& path, size_t maxBytes, bool* whole = nullptr);

// The text's UTF-8 size, without making the bytes.
size_t Utf8Size(const std::wstring& text);

// Replaces the file with the UTF-8 form of the text (no byte-order mark). Goes through
// WriteFileAtomically, so a crash or a failed write leaves the old file whole. Returns false on
// failure; callers may ignore it (failures are silent to the user).
bool WriteUtf8File(const std::wstring& path, const std::wstring& text);

// The step that puts the finished temporary file in place of the target. The real one is
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH; tests pass a failing one.
using ReplaceFileStep = std::function<bool(const std::wstring& from, const std::wstring& to)>;
bool MoveFileReplacing(const std::wstring& from, const std::wstring& to);

// How many times this process wrote or replaced the file at path through the functions below
// (or tried to): readers that keep a file's contents in memory compare it. GUI thread only.
unsigned long long FileWriteCount(const std::wstring& path);

// Writes the bytes to a temporary file in the target's folder, flushes it, and replaces the
// target in one step. On any failure the temporary file is removed and the target is untouched.
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes,
                         const ReplaceFileStep& replace = MoveFileReplacing);

// As WriteFileAtomically, without waiting for the disk: for a file that is compared with its
// source before every use and written again when it differs (the engine library), where a power
// cut can cost only that rewrite. A crash of the process still leaves the old file or the new one.
bool WriteFileAtomicallyUnflushed(const std::wstring& path, const std::string& bytes);

// Changes a file that only other functions know how to write (the INI profile functions): the
// current bytes are copied to a sibling file, edit changes that copy through its path, and the
// copy then replaces the file in one step. A crash at any moment leaves the old file or the new
// one whole, never a mix. A file that exists but cannot be read is left alone (false), so no
// value of it is lost; a missing one starts the copy empty.
bool EditFileAtomically(const std::wstring& path,
                        const std::function<void(const std::wstring& copy)>& edit,
                        const ReplaceFileStep& replace = MoveFileReplacing);
