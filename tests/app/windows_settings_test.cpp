// The settings window against the fake engine: it shows the settings, stores each change at
// once and applies it, clears the data of every live profile, and Reset brings back the light
// browser with the engine's own user agent.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/records.h"
#include "store/settings.h"
#include "tool_windows.h"
#include "ui/settings_rules.h"
#include "ui/settings_window.h"

namespace {

using namespace tool_test;

// Checks the settings rules as plain functions, then the settings window over the fake engine. The
// window tests set Settings, open the window through the menu command and change its controls.
// They then look in three places: the Settings record, the ini file on disk and the fake tabs the
// change has to reach. Settings have to be in place before the window or a tab opens, since both
// take their first state from them. The later tests cover reset, clearing data and a rest interval
// that only the file can hold.
TEST(SettingsRules, ZoomItemsAndResetValues) {
    EXPECT_EQ(ZoomItemFor(50), 0);
    EXPECT_EQ(ZoomItemFor(175), 7);
    // 80 is not among the offered levels and falls back to item 3, which is 100 %.
    EXPECT_EQ(ZoomItemFor(80), 3);
    SettingsRecord s;
    s.theme = 1;
    s.desktop = true;
    s.adblock = false;
    s.accent = 4;
    s.search = 3;
    s.homepage = L"https://h.test/";
    s.startup = 1;
    s.zoom = 150;
    s.downloadfolder = L"D:\\x";
    s.fingerprint = false;
    s.lastjs = L"kept()";
    s.fp_seed = 42;
    s.tabrest = 0;
    ResetSettingsRecord(s);
    // A default record plus the two values a reset must keep: the last script and the fingerprint
    // seed.
    SettingsRecord expected;
    expected.lastjs = L"kept()";
    expected.fp_seed = 42;
    // Comparing tuples of references checks the fields one by one. A field added to the record is
    // covered only once it is added to both lists, at the same place.
    EXPECT_EQ(std::tie(s.theme, s.desktop, s.adblock, s.accent, s.search, s.homepage, s.startup,
                       s.zoom, s.downloadfolder, s.fingerprint, s.lastjs, s.fp_seed, s.tabrest),
              std::tie(expected.theme, expected.desktop, expected.adblock, expected.accent,
                       expected.search, expected.homepage, expected.startup, expected.zoom,
                       expected.downloadfolder, expected.fingerprint, expected.lastjs,
                       expected.fp_seed, expected.tabrest));
    // The ids decide the colour a static text gets: the accent for headings, grey for hints. The
    // accent test below relies on this.
    EXPECT_EQ(StaticRoleOf(7100), StaticRole::Heading);
    EXPECT_EQ(StaticRoleOf(7105), StaticRole::Heading);
    EXPECT_EQ(StaticRoleOf(7111), StaticRole::Hint);
    EXPECT_EQ(StaticRoleOf(0), StaticRole::Text);
}

TEST(SettingsRules, RestIntervalsHaveTheirItemsAndTexts) {
    const struct {
        int seconds;
        int item;
        const wchar_t* label;
    } cases[] = {
        {0, 0, L"Never"},
        {300, 1, L"5 minutes"},
        {1800, 3, L"30 minutes"},
        {7200, 5, L"2 hours"},
        // Intervals only the file can hold get the item after the offered ones.
        {3, TabRestChoiceCount, L"3 seconds"},
        {1, TabRestChoiceCount, L"1 second"},
        {600, TabRestChoiceCount, L"10 minutes"},
    };
    // The label uses the largest unit that fits, so 7200 gives hours and 600 gives minutes, and a
    // count of one drops the plural.
    for (const auto& c : cases) {
        EXPECT_EQ(TabRestItemFor(c.seconds), c.item) << c.seconds;
        EXPECT_EQ(TabRestLabel(c.seconds), c.label) << c.seconds;
    }
}

// Adds ways to see results outside the Settings record: colours as drawn and values as written to
// disk.
class SettingsWindowTest : public ToolWindowTest {
protected:
    static HWND Open() {
        HandleMainCommand(MAKEWPARAM(IDM_SETTINGS, 0), 0);
        return SettingsWindow;
    }
    // The text colour the window gives a static control.
    static COLORREF StaticTextColor(HWND window, int id) {
        // A parent answers WM_CTLCOLORSTATIC by setting colours on the device context it is given.
        // The test passes its own and reads the colour back before releasing it.
        HDC dc = GetDC(window);
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(Item(window, id)));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(window, dc);
        return colour;
    }
    static COLORREF AddressBarColor() {
        // The theme's effect is read from the brush itself, so a brush that was not replaced would
        // show.
        LOGBRUSH brush{};
        GetObjectW(AddressBarBrush, sizeof brush, &brush);
        return brush.lbColor;
    }
    std::wstring Saved(const wchar_t* key) const {
        wchar_t value[256] = {};
        GetPrivateProfileStringW(L"General", key, L"<none>", value, 256, Settings.iniPath.c_str());
        return value;
    }
};

TEST_F(SettingsWindowTest, ShowsEachSettingsCurrentValue) {
    Settings.theme = 1;
    Settings.search = 2;
    Settings.homepage = L"https://home.test/";
    Settings.startup = 1;
    Settings.adblock = false;
    Settings.fingerprint = true;
    // A folder name in Cyrillic shows that the text reaches the box without loss.
    Settings.downloadfolder = L"C:\\Users\\\u042e\u0440\u0438\u0439\\D";
    Settings.zoom = 80; // not offered: the 100 % item, and the value stays
    HWND window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(Text(window), L"Settings");
    EXPECT_EQ(ClassOf(window), L"QBSettings");
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_THEME), 1);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_SEARCH), 2);
    EXPECT_EQ(Text(Item(window, IDC_SETTINGS_HOMEPAGE)), L"https://home.test/");
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_STARTUP), 1);
    EXPECT_FALSE(Ticked(window, IDC_SETTINGS_ADBLOCK));
    EXPECT_TRUE(Ticked(window, IDC_SETTINGS_FINGERPRINT));
    EXPECT_EQ(Text(Item(window, IDC_SETTINGS_FOLDER)), L"C:\\Users\\\u042e\u0440\u0438\u0439\\D");
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_ZOOM), 3);
    // Showing the 100 % item must not write 100 back: opening the window changes no setting.
    EXPECT_EQ(Settings.zoom, 80);
    HandleMainCommand(MAKEWPARAM(IDM_SETTINGS, 0), 0);
    EXPECT_EQ(presented_, (std::vector<HWND>{window, window}));
}

TEST_F(SettingsWindowTest, EveryChangeIsStoredAtOnceAndApplied) {
    auto tab = OpenTab(L"https://a.test/");
    HWND window = Open();
    HWND homepage = Item(window, IDC_SETTINGS_HOMEPAGE);
    // The text is typed in two parts, and the first must be stored before the second comes. The
    // spaces at either end stay out of the stored value.
    Type(homepage, L" h");
    EXPECT_EQ(Settings.homepage, L"h");
    EXPECT_EQ(Saved(L"homepage"), L"h");
    Type(homepage, L"ttps://x.test/ ");
    EXPECT_EQ(Settings.homepage, L"https://x.test/");
    EXPECT_EQ(Saved(L"homepage"), L"https://x.test/");

    Choose(window, IDC_SETTINGS_ZOOM, 6);
    EXPECT_EQ(Settings.zoom, 150);
    // The setting is a percentage and the engine takes a factor: 150 becomes 1.5.
    EXPECT_EQ(ControllerOf(tab)->zoom, 1.5);
    Choose(window, IDC_SETTINGS_SEARCH, 3);
    Choose(window, IDC_SETTINGS_STARTUP, 1);
    EXPECT_EQ(Saved(L"search"), L"3");
    EXPECT_EQ(Saved(L"startup"), L"1");
    // "Continue where you left off" is the third choice.
    wchar_t item[64] = {};
    SendMessageW(Item(window, IDC_SETTINGS_STARTUP), CB_GETLBTEXT, 2,
                 reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Continue where you left off");
    Choose(window, IDC_SETTINGS_STARTUP, 2);
    EXPECT_EQ(Settings.startup, StartupContinue);
    EXPECT_EQ(Saved(L"startup"), L"2");

    // BM_SETCHECK only changes the tick and sends the parent no click, so Press has to follow for
    // the window to read the new state.
    SendMessageW(Item(window, IDC_SETTINGS_ADBLOCK), BM_SETCHECK, BST_UNCHECKED, 0);
    Press(window, IDC_SETTINGS_ADBLOCK);
    EXPECT_FALSE(Settings.adblock);
    EXPECT_EQ(Saved(L"adblock"), L"0");
    // The open page is reloaded so that it follows the new choice as well.
    EXPECT_EQ(ViewOf(tab)->reloads, 1);

    SetWindowTextW(Item(window, IDC_SETTINGS_FOLDER), L"  D:\\Down  ");
    EXPECT_EQ(Saved(L"downloadfolder"), L"D:\\Down");

    Choose(window, IDC_SETTINGS_THEME, 1);
    EXPECT_EQ(Settings.theme, 1);
    // The theme is stored as a word, while the search engine, startup and accent are stored as
    // numbers.
    EXPECT_EQ(Saved(L"theme"), L"dark");
    EXPECT_EQ(AddressBarColor(), RGB(0x35, 0x36, 0x3A));
}

TEST_F(SettingsWindowTest, ANewAccentRecoloursTheHeadingsAndRegeneratesHomeTabs) {
    auto home = OpenTab(L"quellisbrowser://home");
    // The home tab has already been loaded once, so only growth beyond this count shows that it
    // was generated again.
    const size_t loads = ViewOf(home)->loadedStrings.size();
    HWND window = Open();
    EXPECT_EQ(StaticTextColor(window, 7100), RGB(0x1A, 0x73, 0xE8));
    // Swatch ids follow the accent numbers, so the third swatch stores accent 2.
    Press(window, IDC_SETTINGS_FIRST_SWATCH + 2); // Teal
    EXPECT_EQ(Settings.accent, 2);
    EXPECT_EQ(Saved(L"accent"), L"2");
    EXPECT_EQ(StaticTextColor(window, 7103), RGB(0x00, 0x96, 0x88));
    // A hint keeps its grey: the accent colours the headings only.
    EXPECT_EQ(StaticTextColor(window, 7110), RGB(0x5F, 0x63, 0x68));
    EXPECT_GT(ViewOf(home)->loadedStrings.size(), loads);
}

TEST_F(SettingsWindowTest, ResetFromDarkGivesLightChromeLightPagesAndTheEngineAgent) {
    // A recognisable agent makes it possible to tell the engine's own from an empty or desktop one
    // after the reset.
    DefaultUserAgent = L"Engine agent";
    Settings.theme = 1;
    Settings.desktop = true;
    Settings.zoom = 125;
    Settings.homepage = L"https://home.test/";
    Settings.adblock = false;
    // The dark theme and desktop agent are put in force before the tabs open, so that the tabs
    // start out with what the reset has to undo.
    SaveSettings();
    ApplyTheme();
    auto home = OpenTab(L"quellisbrowser://home");
    auto page = OpenTab(L"https://a.test/");
    // Without this the agent check after the reset could pass on a page that never had the desktop
    // agent.
    ASSERT_EQ(ViewOf(page)->settings->userAgent, DesktopUserAgent);
    HWND window = Open();

    Press(window, IDC_SETTINGS_RESET);
    EXPECT_EQ(Settings.theme, 0);
    EXPECT_EQ(Saved(L"theme"), L"light");
    EXPECT_EQ(AddressBarColor(), RGB(0xF1, 0xF3, 0xF4));
    // The home tab is generated again in the light colours; every page gets the light style and
    // the engine's agent back, and is reloaded once to show both.
    ASSERT_FALSE(ViewOf(home)->loadedStrings.empty());
    // This is the dark page's colour pair. The newest home page must not contain it.
    EXPECT_EQ(ViewOf(home)->loadedStrings.back().find(L"#202124;color:#e8eaed"),
              std::wstring::npos);
    for (const auto& tab : {home, page}) {
        EXPECT_EQ(ViewOf(tab)->settings->userAgent, L"Engine agent");
        EXPECT_EQ(ViewOf(tab)->profile->scheme, COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
    }
    EXPECT_EQ(ViewOf(page)->reloads, 1);
    EXPECT_EQ(ControllerOf(page)->zoom, 1.0);

    // The window stays open through the reset, so its controls have to be filled again from the
    // new values.
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_THEME), 0);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_SEARCH), 0);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_STARTUP), 0);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_ZOOM), 3);
    EXPECT_EQ(Text(Item(window, IDC_SETTINGS_HOMEPAGE)), L"");
    EXPECT_TRUE(Ticked(window, IDC_SETTINGS_ADBLOCK));
    EXPECT_TRUE(Ticked(window, IDC_SETTINGS_FINGERPRINT));
}

TEST_F(SettingsWindowTest, ClearingReachesEveryLiveProfileFromAnIncognitoTab) {
    auto normal = OpenTab(L"https://a.test/");
    auto incognito = OpenTab(L"https://b.test/", true); // active
    RecordVisit(L"A", L"https://a.test/");
    HWND window = Open();

    // The incognito tab is active, yet the normal profile's cookies must go as well: each profile
    // has its own.
    Press(window, IDC_SETTINGS_CLEAR_COOKIES);
    for (const auto& tab : {normal, incognito})
        EXPECT_EQ(ViewOf(tab)->cookies->deleteAllCalls, 1);

    Press(window, IDC_SETTINGS_CLEAR_ALL);
    for (const auto& tab : {normal, incognito}) {
        // Clearing everything makes two calls on each profile, in this order, and deletes the
        // cookies again, which takes their count from 1 to 2.
        EXPECT_EQ(ViewOf(tab)->profile->cleared, (std::vector<int>{0x130, 0x1200}));
        EXPECT_EQ(ViewOf(tab)->cookies->deleteAllCalls, 2);
    }
    EXPECT_TRUE(ReadRecordFile(HistoryFileName).empty());

    // A second tab of the same profile is not asked again.
    auto second = OpenTab(L"https://c.test/");
    Press(window, IDC_SETTINGS_CLEAR_CACHE);
    // The normal tab's profile already had two calls. Either tab may be asked for the cache, so
    // the sum is checked: one more makes 3, while asking both would make 4.
    EXPECT_EQ(ViewOf(normal)->profile->cleared.size() + ViewOf(second)->profile->cleared.size(),
              3u);
    Press(window, IDC_SETTINGS_DONE);
    EXPECT_FALSE(SettingsWindow);
}

TEST_F(SettingsWindowTest, RestIntervalBoxShowsAndStoresTheInterval) {
    Settings.tabrest = 3; // written in the file: shown as an item of its own
    HWND window = Open();
    HWND box = Item(window, IDC_SETTINGS_TAB_REST);
    // The file's interval adds one item behind the offered ones, so its index equals
    // TabRestChoiceCount.
    ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), TabRestChoiceCount + 1);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_TAB_REST), TabRestChoiceCount);
    wchar_t item[64] = {};
    SendMessageW(box, CB_GETLBTEXT, TabRestChoiceCount, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"3 seconds");

    Choose(window, IDC_SETTINGS_TAB_REST, 0);
    EXPECT_EQ(Settings.tabrest, 0);
    EXPECT_EQ(Saved(L"tabrest"), L"0");
    // Once another interval is chosen, the file's own is no longer offered.
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), TabRestChoiceCount);
    EXPECT_EQ(Chosen(window, IDC_SETTINGS_TAB_REST), 0);
    Choose(window, IDC_SETTINGS_TAB_REST, 4);
    EXPECT_EQ(Settings.tabrest, 3600);
    EXPECT_EQ(Saved(L"tabrest"), L"3600");
}

} // namespace
