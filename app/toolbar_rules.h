// Decisions of the toolbar as pure functions: button colours per state and theme, and the
// address text RefreshChrome wants. The main menu is laid out by the command table.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace toolbar {

// Colours of one owner-drawn toolbar button for its current state.
struct ButtonColors {
    COLORREF face;
    bool outlined;   // pressed or hot: a rounded outline is drawn
    COLORREF border; // meaningful only when outlined
    COLORREF glyph;
};

// itemState is the DRAWITEMSTRUCT state (ODS_SELECTED, ODS_HOTLIGHT, ODS_DISABLED); base, tint
// and accent are the theme base colour, AccentTint() and AccentColor().
ButtonColors ButtonColorsFor(int controlId, UINT itemState, bool dark, COLORREF base, COLORREF tint,
                             COLORREF accent);

// Colour of stripe k (0..47) of the toolbar band: the tint at the top fading into the base.
COLORREF BandStripeColor(int stripe, COLORREF base, COLORREF tint);

// The address text RefreshChrome wants to show: empty without an active tab or on the home page,
// else the tab's address.
std::wstring WantedAddressText(bool hasActiveTab, bool isHome, const std::wstring& url);

// The text to put into the address bar, or nothing. While the bar has the keyboard focus the
// user is editing it and it is never overwritten; otherwise it is written only when it differs.
std::optional<std::wstring> AddressTextUpdate(bool barHasFocus, const std::wstring& current,
                                              const std::wstring& wanted);

} // namespace toolbar
