// Fake speech services for app tests: a shared recognizer, its context and dictation grammar,
// a voice, and token categories, all behind the interfaces the browser uses. A test scripts
// what the services do (fail to start, hear a phrase, hold an utterance) and reads what the
// browser asked of them. The voice runs on the browser's speech worker, so the record is
// guarded by a lock.
#pragma once

#include <windows.h>

#include <sapi.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fake {

struct SpeechServices {
    std::mutex lock;

    // Creation: a failing result makes that class unavailable, as on a system without it.
    HRESULT recognizerResult = S_OK;
    HRESULT voiceResult = S_OK;

    // Tokens by required attribute ("Language=40c" -> "French"), in every category.
    std::map<std::wstring, std::wstring> tokens;
    // Every token lookup: category id, a space, the required attributes.
    std::vector<std::wstring> tokenQueries;

    // Recognition: what the browser did, in order ("profile French", "dictation on",
    // "dictation off", "pause", "resume").
    std::vector<std::wstring> recognition;
    HRESULT dictationResult = S_OK; // of turning dictation on
    bool paused = false;            // a paused context hands out no events
    HWND notifyWindow = nullptr;
    UINT notifyMessage = 0;
    std::vector<SPEVENT> events; // waiting for GetEvents
    int phrasesAlive = 0;        // phrase objects not yet released
    // The shared recognizer's current profile: a setting of the whole system, not the browser's.
    std::wstring recoProfile = L"Own profile";

    // Synthesis.
    HRESULT speakResult = S_OK;       // of Speak with a text
    bool holdSpeech = false;          // utterances end only at FinishSpeech
    std::vector<std::wstring> spoken; // every markup given to Speak
    std::vector<std::wstring> voicesChosen;
    int purges = 0;
    bool voiceAlive = false;
    HANDLE speechDone = nullptr; // the live voice's completion event
    // A text the voice cannot say (empty for none): Speak refuses a markup holding it, or, with
    // failWhileSpeaking, takes it and reports the failure in its status once done.
    std::wstring unspeakable;
    bool failWhileSpeaking = false;
};

SpeechServices& Speech();
void ResetSpeech();

// The factory the browser's CreateSpeechObject is pointed at.
HRESULT CreateSpeechObject(REFCLSID clsid, REFIID iid, void** object);

// The recognizer hears something and tells the browser's window: a phrase (final or a
// hypothesis), or speech it could not recognise.
void Hear(const std::wstring& text, bool final);
void HearNothingUseful();

// Ends the utterance the voice holds.
void FinishSpeech();

} // namespace fake
