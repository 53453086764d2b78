#include "app/single_instance.h"

#include <sddl.h>
#include <shellapi.h>

#include <cwctype>
#include <deque>
#include <vector>

#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace {

constexpr wchar_t kMainClass[] = L"QuellisBrowserMain";
// How long a later start waits for the first one's window to take its address (the first may
// still be creating its window, or closing it).
constexpr DWORD kHandOverWaitMs = 20000;
constexpr DWORD kHandOverRetryMs = 100;
constexpr UINT kSendTimeoutMs = 5000;

// Held for the whole run: ending the process releases it.
HANDLE ProfileClaim = nullptr;

// Addresses taken from later starts and not yet opened, oldest first.
std::deque<std::wstring> HandedTabs;

std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return L"";
    std::wstring sid;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

std::wstring ClaimName() {
    return ProfileClaimName(DataFolder(), CurrentUserSid());
}

// The window property that marks the profile's main window: named like the claim, without the
// namespace.
std::wstring MarkName(const std::wstring& claimName) {
    return claimName.substr(claimName.find(L'\\') + 1);
}

struct WindowSearch {
    std::wstring mark;
    HWND found = nullptr;
};

// The visible, marked main window of the profile; a window that is closing is not one.
HWND FindProfileWindow(const std::wstring& mark) {
    WindowSearch search{mark};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<WindowSearch*>(param);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wstring(name) != kMainClass || !IsWindowVisible(window) ||
                !GetPropW(window, s.mark.c_str()))
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool HandOver(HWND window, const std::wstring& address) {
    // This start is what the user just launched: it may give the foreground away.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    AllowSetForegroundWindow(process);
    COPYDATASTRUCT request{};
    request.dwData = kOpenTabRequest;
    request.cbData = static_cast<DWORD>(address.size() * sizeof(wchar_t));
    request.lpData = address.empty() ? nullptr : const_cast<wchar_t*>(address.data());
    DWORD_PTR taken = FALSE;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request),
                               SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &taken) &&
           taken == TRUE;
}

} // namespace

std::wstring ProfileClaimName(const std::wstring& dataFolder, const std::wstring& userSid) {
    std::wstring folder = dataFolder;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    // FNV-1a over the lowercased path: a name, not a secret.
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : folder) {
        if (c == L'/')
            c = L'\\';
        hash = (hash ^ static_cast<unsigned long long>(towlower(c))) * 1099511628211ull;
    }
    std::wstring hex(16, L'0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = L"0123456789abcdef"[hash & 0xF];
    return L"Local\\QuellisBrowser." + userSid + L"." + hex;
}

std::wstring StartAddress(const wchar_t* commandLine) {
    if (!commandLine)
        return L"";
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments)
        return L"";
    std::wstring address = count >= 2 ? Trim(arguments[1]) : L"";
    LocalFree(arguments);
    return address;
}

std::optional<std::wstring> AcceptableAddress(const std::wstring& text) {
    if (text.size() > kMaxHandedAddress)
        return std::nullopt;
    for (wchar_t c : text) {
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    }
    return Trim(text);
}

std::optional<std::wstring> HandedAddress(const COPYDATASTRUCT* data) {
    if (!data || data->dwData != kOpenTabRequest || data->cbData % sizeof(wchar_t) != 0 ||
        data->cbData > kMaxHandedAddress * sizeof(wchar_t) || (data->cbData && !data->lpData))
        return std::nullopt;
    const std::wstring text(static_cast<const wchar_t*>(data->lpData),
                            data->cbData / sizeof(wchar_t));
    return AcceptableAddress(text);
}

namespace {

// A start that runs the browser opens its own address too, after the first tab, as a later
// start's would be: with two starts at the same moment, either may be the one that runs.
bool RunWithOwnAddress(const std::wstring& handed) {
    if (!handed.empty())
        HandedTabs.push_back(ResolveAddressInput(handed));
    return true;
}

} // namespace

bool ClaimProfileOrHandOver(const std::wstring& address) {
    // An address that no typing could give is dropped; the new tab still opens.
    const std::wstring handed = AcceptableAddress(address).value_or(L"");
    const std::wstring name = ClaimName();
    ProfileClaim = CreateMutexW(nullptr, TRUE, name.c_str());
    // Without the object (another user's of the same name, or no name space) nothing can be
    // shared either way: run as before.
    if (!ProfileClaim || GetLastError() != ERROR_ALREADY_EXISTS)
        return RunWithOwnAddress(handed);
    const std::wstring mark = MarkName(name);
    const ULONGLONG deadline = GetTickCount64() + kHandOverWaitMs;
    do {
        // The first browser has ended (cleanly or not): this one takes the profile over.
        const DWORD wait = WaitForSingleObject(ProfileClaim, 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED)
            return RunWithOwnAddress(handed);
        if (HWND window = FindProfileWindow(mark); window && HandOver(window, handed))
            return false;
        Sleep(kHandOverRetryMs);
    } while (GetTickCount64() < deadline);
    // A first browser that neither answers nor ends keeps the profile; this start gives up.
    return false;
}

void MarkProfileWindow(HWND window) {
    if (window)
        SetPropW(window, MarkName(ClaimName()).c_str(), reinterpret_cast<HANDLE>(1));
}

LRESULT OnSecondStart(HWND window, const COPYDATASTRUCT* data) {
    // A window on its way out takes nothing: the later start waits for the profile instead.
    if (!window || !IsWindowVisible(window))
        return FALSE;
    const auto address = HandedAddress(data);
    if (!address)
        return FALSE;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    // Raised as well as activated: under Wine without a window manager, activation alone moves
    // the keyboard but leaves the window under whatever covers it.
    BringWindowToTop(window);
    SetForegroundWindow(window);
    // Typed text only ever becomes a web address or a search, never script to run.
    HandedTabs.push_back(address->empty() ? NewTabUrl() : ResolveAddressInput(*address));
    PostMessageW(window, WM_QB_OPEN_HANDED_TAB, 0, 0);
    return TRUE;
}

void OpenHandedTab() {
    // A request can come before the first load has loaded the engine library (a start at the
    // same moment as this one): it waits here, and the first load opens it.
    if (HandedTabs.empty() || !EnvironmentFactory)
        return;
    std::wstring url = std::move(HandedTabs.front());
    HandedTabs.pop_front();
    // The engine may still be starting: the tab opens once it is there.
    EnsureEnvironment(false, [url] { CreateNewTab(url, true, false); });
}

void OpenHandedTabs() {
    while (!HandedTabs.empty() && EnvironmentFactory)
        OpenHandedTab();
}
