#include "app/main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "app/commands.h"
#include "app/full_screen.h"
#include "app/keyboard.h"
#include "app/session.h"
#include "app/single_instance.h"
#include "app/tab_rest_timer.h"
#include "app/toolbar.h"
#include "bridge/web_bridge.h"
#include "downloads/download_list.h"
#include "engine/engine_host.h"
#include "engine/profile_folders.h"
#include "nav/address_bar.h"
#include "nav/site_shield.h"
#include "nav/zoom_badge.h"
#include "ui/link_bubble.h"
#include "startup_trace.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/engine_return.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/donation_window.h"
#include "ui/downloads_panel.h"
#include "ui/edit_form.h"
#include "ui/find_bar.h"
#include "ui/list_panel.h"
#include "ui/page_notice.h"
#include "ui/run_js_window.h"
#include "ui/settings_window.h"
#include "ui/tab_strip.h"
#include "ui/toast.h"
#include "ui/url_panel.h"

namespace {

constexpr wchar_t kMainClass[] = L"QuellisBrowserMain";
constexpr wchar_t kTitle[] = L"Quellis Browser";
constexpr int kMainWidth = 1100;
constexpr int kMainHeight = 760;

// Theme colours of the main window: light, dark.
constexpr COLORREF kBase[2] = {RGB(0xFF, 0xFF, 0xFF), RGB(0x20, 0x21, 0x24)};
constexpr COLORREF kAddressField[2] = {RGB(0xF1, 0xF3, 0xF4), RGB(0x35, 0x36, 0x3A)};
constexpr COLORREF kText[2] = {RGB(0x20, 0x21, 0x24), RGB(0xE8, 0xEA, 0xED)};

int ThemeIndex() {
    return Settings.theme == 1 ? 1 : 0;
}

HBRUSH CachedWindowBrush = nullptr;
int CachedWindowBrushTheme = -1;

HFONT MakeFont(const wchar_t* face, int height) {
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    return CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void MoveTo(HWND window, const RECT& r) {
    if (window)
        MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

LRESULT OnCreate(HWND window) {
    Main.window = window;
    UiFont = MakeFont(L"Segoe UI", 15);
    AddressFont = MakeFont(L"Segoe UI", 16);
    SymbolFont = MakeFont(L"Segoe UI Symbol", 18);

    Main.tabStrip = MakeChild(window, L"QBTabStrip", L"", WS_VISIBLE, IDC_TAB_STRIP);
    Main.backButton = MakeChild(window, L"BUTTON", L"\u2039", WS_VISIBLE | BS_OWNERDRAW, IDC_BACK);
    Main.forwardButton =
        MakeChild(window, L"BUTTON", L"\u203A", WS_VISIBLE | BS_OWNERDRAW, IDC_FORWARD);
    Main.reloadButton =
        MakeChild(window, L"BUTTON", L"\u27F3", WS_VISIBLE | BS_OWNERDRAW, IDC_RELOAD);
    // Its children (the zoom badge, the site shield) are never painted over by its text.
    Main.addressBar = MakeChild(window, L"EDIT", L"", WS_VISIBLE | WS_CLIPCHILDREN | ES_AUTOHSCROLL,
                                IDC_ADDRESS_BAR);
    Main.menuButton =
        MakeChild(window, L"BUTTON", L"\u22EE", WS_VISIBLE | BS_OWNERDRAW, IDC_MENU_BUTTON);
    Main.progressBar = MakeChild(window, L"QBProgress", L"", 0, IDC_PROGRESS_BAR);
    // Hidden until the session's first download.
    Main.downloadsButton =
        MakeChild(window, L"BUTTON", L"Downloads", BS_OWNERDRAW, IDC_DOWNLOADS_BUTTON);

    for (HWND button : {Main.backButton, Main.forwardButton, Main.reloadButton, Main.menuButton})
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(SymbolFont), FALSE);
    SendMessageW(Main.addressBar, WM_SETFONT, reinterpret_cast<WPARAM>(AddressFont), FALSE);
    AddressBarBaseProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        Main.addressBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AddressBarProc)));
    AddressBarBrush = CreateSolidBrush(kAddressField[ThemeIndex()]);
    return 0;
}

// The address bar's suggestions and its address panel are windows of their own, each a window of
// the display server: made once the first frame is on screen, where making them cost the first
// frame about a fifth of its time. Until then every use of them finds none and does nothing.
void CreateChromePopups() {
    if (Main.suggestPopup || !Main.window)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Main.suggestPopup =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QBSuggest", L"",
                        WS_POPUP | WS_BORDER, 0, 0, 0, 0, Main.window, nullptr, instance, nullptr);
    Main.urlPanel =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QBUrlPanel", L"", WS_POPUP | WS_BORDER,
                        0, 0, 0, 0, Main.window, nullptr, instance, nullptr);
}

LRESULT OnEraseBackground(HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, WindowBrush());
    PaintToolbarBand(dc, client);
    return 1;
}

LRESULT OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_ADDRESS_BAR && HIWORD(wParam) == EN_CHANGE) {
        if (AddressBarFocused)
            UpdateSuggestions();
        return 0;
    }
    HandleMainCommand(wParam, lParam);
    return 0;
}

LRESULT OnTimer(HWND window, UINT_PTR id) {
    if (id == kProgressTimer) {
        AdvanceProgress();
        if (Main.progressBar)
            InvalidateRect(Main.progressBar, nullptr, TRUE);
    } else if (id == kHideSuggestionsTimer) {
        KillTimer(window, kHideSuggestionsTimer);
        HideSuggestions();
    } else if (id == kSessionSaveTimer || id == kSessionProvenTimer) {
        OnSessionTimer(id);
    } else if (id == kTabRestTimer) {
        OnTabRestTimer();
    }
    return 0;
}

LRESULT OnCtlColorEdit(HWND window, HDC dc, HWND control, LPARAM lParam) {
    if (control != Main.addressBar)
        return DefWindowProcW(window, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), lParam);
    if (!AddressBarBrush)
        AddressBarBrush = CreateSolidBrush(kAddressField[ThemeIndex()]);
    SetBkColor(dc, kAddressField[ThemeIndex()]);
    SetTextColor(dc, kText[ThemeIndex()]);
    return reinterpret_cast<LRESULT>(AddressBarBrush);
}

LRESULT OnCtlColorListBox(HDC dc) {
    SetBkColor(dc, kBase[ThemeIndex()]);
    SetTextColor(dc, kText[ThemeIndex()]);
    return reinterpret_cast<LRESULT>(WindowBrush());
}

BOOL CALLBACK ClearFromScreen(HWND window, LPARAM) {
    ClearWindowFromScreen(window);
    return TRUE;
}

// Without its visible style a window is destroyed without a hide first (see
// DestroyWindowAtOnce); owned windows go with the main window, so each of them loses it too.
BOOL CALLBACK DropVisibleStyle(HWND window, LPARAM) {
    if (IsWindowVisible(window))
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    return TRUE;
}

// Ending the engines takes seconds (each Chromium is asked to close and waited for, so that its
// profile is flushed or can be deleted). The user is done with the browser once they said Yes:
// every window of it leaves the screen first, and the clean-up happens behind them.
void HideBrowserWindows() {
    // A hide can linger: under Wine without a window manager each hidden window (or one moved
    // off every monitor, which Wine hides too) first waits up to two seconds for a manager's
    // answer, with the thread blocked. An empty region takes effect at once, and no window is
    // hidden at all: they are destroyed without their visible style.
    EnumThreadWindows(GetCurrentThreadId(), ClearFromScreen, 0);
    // Wine sends window changes to the X display when the thread next waits for messages; a
    // wait of no time sends them now (a peek would not when a message is queued).
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    EnumThreadWindows(GetCurrentThreadId(), DropVisibleStyle, 0);
}

LRESULT OnClose(HWND window) {
    if (ShowMessageBox(window, L"Close Quellis Browser?", L"Exit", MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
        // Written while the window and its tabs are still as the user left them.
        EndSessionCleanly();
        HideBrowserWindows();
        DestroyWindow(window);
    }
    return 0;
}

void OnDestroy() {
    // Closing wins over an engine on its way back: no pause is left to start one.
    StopEngineReturns();
    auto closing = std::move(TabList);
    TabList.clear();
    for (auto& tab : closing)
        ReleaseTabWebView(*tab);
    ActiveIndex = -1;
    if (MainHooks.stopSpeechWorker)
        MainHooks.stopSpeechWorker();
    // The incognito engine must be gone before its profile is deleted, or it writes the
    // folder again while it shuts down.
    IncognitoEnvironment.Reset();
    DeleteIncognitoProfile();
    SaveSettings();
    PostQuitMessage(0);
    // Late engine callbacks only find released tabs (weak references, alive cleared); the
    // window handles are forgotten so nothing paints into a destroyed window.
    KillTimer(Main.window, kProgressTimer);
    KillTimer(Main.window, kHideSuggestionsTimer);
    KillTimer(Main.window, kSessionSaveTimer);
    KillTimer(Main.window, kSessionProvenTimer);
    KillTimer(Main.window, kTabRestTimer);
    Main = MainWindowHandles{};
}

bool RegisterOne(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

HBRUSH WindowBrush() {
    if (!CachedWindowBrush || CachedWindowBrushTheme != ThemeIndex()) {
        if (CachedWindowBrush)
            DeleteObject(CachedWindowBrush);
        CachedWindowBrush = CreateSolidBrush(kBase[ThemeIndex()]);
        CachedWindowBrushTheme = ThemeIndex();
    }
    return CachedWindowBrush;
}

bool RegisterWindowClasses(HINSTANCE instance) {
    const struct {
        const wchar_t* name;
        WNDPROC proc;
    } classes[] = {
        {kMainClass, MainWndProc},
        {L"QBTabStrip", TabStripProc},
        {L"QBProgress", ProgressProc},
        {L"QBSuggest", SuggestWndProc},
        {L"QBPanel", ListPanelProc},
        {L"QBEditForm", EditFormProc},
        {L"QBRunJs", RunJsWndProc},
        {L"QBUrlPanel", UrlPanelProc},
        {L"QBToast", ToastProc},
        {L"QBSettings", SettingsWndProc},
        {L"QBDonate", DonateWndProc},
        {kPageNoticeClass, PageNoticeProc},
        {kZoomBadgeClass, ZoomBadgeProc},
        {kSiteShieldClass, SiteShieldProc},
        {kProtectionPanelClass, ProtectionPanelProc},
        {kFindBarClass, FindBarProc},
        {L"QBDownloads", DownloadsPanelProc},
        {kLinkBubbleClass, LinkBubbleProc},
    };
    bool ok = true;
    for (const auto& c : classes)
        ok = RegisterOne(instance, c.name, c.proc) && ok;
    return ok;
}

HWND CreateMainWindow(HINSTANCE instance) {
    // What the layers below report upward lands on this window: their notices as toasts, and a
    // dead engine's tabs brought back on a new one.
    Notify = ShowToast;
    DownloadsChanged = [] {
        RefreshDownloadsButton();
        RefreshDownloadsPanel();
    };
    EnvironmentEvents.created = WatchEngine;
    OpenShortcutForm = [](int index, const std::wstring& title, const std::wstring& name,
                          const std::wstring& url) {
        OpenEditForm(L"shortcut", index, title, name, url);
    };
    // Where the last session left it, or centred on the primary monitor.
    const RECT frame = StartWindowRect(kMainWidth, kMainHeight);
    return CreateWindowExW(0, kMainClass, kTitle, WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, nullptr);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_SIZE:
        LayoutMainWindow();
        NoteSessionChange();
        return 0;
    case WM_MOVE:
        NoteSessionChange();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return item && DrawToolbarButton(item) ? TRUE : 0;
    }
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_TIMER:
        return OnTimer(window, wParam);
    case WM_CTLCOLOREDIT:
        return OnCtlColorEdit(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                              lParam);
    case WM_CTLCOLORLISTBOX:
        return OnCtlColorListBox(reinterpret_cast<HDC>(wParam));
    case WM_LBUTTONDOWN:
        HideSuggestions();
        HideUrlPanel();
        return 0;
    case WM_APPCOMMAND:
        if (HandleAppCommand(GET_APPCOMMAND_LPARAM(lParam)))
            return TRUE;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE:
        return OnClose(window);
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_QB_SPEECH_RESULT:
        if (MainHooks.speechResult)
            MainHooks.speechResult(wParam, lParam);
        return 0;
    case WM_QB_RECOGNITION_EVENTS:
        if (MainHooks.recognitionEvents)
            MainHooks.recognitionEvents();
        return 0;
    case WM_QB_FIRST_LOAD:
        FirstLoad();
        return 0;
    case WM_COPYDATA:
        return OnSecondStart(window, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_QB_OPEN_HANDED_TAB:
        OpenHandedTab();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

MainLayout ComputeMainLayout(int width, int height, bool fullScreen, bool downloadsButton) {
    MainLayout l{};
    if (fullScreen) {
        // The chrome shrinks to nothing; the page has the whole window.
        l.webView = {0, 0, width, height};
        return l;
    }
    l.tabStrip = {0, 0, width, 40};
    l.backButton = {4, 44, 4 + 36, 44 + 36};
    l.forwardButton = {42, 44, 42 + 36, 44 + 36};
    l.reloadButton = {80, 44, 80 + 36, 44 + 36};
    l.menuButton = {width - 44, 44, width - 44 + 36, 44 + 36};
    l.addressBar = {120, 46, 120 + std::max(60, width - 168), 46 + 32};
    if (downloadsButton) {
        // Between the address bar and the menu button, which keep their places; the bar gives
        // up the room.
        l.downloadsButton = {width - 82, 44, width - 82 + 36, 44 + 36};
        l.addressBar.right = 120 + std::max(60, width - 206);
    }
    l.progressBar = {0, 84, width, 87};
    l.webView = {0, 87, width, height > 86 ? height : 87};
    return l;
}

RECT PageArea() {
    RECT client{};
    if (Main.window)
        GetClientRect(Main.window, &client);
    return ComputeMainLayout(client.right, client.bottom).webView;
}

void LayoutMainWindow() {
    if (!Main.window)
        return;
    RECT client;
    GetClientRect(Main.window, &client);
    const bool downloads = !SessionDownloads().empty();
    const MainLayout l = ComputeMainLayout(client.right - client.left, client.bottom - client.top,
                                           FullScreenShown(), downloads);
    MoveTo(Main.tabStrip, l.tabStrip);
    MoveTo(Main.backButton, l.backButton);
    MoveTo(Main.forwardButton, l.forwardButton);
    MoveTo(Main.reloadButton, l.reloadButton);
    MoveTo(Main.menuButton, l.menuButton);
    MoveTo(Main.downloadsButton, l.downloadsButton);
    if (Main.downloadsButton)
        ShowWindow(Main.downloadsButton, downloads && !FullScreenShown() ? SW_SHOWNA : SW_HIDE);
    MoveTo(Main.addressBar, l.addressBar);
    if (Main.addressBar) {
        // The region makes the edit a pill; the system owns it once set.
        const int width = l.addressBar.right - l.addressBar.left;
        SetWindowRgn(Main.addressBar, CreateRoundRectRgn(0, 0, width + 1, 33, 18, 18), TRUE);
        RefitZoomBadge();
        ShowSiteShield();
    }
    MoveTo(Main.progressBar, l.progressBar);
    for (int i = 0; i < static_cast<int>(TabList.size()); ++i) {
        const auto& tab = TabList[i];
        if (!tab->controller)
            continue;
        tab->controller->put_Bounds(l.webView);
        // A failed page's last picture is no page: its notice shows in its place.
        tab->controller->put_IsVisible(i == ActiveIndex && !tab->pageFailed);
    }
    const auto active = GetActiveTab();
    ShowPageNotice(active ? NoticeFor(*active) : TabNotice{}, l.webView);
    LayoutFindBar(l.webView);
    LayoutLinkBubble(l.webView);
}

RECT CenteredPopupRect(const RECT& m, const RECT& a, int width, int height) {
    const int mw = m.right - m.left, mh = m.bottom - m.top;
    const int aw = a.right - a.left, ah = a.bottom - a.top;
    width = std::max(200, std::min({width, mw - 16, aw - 16}));
    height = std::max(150, std::min({height, mh - 16, ah - 16}));
    int x = std::max(static_cast<int>(a.left), static_cast<int>(m.left) + (mw - width) / 2);
    int y = std::max(static_cast<int>(a.top), static_cast<int>(m.top) + (mh - height) / 2);
    if (x + width > a.right)
        x = a.right - width;
    if (y + height > a.bottom)
        y = a.bottom - height;
    return {x, y, x + width, y + height};
}

void CenterOverMain(HWND window, int width, int height) {
    if (!window)
        return;
    if (!Main.window) {
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT mainRect, workArea;
    GetWindowRect(Main.window, &mainRect);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const RECT r = CenteredPopupRect(mainRect, workArea, width, height);
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void RepaintTabStrip() {
    NoteSessionChange();
    if (Main.tabStrip)
        InvalidateRect(Main.tabStrip, nullptr, TRUE);
}

void OpenFirstTab() {
    std::wstring url = HomeUrl;
    if (Settings.startup != 1 && !Settings.homepage.empty())
        url = Settings.homepage;
    CreateNewTab(url, true, false);
}

bool FirstLoad() {
    startup_trace::Mark("first load started");
    DataFolder();
    // From here a crash or a kill leaves the marker that offers this run's tabs next time.
    MarkSessionRunning();
    // A browser that was killed left its incognito profile behind (the visited pages' cache,
    // storage and cookies): it goes before an incognito engine starts, so nothing of it is kept
    // or taken up by the next incognito tab. (The ordinary engine, started earlier, has a
    // profile folder of its own.)
    DeleteIncognitoProfile();
    const bool loaded = PrepareEngineLoader();
    startup_trace::Mark("engine library loaded");
    if (!loaded) {
        ShowMessageBox(
            Main.window,
            L"The browser engine could not be started.\nPlease reinstall Quellis Browser.", kTitle,
            MB_OK | MB_ICONERROR);
        if (Main.window)
            PostMessageW(Main.window, WM_CLOSE, 0, 0);
        return false;
    }
    EnsureStartEnvironment(OpenStartTabs);
    // While the engine starts on threads of its own.
    SaveDrawnSeed();
    CreateChromePopups();
    OpenHandedTabs();
    StartTabRestTimer();
    return true;
}
