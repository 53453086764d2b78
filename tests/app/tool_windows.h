// Driving the browser's tool windows from tests as a user would: button presses, combo-box
// choices and typed text arrive as the notifications the controls send, and the clipboard and
// list boxes are read back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core_fixture.h"
#include "ui/tool_window.h"

namespace tool_test {

// The browser with its main window and the fake engine; tool windows open as they do for a user
// but stay unmapped, and each time one is shown or brought forward it is recorded.
class ToolWindowTest : public core_test::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        previous_ = ShowToolWindow;
        ShowToolWindow = [this](HWND window) { presented_.push_back(window); };
    }
    void TearDown() override {
        BrowserTest::TearDown(); // the tool windows go with their owner
        ShowToolWindow = previous_;
    }

    std::vector<HWND> presented_;

private:
    std::function<void(HWND)> previous_;
};

inline HWND Item(HWND window, int id) {
    return GetDlgItem(window, id);
}

inline void Press(HWND window, int id) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(window, id)));
}

inline void Choose(HWND window, int id, int item) {
    SendMessageW(Item(window, id), CB_SETCURSEL, item, 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(window, id)));
}

inline int Chosen(HWND window, int id) {
    return static_cast<int>(SendMessageW(Item(window, id), CB_GETCURSEL, 0, 0));
}

inline bool Ticked(HWND window, int id) {
    return SendMessageW(Item(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Types each character into an edit control, as keystrokes would.
inline void Type(HWND edit, const std::wstring& text) {
    for (wchar_t c : text)
        SendMessageW(edit, WM_CHAR, c, 0);
}

inline std::wstring Text(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

inline std::vector<std::wstring> Rows(HWND list) {
    std::vector<std::wstring> rows;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring row(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        row.resize(static_cast<size_t>(
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()))));
        rows.push_back(row);
    }
    return rows;
}

inline std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

inline void PutOnClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (block) {
        memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        if (!SetClipboardData(CF_UNICODETEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

} // namespace tool_test
