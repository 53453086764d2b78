// The toolbar buttons' commands and the main menu with its commands.
#include <wrl/client.h>

#include <memory>
#include <type_traits>

#include "app/toolbar.h"
#include "app/toolbar_rules.h"
#include "content/dark_mode.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/records.h"
#include "store/settings.h"
#include "tabs/profile_data.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/donation_window.h"
#include "ui/edit_form.h"
#include "ui/list_panel.h"
#include "ui/run_js_window.h"
#include "ui/settings_window.h"
#include "ui/toast.h"

using Microsoft::WRL::ComPtr;

namespace {

// Every command takes the active tab when it runs; nothing is remembered from when the menu was
// built, so a tab that closed meanwhile is never reached.
ComPtr<ICoreWebView2> ActiveWebView() {
    // The returned pointer holds its own reference, so the view outlives the call made on it even
    // if its tab goes away meanwhile. It is null when there is no active tab or the tab has no
    // view yet, and callers then do nothing.
    const auto tab = GetActiveTab();
    return tab ? tab->webview : nullptr;
}

void GoBack() {
    if (auto webview = ActiveWebView())
        webview->GoBack();
}

void GoForward() {
    if (auto webview = ActiveWebView())
        webview->GoForward();
}

// One button serves both actions, and the tab's loading flag at the moment of the click picks
// which.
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

// Unlike ReloadOrStop this reloads even while the page is still loading, so a changed setting
// reaches that page too.
void ReloadActive() {
    if (auto webview = ActiveWebView())
        webview->Reload();
}

// Fills the menu in list order and calls itself for each submenu, so nesting can go to any depth.
// An item with a submenu is added by its text alone: its id, greyed and checked values are not
// used.
void AppendItems(HMENU menu, const std::vector<toolbar::MenuItem>& items) {
    for (const auto& item : items) {
        if (item.IsSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!item.submenu.empty()) {
            // If the submenu can't be created, just this entry is left out and the rest of the
            // menu is still built.
            HMENU submenu = CreatePopupMenu();
            if (!submenu)
                continue;
            AppendItems(submenu, item.submenu);
            // Once appended, the parent menu owns the submenu and destroys it with itself.
            if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu),
                             item.text.c_str())) {
                // A failed append leaves the submenu without an owner, so it is destroyed here,
                // together with any menus nested in it.
                DestroyMenu(submenu);
            }
        } else {
            const UINT flags =
                MF_STRING | (item.greyed ? MF_GRAYED : 0u) | (item.checked ? MF_CHECKED : 0u);
            AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.id), item.text.c_str());
        }
    }
}

// Taken afresh at each opening of the menu. Without a web view the two navigation values stay as
// MenuContext sets them.
toolbar::MenuContext CurrentMenuContext() {
    toolbar::MenuContext context;
    if (auto webview = ActiveWebView()) {
        // Both start as FALSE so that a failed query greys the entry instead of reading an unset
        // value.
        BOOL back = FALSE;
        BOOL forward = FALSE;
        webview->get_CanGoBack(&back);
        webview->get_CanGoForward(&forward);
        context.canGoBack = back != FALSE;
        context.canGoForward = forward != FALSE;
    }
    context.adblock = Settings.adblock;
    context.desktop = Settings.desktop;
    context.dark = Settings.theme == 1;
    return context;
}

void ShowMainMenu() {
    if (!Main.window || !Main.menuButton)
        return;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendItems(menu, toolbar::BuildMainMenu(CurrentMenuContext()));
    RECT button{};
    GetWindowRect(Main.menuButton, &button);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting a command; 0 means the
    // menu was dismissed or failed, so no entry may use 0 as its id. The menu's right edge lines
    // up with the button's, 2 pixels below it.
    const int chosen =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON,
                                        button.right, button.bottom + 2, 0, Main.window, nullptr));
    DestroyMenu(menu);
    // The choice goes through the window procedure like a button click and ends in
    // HandleMainCommand, which reads the low word, so ids must fit in 16 bits.
    if (chosen != 0)
        SendMessageW(Main.window, WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

// The user agent is applied before the reload so that the new request already carries it. Just the
// active tab is reloaded here.
void ToggleDesktopMode() {
    Settings.desktop = !Settings.desktop;
    SaveSettings();
    ApplyUserAgentToAllTabs();
    ReloadActive();
}

// Takes 0 for light and 1 for dark. Settings.theme is set first because the colours and brushes of
// the main window are chosen from it when they are next asked for.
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
    // Nothing is stored at this point: the form opens filled with the page's title and address.
    OpenEditForm(BookmarkKind, -1, L"Bookmark this page", tab->title, tab->url);
}

void ShowAbout() {
    ShowMessageBox(Main.window, L"Quellis Browser v1.10", L"About Quellis Browser",
                   MB_OK | MB_ICONINFORMATION);
}

} // namespace

// Receives toolbar clicks and menu choices alike. Only the id in the low word counts; the
// notification code in the high word is dropped, and an unknown id does nothing.
void HandleMainCommand(WPARAM wParam, LPARAM /*lParam*/) {
    switch (LOWORD(wParam)) {
    case IDC_BACK:
    case IDM_BACK:
        GoBack();
        break;
    case IDC_FORWARD:
    case IDM_FORWARD:
        GoForward();
        break;
    case IDC_RELOAD:
        ReloadOrStop();
        break;
    case IDC_MENU_BUTTON:
        ShowMainMenu();
        break;
    case IDM_NEW_TAB:
        CreateNewTab(NewTabUrl(), true, false);
        break;
    case IDM_NEW_INCOGNITO_TAB:
        CreateNewTab(NewTabUrl(), true, true);
        break;
    case IDM_AD_BLOCK:
        // Saved before the reload, so the active page loads under the new setting.
        Settings.adblock = !Settings.adblock;
        SaveSettings();
        ReloadActive();
        break;
    case IDM_DESKTOP_MODE:
        ToggleDesktopMode();
        break;
    case IDM_THEME_LIGHT:
        SetTheme(0);
        break;
    case IDM_THEME_DARK:
        SetTheme(1);
        break;
    case IDM_CLEAR_CACHE:
        ClearProfileData(kClearCacheKinds);
        ShowToast(L"Cache cleared", Success);
        break;
    case IDM_CLEAR_HISTORY:
        ClearHistory();
        ClearProfileData(kClearHistoryKinds);
        // Open history panels are refreshed after the records are gone, or they would list the old
        // entries again.
        RefreshPanels(PanelMode::History);
        ShowToast(L"History cleared", Success);
        break;
    case IDM_BOOKMARK_PAGE:
        BookmarkActivePage();
        break;
    case IDM_ABOUT:
        ShowAbout();
        break;
    case IDM_EXIT:
        // Posted, not sent, so the close question comes up after this command, and the menu code
        // that may have sent it, has returned.
        if (Main.window)
            PostMessageW(Main.window, WM_CLOSE, 0, 0);
        break;
    case IDM_BOOKMARKS:
        OpenListPanel(PanelMode::Bookmarks, L"Bookmarks");
        break;
    case IDM_HISTORY:
        OpenListPanel(PanelMode::History, L"History");
        break;
    case IDM_TABS:
        OpenListPanel(PanelMode::Tabs, L"Tabs");
        break;
    case IDM_SETTINGS:
        OpenSettingsWindow();
        break;
    case IDM_RUN_JAVASCRIPT:
        OpenRunJsWindow();
        break;
    case IDM_DONATE:
        OpenDonationWindow();
        break;
    default:
        break;
    }
}
