// A small stand-in for the main window's chrome: a visible top-level window with the address bar,
// the buttons, the progress bar and the suggestion popup, wired into Main, plus a tab list to
// fill. Everything is undone when it goes, so tests do not see each other's windows or tabs.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "app/main_window.h"
#include "fakes/fake_engine.h"
#include "nav/address_bar.h"
#include "tabs/tabs.h"
#include "ui/toast.h"
#include "ui/url_panel.h"

// Builds one set of real windows per process and lends it to each test through the global Main,
// together with an emptied TabList. Create makes the windows once; the constructor puts their
// handles into Main and resets text, buttons and focus, and the destructor hides what a test may
// have shown and empties the globals again. Since all of this is global, two instances must not
// overlap: the end of one would clear Main under the other. Posted messages are handled only when
// Pump runs.
class ChromeWindows {
public:
    // The windows are made once per process and kept: taking a top-level window down under Wine
    // without a window manager waits for the X server, which would cost seconds per test.
    ChromeWindows() {
        // Create runs for the first instance only. Later ones copy the same handles, which is
        // needed because the destructor empties Main.
        static const MainWindowHandles windows = Create();
        Main = windows;
        AddressBarBaseProc = BaseProc();
        TabList.clear();
        ActiveIndex = -1;
        // Needs Main and AddressBarBaseProc in place: setting the text sends a message straight
        // through AddressBarProc.
        SetWindowTextW(Main.addressBar, L"");
        EnableWindow(Main.backButton, TRUE);
        EnableWindow(Main.forwardButton, TRUE);
        SetFocus(Main.window);
        Pump();
    }

    ~ChromeWindows() {
        TabList.clear();
        ActiveIndex = -1;
        // Hidden rather than destroyed, since the next instance gets the same handles.
        for (HWND popup : {Main.suggestPopup, Main.urlPanel})
            ShowWindow(popup, SW_HIDE);
        ShowWindow(Main.progressBar, SW_HIDE);
        // The window outlives the test, so a timer left running would fire during a later one.
        KillTimer(Main.window, kProgressTimer);
        KillTimer(Main.window, kHideSuggestionsTimer);
        // Create makes no tab strip, so one found here belongs to the test and is the only window
        // destroyed.
        if (Main.tabStrip)
            DestroyWindow(Main.tabStrip);
        Pump();
        // Comes after Pump, so that messages handled there still find their windows through Main.
        Main = MainWindowHandles{};
        AddressBarFocused = false;
    }

    ChromeWindows(const ChromeWindows&) = delete;
    ChromeWindows& operator=(const ChromeWindows&) = delete;

    // Appends a tab (with a fake web view unless told otherwise) and makes it active.
    std::shared_ptr<Tab> AddTab(const std::wstring& url, bool isHome = false,
                                bool incognito = false, bool withWebView = true) {
        auto tab = std::make_shared<Tab>();
        tab->url = url;
        tab->isHome = isHome;
        tab->incognito = incognito;
        if (withWebView) {
            Microsoft::WRL::ComPtr<fake::WebView> view;
            // Attach takes the new object's first reference without adding one; the assignment
            // below gives the tab its own.
            view.Attach(new fake::WebView());
            tab->webview = view;
        }
        TabList.push_back(tab);
        ActiveIndex = static_cast<int>(TabList.size()) - 1;
        return tab;
    }

    static fake::WebView* ViewOf(const std::shared_ptr<Tab>& tab) {
        // Gives null for a tab added without a web view.
        return static_cast<fake::WebView*>(tab->webview.Get());
    }

    static std::wstring AddressText() {
        wchar_t buffer[4096] = {};
        GetWindowTextW(Main.addressBar, buffer, 4096);
        return buffer;
    }

    // Handles what is queued and returns without waiting for more. A handler that keeps posting
    // would keep it running.
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    static WNDPROC& BaseProc() {
        static WNDPROC proc = nullptr;
        return proc;
    }

    static MainWindowHandles Create() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        struct Class {
            const wchar_t* name;
            WNDPROC proc;
        } classes[] = {{L"QBChromeTestHost", DefWindowProcW},
                       {L"QBChromeTestProgress", ProgressProc},
                       {L"QBChromeTestSuggest", SuggestWndProc},
                       {L"QBChromeTestUrlPanel", UrlPanelProc},
                       {L"QBToast", ToastProc}};
        for (const auto& c : classes) {
            WNDCLASSEXW wc{sizeof wc};
            wc.lpfnWndProc = c.proc;
            wc.hInstance = instance;
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = c.name;
            RegisterClassExW(&wc);
        }

        MainWindowHandles w;
        w.window = CreateWindowExW(0, L"QBChromeTestHost", L"Chrome test", WS_OVERLAPPEDWINDOW, 0,
                                   0, 800, 400, nullptr, nullptr, instance, nullptr);
        // Uses w.window as the parent, so that window must exist first. For a child window the
        // menu argument carries the control's id.
        auto child = [&](const wchar_t* cls, DWORD style, int id, int x, int y, int width,
                         int height) {
            return CreateWindowExW(0, cls, L"", WS_CHILD | style, x, y, width, height, w.window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                   nullptr);
        };
        w.backButton = child(L"BUTTON", WS_VISIBLE | BS_OWNERDRAW, IDC_BACK, 4, 44, 36, 36);
        w.forwardButton = child(L"BUTTON", WS_VISIBLE | BS_OWNERDRAW, IDC_FORWARD, 42, 44, 36, 36);
        w.reloadButton = child(L"BUTTON", WS_VISIBLE | BS_OWNERDRAW, IDC_RELOAD, 80, 44, 36, 36);
        w.addressBar =
            child(L"EDIT", WS_VISIBLE | ES_AUTOHSCROLL, IDC_ADDRESS_BAR, 120, 46, 600, 32);
        w.progressBar = child(L"QBChromeTestProgress", 0, IDC_PROGRESS_BAR, 0, 84, 800, 3);
        // Passing w.window makes it the popup's owner. WS_EX_NOACTIVATE keeps a click on the
        // suggestions from activating the popup.
        w.suggestPopup = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                         L"QBChromeTestSuggest", L"", WS_POPUP | WS_BORDER, 0, 0, 0,
                                         0, w.window, nullptr, instance, nullptr);
        w.urlPanel =
            CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"QBChromeTestUrlPanel", L"",
                            WS_POPUP | WS_BORDER, 0, 0, 0, 0, w.window, nullptr, instance, nullptr);
        // The call returns the edit control's own procedure. It is stored before the window is
        // shown and pumped, because messages reach AddressBarProc from here on.
        BaseProc() = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            w.addressBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AddressBarProc)));
        AddressBarBaseProc = BaseProc();
        ShowWindow(w.window, SW_SHOW);
        SetForegroundWindow(w.window);
        Pump();
        return w;
    }
};
