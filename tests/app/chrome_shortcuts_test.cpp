// The pure rules behind the keyboard: which keys are the browser's, the zoom steps, and the list
// of closed tabs that Ctrl+Shift+T brings back.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/shortcuts.h"
#include "tabs/closed_tabs.h"

namespace {

using shortcuts::ActionFor;
using shortcuts::Chord;
using shortcuts::kNoCommand;

// Runs three pure pieces of the keyboard handling on plain values, so the tests create no window
// and send no message. A chord goes through ActionFor and comes back as a command with a tab
// index, or as kNoCommand. A zoom factor and a direction go through NextZoomFactor. Closed
// addresses go into a ClosedTabList and are taken out again newest first. Each test builds its own
// input, so apart from these constants they share nothing and can run in any order.
constexpr bool kCtrl = true, kShift = true, kAlt = true;

// A chord lists its key, then Ctrl, Shift and Alt. The tab is a zero-based index that counts for
// IDM_SELECT_TAB: Ctrl+8 gives 7 and Ctrl with numpad 3 gives 2. Ctrl+1 gives 0, the same as
// commands without a tab, so the command must be looked at before the index. Ctrl+9 does not mean
// index 8 but has a command of its own.
TEST(ShortcutTable, EachHabitMapsToItsCommand) {
    struct Case {
        Chord chord;
        int command;
        int tab;
    } cases[] = {
        {{'T', kCtrl, false, false}, IDM_NEW_TAB, 0},
        {{'N', kCtrl, kShift, false}, IDM_NEW_INCOGNITO_TAB, 0},
        {{'W', kCtrl, false, false}, IDM_CLOSE_TAB, 0},
        {{VK_F4, kCtrl, false, false}, IDM_CLOSE_TAB, 0},
        {{'T', kCtrl, kShift, false}, IDM_REOPEN_CLOSED_TAB, 0},
        {{VK_TAB, kCtrl, false, false}, IDM_NEXT_TAB, 0},
        {{VK_NEXT, kCtrl, false, false}, IDM_NEXT_TAB, 0},
        {{VK_TAB, kCtrl, kShift, false}, IDM_PREVIOUS_TAB, 0},
        {{VK_PRIOR, kCtrl, false, false}, IDM_PREVIOUS_TAB, 0},
        {{'1', kCtrl, false, false}, IDM_SELECT_TAB, 0},
        {{'8', kCtrl, false, false}, IDM_SELECT_TAB, 7},
        {{VK_NUMPAD3, kCtrl, false, false}, IDM_SELECT_TAB, 2},
        {{'9', kCtrl, false, false}, IDM_LAST_TAB, 0},
        {{'L', kCtrl, false, false}, IDM_FOCUS_ADDRESS_BAR, 0},
        {{'D', false, false, kAlt}, IDM_FOCUS_ADDRESS_BAR, 0},
        {{VK_F6, false, false, false}, IDM_FOCUS_ADDRESS_BAR, 0},
        {{VK_F5, false, false, false}, IDM_RELOAD, 0},
        {{'R', kCtrl, false, false}, IDM_RELOAD, 0},
        {{VK_F5, kCtrl, false, false}, IDM_RELOAD_IGNORING_CACHE, 0},
        {{'R', kCtrl, kShift, false}, IDM_RELOAD_IGNORING_CACHE, 0},
        {{VK_ESCAPE, false, false, false}, IDM_STOP, 0},
        {{VK_LEFT, false, false, kAlt}, IDM_BACK, 0},
        {{VK_RIGHT, false, false, kAlt}, IDM_FORWARD, 0},
        {{VK_HOME, false, false, kAlt}, IDM_HOME, 0},
        {{'D', kCtrl, false, false}, IDM_BOOKMARK_PAGE, 0},
        {{'H', kCtrl, false, false}, IDM_HISTORY, 0},
        {{'O', kCtrl, kShift, false}, IDM_BOOKMARKS, 0},
        {{VK_OEM_PLUS, kCtrl, false, false}, IDM_ZOOM_IN, 0},
        {{VK_OEM_PLUS, kCtrl, kShift, false}, IDM_ZOOM_IN, 0},
        {{VK_ADD, kCtrl, false, false}, IDM_ZOOM_IN, 0},
        {{VK_OEM_MINUS, kCtrl, false, false}, IDM_ZOOM_OUT, 0},
        {{'0', kCtrl, false, false}, IDM_ZOOM_RESET, 0},
        {{'J', kCtrl, false, false}, IDM_DOWNLOADS, 0},
    };
    for (const auto& c : cases) {
        const auto action = ActionFor(c.chord);
        EXPECT_EQ(action.command, c.command) << "key " << c.chord.key;
        EXPECT_EQ(action.tab, c.tab) << "key " << c.chord.key;
    }
}

// Modifiers must match exactly: Ctrl+W closes a tab, Ctrl+Shift+W is left alone. Windows reports
// AltGr as Ctrl and Alt together, so a match that ignored Alt would take characters away from
// people typing on such layouts.
TEST(ShortcutTable, AnyOtherCombinationIsNotTheBrowsers) {
    const Chord others[] = {
        {'T', false, false, false},       // typing
        {'T', false, kShift, false},      // typing a capital
        {'B', kCtrl, false, false},       // the page's own shortcut
        {'C', kCtrl, false, false},       // copy stays with the page or the control
        {'A', kCtrl, false, false},       // select all, likewise
        {'Q', kCtrl, false, kAlt},        // AltGr+Q types '@' on many layouts
        {'T', kCtrl, false, kAlt},        // AltGr too
        {'W', kCtrl, kShift, false},      // a modifier too many
        {VK_LEFT, false, false, false},   // the caret's and the page's arrows
        {VK_LEFT, kCtrl, false, false},   // word by word
        {VK_F4, false, false, kAlt},      // closing the window is the system's
        {VK_RETURN, false, false, false}, // Enter
        {VK_ESCAPE, kCtrl, false, false}, // only a bare Escape stops
        {'9', kCtrl, kShift, false},      {'0', false, false, false},
    };
    for (const auto& chord : others)
        EXPECT_EQ(ActionFor(chord).command, kNoCommand) << "key " << chord.key;
}

// The levels are unevenly spaced, so a step is no fixed amount: 1.0 goes up to 1.1 and from there
// to 1.25. At 5.0 and 0.25 the factor comes back unchanged, as it does for direction 0.
TEST(ZoomSteps, KeysStepAlongTheUsualLevelsAndStopAtTheEnds) {
    struct Case {
        double from;
        int direction;
        double to;
    } cases[] = {
        {1.0, 1, 1.1},  {1.0, -1, 0.9},   {1.1, 1, 1.25}, {0.9, -1, 0.8},
        {0.85, 1, 0.9}, {0.85, -1, 0.8}, // a zoom from the settings between two levels
        {5.0, 1, 5.0},  {0.25, -1, 0.25}, {1.0, 0, 1.0},
    };
    // Fractions such as 1.1 have no exact binary form, so the comparison allows a tiny rounding
    // difference.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(shortcuts::NextZoomFactor(c.from, c.direction), c.to)
            << c.from << " by " << c.direction;
}

// TakeNewest removes what it returns, so repeated calls walk back through the closed tabs; nullopt
// marks the empty list.
TEST(ClosedTabs, TheNewestComesBackFirstAndEachOnlyOnce) {
    ClosedTabList list;
    list.Remember(L"https://a.test/", false);
    list.Remember(L"https://b.test/", false);
    EXPECT_EQ(list.TakeNewest(), L"https://b.test/");
    EXPECT_EQ(list.TakeNewest(), L"https://a.test/");
    EXPECT_EQ(list.TakeNewest(), std::nullopt);
}

TEST(ClosedTabs, OnlyTheTenMostRecentAreKept) {
    ClosedTabList list;
    // Twelve addresses go in and the limit of ten pushes out the oldest two, 1 and 2, which is why
    // the countdown below ends at 3.
    for (int i = 1; i <= 12; ++i)
        list.Remember(L"https://" + std::to_wstring(i) + L".test/", false);
    // Counted before anything is taken, since each TakeNewest shortens the list.
    EXPECT_EQ(list.Count(), 10u);
    for (int i = 12; i >= 3; --i)
        EXPECT_EQ(list.TakeNewest(), L"https://" + std::to_wstring(i) + L".test/");
    EXPECT_EQ(list.TakeNewest(), std::nullopt);
}

// The second argument tells whether the tab was incognito. Both refusals happen on the way in, so
// a refused tab takes up none of the ten places.
TEST(ClosedTabs, IncognitoTabsAndTabsWithoutAnAddressAreNeverRemembered) {
    ClosedTabList list;
    list.Remember(L"https://kept.test/", false);
    list.Remember(L"https://secret.test/", true);
    list.Remember(L"", false);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.TakeNewest(), L"https://kept.test/");
}

} // namespace
