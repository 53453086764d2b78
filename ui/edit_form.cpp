#include "ui/edit_form.h"

#include <commctrl.h>

#include <algorithm>

#include "home/shortcuts.h"
#include "shell/common_controls.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/records.h"
#include "store/settings.h"
#include "tabs/shortcut_edits.h"
#include "tabs/tabs.h"
#include "ui/list_panel.h"
#include "ui/palette.h"
#include "ui/toast.h"

std::vector<std::unique_ptr<EditForm>> OpenForms;
// Both callers test it before the call, so an empty function switches the refresh off.
std::function<void()> RefreshBookmarkPanels = [] { RefreshPanels(PanelMode::Bookmarks); };

namespace {

constexpr int kFormWidth = 440;
constexpr int kFormHeight = 240;
// The boxes hold no more than a record keeps.
constexpr int kMaxName = static_cast<int>(MaxRecordNameLength);
constexpr int kMaxUrl = static_cast<int>(MaxRecordUrlLength);
constexpr UINT_PTR kKeysSubclass = 1;

// Null while the window is still being created, because the form joins OpenForms only afterwards.
// A result is valid until its window is destroyed.
EditForm* FindForm(HWND window) {
    for (const auto& form : OpenForms) {
        if (form->window == window)
            return form.get();
    }
    return nullptr;
}

// Any kind other than BookmarkKind counts as a shortcut.
const wchar_t* FileOf(const EditForm& form) {
    return form.kind == BookmarkKind ? BookmarksFileName : ShortcutsFileName;
}

// The extra unit makes room for the terminator, and the resize drops it with the unused rest. A
// missing box or a failed read gives an empty text. Trimming turns a URL of spaces into an empty
// one, which SaveEditForm refuses.
std::wstring BoxText(HWND box, int limit) {
    std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), limit + 1)));
    return Trim(text);
}

// The browser's loop has no dialog manager: the form's own controls take Enter (save, or the
// focused button), Escape (cancel) and Tab (next or previous control) themselves.
LRESULT CALLBACK KeysProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
    const bool navigationKey = wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB;
    if (message == WM_CHAR && navigationKey)
        return 0; // handled on key down; no beep
    if (message != WM_KEYDOWN || !navigationKey)
        return DefSubclassWindowProc(control, message, wParam, lParam);

    HWND form = GetParent(control);
    if (wParam == VK_TAB) {
        const bool back = GetKeyState(VK_SHIFT) < 0;
        if (HWND next = GetNextDlgTabItem(form, control, back ? TRUE : FALSE))
            SetFocus(next);
        return 0;
    }
    int command = IDC_EDIT_CANCEL;
    if (wParam == VK_RETURN) {
        wchar_t cls[16] = {};
        GetClassNameW(control, cls, 16);
        const bool button = lstrcmpiW(cls, L"BUTTON") == 0;
        command = button ? GetDlgCtrlID(control) : IDC_EDIT_SAVE;
    }
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    return 0;
}

HWND MakeControl(HWND form, const wchar_t* cls, const wchar_t* text, DWORD exStyle, DWORD style,
                 int id, int x, int y, int width, int height) {
    HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                                   height, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont), FALSE);
    return control;
}

void OnCreate(HWND window, EditForm& form) {
    RECT client{};
    GetClientRect(window, &client);
    const int cw = client.right, ch = client.bottom;
    MakeControl(window, L"STATIC", L"Name:", 0, 0, 0, 12, 14, 60, 20);
    form.nameBox = MakeControl(window, L"EDIT", L"", WS_EX_CLIENTEDGE, ES_AUTOHSCROLL | WS_TABSTOP,
                               0, 76, 12, cw - 88, 26);
    MakeControl(window, L"STATIC", L"URL:", 0, 0, 0, 12, 50, 60, 20);
    form.urlBox = MakeControl(window, L"EDIT", L"", WS_EX_CLIENTEDGE, ES_AUTOHSCROLL | WS_TABSTOP,
                              0, 12, 74, cw - 24, 26);
    form.save = MakeControl(window, L"BUTTON", L"Save", 0, BS_DEFPUSHBUTTON | WS_TABSTOP,
                            IDC_EDIT_SAVE, cw - 268, ch - 44, 80, 30);
    form.remove = MakeControl(window, L"BUTTON", L"Delete", 0, WS_TABSTOP, IDC_EDIT_DELETE,
                              cw - 178, ch - 44, 80, 30);
    form.cancel = MakeControl(window, L"BUTTON", L"Cancel", 0, WS_TABSTOP, IDC_EDIT_CANCEL, cw - 88,
                              ch - 44, 76, 30);
    SendMessageW(form.nameBox, EM_SETLIMITTEXT, kMaxName, 0);
    SendMessageW(form.urlBox, EM_SETLIMITTEXT, kMaxUrl, 0);
    for (HWND control : {form.nameBox, form.urlBox, form.save, form.remove, form.cancel}) {
        if (control)
            SubclassControl(control, KeysProc, kKeysSubclass, 0);
    }
    if (form.index < 0 && form.remove)
        EnableWindow(form.remove, FALSE);
}

LRESULT OnCtlColor(HDC dc) {
    const auto& colors = palette::ForTheme(Settings.theme == 1);
    SetTextColor(dc, colors.text);
    SetBkColor(dc, colors.base);
    return reinterpret_cast<LRESULT>(WindowBrush());
}

} // namespace

HWND OpenEditForm(const std::wstring& kind, int index, const std::wstring& title,
                  const std::wstring& name, const std::wstring& url) {
    auto form = std::make_unique<EditForm>();
    form->kind = kind;
    form->index = index;
    // The text the form opened with. CurrentEntryIndex gets it together with the index, as the
    // position alone goes stale when the file changes.
    form->shown = {name, url};
    // The window receives a plain pointer while the unique_ptr keeps ownership. If creation fails,
    // the early return frees the form.
    HWND window = CreateWindowExW(0, L"QBEditForm", title.c_str(),
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, kFormWidth, kFormHeight,
                                  Main.window, nullptr, GetModuleHandleW(nullptr), form.get());
    if (!window)
        return nullptr;
    CenterOverMain(window, kFormWidth, kFormHeight);
    // FindForm and the erasing in WM_DESTROY compare this handle; without it the form would get no
    // commands and stay in the list.
    form->window = window;
    SetWindowTextW(form->nameBox, name.c_str());
    SetWindowTextW(form->urlBox, url.c_str());
    // Taken out first: the move into OpenForms leaves form null.
    HWND nameBox = form->nameBox;
    OpenForms.push_back(std::move(form));
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(nameBox);
    // Selects the whole name, so that typing replaces it.
    SendMessageW(nameBox, EM_SETSEL, 0, -1);
    return window;
}

void SaveEditForm(EditForm& form) {
    const std::wstring name = BoxText(form.nameBox, kMaxName);
    const std::wstring url = BoxText(form.urlBox, kMaxUrl);
    if (url.empty())
        return;
    const wchar_t* file = FileOf(form);
    const int current = CurrentEntryIndex(file, form.index, form.shown);
    // What the user typed stays on screen when it could not be kept, and the user is told so:
    // a form that merely stays open looks like a Save that was not heard.
    if (!SaveEntry(file, current, name, url)) {
        ShowToast(form.kind == BookmarkKind ? L"The bookmark could not be saved"
                                            : L"The shortcut could not be saved",
                  Warning);
        return;
    }
    if (form.kind == BookmarkKind) {
        if (RefreshBookmarkPanels)
            RefreshBookmarkPanels();
        ShowToast(L"Bookmark saved", Success);
    } else {
        RefreshHomeTabs();
    }
    DestroyWindowAtOnce(form.window); // frees form
}

void DeleteEditForm(EditForm& form) {
    const wchar_t* file = FileOf(form);
    const int current = CurrentEntryIndex(file, form.index, form.shown);
    // A delete that could not be kept leaves the form open, as a failed Save does.
    if (form.kind == BookmarkKind) {
        if (!DeleteEntryAt(file, current)) {
            ShowToast(L"The bookmark could not be saved", Warning);
            return;
        }
        if (RefreshBookmarkPanels)
            RefreshBookmarkPanels();
    } else if (!DeleteShortcutAt(current)) {
        return;
    }
    DestroyWindowAtOnce(form.window); // frees form
}

LRESULT CALLBACK EditFormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* form =
            static_cast<EditForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (form)
            OnCreate(window, *form);
        return 0;
    }
    switch (message) {
    case WM_COMMAND: {
        EditForm* form = FindForm(window);
        if (!form)
            return 0;
        switch (LOWORD(wParam)) {
        case IDC_EDIT_SAVE:
            SaveEditForm(*form);
            break;
        case IDC_EDIT_DELETE:
            // A new entry has nothing to delete (its button is disabled).
            if (form->index >= 0)
                DeleteEditForm(*form);
            break;
        case IDC_EDIT_CANCEL:
            DestroyWindowAtOnce(window);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        return OnCtlColor(reinterpret_cast<HDC>(wParam));
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, WindowBrush());
        return 1;
    }
    case WM_CLOSE:
        DestroyWindowAtOnce(window);
        return 0;
    case WM_DESTROY:
        std::erase_if(OpenForms, [window](const auto& form) { return form->window == window; });
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
