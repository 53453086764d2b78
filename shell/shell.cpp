/*
 * Holds the one copy of the shell's shared state and turns a command id into a message for the
 * main window.
 */
#include "shell/shell.h"

#include "shell/command_ids.h"

MainWindowHandles Main;
HFONT UiFont = nullptr;
HFONT AddressFont = nullptr;
HFONT SymbolFont = nullptr;
HBRUSH AddressBarBrush = nullptr;
MainWindowHooks MainHooks;
std::function<void(const std::wstring&, int)> Notify;

std::function<int(HWND, const wchar_t*, const wchar_t*, UINT)> ShowMessageBox =
    [](HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
        return MessageBoxW(owner, text, title, flags);
    };

void RequestCommand(int id, LPARAM argument) {
    // Sent, not posted: the command has run when this returns.
    if (Main.window)
        SendMessageW(Main.window, WM_COMMAND, static_cast<WPARAM>(id), argument);
}
