/*
 * Chooses the toolbar's colours and address text from the arguments alone, drawing nothing and
 * keeping no state. The painting code asks for button and stripe colours, while RefreshChrome
 * first gets the wanted address text and then passes it to AddressTextUpdate with the bar's focus
 * and current text.
 */
#include "app/toolbar_rules.h"

#include "app/toolbar.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "ui/palette.h"

namespace toolbar {

namespace {

// The glyph colours are fixed: they do not follow the accent.
constexpr COLORREF kBackGlyph = palette::Hex(0x1A73E8);
constexpr COLORREF kForwardGlyph = palette::Hex(0x16A34A);
constexpr COLORREF kReloadGlyph = palette::Hex(0xE67E22);
constexpr COLORREF kMenuGlyph = palette::Hex(0xDB2777);
constexpr COLORREF kDownloadsGlyph = palette::Hex(0x0E9F8E);

COLORREF GlyphColor(int controlId) {
    switch (controlId) {
    case IDC_BACK:
        return kBackGlyph;
    case IDC_FORWARD:
        return kForwardGlyph;
    case IDC_RELOAD:
        return kReloadGlyph;
    case IDC_DOWNLOADS_BUTTON:
        return kDownloadsGlyph;
    default:
        return kMenuGlyph;
    }
}

} // namespace

ButtonColors ButtonColorsFor(int controlId, UINT itemState, bool dark, COLORREF base, COLORREF tint,
                             COLORREF accent) {
    const bool pressed = (itemState & ODS_SELECTED) != 0;
    const bool hot = (itemState & ODS_HOTLIGHT) != 0;
    ButtonColors colors{};
    // Pressed is tested before hot, so an item with both flags blends with 18, not 34.
    colors.face = BlendColor(base, tint, pressed ? 18 : hot ? 34 : 50);
    colors.outlined = pressed || hot;
    colors.border = BlendColor(accent, base, 55);
    colors.glyph =
        (itemState & ODS_DISABLED) ? palette::ForTheme(dark).secondaryText : GlyphColor(controlId);
    return colors;
}

COLORREF BandStripeColor(int stripe, COLORREF base, COLORREF tint) {
    // Multiplying first keeps the integer steps: stripe 24 gives 50 and stripe 47 gives 97, where
    // 47 / 48 would give 0.
    return BlendColor(base, tint, 100 * stripe / 48);
}

std::wstring WantedAddressText(bool hasActiveTab, bool isHome, const std::wstring& url) {
    if (!hasActiveTab || isHome)
        return {};
    return url;
}

std::optional<std::wstring> AddressTextUpdate(bool barHasFocus, const std::wstring& current,
                                              const std::wstring& wanted) {
    if (barHasFocus || current == wanted)
        return std::nullopt;
    // An empty string here clears the bar, while nullopt leaves its text alone.
    return wanted;
}

} // namespace toolbar
