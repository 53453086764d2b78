#include "app/keyboard.h"

#include "app/commands.h"
#include "shell/shell.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "tabs/user_gesture.h"
#include "ui/find_bar.h"

using shortcuts::KeySource;

namespace {

bool Held(int vk) {
    return GetKeyState(vk) < 0;
}

// The modifiers are read while the key's message is processed: GetKeyState reports the
// keyboard as it was when that message was posted.
shortcuts::Chord ChordOf(unsigned vk) {
    return {vk, Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU)};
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
    if (IsFindBarWindow(window))
        return true;
    for (HWND popup : {Main.urlPanel, Main.suggestPopup}) {
        if (popup && (window == popup || IsChild(popup, window)))
            return true;
    }
    return false;
}

// A press, as a page's own user activation counts one: Escape and the modifiers alone are not.
bool IsGesture(const MSG& message) {
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (message.wParam) {
        case VK_ESCAPE:
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
            return false;
        default:
            return true;
        }
    default:
        return false;
    }
}

} // namespace

void NotePageGesture(const MSG& message) {
    // The engine's windows are the main window's children that are none of the chrome's.
    if (IsGesture(message) && message.hwnd && Main.window && IsChild(Main.window, message.hwnd) &&
        !IsChromeWindow(message.hwnd))
        NoteUserGesture(GetActiveTab());
}

bool RunShortcut(const shortcuts::Action& action, KeySource source) {
    if (shortcuts::KeyGoesOn(action.command, source, CurrentCommandState()))
        return false;
    RunCommand(action.command, CommandSource::Keyboard, action.tab);
    return true;
}

bool TranslateBrowserShortcut(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    if (!IsChromeWindow(message.hwnd))
        return false;
    const auto vk = static_cast<unsigned>(message.wParam & 0xFF);
    // Escape in the find bar closes the bar (its own key), rather than stopping the page.
    if (vk == VK_ESCAPE && IsFindBarWindow(message.hwnd))
        return false;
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
    return RunCommand(commands::CommandOfAppCommand(command), CommandSource::Window);
}

void InstallKeyboardShortcuts() {
    EngineHooks.acceleratorKeyPressed = OnPageAcceleratorKey;
}
