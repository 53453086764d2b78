// The shell's shared state: the main window's handles, fonts and brushes, its control, message
// and timer ids, and the functions that lay out, repaint or refresh the chrome. Every subsystem
// and secondary window reaches the main window through this header alone; app/ implements it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "shell/command_ids.h"
#include "webview_api.h"

// Control ids of the main window's children.
constexpr int IDC_ADDRESS_BAR = 2001;
constexpr int IDC_TAB_STRIP = 2002;
constexpr int IDC_PROGRESS_BAR = 2004;
constexpr int IDC_BACK = 2005;
constexpr int IDC_FORWARD = 2006;
constexpr int IDC_RELOAD = 2007;
constexpr int IDC_MENU_BUTTON = 2010;
// Shown once this session has a download; rings its progress while downloads run.
constexpr int IDC_DOWNLOADS_BUTTON = 2014;

// Private messages of the main window.
constexpr UINT WM_QB_SPEECH_RESULT = WM_USER + 100;
constexpr UINT WM_QB_RECOGNITION_EVENTS = WM_USER + 101;
constexpr UINT WM_QB_FIRST_LOAD = WM_USER + 102;
constexpr UINT WM_QB_OPEN_HANDED_TAB = WM_USER + 103;

// Timers of the main window.
constexpr UINT_PTR kProgressTimer = 1;        // 40 ms progress animation
constexpr UINT_PTR kHideSuggestionsTimer = 3; // one-shot, 200 ms after the address bar lost focus
constexpr UINT_PTR kSessionSaveTimer = 20;    // one-shot, a second after the session changed
constexpr UINT_PTR kSessionProvenTimer = 21;  // one-shot, once a restored session has held up
constexpr UINT_PTR kTabRestTimer = 26;        // looks for idle background tabs to put to rest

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
    HWND downloadsButton = nullptr;
};
extern MainWindowHandles Main;

extern HFONT UiFont;           // "Segoe UI" 15 px: every secondary window
extern HFONT AddressFont;      // "Segoe UI" 16 px: the address bar
extern HFONT SymbolFont;       // "Segoe UI Symbol" 18 px: the toolbar buttons
extern HBRUSH AddressBarBrush; // the address-bar background of the current theme

// The theme's base colour as a brush, re-created when the theme changed since the last call.
HBRUSH WindowBrush();

// Places every child and every tab's web view; only the active tab's view is visible.
void LayoutMainWindow();

// Where every tab's web view lies, in the main window's client coordinates.
RECT PageArea();

// Sizes and places a popup over the main window, kept inside the work area.
void CenterOverMain(HWND window, int width, int height);

// The rectangle CenterOverMain gives a popup of the wanted size over the main window's
// rectangle, kept inside the work area.
RECT CenteredPopupRect(const RECT& mainRect, const RECT& workArea, int width, int height);

// Invalidates the whole tab strip (with erase) when it exists.
void RepaintTabStrip();

// Updates the buttons, the address text, the progress bar and the tab strip from the active tab.
void RefreshChrome();

// Applies a changed theme or accent to the main window.
void ApplyTheme();

// Message boxes of the browser go through here, so tests can answer them.
extern std::function<int(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags)>
    ShowMessageBox;

// Kinds of the notifications shown as toasts.
enum ToastKind { Info = 0, Success = 1, Warning = 2 };

// Tells the user something in a toast. The layers below the windows report through it; the main
// window points it at its toasts when it is created, and until then a notice goes nowhere.
extern std::function<void(const std::wstring& text, int kind)> Notify;

// Work that the speech parts plug into the main window; each is optional.
struct MainWindowHooks {
    std::function<void(WPARAM, LPARAM)> speechResult; // WM_QB_SPEECH_RESULT
    std::function<void()> recognitionEvents;          // WM_QB_RECOGNITION_EVENTS
    std::function<void()> stopSpeechWorker;           // at shutdown
};
extern MainWindowHooks MainHooks;

// Takes a top-level window of this thread off the screen at once and destroys it, giving the
// keyboard to its owner first. Hiding a captioned window, as DestroyWindow does, makes Wine
// without a window manager wait up to two seconds for a manager's answer before the window
// leaves the screen, with the thread blocked: this way no hide is asked for.
void DestroyWindowAtOnce(HWND window);

// Takes a window off the screen at once while it stays shown as far as the system knows (an
// empty window region), and has the change reach the display now.
void ClearWindowFromScreen(HWND window);
