/*
 * Names the engines' profile folders and removes such a tree depth first, so that each folder is
 * empty when its own turn comes. Failures are passed over: an entry that cannot be deleted stays,
 * and so do the folders above it.
 */
#include "engine/profile_folders.h"

#include <windows.h>

#include "store/data_folder.h"

std::wstring UserDataFolder(bool incognito) {
    return DataFolder() + (incognito ? L"\\WebView2-Incognito" : L"\\WebView2");
}

void DeleteFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                DeleteFolderTree(path);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                if (attributes & FILE_ATTRIBUTE_READONLY)
                    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                // A link to a directory also lands here; DeleteFileW fails on it, and
                // RemoveDirectoryW then removes the link without touching its target.
                if (!DeleteFileW(path.c_str()))
                    RemoveDirectoryW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    // The engine's lock links may point nowhere; such links are not listed, but can be removed
    // by name.
    for (const wchar_t* link : {L"SingletonLock", L"SingletonCookie", L"SingletonSocket"})
        DeleteFileW((folder + L"\\" + link).c_str());
    RemoveDirectoryW(folder.c_str());
}

void DeleteIncognitoProfile() {
    DeleteFolderTree(UserDataFolder(true));
}
