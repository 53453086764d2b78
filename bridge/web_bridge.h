// The web-message bridge: what pages post to the browser, who may post what, and the one-line
// calls the browser makes back into the active page.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "store/records.h"
#include "webview_api.h"

struct Tab;

// Where the speech messages go. The speech parts fill these in; a message whose handler is
// empty is read and dropped. Any page may post these, not only the home page. Each handler gets
// the tab that posted the message; one that keeps it beyond the call holds it weakly, and
// answers that tab only (RunScriptInTab), never whichever tab is active by then.
struct SpeechHandlers {
    // "qb-speak": the text (at most MaxSpokenTextLength), language, rate, pitch and the page's
    // utterance id. The handler owns the utterance queue and bounds it, answering the page
    // with TtsEventScript(id, "error") when it is full.
    std::function<void(const std::shared_ptr<Tab>& tab, const std::wstring& text,
                       const std::wstring& lang, double rate, double pitch, int id)>
        speak;
    // "qb-cancel-speech"; also when the tab closes or its page navigates away.
    std::function<void(const std::shared_ptr<Tab>& tab)> cancelSpeech;
    std::function<void(const std::shared_ptr<Tab>& tab, const std::wstring& lang)>
        startRecognition;                                                  // "qb-start-speech"
    std::function<void(const std::shared_ptr<Tab>& tab)> stopRecognition;  // "qb-stop-speech"
    std::function<void(const std::shared_ptr<Tab>& tab)> abortRecognition; // "qb-abort-speech"
};
extern SpeechHandlers Speech;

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
// "qb-shortcut-menu") count only while the tab shows the built-in home page and the message
// came from it (source); the speech messages count from any page.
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
