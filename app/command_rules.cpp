/*
 * Holds one constant table with a row for each listed command, and answers from it what a command
 * is called and whether it is enabled or checked. FindCommand is the shared lookup; the two state
 * queries and the menu builder go through it, so a rule changed in a row reaches them all. Nothing
 * here reads the browser or keeps state: callers pass in a CommandState, and the answers depend on
 * that snapshot alone. The last two functions only translate ids, and RunCommand then acts on the
 * result.
 */
#include "app/command_rules.h"

#include <algorithm>
#include <iterator>

#include "shell/shell.h"

namespace commands {

namespace {

// Back and forward are greyed by the active tab's history; the menu's other items are always
// available, and their actions check at run time whether there is anything to act on. Stop is
// enabled only for a loading page: a page whose web view is still coming has nothing to stop.
constexpr CommandRow kCommands[] = {
    {IDM_BACK, L"Back", [](const CommandState& s) { return s.canGoBack; }, nullptr},
    {IDM_FORWARD, L"Forward", [](const CommandState& s) { return s.canGoForward; }, nullptr},
    {IDM_BOOKMARK_PAGE, L"Bookmark this page", nullptr, nullptr},
    {IDM_NEW_TAB, L"New tab", nullptr, nullptr},
    {IDM_NEW_INCOGNITO_TAB, L"New incognito tab", nullptr, nullptr},
    {IDM_AD_BLOCK, L"Ad Block", nullptr, [](const CommandState& s) { return s.adblock; }},
    {IDM_BOOKMARKS, L"Bookmarks", nullptr, nullptr},
    {IDM_HISTORY, L"History", nullptr, nullptr},
    {IDM_DESKTOP_MODE, L"Desktop Mode", nullptr, [](const CommandState& s) { return s.desktop; }},
    {IDM_THEME_LIGHT, L"Light", nullptr, [](const CommandState& s) { return !s.dark; }},
    {IDM_THEME_DARK, L"Dark", nullptr, [](const CommandState& s) { return s.dark; }},
    {IDM_RUN_JAVASCRIPT, L"Run JavaScript", nullptr, nullptr},
    {IDM_CLEAR_CACHE, L"Clear Cache", nullptr, nullptr},
    {IDM_CLEAR_HISTORY, L"Clear History", nullptr, nullptr},
    {IDM_ABOUT, L"About Quellis Browser", nullptr, nullptr},
    {IDM_EXIT, L"Exit", nullptr, nullptr},
    {IDM_SETTINGS, L"Settings", nullptr, nullptr},
    {IDM_TABS, L"Tabs", nullptr, nullptr},
    {IDM_DONATE, L"Donation", nullptr, nullptr},
    {IDM_CLOSE_TAB, L"Close tab", nullptr, nullptr},
    {IDM_REOPEN_CLOSED_TAB, L"Reopen closed tab", nullptr, nullptr},
    {IDM_NEXT_TAB, L"Next tab", nullptr, nullptr},
    {IDM_PREVIOUS_TAB, L"Previous tab", nullptr, nullptr},
    {IDM_SELECT_TAB, L"Select tab", nullptr, nullptr},
    {IDM_LAST_TAB, L"Last tab", nullptr, nullptr},
    {IDM_FOCUS_ADDRESS_BAR, L"Focus address bar", nullptr, nullptr},
    {IDM_RELOAD, L"Reload", nullptr, nullptr},
    {IDM_RELOAD_IGNORING_CACHE, L"Reload ignoring cache", nullptr, nullptr},
    {IDM_STOP, L"Stop", [](const CommandState& s) { return s.hasWebView && s.loading; }, nullptr},
    {IDM_HOME, L"Home", nullptr, nullptr},
    {IDM_ZOOM_IN, L"Zoom in", nullptr, nullptr},
    {IDM_ZOOM_OUT, L"Zoom out", nullptr, nullptr},
    {IDM_ZOOM_RESET, L"Reset zoom", nullptr, nullptr},
    {IDM_RELOAD_OR_STOP, L"Reload or stop", nullptr, nullptr},
    {IDM_SHOW_MENU, L"Menu", nullptr, nullptr},
    {IDM_CLOSE_ALL_TABS, L"Close all tabs", nullptr, nullptr},
    {IDM_CLEAR_BROWSING_DATA, L"Clear browsing data", nullptr, nullptr},
    {IDM_RESTORE_SESSION, L"Restore tabs", nullptr, nullptr},
    {IDM_FULL_SCREEN, L"Full screen", nullptr, [](const CommandState& s) { return s.fullScreen; }},
    {IDM_FIND, L"Find in page", nullptr, nullptr},
    {IDM_FIND_NEXT, L"Find next", nullptr, nullptr},
    {IDM_FIND_PREVIOUS, L"Find previous", nullptr, nullptr},
    {IDM_DOWNLOADS, L"Downloads", nullptr, nullptr},
};

} // namespace

// The span views the static table itself, so it stays valid for the life of the program and nobody
// has to free it.
std::span<const CommandRow> AllCommands() {
    return kCommands;
}

const CommandRow* FindCommand(int id) {
    // A linear scan in which the first match wins: a second row with the same id would never be
    // reached.
    const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [id](const CommandRow& row) { return row.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

bool IsCommandEnabled(int id, const CommandState& state) {
    const CommandRow* row = FindCommand(id);
    // An unknown id counts as disabled, while a row without a rule counts as enabled. For IDM_STOP
    // with hasWebView true and loading false, the rule runs and gives false.
    return row && (!row->enabled || row->enabled(state));
}

bool IsCommandChecked(int id, const CommandState& state) {
    const CommandRow* row = FindCommand(id);
    // Here a missing rule means false, the opposite of the enabled test: a command that is no
    // toggle never shows a check mark.
    return row && row->checked && row->checked(state);
}

std::vector<MenuItem> BuildMainMenu(const CommandState& state) {
    auto item = [&state](int id) {
        const CommandRow* row = FindCommand(id);
        // An id without a row still gives a visible entry, "?", which the next line greys. The
        // text must not be empty, or the entry would count as a separator.
        MenuItem entry{row ? row->name : L"?", id};
        entry.greyed = !IsCommandEnabled(id, state);
        entry.checked = IsCommandChecked(id, state);
        return entry;
    };
    // Default values leave the text empty, which is what IsSeparator tests.
    const MenuItem separator{};
    // The id stays 0 because this entry only opens its submenu. With dark true, Light comes out
    // unchecked and Dark checked.
    MenuItem theme{L"Theme", 0};
    theme.submenu = {item(IDM_THEME_LIGHT), item(IDM_THEME_DARK)};

    return {
        item(IDM_BACK),
        item(IDM_FORWARD),
        separator,
        item(IDM_BOOKMARK_PAGE),
        item(IDM_NEW_TAB),
        item(IDM_NEW_INCOGNITO_TAB),
        item(IDM_FIND),
        separator,
        item(IDM_AD_BLOCK),
        item(IDM_BOOKMARKS),
        item(IDM_HISTORY),
        item(IDM_DOWNLOADS),
        item(IDM_TABS),
        item(IDM_DESKTOP_MODE),
        item(IDM_FULL_SCREEN),
        theme,
        item(IDM_SETTINGS),
        item(IDM_RUN_JAVASCRIPT),
        separator,
        item(IDM_CLEAR_CACHE),
        item(IDM_CLEAR_HISTORY),
        separator,
        item(IDM_ABOUT),
        item(IDM_DONATE),
        item(IDM_EXIT),
    };
}

int CommandOfControl(int controlId) {
    switch (controlId) {
    case IDC_BACK:
        return IDM_BACK;
    case IDC_FORWARD:
        return IDM_FORWARD;
    // One button serves both uses: the command looks at the tab's loading flag when it runs, not
    // here.
    case IDC_RELOAD:
        return IDM_RELOAD_OR_STOP;
    case IDC_MENU_BUTTON:
        return IDM_SHOW_MENU;
    case IDC_DOWNLOADS_BUTTON:
        return IDM_DOWNLOADS;
    default:
        // Menu choices and commands posted to the main window already carry command ids, so they
        // pass through unchanged.
        return controlId;
    }
}

int CommandOfAppCommand(int appCommand) {
    switch (appCommand) {
    case APPCOMMAND_BROWSER_BACKWARD:
        return IDM_BACK;
    case APPCOMMAND_BROWSER_FORWARD:
        return IDM_FORWARD;
    default:
        // RunCommand finds no action for 0, so HandleAppCommand returns false. No command may
        // therefore use 0 as its id.
        return 0;
    }
}

} // namespace commands
