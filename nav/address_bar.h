// The address bar (a subclassed EDIT) and its suggestion popup.
#pragma once

#include <windows.h>

constexpr int IDC_SUGGESTION_LIST = 4003;

// True while the address bar has the keyboard focus.
extern bool AddressBarFocused;
// The address bar's own window procedure, replaced by AddressBarProc at creation.
extern WNDPROC AddressBarBaseProc;

LRESULT CALLBACK AddressBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SuggestWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Rebuilds the popup from the address bar's text.
void UpdateSuggestions();
// Hides the popup when it exists.
void HideSuggestions();
// Down (+1) and Up (-1) in the shown popup: marks a row and shows its address in the bar (Up from
// the first row gives back the typed text). False when no popup is shown.
bool MoveSuggestionMark(int step);
// Opens the row the keyboard marked; false when none is marked.
bool OpenMarkedSuggestion();
// Escape with the popup shown: gives back the typed text and hides the popup; false when hidden.
bool LeaveSuggestions();
