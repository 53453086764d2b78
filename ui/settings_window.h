// The settings window: every preference of the browser in one fixed layout, stored and applied
// the moment it changes, and the buttons that clear browsing data. One window at most.
#pragma once

#include <windows.h>

constexpr int IDC_SETTINGS_THEME = 7001;
constexpr int IDC_SETTINGS_FIRST_SWATCH = 7002; // one per accent colour, 7002..7007
constexpr int IDC_SETTINGS_SEARCH = 7011;
constexpr int IDC_SETTINGS_HOMEPAGE = 7012;
constexpr int IDC_SETTINGS_STARTUP = 7013;
constexpr int IDC_SETTINGS_ADBLOCK = 7021;
constexpr int IDC_SETTINGS_FINGERPRINT = 7022;
// The sites with protection off, and the button that turns it back on for the chosen one.
constexpr int IDC_SETTINGS_UNPROTECTED = 7025;
constexpr int IDC_SETTINGS_PROTECT_AGAIN = 7026;
constexpr int IDC_SETTINGS_FOLDER = 7031;
constexpr int IDC_SETTINGS_BROWSE = 7032;
constexpr int IDC_SETTINGS_ZOOM = 7041;
constexpr int IDC_SETTINGS_TAB_REST = 7046;
constexpr int IDC_SETTINGS_CLEAR_CACHE = 7051;
constexpr int IDC_SETTINGS_CLEAR_HISTORY = 7052;
constexpr int IDC_SETTINGS_CLEAR_COOKIES = 7053;
constexpr int IDC_SETTINGS_CLEAR_ALL = 7054;
constexpr int IDC_SETTINGS_RESET = 7061;
constexpr int IDC_SETTINGS_DONE = 7062;

// The open settings window, or null.
extern HWND SettingsWindow;

// Brings the open window to the front, or opens it.
void OpenSettingsWindow();

// Sets every control from the settings record.
void FillSettingsControls(HWND window);

// Lists the sites with protection off again in the open window (they changed elsewhere).
void RefreshUnprotectedSites();

LRESULT CALLBACK SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
