// The Web Speech API for pages, served by the browser: recognition and synthesis requests go out
// as web messages, and the browser calls back through the __qbSpeech… and __qbTtsEvent
// functions. Installed only where the page has no such objects of its own.
#include "content/page_scripts.h"

namespace {

// Keeps the state that ties each browser callback to the page object that asked for it.
// Recognition has one slot, __qbSR: start fills it before posting, so a later start takes over the
// events, and the end callback empties it before calling onend, so a handler that starts again at
// once keeps its new object in place. Synthesis stores utterances by a rising id that goes out
// with the text and comes back with each event. A start event leaves the entry stored; other event
// types remove it before the page's handler runs.
constexpr wchar_t kSpeechPolyfill[] = LR"js((function () {
    if (window.__qbVoiceInstalled) return;
    window.__qbVoiceInstalled = true;
    window.__qbSR = null;
    window.__qbUtterances = {};
    window.__qbUttSeq = 0;

    function __qbPost(o) {
        try {
            if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage(o);
        } catch (e) {}
    }

    // Recognition events from the browser, for the recognition that started last.
    window.__qbSpeechStart = function () {
        var sr = window.__qbSR;
        try { if (sr && sr.onstart) sr.onstart({}); } catch (e) {}
    };
    window.__qbSpeechResult = function (t, fin) {
        var sr = window.__qbSR;
        if (!sr || !sr.onresult) return;
        var alternative = { transcript: t, confidence: fin ? 1 : 0.5 };
        var result = [alternative];
        result.isFinal = !!fin;
        try { sr.onresult({ results: [result], resultIndex: 0 }); } catch (e) {}
    };
    window.__qbSpeechError = function (c) {
        var sr = window.__qbSR;
        try { if (sr && sr.onerror) sr.onerror({ error: c, message: c }); } catch (e) {}
    };
    window.__qbSpeechEnd = function () {
        var sr = window.__qbSR;
        window.__qbSR = null;
        try { if (sr && sr.onend) sr.onend({}); } catch (e) {}
    };

    function QBRecognition() {
        this.continuous = false;
        this.interimResults = false;
        this.lang = 'bn-BD';
        this.maxAlternatives = 1;
        this.onresult = null;
        this.onerror = null;
        this.onend = null;
        this.onstart = null;
    }
    QBRecognition.prototype.start = function () {
        window.__qbSR = this;
        __qbPost({ type: 'qb-start-speech', lang: this.lang || 'bn-BD' });
    };
    QBRecognition.prototype.stop = function () { __qbPost({ type: 'qb-stop-speech' }); };
    QBRecognition.prototype.abort = function () { __qbPost({ type: 'qb-abort-speech' }); };
    if (!window.webkitSpeechRecognition) window.webkitSpeechRecognition = QBRecognition;
    if (!window.SpeechRecognition) window.SpeechRecognition = QBRecognition;

    function QBUtterance(text) {
        this.text = text || '';
        this.lang = 'bn-BD';
        this.rate = 1;
        this.pitch = 1;
        this.volume = 1;
        this.voice = null;
        this.onend = null;
        this.onstart = null;
        this.onerror = null;
    }
    if (!window.SpeechSynthesisUtterance) window.SpeechSynthesisUtterance = QBUtterance;

    // Synthesis events from the browser; ids arrive as text and select the same entry.
    window.__qbTtsEvent = function (id, type) {
        var u = window.__qbUtterances[id];
        if (!u) return;
        var synth = window.speechSynthesis;
        if (type === 'start') {
            try { synth.speaking = true; } catch (e) {}
            try { if (u.onstart) u.onstart({}); } catch (e) {}
            return;
        }
        delete window.__qbUtterances[id];
        try {
            synth.speaking = Object.keys(window.__qbUtterances).length > 0;
            synth.pending = false;
        } catch (e) {}
        try {
            if (type === 'end') {
                if (u.onend) u.onend({});
            } else if (type === 'error') {
                if (u.onerror) u.onerror({ error: 'synthesis-failed' });
            }
        } catch (e) {}
    };

    if (!window.speechSynthesis) {
        var synth = {
            speaking: false,
            pending: false,
            paused: false,
            onvoiceschanged: null,
            speak: function (u) {
                if (!u) return;
                var id = ++window.__qbUttSeq;
                u.__qbId = id;
                window.__qbUtterances[id] = u;
                synth.pending = true;
                __qbPost({
                    type: 'qb-speak',
                    text: String(u.text || ''),
                    lang: String(u.lang || 'bn-BD'),
                    rate: Number(u.rate) || 1,
                    pitch: Number(u.pitch) || 1,
                    id: id
                });
            },
            cancel: function () {
                window.__qbUtterances = {};
                synth.speaking = false;
                synth.pending = false;
                __qbPost({ type: 'qb-cancel-speech' });
            },
            pause: function () {
                synth.paused = true;
                synth.cancel();
            },
            resume: function () { synth.paused = false; },
            getVoices: function () {
                return [{ name: 'Windows TTS', lang: 'bn-BD', default: true, localService: true,
                          voiceURI: 'windows-tts' }];
            }
        };
        window.speechSynthesis = synth;
    }
})();
)js";

} // namespace

// After stop or abort the recognition object stays in its slot until the end callback, so a late
// result still reaches the page. Results are an array holding one alternative plus an isFinal
// property, so pages can read results[0][0].transcript; confidence is 1 when final and 0.5 before.
// With utterances 1 and 2 stored, the end of 1 leaves one key and speaking stays true; the end of
// 2 makes it false. Cancel, which pause also calls, empties the table, so later events for those
// ids find nothing and call no handler. A rate or pitch of 0 or a non-number is sent as 1.
const wchar_t* SpeechPolyfillScript() {
    // The text is constant and takes no values, so the same pointer serves every caller and stays
    // valid for the life of the program; nobody frees it. Running it twice in one window is
    // harmless, since the flag set first ends the second run.
    return kSpeechPolyfill;
}
