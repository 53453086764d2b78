// The command table: every way of asking for a command names a row of it, the rows' states
// follow the snapshot, and a request from another window reaches the row's action with its
// argument.
#include <gtest/gtest.h>

#include <set>

#include "app/command_rules.h"
#include "app/commands.h"
#include "app/shortcuts.h"
#include "core_fixture.h"
#include "shell/shell.h"
#include "toast_text.h"

namespace {

using commands::CommandState;

// Appends the ids a user can choose to ids, going down into submenus first to last. An item that
// opens a submenu contributes its children and not its own id, and separators are skipped, so
// neither has to name a row of the table. Nothing already in ids is cleared, which lets the caller
// gather several sources in one list.
void CollectMenuIds(const std::vector<commands::MenuItem>& items, std::vector<int>& ids) {
    for (const auto& item : items) {
        if (!item.submenu.empty()) {
            CollectMenuIds(item.submenu, ids);
        } else if (!item.IsSeparator()) {
            ids.push_back(item.id);
        }
    }
}

TEST(CommandTable, EveryRowHasItsOwnIdANameAndAnAction) {
    std::set<int> seen;
    for (const auto& row : commands::AllCommands()) {
        // insert reports false in second when the id was already in the set, so a repeated id
        // fails at its second row.
        EXPECT_TRUE(seen.insert(row.id).second) << "id " << row.id << " twice";
        EXPECT_NE(std::wstring(row.name), L"") << "id " << row.id;
        EXPECT_TRUE(HasCommandAction(row.id)) << "id " << row.id;
    }
    // A control's notification that is no command runs nothing.
    EXPECT_FALSE(HasCommandAction(IDC_ADDRESS_BAR));
    // The value that stands for "no shortcut" has to be refused by RunCommand itself, since a
    // caller may pass on what the shortcut lookup returned.
    EXPECT_FALSE(RunCommand(shortcuts::kNoCommand, CommandSource::Window));
}

// Gathers ids from the shortcuts, the main menu, the toolbar controls and the app commands into
// one list, then looks each up. An id reached in several ways is simply checked more than once.
TEST(CommandTable, EveryKeyMenuItemAndButtonNamesARowOfTheTable) {
    std::vector<int> asked;
    for (unsigned key = 1; key < 255; ++key) {
        // Each of the three low bits stands for one modifier flag, so 0 to 7 covers every
        // combination: 5, for example, sets the first and the third flag and leaves the second
        // clear.
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            const int command = shortcuts::ActionFor({key, (modifiers & 1) != 0,
                                                      (modifiers & 2) != 0, (modifiers & 4) != 0})
                                    .command;
            // Key combinations without a shortcut are dropped here. The controls and app commands
            // below are added unfiltered, so one that maps to no command is not passed over
            // silently.
            if (command != shortcuts::kNoCommand)
                asked.push_back(command);
        }
    }
    CollectMenuIds(commands::BuildMainMenu({}), asked);
    for (int control :
         {IDC_BACK, IDC_FORWARD, IDC_RELOAD, IDC_MENU_BUTTON, IDC_DOWNLOADS_BUTTON})
        asked.push_back(commands::CommandOfControl(control));
    for (int app : {APPCOMMAND_BROWSER_BACKWARD, APPCOMMAND_BROWSER_FORWARD})
        asked.push_back(commands::CommandOfAppCommand(app));
    for (int id : asked)
        EXPECT_NE(commands::FindCommand(id), nullptr) << "id " << id;
}

TEST(CommandTable, ButtonsAndTheMouseAskForTheirCommands) {
    const struct {
        int control, command;
    } controls[] = {
        {IDC_BACK, IDM_BACK},
        {IDC_FORWARD, IDM_FORWARD},
        {IDC_RELOAD, IDM_RELOAD_OR_STOP},
        {IDC_MENU_BUTTON, IDM_SHOW_MENU},
        {IDC_DOWNLOADS_BUTTON, IDM_DOWNLOADS},
        {IDM_HISTORY, IDM_HISTORY}, // a menu choice or a window's request names the command
    };
    for (const auto& c : controls)
        EXPECT_EQ(commands::CommandOfControl(c.control), c.command) << c.control;

    // An expected 0 means the app command is not translated into a command, which is why the
    // refresh key is absent from the list in the test above.
    const struct {
        int app, command;
    } apps[] = {
        {APPCOMMAND_BROWSER_BACKWARD, IDM_BACK},
        {APPCOMMAND_BROWSER_FORWARD, IDM_FORWARD},
        {APPCOMMAND_BROWSER_REFRESH, 0}, // left to the system, as before
        {APPCOMMAND_VOLUME_UP, 0},
    };
    for (const auto& c : apps)
        EXPECT_EQ(commands::CommandOfAppCommand(c.app), c.command) << c.app;
}

TEST(CommandStates, FollowTheSnapshot) {
    CommandState loading;
    loading.hasWebView = true;
    loading.loading = true;
    // Differs from loading only in hasWebView, so the two Stop cases together show that loading
    // alone does not enable the command.
    CommandState loadingWithoutView;
    loadingWithoutView.loading = true;
    CommandState history;
    history.canGoBack = true;
    history.canGoForward = true;

    // An empty state is the default snapshot: no history, nothing loading, no web view. The
    // enabled and checked columns are independent; Back with history is enabled yet unchecked.
    const struct {
        const char* what;
        int id;
        CommandState state;
        bool enabled, checked;
    } cases[] = {
        {"back without history", IDM_BACK, {}, false, false},
        {"back with history", IDM_BACK, history, true, false},
        {"forward with history", IDM_FORWARD, history, true, false},
        {"stop while loading", IDM_STOP, loading, true, false},
        {"stop while idle", IDM_STOP, {}, false, false},
        {"stop before the web view came", IDM_STOP, loadingWithoutView, false, false},
        {"a new tab always", IDM_NEW_TAB, {}, true, false},
        {"close tab without a tab", IDM_CLOSE_TAB, {}, true, false},
        {"the light theme by default", IDM_THEME_LIGHT, {}, true, true},
        {"no command", 0, history, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commands::IsCommandEnabled(c.id, c.state), c.enabled) << c.what;
        EXPECT_EQ(commands::IsCommandChecked(c.id, c.state), c.checked) << c.what;
    }
}

// KeyGoesOn returning true means the key is left to whatever has the focus; false means the
// browser keeps it. Keeping a key does not depend on the command being enabled: Back with an empty
// history is disabled in the test above, yet its key is still kept from the page.
TEST(ShortcutKeys, OnlyEscapeWithNothingToStopInThePageGoesOn) {
    using shortcuts::KeySource;
    // Nothing is loading in this snapshot, so the case using it shows that full screen alone is
    // enough for Escape to be kept.
    CommandState fullScreen;
    fullScreen.fullScreen = true;
    CommandState loading;
    loading.hasWebView = true;
    loading.loading = true;
    CommandState loadingWithoutView;
    loadingWithoutView.loading = true;

    const struct {
        const char* what;
        int command;
        KeySource source;
        CommandState state;
        bool goesOn;
    } cases[] = {
        {"a key that is no shortcut", shortcuts::kNoCommand, KeySource::Page, loading, true},
        {"escape in a loading page", IDM_STOP, KeySource::Page, loading, false},
        {"escape in an idle page", IDM_STOP, KeySource::Page, {}, true},
        {"escape before the web view came", IDM_STOP, KeySource::Page, loadingWithoutView, true},
        {"escape in the chrome while loading", IDM_STOP, KeySource::Chrome, loading, true},
        {"escape in a full-screen page", IDM_STOP, KeySource::Page, fullScreen, false},
        {"F11 in a page", IDM_FULL_SCREEN, KeySource::Page, {}, false},
        {"back with nothing behind", IDM_BACK, KeySource::Page, {}, false},
        {"close tab in the chrome", IDM_CLOSE_TAB, KeySource::Chrome, {}, false},
        {"select a tab that is not there", IDM_SELECT_TAB, KeySource::Page, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcuts::KeyGoesOn(c.command, c.source, c.state), c.goesOn) << c.what;
}

// Requests that other windows send to the main window, against the fake engine.
class CommandRequests : public core_test::BrowserTest {};

TEST_F(CommandRequests, ATabSelectedByAnotherWindowLeavesTheFocusWhereItWas) {
    auto first = OpenTab(L"https://a.test/");
    OpenTab(L"https://b.test/");
    SetFocus(Main.addressBar);
    // The focus is read back instead of assumed to be the address bar, so the later comparison is
    // with the window that really had it.
    const HWND focused = GetFocus();
    // Taken after both tabs are open, so focus moves made while opening them do not count against
    // the request.
    const int moves = ControllerOf(first)->focusMoves;

    RequestCommand(IDM_SELECT_TAB, 0);
    EXPECT_EQ(ActiveIndex, 0);
    EXPECT_EQ(GetFocus(), focused);
    EXPECT_EQ(ControllerOf(first)->focusMoves, moves);

    // With two tabs the valid indexes are 0 and 1. SwitchToTab returns at once for an index
    // outside the list, so the active tab must stay the first.
    RequestCommand(IDM_SELECT_TAB, 2); // no third tab
    EXPECT_EQ(ActiveIndex, 0);
}

TEST_F(CommandRequests, ClearingBrowsingDataClearsOnlyTheKindsAskedFor) {
    auto tab = OpenTab(L"https://a.test/");
    RequestCommand(IDM_CLEAR_BROWSING_DATA, kClearCookies);
    EXPECT_EQ(ViewOf(tab)->cookies->deleteAllCalls, 1);
    // Cookies go through the cookie manager alone; an entry in the profile's list would mean that
    // other kinds were cleared as well.
    EXPECT_TRUE(ViewOf(tab)->profile->cleared.empty());
    EXPECT_EQ(ToastText(), L"Data cleared");

    // The kinds are flags and can be joined in one argument.
    RequestCommand(IDM_CLEAR_BROWSING_DATA, kClearCache | kClearHistory);
    // The list is compared in order and still holds whatever earlier requests added, so it also
    // confirms that the cookie request left nothing in it. The cookie count is a running total
    // too: staying at 1 means this second request did not touch the cookies.
    EXPECT_EQ(ViewOf(tab)->profile->cleared, (std::vector<int>{0x130, 0x1200}));
    EXPECT_EQ(ViewOf(tab)->cookies->deleteAllCalls, 1);
}

} // namespace
