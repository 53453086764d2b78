// The command table's actions, the main menu's popup and the snapshot of the browser that the
// commands' states are decided from.
#include "app/commands.h"

#include <wrl/client.h>

#include <memory>

#include "app/full_screen.h"
#include "app/session.h"
#include "app/shortcuts.h"
#include "content/dark_mode.h"
#include "downloads/download_list.h"
#include "downloads/page_files.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/records.h"
#include "store/settings.h"
#include "tabs/closed_tabs.h"
#include "tabs/profile_data.h"
#include "tabs/saved_history.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/donation_window.h"
#include "ui/downloads_panel.h"
#include "ui/edit_form.h"
#include "ui/find_bar.h"
#include "ui/list_panel.h"
#include "ui/run_js_window.h"
#include "ui/settings_window.h"
#include "ui/toast.h"

using Microsoft::WRL::ComPtr;

namespace {

// Every command takes the active tab when it runs; nothing is remembered from when the menu was
// built, so a tab that closed meanwhile is never reached.
ComPtr<ICoreWebView2> ActiveWebView() {
    const auto tab = GetActiveTab();
    return tab ? tab->webview : nullptr;
}

// The address bar shows the active tab's address only while it does not have the focus: it
// must give the focus up before the active tab changes.
void LeaveAddressBar() {
    if (Main.addressBar && GetFocus() == Main.addressBar && Main.window)
        SetFocus(Main.window);
}

// After the keyboard changed tabs the user carries on in the page, as before in the old one.
void FocusActivePage() {
    const auto tab = GetActiveTab();
    if (tab && tab->controller)
        tab->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    // A page not yet ready (or a focused view that closed) leaves the keys with the window.
    if (!GetFocus() && Main.window)
        SetFocus(Main.window);
}

// A change of the active tab; from the keyboard the focus goes from the address bar to the new
// active tab's page.
template <class Change> void ChangeTabs(CommandSource source, Change change) {
    const bool keys = source == CommandSource::Keyboard;
    if (keys)
        LeaveAddressBar();
    change();
    if (keys)
        FocusActivePage();
}

void FocusAddressBar() {
    if (!Main.addressBar)
        return;
    if (GetFocus() == Main.addressBar) {
        SendMessageW(Main.addressBar, EM_SETSEL, 0, -1);
    } else {
        SetFocus(Main.addressBar); // the bar selects its whole text as it takes the focus
    }
}

// A new tab from the keyboard is for typing an address into.
void OpenNewTab(bool incognito, CommandSource source) {
    const bool keys = source == CommandSource::Keyboard;
    if (keys && Main.window)
        SetFocus(Main.window);
    CreateNewTab(NewTabUrl(), true, incognito);
    if (keys)
        FocusAddressBar();
}

void SelectTab(int index, CommandSource source) {
    if (index < 0 || index >= static_cast<int>(TabList.size()))
        return;
    ChangeTabs(source, [index] { SwitchToTab(index); });
}

void CycleTabs(int step, CommandSource source) {
    const int count = static_cast<int>(TabList.size());
    if (count == 0)
        return;
    SelectTab(((ActiveIndex + step) % count + count) % count, source);
}

void CloseActiveTab(CommandSource source) {
    if (ActiveIndex < 0)
        return;
    ChangeTabs(source, [] { CloseTab(ActiveIndex); });
}

void ReopenClosedTab(CommandSource source) {
    const auto url = ClosedTabs.TakeNewest();
    if (!url)
        return;
    ChangeTabs(source, [&url] { CreateNewTab(*url, true, false); });
}

// Print and Save page as ask for a file in a modal dialog. Asked from a key, they wait until the
// key's own message is done with (a key in the page is the engine's event): the dialog then
// takes the keys that follow, not the engine.
void WriteActivePage(int command, CommandSource source) {
    if (source == CommandSource::Keyboard) {
        if (Main.window)
            PostMessageW(Main.window, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return;
    }
    const auto tab = GetActiveTab();
    if (command == IDM_PRINT)
        PrintPageToPdf(tab);
    else
        SavePageAs(tab);
}

// Through the tab: past the view's own list lie the entries of a saved session or a rest.
void GoBack() {
    GoBackInTab(GetActiveTab());
}

void GoForward() {
    GoForwardInTab(GetActiveTab());
}

void Reload(bool ignoreCache) {
    const auto webview = ActiveWebView();
    if (!webview)
        return;
    ComPtr<ICoreWebView2_15> webview15;
    if (ignoreCache && SUCCEEDED(webview.As(&webview15)) && webview15) {
        webview15->ReloadIgnoringCache();
    } else {
        webview->Reload();
    }
}

void Stop() {
    const auto tab = GetActiveTab();
    if (tab && tab->loading && tab->webview)
        tab->webview->Stop();
}

void ReloadOrStop() {
    const auto tab = GetActiveTab();
    if (!tab || !tab->webview)
        return;
    if (tab->loading) {
        tab->webview->Stop();
    } else {
        tab->webview->Reload();
    }
}

// direction: +1 in, -1 out, 0 back to the zoom the settings give every tab.
void Zoom(int direction) {
    const auto tab = GetActiveTab();
    if (!tab || !tab->controller)
        return;
    double factor = Settings.zoom / 100.0;
    if (direction != 0) {
        double current = factor;
        tab->controller->get_ZoomFactor(&current);
        factor = shortcuts::NextZoomFactor(current, direction);
    }
    tab->controller->put_ZoomFactor(factor);
    RefreshChrome();
}

void ToggleAdBlock() {
    Settings.adblock = !Settings.adblock;
    SaveSettings();
    Reload(false);
}

void ToggleDesktopMode() {
    Settings.desktop = !Settings.desktop;
    SaveSettings();
    ApplyUserAgentToAllTabs();
    Reload(false);
}

void SetTheme(unsigned char theme) {
    Settings.theme = theme;
    SaveSettings();
    ApplyTheme();
    ApplyDarkModeToAllTabs();
}

// Only a web page can be bookmarked: not the home page, nor a page of the browser's own.
void BookmarkActivePage() {
    const auto tab = GetActiveTab();
    if (!tab || tab->isHome || !IsHttpUrl(tab->url))
        return;
    OpenEditForm(BookmarkKind, -1, L"Bookmark this page", tab->title, tab->url);
}

void ClearHistoryEverywhere() {
    ClearHistory();
    ClearProfileData(kClearHistoryKinds);
    ForgetEndedDownloads();
    RefreshPanels(PanelMode::History);
}

void ClearBrowsingData(LPARAM kinds) {
    if (kinds & kClearCache)
        ClearProfileData(kClearCacheKinds);
    if (kinds & kClearHistory)
        ClearHistoryEverywhere();
    if (kinds & kClearCookies)
        ClearProfileCookies();
    ShowToast(L"Data cleared", Success);
}

void ShowAbout() {
    ShowMessageBox(Main.window, L"Quellis Browser v1.10", L"About Quellis Browser",
                   MB_OK | MB_ICONINFORMATION);
}

void Exit() {
    if (Main.window)
        PostMessageW(Main.window, WM_CLOSE, 0, 0);
}

void AppendItems(HMENU menu, const std::vector<commands::MenuItem>& items) {
    for (const auto& item : items) {
        if (item.IsSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!item.submenu.empty()) {
            HMENU submenu = CreatePopupMenu();
            if (!submenu)
                continue;
            AppendItems(submenu, item.submenu);
            // Once appended, the parent menu owns the submenu and destroys it with itself.
            if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu),
                             item.text.c_str())) {
                DestroyMenu(submenu);
            }
        } else {
            const UINT flags =
                MF_STRING | (item.greyed ? MF_GRAYED : 0u) | (item.checked ? MF_CHECKED : 0u);
            AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.id), item.text.c_str());
        }
    }
}

void ShowMainMenu() {
    if (!Main.window || !Main.menuButton)
        return;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendItems(menu, commands::BuildMainMenu(CurrentCommandState()));
    RECT button{};
    GetWindowRect(Main.menuButton, &button);
    const int chosen =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON,
                                        button.right, button.bottom + 2, 0, Main.window, nullptr));
    DestroyMenu(menu);
    if (chosen != 0)
        RunCommand(chosen, CommandSource::Window);
}

// What a command does, by id: the other half of the row in command_rules.cpp.
struct CommandAction {
    int id;
    void (*run)(CommandSource source, LPARAM argument);
};

constexpr CommandAction kActions[] = {
    {IDM_BACK, [](CommandSource, LPARAM) { GoBack(); }},
    {IDM_FORWARD, [](CommandSource, LPARAM) { GoForward(); }},
    {IDM_BOOKMARK_PAGE, [](CommandSource, LPARAM) { BookmarkActivePage(); }},
    {IDM_NEW_TAB, [](CommandSource source, LPARAM) { OpenNewTab(false, source); }},
    {IDM_NEW_INCOGNITO_TAB, [](CommandSource source, LPARAM) { OpenNewTab(true, source); }},
    {IDM_AD_BLOCK, [](CommandSource, LPARAM) { ToggleAdBlock(); }},
    {IDM_BOOKMARKS,
     [](CommandSource, LPARAM) { OpenListPanel(PanelMode::Bookmarks, L"Bookmarks"); }},
    {IDM_HISTORY, [](CommandSource, LPARAM) { OpenListPanel(PanelMode::History, L"History"); }},
    {IDM_DESKTOP_MODE, [](CommandSource, LPARAM) { ToggleDesktopMode(); }},
    {IDM_THEME_LIGHT, [](CommandSource, LPARAM) { SetTheme(0); }},
    {IDM_THEME_DARK, [](CommandSource, LPARAM) { SetTheme(1); }},
    {IDM_RUN_JAVASCRIPT, [](CommandSource, LPARAM) { OpenRunJsWindow(); }},
    {IDM_CLEAR_CACHE,
     [](CommandSource, LPARAM) {
         ClearProfileData(kClearCacheKinds);
         ShowToast(L"Cache cleared", Success);
     }},
    {IDM_CLEAR_HISTORY,
     [](CommandSource, LPARAM) {
         ClearHistoryEverywhere();
         ShowToast(L"History cleared", Success);
     }},
    {IDM_ABOUT, [](CommandSource, LPARAM) { ShowAbout(); }},
    {IDM_EXIT, [](CommandSource, LPARAM) { Exit(); }},
    {IDM_SETTINGS, [](CommandSource, LPARAM) { OpenSettingsWindow(); }},
    {IDM_TABS, [](CommandSource, LPARAM) { OpenListPanel(PanelMode::Tabs, L"Tabs"); }},
    {IDM_DONATE, [](CommandSource, LPARAM) { OpenDonationWindow(); }},
    {IDM_CLOSE_TAB, [](CommandSource source, LPARAM) { CloseActiveTab(source); }},
    {IDM_REOPEN_CLOSED_TAB, [](CommandSource source, LPARAM) { ReopenClosedTab(source); }},
    {IDM_NEXT_TAB, [](CommandSource source, LPARAM) { CycleTabs(1, source); }},
    {IDM_PREVIOUS_TAB, [](CommandSource source, LPARAM) { CycleTabs(-1, source); }},
    {IDM_SELECT_TAB,
     [](CommandSource source, LPARAM index) {
         if (index >= 0 && index < static_cast<LPARAM>(TabList.size()))
             SelectTab(static_cast<int>(index), source);
     }},
    {IDM_LAST_TAB,
     [](CommandSource source, LPARAM) { SelectTab(static_cast<int>(TabList.size()) - 1, source); }},
    {IDM_FOCUS_ADDRESS_BAR, [](CommandSource, LPARAM) { FocusAddressBar(); }},
    {IDM_RELOAD, [](CommandSource, LPARAM) { Reload(false); }},
    {IDM_RELOAD_IGNORING_CACHE, [](CommandSource, LPARAM) { Reload(true); }},
    // Escape leaves full screen before it stops anything.
    {IDM_STOP,
     [](CommandSource, LPARAM) {
         if (FullScreenShown())
             LeaveFullScreen();
         else
             Stop();
     }},
    {IDM_FULL_SCREEN, [](CommandSource, LPARAM) { ToggleFullScreen(); }},
    {IDM_HOME, [](CommandSource, LPARAM) { NavigateTo(NewTabUrl()); }},
    {IDM_ZOOM_IN, [](CommandSource, LPARAM) { Zoom(1); }},
    {IDM_ZOOM_OUT, [](CommandSource, LPARAM) { Zoom(-1); }},
    {IDM_ZOOM_RESET, [](CommandSource, LPARAM) { Zoom(0); }},
    {IDM_RELOAD_OR_STOP, [](CommandSource, LPARAM) { ReloadOrStop(); }},
    {IDM_SHOW_MENU, [](CommandSource, LPARAM) { ShowMainMenu(); }},
    {IDM_CLOSE_ALL_TABS, [](CommandSource, LPARAM) { CloseAllTabs(); }},
    {IDM_CLEAR_BROWSING_DATA, [](CommandSource, LPARAM kinds) { ClearBrowsingData(kinds); }},
    {IDM_RESTORE_SESSION, [](CommandSource, LPARAM) { RestoreOfferedSession(); }},
    {IDM_FIND, [](CommandSource, LPARAM) { OpenFindBar(); }},
    {IDM_FIND_NEXT, [](CommandSource, LPARAM) { FindAgain(true); }},
    {IDM_FIND_PREVIOUS, [](CommandSource, LPARAM) { FindAgain(false); }},
    {IDM_DOWNLOADS, [](CommandSource, LPARAM) { OpenDownloadsPanel(); }},
    {IDM_PRINT, [](CommandSource source, LPARAM) { WriteActivePage(IDM_PRINT, source); }},
    {IDM_SAVE_PAGE, [](CommandSource source, LPARAM) { WriteActivePage(IDM_SAVE_PAGE, source); }},
};

const CommandAction* FindAction(int id) {
    for (const CommandAction& action : kActions) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

} // namespace

bool RunCommand(int id, CommandSource source, LPARAM argument) {
    const CommandAction* action = FindAction(id);
    if (!action)
        return false;
    action->run(source, argument);
    return true;
}

bool HasCommandAction(int id) {
    return FindAction(id) != nullptr;
}

commands::CommandState CurrentCommandState() {
    commands::CommandState state;
    if (const auto tab = GetActiveTab(); tab && tab->webview) {
        state.canGoBack = CanGoBackInTab(*tab);
        state.canGoForward = CanGoForwardInTab(*tab);
        state.hasWebView = true;
        state.loading = tab->loading;
    }
    state.adblock = Settings.adblock;
    state.desktop = Settings.desktop;
    state.dark = Settings.theme == 1;
    state.fullScreen = FullScreenShown();
    return state;
}

void HandleMainCommand(WPARAM wParam, LPARAM lParam) {
    // A toolbar button's lParam is its window; only a request of another window carries an
    // argument there, and only the commands that take one read it.
    RunCommand(commands::CommandOfControl(LOWORD(wParam)), CommandSource::Window, lParam);
}

