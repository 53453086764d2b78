// Toolbar colours per state and theme, the main menu's states, and what RefreshChrome writes.
#include <gtest/gtest.h>

#include "app/command_rules.h"
#include "app/toolbar.h"
#include "app/toolbar_rules.h"
#include "chrome_windows.h"
#include "store/settings.h"
#include "tabs/profile_data.h"
#include "ui/palette.h"

namespace {

using palette::Hex;

// The default accent (Blue) in both themes; tints worked out by hand from the blend rule.
constexpr COLORREF kLightBase = Hex(0xFFFFFF), kLightTint = Hex(0xDAE8FB),
                   kLightAccent = Hex(0x1A73E8);
// Each tint is its base moved part of the way to the accent, rounded down per channel: 16% in the
// light theme, 26% in the dark one. Dark red, for example, is 0x20 + 26% of (0x8A - 0x20), that is
// 32 + 27.56, which gives 59 or 0x3B. Changing a base or accent here means working out its tint
// again, and the faces below with it.
constexpr COLORREF kDarkBase = Hex(0x202124), kDarkTint = Hex(0x3B475B),
                   kDarkAccent = Hex(0x8AB4F8);

// The expected faces lie between base and tint: 50% of the way when normal, about two thirds when
// hot, 82% when pressed. Light red when normal is halfway from 255 to 218, 236.5, cut to 0xEC.
TEST(ToolbarButtonColors, FaceAndBorderFollowTheStateAndTheTheme) {
    struct Case {
        const char* name;
        bool dark;
        UINT state;
        COLORREF face;
        bool outlined;
    } cases[] = {
        {"light normal", false, 0, Hex(0xECF3FD), false},
        {"light hot", false, ODS_HOTLIGHT, Hex(0xE6EFFC), true},
        {"light pressed", false, ODS_SELECTED, Hex(0xE0ECFB), true},
        {"light pressed wins over hot", false, ODS_SELECTED | ODS_HOTLIGHT, Hex(0xE0ECFB), true},
        {"dark normal", true, 0, Hex(0x2D343F), false},
        {"dark pressed", true, ODS_SELECTED, Hex(0x364051), true},
    };
    // The theme flag has to travel with its own base, tint and accent, so each case picks a whole
    // set of arguments rather than the flag alone.
    for (const auto& c : cases) {
        const auto colors = c.dark ? toolbar::ButtonColorsFor(IDC_BACK, c.state, true, kDarkBase,
                                                              kDarkTint, kDarkAccent)
                                   : toolbar::ButtonColorsFor(IDC_BACK, c.state, false, kLightBase,
                                                              kLightTint, kLightAccent);
        EXPECT_EQ(colors.face, c.face) << c.name;
        EXPECT_EQ(colors.outlined, c.outlined) << c.name;
        // The border is compared only where an outline is expected. Both expected values are 55%
        // of the way from base to accent: light red is 255 - 0.55 * 229 = 129, or 0x81. Hot and
        // pressed share this border, so only the face tells them apart.
        if (c.outlined) {
            EXPECT_EQ(colors.border, c.dark ? Hex(0x5A7198) : Hex(0x81B2F2)) << c.name;
        }
    }
}

// Glyph colours depend on the button's id, not on the theme, until the disabled state replaces
// them with one grey per theme. The back glyph has the same value as the light default accent, so
// with that accent a glyph that wrongly followed it would go unnoticed.
TEST(ToolbarButtonColors, GlyphsKeepTheirOwnColoursUntilDisabled) {
    struct Case {
        int id;
        COLORREF glyph;
    } cases[] = {{IDC_BACK, Hex(0x1A73E8)},
                 {IDC_FORWARD, Hex(0x16A34A)},
                 {IDC_RELOAD, Hex(0xE67E22)},
                 {IDC_MENU_BUTTON, Hex(0xDB2777)}};
    for (const auto& c : cases) {
        // The accent does not change a glyph: pass a different one.
        EXPECT_EQ(
            toolbar::ButtonColorsFor(c.id, 0, false, kLightBase, kLightTint, Hex(0x7C3AED)).glyph,
            c.glyph);
        // The dark theme and the hot state together must still give the same glyph as the light,
        // normal button.
        EXPECT_EQ(
            toolbar::ButtonColorsFor(c.id, ODS_HOTLIGHT, true, kDarkBase, kDarkTint, kDarkAccent)
                .glyph,
            c.glyph);
        EXPECT_EQ(toolbar::ButtonColorsFor(c.id, ODS_DISABLED, false, kLightBase, kLightTint,
                                           kLightAccent)
                      .glyph,
                  Hex(0x5F6368));
        EXPECT_EQ(
            toolbar::ButtonColorsFor(c.id, ODS_DISABLED, true, kDarkBase, kDarkTint, kDarkAccent)
                .glyph,
            Hex(0x9AA0A6));
    }
}

// The weight passed to BlendColor grows with the row. The expected weights equal row * 100 / 48 in
// whole numbers: row 24 gives 50 and row 47 gives 97, so row 47 still keeps a trace of the tint.
// Row 0 must be the tint exactly.
TEST(ToolbarBand, FadesFromTheTintAtTheTopTowardsTheBase) {
    EXPECT_EQ(toolbar::BandStripeColor(0, kLightBase, kLightTint), kLightTint);
    EXPECT_EQ(toolbar::BandStripeColor(47, kLightBase, kLightTint),
              BlendColor(kLightBase, kLightTint, 97));
    EXPECT_EQ(toolbar::BandStripeColor(24, kDarkBase, kDarkTint),
              BlendColor(kDarkBase, kDarkTint, 50));
}

TEST(AddressTextRule, ShowsTheAddressOfAWebPageAndNothingForHomeOrNoTab) {
    EXPECT_EQ(toolbar::WantedAddressText(true, false, L"https://a.example/"),
              L"https://a.example/");
    // The home flag decides here, not the address: a home tab does have an address, but the bar
    // must not show it.
    EXPECT_EQ(toolbar::WantedAddressText(true, true, L"data:text/html,..."), L"");
    EXPECT_EQ(toolbar::WantedAddressText(false, false, L""), L"");
}

// AddressTextUpdate takes the focus flag, the text now in the bar and the wanted text. It returns
// nullopt for "write nothing", which also covers a bar that already shows the wanted text.
TEST(AddressTextRule, NeverOverwritesWhileTheBarHasTheFocus) {
    EXPECT_EQ(toolbar::AddressTextUpdate(true, L"typed", L"https://a.example/"), std::nullopt);
    EXPECT_EQ(toolbar::AddressTextUpdate(false, L"typed", L"https://a.example/"),
              L"https://a.example/");
    EXPECT_EQ(toolbar::AddressTextUpdate(false, L"https://a.example/", L"https://a.example/"),
              std::nullopt);
    // An empty wanted text is a real update and must not be mistaken for nullopt, or the old
    // address would stay in the bar on the home page.
    EXPECT_EQ(toolbar::AddressTextUpdate(false, L"typed", L""), L"");
}

// Flattens a menu to its labels with "-" for each separator, so that one comparison covers order,
// wording and grouping. Submenu entries are not included.
std::vector<std::wstring> Texts(const std::vector<commands::MenuItem>& items) {
    std::vector<std::wstring> texts;
    for (const auto& item : items)
        texts.push_back(item.IsSeparator() ? L"-" : item.text);
    return texts;
}

// Returns the first item with this label. The result refers into the vector passed in, so callers
// keep the menu in a local variable for as long as they use the item.
const commands::MenuItem& Find(const std::vector<commands::MenuItem>& items,
                               const std::wstring& text) {
    for (const auto& item : items) {
        if (item.text == text)
            return item;
    }
    // The function returns a reference, so the fallback must outlive the call; a static does.
    // ADD_FAILURE marks the test as failed but lets it run on.
    static const commands::MenuItem none{};
    ADD_FAILURE() << "no item";
    return none;
}

// The two lists are compared position by position, so a new menu entry needs its label and its id
// added at the same place in both.
TEST(MainMenu, ListsEveryItemInDisplayOrder) {
    const auto menu = commands::BuildMainMenu({});
    EXPECT_EQ(Texts(menu), (std::vector<std::wstring>{L"Back",
                                                      L"Forward",
                                                      L"-",
                                                      L"Bookmark this page",
                                                      L"New tab",
                                                      L"New incognito tab",
                                                      L"Find in page",
                                                      L"-",
                                                      L"Ad Block",
                                                      L"Bookmarks",
                                                      L"History",
                                                      L"Downloads",
                                                      L"Tabs",
                                                      L"Desktop Mode",
                                                      L"Full screen",
                                                      L"Theme",
                                                      L"Settings",
                                                      L"Run JavaScript",
                                                      L"-",
                                                      L"Clear Cache",
                                                      L"Clear History",
                                                      L"-",
                                                      L"About Quellis Browser",
                                                      L"Donation",
                                                      L"Exit"}));
    std::vector<int> ids;
    for (const auto& item : menu)
        ids.push_back(item.id);
    // The ids are written as plain numbers, so renumbering a command constant fails here. Zero
    // stands at the four separators and also at Theme, which opens a submenu and carries no
    // command of its own.
    EXPECT_EQ(ids,
              (std::vector<int>{1001, 1002, 0,    1003, 1004, 1005, 1062, 0,    1006, 1007, 1008,
                                1070, 1018, 1009, 1061, 0,    1017, 1012, 0,    1013, 1014, 0,    1015,
                                1019, 1016}));
    const auto& theme = Find(menu, L"Theme");
    // ASSERT rather than EXPECT, because the next lines index the submenu and must not run when it
    // has a different size.
    ASSERT_EQ(theme.submenu.size(), 2u);
    EXPECT_EQ(theme.submenu[0].id, IDM_THEME_LIGHT);
    EXPECT_EQ(theme.submenu[1].id, IDM_THEME_DARK);
}

// The five context flags are filled by position: back possible, forward possible, ad block,
// desktop mode, dark theme. The second case {true, false, true, false, true} therefore leaves Back
// enabled, greys Forward, ticks Ad Block and ticks the dark theme.
TEST(MainMenu, StatesFollowHistoryAndSettings) {
    struct Case {
        commands::CommandState context;
        bool backGreyed, forwardGreyed, adChecked, desktopChecked, lightChecked;
    } cases[] = {
        {{false, false, false, false, false}, true, true, false, false, true},
        {{true, false, true, false, true}, false, true, true, false, false},
        {{false, true, false, true, false}, true, false, false, true, true},
    };
    for (const auto& c : cases) {
        const auto menu = commands::BuildMainMenu(c.context);
        EXPECT_EQ(Find(menu, L"Back").greyed, c.backGreyed);
        EXPECT_EQ(Find(menu, L"Forward").greyed, c.forwardGreyed);
        EXPECT_EQ(Find(menu, L"Ad Block").checked, c.adChecked);
        EXPECT_EQ(Find(menu, L"Desktop Mode").checked, c.desktopChecked);
        const auto& theme = Find(menu, L"Theme");
        EXPECT_EQ(theme.submenu[0].checked, c.lightChecked);
        // The two theme entries act as a pair: exactly one is ticked in each case.
        EXPECT_EQ(theme.submenu[1].checked, !c.lightChecked);
        // Greying is reserved for the two history commands, so every other top-level item must
        // stay usable in all three cases.
        for (const auto& item : menu) {
            if (item.text != L"Back" && item.text != L"Forward") {
                EXPECT_FALSE(item.greyed);
            }
        }
    }
}

// GoogleTest builds a new fixture object for each test, so each one gets its own ChromeWindows.
// The tests then set the globals Main, TabList and ActiveIndex refer to, call RefreshChrome and
// read the real controls back.
class RefreshChromeTest : public ::testing::Test {
protected:
    ChromeWindows windows_;
};

TEST_F(RefreshChromeTest, LeavesTypedTextAloneWhileTheBarHasTheFocusAndCatchesUpAfterwards) {
    windows_.AddTab(L"https://shown.example/");
    SetFocus(Main.addressBar);
    // Without the focus RefreshChrome would be free to replace the text, and the check below would
    // fail for the wrong reason, so the test stops here if SetFocus did not work.
    ASSERT_EQ(GetFocus(), Main.addressBar);
    SetWindowTextW(Main.addressBar, L"half typed");

    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"half typed");

    // Losing the focus is not enough by itself to restore the address; the next RefreshChrome does
    // it, and the half-typed text is dropped.
    SetFocus(Main.window);
    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"https://shown.example/");
}

TEST_F(RefreshChromeTest, EmptiesTheBarForTheHomePageAndWithoutATab) {
    // Old text is put in first so that an empty bar afterwards proves a write and not just a bar
    // that was never filled.
    SetWindowTextW(Main.addressBar, L"https://old.example/");
    auto tab = windows_.AddTab(L"data:text/html,home", true);
    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"");

    // Only the flag changes, while the tab and its address stay the same, so the address appearing
    // now shows that isHome alone was hiding it.
    tab->isHome = false;
    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"data:text/html,home");

    // The list and the index are changed together, since an index of 0 would point past the end of
    // an empty list.
    TabList.clear();
    ActiveIndex = -1;
    RefreshChrome();
    EXPECT_EQ(ChromeWindows::AddressText(), L"");
}

TEST_F(RefreshChromeTest, EnablesBackAndForwardFromTheWebViewAndKeepsThemWithoutOne) {
    auto tab = windows_.AddTab(L"https://a.example/");
    auto* view = ChromeWindows::ViewOf(tab);
    view->canGoBack = TRUE;
    view->canGoForward = FALSE;
    RefreshChrome();
    EXPECT_TRUE(IsWindowEnabled(Main.backButton));
    EXPECT_FALSE(IsWindowEnabled(Main.forwardButton));

    // The two flags are swapped, so buttons wired the wrong way round or stuck in one state fail
    // in one half or the other.
    view->canGoBack = FALSE;
    view->canGoForward = TRUE;
    RefreshChrome();
    EXPECT_FALSE(IsWindowEnabled(Main.backButton));
    EXPECT_TRUE(IsWindowEnabled(Main.forwardButton));

    // A tab whose web view is still being created leaves the buttons as they were.
    windows_.AddTab(L"https://b.example/", false, false, false);
    RefreshChrome();
    // These are the values from the step before. Forward staying enabled is the telling one: a
    // refresh that disabled both buttons for want of a web view would fail on it.
    EXPECT_FALSE(IsWindowEnabled(Main.backButton));
    EXPECT_TRUE(IsWindowEnabled(Main.forwardButton));
}

TEST_F(RefreshChromeTest, ShowsTheProgressBarOnlyWhileTheActiveTabLoads) {
    auto loading = windows_.AddTab(L"https://a.example/");
    loading->loading = true;
    RefreshChrome();
    EXPECT_TRUE(IsWindowVisible(Main.progressBar));

    windows_.AddTab(L"https://b.example/"); // active, not loading
    RefreshChrome();
    EXPECT_FALSE(IsWindowVisible(Main.progressBar));

    // Back to the first tab, whose loading flag was never cleared. The bar follows the active
    // tab's own flag and not the last change made to any tab.
    ActiveIndex = 0;
    RefreshChrome();
    EXPECT_TRUE(IsWindowVisible(Main.progressBar));
}

TEST_F(RefreshChromeTest, ClearProfileDataGoesThroughTheActiveTabsProfile) {
    auto tab = windows_.AddTab(L"https://a.example/");
    ClearProfileData(kClearHistoryKinds);
    ClearProfileData(kClearCacheKinds);
    // The fake profile records the kinds of each call in order: history first, then cache. Each
    // value is a set of flags, so one call covers several kinds.
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->profile->cleared, (std::vector<int>{0x1200, 0x130}));

    // Without the newer interfaces nothing is cleared and nothing fails.
    ChromeWindows::ViewOf(tab)->newerInterfaces = false;
    ClearProfileData(kClearCacheKinds);
    // Still the two entries from before, so the third call never reached the profile.
    EXPECT_EQ(ChromeWindows::ViewOf(tab)->profile->cleared.size(), 2u);
}

} // namespace
