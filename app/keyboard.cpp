#include "app/keyboard.h"

#include <wrl/client.h>

#include "app/toolbar.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/closed_tabs.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;
using shortcuts::Command;

namespace {

bool Held(int vk) {
    return GetKeyState(vk) < 0;
}

// The modifiers are read while the key's message is processed: GetKeyState reports the
// keyboard as it was when that message was posted.
shortcuts::Chord ChordOf(unsigned vk) {
    return {vk, Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU)};
}

void SendMainCommand(int id) {
    if (Main.window)
        SendMessageW(Main.window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// A control of the browser's own chrome, where the message loop catches the shortcuts. Pages
// (the engine's windows) offer their keys themselves; other windows keep theirs.
bool IsChromeWindow(HWND window) {
    if (!window || !Main.window)
        return false;
    for (HWND control : {Main.window, Main.tabStrip, Main.backButton, Main.forwardButton,
                         Main.reloadButton, Main.addressBar, Main.menuButton, Main.progressBar}) {
        if (window == control)
            return true;
    }
    for (HWND popup : {Main.urlPanel, Main.suggestPopup}) {
        if (popup && (window == popup || IsChild(popup, window)))
            return true;
    }
    return false;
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
void OpenTab(bool incognito) {
    if (Main.window)
        SetFocus(Main.window);
    SendMainCommand(incognito ? IDM_NEW_INCOGNITO_TAB : IDM_NEW_TAB);
    FocusAddressBar();
}

void SwitchFromKeyboard(int index) {
    if (index < 0 || index >= static_cast<int>(TabList.size()))
        return;
    LeaveAddressBar();
    SwitchToTab(index);
    FocusActivePage();
}

void CloseActiveTab() {
    if (ActiveIndex < 0)
        return;
    LeaveAddressBar();
    CloseTab(ActiveIndex);
    FocusActivePage();
}

void ReopenClosedTab() {
    const auto url = ClosedTabs.TakeNewest();
    if (!url)
        return;
    LeaveAddressBar();
    CreateNewTab(*url, true, false);
    FocusActivePage();
}

void CycleTabs(int step) {
    const int count = static_cast<int>(TabList.size());
    if (count == 0)
        return;
    SwitchFromKeyboard(((ActiveIndex + step) % count + count) % count);
}

void Reload(bool ignoreCache) {
    const auto tab = GetActiveTab();
    if (!tab || !tab->webview)
        return;
    ComPtr<ICoreWebView2_15> webview15;
    if (ignoreCache && SUCCEEDED(tab->webview.As(&webview15)) && webview15) {
        webview15->ReloadIgnoringCache();
    } else {
        tab->webview->Reload();
    }
}

// Escape stops a loading page that has the focus; otherwise it is the page's or the control's.
bool StopLoading(KeySource source) {
    const auto tab = GetActiveTab();
    if (source != KeySource::Page || !tab || !tab->loading || !tab->webview)
        return false;
    tab->webview->Stop();
    return true;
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
}

} // namespace

bool RunShortcut(const shortcuts::Action& action, KeySource source) {
    switch (action.command) {
    case Command::None:
        return false;
    case Command::NewTab:
        OpenTab(false);
        break;
    case Command::NewIncognitoTab:
        OpenTab(true);
        break;
    case Command::CloseTab:
        CloseActiveTab();
        break;
    case Command::ReopenClosedTab:
        ReopenClosedTab();
        break;
    case Command::NextTab:
        CycleTabs(1);
        break;
    case Command::PreviousTab:
        CycleTabs(-1);
        break;
    case Command::SelectTab:
        SwitchFromKeyboard(action.tab);
        break;
    case Command::LastTab:
        SwitchFromKeyboard(static_cast<int>(TabList.size()) - 1);
        break;
    case Command::FocusAddressBar:
        FocusAddressBar();
        break;
    case Command::Reload:
        Reload(false);
        break;
    case Command::ReloadIgnoringCache:
        Reload(true);
        break;
    case Command::Stop:
        return StopLoading(source);
    case Command::Back:
        SendMainCommand(IDM_BACK);
        break;
    case Command::Forward:
        SendMainCommand(IDM_FORWARD);
        break;
    case Command::Home:
        NavigateTo(NewTabUrl());
        break;
    case Command::Bookmark:
        SendMainCommand(IDM_BOOKMARK_PAGE);
        break;
    case Command::History:
        SendMainCommand(IDM_HISTORY);
        break;
    case Command::Bookmarks:
        SendMainCommand(IDM_BOOKMARKS);
        break;
    case Command::ZoomIn:
        Zoom(1);
        break;
    case Command::ZoomOut:
        Zoom(-1);
        break;
    case Command::ZoomReset:
        Zoom(0);
        break;
    }
    // Every other shortcut belongs to the browser even when it has nothing to do (no tab at
    // that position, no history): a page never sees it.
    return true;
}

bool TranslateBrowserShortcut(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    if (!IsChromeWindow(message.hwnd))
        return false;
    const auto vk = static_cast<unsigned>(message.wParam & 0xFF);
    if (!RunShortcut(shortcuts::ActionFor(ChordOf(vk)), KeySource::Chrome))
        return false;
    // The default procedure keeps count of whether Alt was pressed alone (which would open the
    // window menu on its release): it must see that another key came with it.
    if (message.message == WM_SYSKEYDOWN && IsWindow(message.hwnd))
        DefWindowProcW(message.hwnd, message.message, message.wParam, message.lParam);
    return true;
}

void OnPageAcceleratorKey(const std::shared_ptr<Tab>& tab, ICoreWebView2Controller*,
                          ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT vk = 0;
    if (!args || FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&vk)))
        return;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
        return;
    // Only the active tab's page is shown and can have the keyboard.
    if (tab != GetActiveTab())
        return;
    if (RunShortcut(shortcuts::ActionFor(ChordOf(vk)), KeySource::Page))
        args->put_Handled(TRUE);
}

bool HandleAppCommand(int command) {
    switch (command) {
    case APPCOMMAND_BROWSER_BACKWARD:
        SendMainCommand(IDM_BACK);
        return true;
    case APPCOMMAND_BROWSER_FORWARD:
        SendMainCommand(IDM_FORWARD);
        return true;
    default:
        return false;
    }
}

void InstallKeyboardShortcuts() {
    EngineHooks.acceleratorKeyPressed = OnPageAcceleratorKey;
}
