/*
 * Turns messages that web pages post to the browser into browser actions. The engine hook hands
 * each one to OnWebMessageReceived, which reads its JSON and sender address and passes both to
 * HandleWebMessage to be parsed and dispatched by type. Shortcut and session messages count only
 * when they come from the home page, while speech messages are taken from other pages too and go
 * to the Speech handlers. Answers travel the other way, as script run in the tab.
 */
#include "bridge/web_bridge.h"

#include "bridge/web_message.h"
#include "engine/engine_string.h"
#include "home/home_page.h"
#include "home/shortcuts.h"
#include "shell/shell.h"
#include "store/address.h"
#include "tabs/shortcut_edits.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

// Empty until assigned, so callers test it first. The arguments are the entry's index, or -1 for a
// new shortcut, then the form's heading, the name and the address.
std::function<void(int, const std::wstring&, const std::wstring&, const std::wstring&)>
    OpenShortcutForm;

// Replaceable, so a menu choice can be supplied without showing a menu. TPM_RETURNCMD makes the
// call return the chosen command's id, or 0 when the menu is dismissed.
std::function<int(HMENU menu, POINT at)> TrackShortcutMenu = [](HMENU menu, POINT at) {
    return static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Main.window, nullptr));
};

namespace {

// Only the document the browser made as its home page, while the tab shows it: no web site, and
// no other page loaded from a string, however it reached the tab.
bool FromHomePage(const std::shared_ptr<Tab>& tab, const std::wstring& source) {
    return tab && tab->isHome && IsHomePageAddress(source);
}

void ShowShortcutMenu(const std::shared_ptr<Tab>& tab, int index) {
    const std::vector<RecordEntry> shortcuts = LoadShortcuts();
    // The index comes from the page. With three shortcuts, 0 to 2 pass, while -1 and 3 are
    // dropped.
    if (index < 0 || static_cast<size_t>(index) >= shortcuts.size() || !Main.window)
        return;
    // A copy of the entry as it was when the menu opened. Messages keep being handled while the
    // menu is up, so the stored list may differ by the time a command is chosen.
    const RecordEntry shown = shortcuts[index];

    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, IDM_SHORTCUT_OPEN, L"Open in new tab");
    AppendMenuW(menu, MF_STRING, IDM_SHORTCUT_EDIT, L"Edit");
    AppendMenuW(menu, MF_STRING, IDM_SHORTCUT_DELETE, L"Delete");
    POINT cursor{};
    GetCursorPos(&cursor);
    const int chosen = TrackShortcutMenu(menu, cursor);
    DestroyMenu(menu);
    RunShortcutMenuCommand(tab, index, shown, chosen);
}

void Speak(const std::shared_ptr<Tab>& tab, const WebMessage& message) {
    // A text past the limit is refused as a whole, as a speech service refuses what it cannot
    // take: the page hears of it through its utterance's error event.
    if (message.text.size() > MaxSpokenTextLength) {
        RunScriptInTab(tab, TtsEventScript(message.id, L"error"));
        return;
    }
    if (Speech.speak)
        Speech.speak(tab, message.text, message.lang, message.rate, message.pitch, message.id);
}

void Call(const std::function<void(const std::shared_ptr<Tab>&)>& handler,
          const std::shared_ptr<Tab>& tab) {
    // Calling an empty std::function would throw, so an unset handler makes the message a no-op.
    if (handler)
        handler(tab);
}

} // namespace

void InstallWebMessageBridge() {
    EngineHooks.webMessageReceived = OnWebMessageReceived;
}

void OnWebMessageReceived(const std::shared_ptr<Tab>& tab, ICoreWebView2*,
                          ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (!tab || !tab->alive || !args)
        return;
    const std::wstring json =
        ReadEngineString([&](LPWSTR* s) { return args->get_WebMessageAsJson(s); });
    if (json.empty())
        return;
    // The source is the address of the document that sent the message, which the home page check
    // relies on.
    HandleWebMessage(tab, json, ReadEngineString([&](LPWSTR* s) { return args->get_Source(s); }));
}

void HandleWebMessage(const std::shared_ptr<Tab>& tab, const std::wstring& json,
                      const std::wstring& source) {
    const auto message = ReadWebMessage(json);
    if (!message)
        return;
    const std::wstring& type = message->type;
    if (type == L"qb-add-shortcut") {
        if (FromHomePage(tab, source) && OpenShortcutForm)
            OpenShortcutForm(-1, L"Add shortcut", L"", L"");
    } else if (type == L"qb-shortcut-menu") {
        // This tests that an index was sent, not its value, so index 0 still opens the menu.
        if (FromHomePage(tab, source) && message->index)
            ShowShortcutMenu(tab, *message->index);
    } else if (type == L"qb-restore-session") {
        // Posted: the restore may close the tab whose page is still handing over this message.
        if (FromHomePage(tab, source) && Main.window)
            PostMessageW(Main.window, WM_COMMAND, IDM_RESTORE_SESSION, 0);
    } else if (type == L"qb-speak") {
        Speak(tab, *message);
    } else if (type == L"qb-cancel-speech") {
        Call(Speech.cancelSpeech, tab);
    } else if (type == L"qb-start-speech") {
        if (Speech.startRecognition)
            Speech.startRecognition(tab, message->lang, source);
    } else if (type == L"qb-stop-speech") {
        Call(Speech.stopRecognition, tab);
    } else if (type == L"qb-abort-speech") {
        Call(Speech.abortRecognition, tab);
    }
}

void RunShortcutMenuCommand(const std::shared_ptr<Tab>& tab, int index, const RecordEntry& shown,
                            int command) {
    if (command != IDM_SHORTCUT_OPEN && command != IDM_SHORTCUT_EDIT &&
        command != IDM_SHORTCUT_DELETE)
        return;
    // The position is looked up again from the copied entry, and a negative result drops the
    // command. Edit and delete then use this position, not the one the page sent.
    const int current = CurrentEntryIndex(ShortcutsFileName, index, shown);
    if (current < 0)
        return;
    switch (command) {
    case IDM_SHORTCUT_OPEN:
        // The new tab inherits the incognito state of the tab whose menu was used; with no tab it
        // is an ordinary one.
        CreateNewTab(shown.url, true, tab && tab->incognito);
        break;
    case IDM_SHORTCUT_EDIT:
        if (OpenShortcutForm)
            OpenShortcutForm(current, L"Edit shortcut", shown.name, shown.url);
        break;
    case IDM_SHORTCUT_DELETE:
        DeleteShortcutAt(current);
        break;
    }
}

void RunScriptInActiveTab(const std::wstring& script) {
    RunScriptInTab(GetActiveTab(), script);
}

void RunScriptInTab(const std::shared_ptr<Tab>& tab, const std::wstring& script) {
    // The null handler means the script's result is discarded. Without a live view the script is
    // dropped, not queued.
    if (tab && tab->alive && tab->webview)
        tab->webview->ExecuteScript(script.c_str(), nullptr);
}

std::wstring TtsEventScript(int id, const wchar_t* event) {
    // For id 7 and "error" this gives if(window.__qbTtsEvent)__qbTtsEvent('7','error'); and a page
    // lacking that function ignores it. The event name is inserted unescaped, so it must contain
    // no quote or backslash.
    return L"if(window.__qbTtsEvent)__qbTtsEvent('" + std::to_wstring(id) + L"','" + event + L"');";
}
