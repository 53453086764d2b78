// The main window: its children, fonts and brushes, layout and the first load.
#pragma once

#include <windows.h>

#include <functional>

// Control ids of the main window's children.
constexpr int IDC_ADDRESS_BAR = 2001;
constexpr int IDC_TAB_STRIP = 2002;
constexpr int IDC_PROGRESS_BAR = 2004;
constexpr int IDC_BACK = 2005;
constexpr int IDC_FORWARD = 2006;
constexpr int IDC_RELOAD = 2007;
constexpr int IDC_MENU_BUTTON = 2010;

// Private messages of the main window.
constexpr UINT WM_QB_SPEECH_RESULT = WM_USER + 100;
constexpr UINT WM_QB_RECOGNITION_EVENTS = WM_USER + 101;
constexpr UINT WM_QB_FIRST_LOAD = WM_USER + 102;

// Timers of the main window.
constexpr UINT_PTR kProgressTimer = 1;        // 40 ms progress animation
constexpr UINT_PTR kHideSuggestionsTimer = 3; // one-shot, 200 ms after the address bar lost focus

// Window handles created once by the main window and kept until exit (null before WM_CREATE).
struct MainWindowHandles {
    HWND window = nullptr;
    HWND tabStrip = nullptr;
    HWND backButton = nullptr;
    HWND forwardButton = nullptr;
    HWND reloadButton = nullptr;
    HWND addressBar = nullptr;
    HWND menuButton = nullptr;
    HWND progressBar = nullptr;
    HWND suggestPopup = nullptr;
    HWND urlPanel = nullptr;
};
extern MainWindowHandles Main;

extern HFONT UiFont;           // "Segoe UI" 15 px: every secondary window
extern HFONT AddressFont;      // "Segoe UI" 16 px: the address bar
extern HFONT SymbolFont;       // "Segoe UI Symbol" 18 px: the toolbar buttons
extern HBRUSH AddressBarBrush; // the address-bar background of the current theme

// The theme's base colour as a brush, re-created when the theme changed since the last call.
HBRUSH WindowBrush();

// Registers the eleven window classes of the browser.
bool RegisterWindowClasses(HINSTANCE instance);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Places every child and every tab's web view; only the active tab's view is visible.
void LayoutMainWindow();

// Sizes and places a popup over the main window, kept inside the work area.
void CenterOverMain(HWND window, int width, int height);

// Invalidates the whole tab strip (with erase) when it exists.
void RepaintTabStrip();

// The continuation of the first engine start: opens the one tab of a new run.
void OpenFirstTab();

// Where every child of the main window goes for a client area of the given size.
struct MainLayout {
    RECT tabStrip;
    RECT backButton;
    RECT forwardButton;
    RECT reloadButton;
    RECT menuButton;
    RECT addressBar;
    RECT progressBar;
    RECT webView; // the controller bounds of every tab
};
MainLayout ComputeMainLayout(int width, int height);

// The rectangle CenterOverMain gives a popup of the wanted size over the main window's
// rectangle, kept inside the work area.
RECT CenteredPopupRect(const RECT& mainRect, const RECT& workArea, int width, int height);

// Message boxes of the browser go through here, so tests can answer them.
extern std::function<int(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags)>
    ShowMessageBox;

// Work that the speech parts plug into the main window; each is optional.
struct MainWindowHooks {
    std::function<void(WPARAM, LPARAM)> speechResult; // WM_QB_SPEECH_RESULT
    std::function<void()> recognitionEvents;          // WM_QB_RECOGNITION_EVENTS
    std::function<void()> stopSpeechWorker;           // at shutdown
};
extern MainWindowHooks MainHooks;

// The first load: loader, normal environment, first tab. False when the loader failed (the
// user has been told and asked to close).
bool FirstLoad();

// Creates the main window 1100 x 760 centred on the primary screen; null on failure.
HWND CreateMainWindow(HINSTANCE instance);

// Deletes the incognito engine profile folder, best effort.
void DeleteIncognitoProfile();
