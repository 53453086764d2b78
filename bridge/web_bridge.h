// The web-message bridge: what pages post to the browser, who may post what, and the one-line
// calls the browser makes back into the active page.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "store/records.h"
#include "tabs/speech_handlers.h"
#include "webview_api.h"

struct Tab;

// Opens the shortcut form over the main window: index -1 adds a shortcut, any other edits the
// one at that index. The home page's messages ask for it; app/ points it at the edit form when
// the main window is created.
extern std::function<void(int index, const std::wstring& title, const std::wstring& name,
                          const std::wstring& url)>
    OpenShortcutForm;

// Shows the shortcut menu at a screen point, owned by the main window, and returns the chosen
// item id (0 for none). Tests replace it to choose without a real menu.
extern std::function<int(HMENU menu, POINT at)> TrackShortcutMenu;

// Shortcut menu item ids.
constexpr int IDM_SHORTCUT_OPEN = 1;
constexpr int IDM_SHORTCUT_EDIT = 2;
constexpr int IDM_SHORTCUT_DELETE = 3;

// Plugs OnWebMessageReceived into every web view created from now on.
void InstallWebMessageBridge();

// The WebMessageReceived hook: reads the message and the address of the document that posted
// it, then dispatches.
void OnWebMessageReceived(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                          ICoreWebView2WebMessageReceivedEventArgs* args);

// Dispatches one message of tab. The home page's own messages ("qb-add-shortcut",
// "qb-shortcut-menu", "qb-restore-session") count only while the tab shows the built-in home page
// and the message came from it (source); the speech messages count from any page.
void HandleWebMessage(const std::shared_ptr<Tab>& tab, const std::wstring& json,
                      const std::wstring& source);

// Carries out a shortcut menu choice for the shortcut shown at index. The file is read again
// now: the choice acts on that shortcut wherever it is, and on nothing when it is gone.
void RunShortcutMenuCommand(const std::shared_ptr<Tab>& tab, int index, const RecordEntry& shown,
                            int command);

// Runs a script in the active tab's web view, without waiting for a result.
void RunScriptInActiveTab(const std::wstring& script);

// Runs a script in the tab's web view while the tab is open; nothing for a closed tab.
void RunScriptInTab(const std::shared_ptr<Tab>& tab, const std::wstring& script);

// "if(window.__qbTtsEvent)__qbTtsEvent('<id>','<event>');"
std::wstring TtsEventScript(int id, const wchar_t* event);
