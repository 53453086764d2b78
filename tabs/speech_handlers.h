// Where a page's speech goes: the page bridge reads the speech messages and calls these, the
// speech parts fill them in, and the tabs call them when a tab closes or its page navigates away.
#pragma once

#include <functional>
#include <memory>
#include <string>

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
    // "qb-start-speech": the language, and the address of the page that posted it (the engine
    // reports it; the page cannot choose it), whose site the user's consent is for.
    std::function<void(const std::shared_ptr<Tab>& tab, const std::wstring& lang,
                       const std::wstring& pageUrl)>
        startRecognition;
    std::function<void(const std::shared_ptr<Tab>& tab)> stopRecognition;  // "qb-stop-speech"
    std::function<void(const std::shared_ptr<Tab>& tab)> abortRecognition; // "qb-abort-speech"
    // Whether the tab's page has speech queued or being spoken, or is listening: such a tab
    // keeps its page (it is not put to rest).
    std::function<bool(const std::shared_ptr<Tab>& tab)> busy;
};
inline SpeechHandlers Speech;
