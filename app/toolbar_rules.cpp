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

COLORREF GlyphColor(int controlId) {
    switch (controlId) {
    case IDC_BACK:
        return kBackGlyph;
    case IDC_FORWARD:
        return kForwardGlyph;
    case IDC_RELOAD:
        return kReloadGlyph;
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
    colors.face = BlendColor(base, tint, pressed ? 18 : hot ? 34 : 50);
    colors.outlined = pressed || hot;
    colors.border = BlendColor(accent, base, 55);
    colors.glyph =
        (itemState & ODS_DISABLED) ? palette::ForTheme(dark).secondaryText : GlyphColor(controlId);
    return colors;
}

COLORREF BandStripeColor(int stripe, COLORREF base, COLORREF tint) {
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
    return wanted;
}

std::vector<MenuItem> BuildMainMenu(const MenuContext& context) {
    const MenuItem separator{};
    auto item = [](const wchar_t* text, int id) { return MenuItem{text, id}; };
    auto greyedUnless = [](const wchar_t* text, int id, bool enabled) {
        MenuItem entry{text, id};
        entry.greyed = !enabled;
        return entry;
    };
    auto checkedIf = [](const wchar_t* text, int id, bool checked) {
        MenuItem entry{text, id};
        entry.checked = checked;
        return entry;
    };

    MenuItem theme{L"Theme", 0};
    theme.submenu = {checkedIf(L"Light", IDM_THEME_LIGHT, !context.dark),
                     checkedIf(L"Dark", IDM_THEME_DARK, context.dark)};

    return {
        greyedUnless(L"Back", IDM_BACK, context.canGoBack),
        greyedUnless(L"Forward", IDM_FORWARD, context.canGoForward),
        separator,
        item(L"Bookmark this page", IDM_BOOKMARK_PAGE),
        item(L"New tab", IDM_NEW_TAB),
        item(L"New incognito tab", IDM_NEW_INCOGNITO_TAB),
        separator,
        checkedIf(L"Ad Block", IDM_AD_BLOCK, context.adblock),
        item(L"Bookmarks", IDM_BOOKMARKS),
        item(L"History", IDM_HISTORY),
        item(L"Tabs", IDM_TABS),
        checkedIf(L"Desktop Mode", IDM_DESKTOP_MODE, context.desktop),
        theme,
        item(L"Settings", IDM_SETTINGS),
        item(L"Run JavaScript", IDM_RUN_JAVASCRIPT),
        separator,
        item(L"Clear Cache", IDM_CLEAR_CACHE),
        item(L"Clear History", IDM_CLEAR_HISTORY),
        separator,
        item(L"About Quellis Browser", IDM_ABOUT),
        item(L"Donation", IDM_DONATE),
        item(L"Exit", IDM_EXIT),
    };
}

} // namespace toolbar
