// Reports what the browser's windows show, for the end-to-end tests: one "key=value" line
// per fact. It only reads; the tests drive the browser with keys and clicks.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

std::wstring TextOf(HWND window) {
    wchar_t buffer[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The browser's visible secondary windows: the toast, edit forms, a popup menu, suggestions.
void PrintPopups() {
    struct Found {
        std::wstring toast, forms;
        bool menu = false;
    } found;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(param);
            if (!IsWindowVisible(window))
                return TRUE;
            const std::wstring cls = ClassOf(window);
            if (cls == L"QBToast") {
                f.toast = TextOf(window);
            } else if (cls == L"QBEditForm") {
                f.forms += (f.forms.empty() ? L"" : L"|") + TextOf(window);
            } else if (cls == L"#32768") {
                f.menu = true;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::printf("toast=%s\n", Utf8(found.toast).c_str());
    std::printf("forms=%s\n", Utf8(found.forms).c_str());
    std::printf("popup_menu=%d\n", found.menu ? 1 : 0);

    std::wstring rows;
    HWND suggest = FindWindowW(L"QBSuggest", nullptr);
    if (suggest && IsWindowVisible(suggest)) {
        HWND list = GetDlgItem(suggest, 4003);
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count && i < 16; ++i) {
            wchar_t row[1024] = {};
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 1024)
                SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
            rows += (rows.empty() ? L"" : L"|") + std::wstring(row);
        }
    }
    std::printf("suggestions=%s\n", Utf8(rows).c_str());
}

std::string RectText(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

// A window's client area in screen coordinates.
RECT ClientOnScreen(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring OneLine(std::wstring text) {
    for (auto& c : text)
        if (c == L'\n' || c == L'\r' || c == L'\t')
            c = L' ';
    return text;
}

// The browser's own tool windows (panels, settings, Run JavaScript, donation), one line each,
// then one line per control: title, id, class, rectangle, visibility and text; a list box's rows
// follow its control line. Tabs separate the fields.
void PrintToolWindows() {
    EnumWindows(
        [](HWND window, LPARAM) -> BOOL {
            const std::wstring cls = ClassOf(window);
            if (!IsWindowVisible(window) ||
                (cls != L"QBPanel" && cls != L"QBSettings" && cls != L"QBRunJs" &&
                 cls != L"QBDonate" && cls != L"QBDownloads"))
                return TRUE;
            const std::string title = Utf8(TextOf(window));
            std::printf("tool=%s\t%s\n", title.c_str(), RectText(ClientOnScreen(window)).c_str());
            for (HWND child = GetWindow(window, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                RECT r{};
                GetWindowRect(child, &r);
                const std::wstring childClass = ClassOf(child);
                std::printf("control=%s\t%d\t%s\t%s\t%d\t%s\n", title.c_str(), GetDlgCtrlID(child),
                            Utf8(childClass).c_str(), RectText(r).c_str(),
                            IsWindowVisible(child) ? 1 : 0, Utf8(OneLine(TextOf(child))).c_str());
                if (childClass != L"ListBox")
                    continue;
                std::wstring rows;
                const LRESULT count = SendMessageW(child, LB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < count && i < 64; ++i) {
                    wchar_t row[1024] = {};
                    if (SendMessageW(child, LB_GETTEXTLEN, i, 0) < 1024)
                        SendMessageW(child, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
                    rows += L"\t" + OneLine(row);
                }
                std::printf("rows=%s\t%d\t%d%s\n", title.c_str(),
                            static_cast<int>(SendMessageW(child, LB_GETITEMHEIGHT, 0, 0)),
                            static_cast<int>(SendMessageW(child, LB_GETCURSEL, 0, 0)),
                            Utf8(rows).c_str());
            }
            return TRUE;
        },
        0);
}

// The pages' dialogs inside the main window: whether each shows (its tab is the shown one), its
// heading and its message.
void PrintPageDialogs(HWND main) {
    EnumChildWindows(
        main,
        [](HWND window, LPARAM) {
            if (ClassOf(window) != L"QuellisPageDialog")
                return TRUE;
            std::wstring message = TextOf(GetDlgItem(window, 101));
            std::erase(message, L'\r');
            std::replace(message.begin(), message.end(), L'\n', L'|');
            std::printf("page_dialog=%d\t%s\t%s\n", IsWindowVisible(window) ? 1 : 0,
                        Utf8(TextOf(window)).c_str(), Utf8(message).c_str());
            return TRUE;
        },
        0);
}

// The clipboard's text, its line breaks shown as \n so it stays one line.
void PrintClipboard() {
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* data = static_cast<const wchar_t*>(GlobalLock(block))) {
                text.assign(data, wcsnlen(data, GlobalSize(block) / sizeof(wchar_t)));
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
    }
    std::wstring line;
    for (wchar_t c : text)
        line += c == L'\n' ? L"\\n" : c == L'\r' ? L"" : std::wstring(1, c);
    std::printf("clipboard=%s\n", Utf8(line).c_str());
}

// An open popup menu's and a combo box's open drop-down list's place on the screen.
void PrintDropDowns() {
    if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
        RECT r{};
        GetWindowRect(menu, &r);
        std::printf("popup_menu_rect=%s\n", RectText(r).c_str());
    }
    if (HWND list = FindWindowW(L"ComboLBox", nullptr); list && IsWindowVisible(list)) {
        std::printf("dropdown=%s\t%d\n", RectText(ClientOnScreen(list)).c_str(),
                    static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0)));
    }
}

} // namespace

int main() {
    // A message box of the browser, if one is up: its title and text.
    if (HWND box = FindWindowW(L"#32770", nullptr)) {
        std::printf("dialog_title=%s\n", Utf8(TextOf(box)).c_str());
        std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
        for (auto& c : text)
            if (c == L'\n')
                c = L'|';
            else if (c == L'\r')
                c = L' ';
        std::printf("dialog_text=%s\n", Utf8(text).c_str());
    }
    HWND main = FindWindowW(L"QuellisBrowserMain", nullptr);
    if (!main) {
        std::printf("found=0\n");
        return 1;
    }
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    std::printf("found=1\n");
    std::printf("caption=%s\n", Utf8(TextOf(main)).c_str());
    // The tab area's notice, when one stands in for the active tab's page.
    HWND notice = FindWindowExW(main, nullptr, L"QBPageNotice", nullptr);
    std::printf("notice=%s\n",
                notice && IsWindowVisible(notice) ? Utf8(TextOf(notice)).c_str() : "");
    // The find bar: its place in the client area when shown, and its label.
    HWND findBar = FindWindowExW(main, nullptr, L"QBFindBar", nullptr);
    if (findBar && IsWindowVisible(findBar)) {
        RECT bar{};
        GetWindowRect(findBar, &bar);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bar), 2);
        std::printf("find_bar=%s\t%s\n", RectText(bar).c_str(), Utf8(TextOf(findBar)).c_str());
    } else {
        std::printf("find_bar=\n");
    }
    // The link bubble: its place in the client area when shown, and the address it holds.
    HWND linkBubble = FindWindowExW(main, nullptr, L"QBLinkBubble", nullptr);
    if (linkBubble && IsWindowVisible(linkBubble)) {
        RECT bubble{};
        GetWindowRect(linkBubble, &bubble);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bubble), 2);
        std::printf("link_bubble=%s\t%s\n", RectText(bubble).c_str(),
                    Utf8(TextOf(linkBubble)).c_str());
    } else {
        std::printf("link_bubble=\n");
    }
    std::printf("address=%s\n", Utf8(TextOf(GetDlgItem(main, 2001))).c_str());
    std::printf("back_enabled=%d\n", IsWindowEnabled(GetDlgItem(main, 2005)) ? 1 : 0);
    std::printf("forward_enabled=%d\n", IsWindowEnabled(GetDlgItem(main, 2006)) ? 1 : 0);
    std::printf("progress_visible=%d\n", IsWindowVisible(GetDlgItem(main, 2004)) ? 1 : 0);
    std::printf("foreground=%d\n", GetForegroundWindow() == main ? 1 : 0);
    std::printf("client_origin=%ld,%ld\n", origin.x, origin.y);
    std::printf("client_size=%ld,%ld\n", client.right, client.bottom);
    std::printf("window_rect=%ld,%ld,%ld,%ld\n", window.left, window.top, window.right,
                window.bottom);
    PrintPopups();
    PrintPageDialogs(main);
    // The control with the keyboard focus in the browser's windows.
    GUITHREADINFO thread{sizeof(thread)};
    if (GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread) && thread.hwndFocus) {
        std::printf("focus=%s\t%d\t%s\n", Utf8(ClassOf(thread.hwndFocus)).c_str(),
                    GetDlgCtrlID(thread.hwndFocus),
                    Utf8(TextOf(GetAncestor(thread.hwndFocus, GA_ROOT))).c_str());
    }
    PrintDropDowns();
    PrintToolWindows();
    PrintClipboard();
    return 0;
}
