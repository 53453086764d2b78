// The edit form: a small window in which the user names and saves a bookmark or a home-page
// shortcut, edits one, or deletes it. Any number can be open at once.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/records.h"

// Control ids of the form.
constexpr int IDC_EDIT_SAVE = 5001;
constexpr int IDC_EDIT_DELETE = 5002;
constexpr int IDC_EDIT_CANCEL = 5003;

inline constexpr wchar_t BookmarkKind[] = L"bookmark";
inline constexpr wchar_t ShortcutKind[] = L"shortcut";

struct EditForm {
    std::wstring kind; // BookmarkKind or ShortcutKind
    int index = -1;    // position of the edited entry when the form opened; -1 for a new one
    RecordEntry shown; // the entry as it was when the form opened
    HWND window = nullptr;
    HWND nameBox = nullptr;
    HWND urlBox = nullptr;
    HWND save = nullptr;
    HWND remove = nullptr;
    HWND cancel = nullptr;
};

// The open forms, oldest first; each is freed when its window is destroyed.
extern std::vector<std::unique_ptr<EditForm>> OpenForms;

// Opens a form for the entry at index of the kind's file (-1 for a new entry), prefilled with
// name and url. Returns the window, or null when it could not be created.
HWND OpenEditForm(const std::wstring& kind, int index, const std::wstring& title,
                  const std::wstring& name, const std::wstring& url);

// Saves what the form holds and closes it. Stays open, writing nothing, when the URL is empty
// or the file could not be written (then with a Warning toast). The form edits the entry it opened
// with: if the file changed meanwhile, that entry wherever it now is, or a new entry when it is
// gone.
void SaveEditForm(EditForm& form);

// Deletes the entry the form opened with, wherever it now is (nothing when it is gone), and
// closes the form.
void DeleteEditForm(EditForm& form);

// Refills the open bookmark lists after a change; tests replace it.
extern std::function<void()> RefreshBookmarkPanels;

LRESULT CALLBACK EditFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
