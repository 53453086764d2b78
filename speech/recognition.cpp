#include "speech/recognition.h"

#include <utility>

#include "bridge/web_bridge.h"
#include "speech/dictation_consent.h"
#include "shell/shell.h"
#include "speech/speech_objects.h"
#include "speech/speech_text.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

// The text of every element of a phrase.
constexpr ULONG kWholePhrase = static_cast<ULONG>(-1);
constexpr wchar_t kDefaultTag[] = L"bn-BD";

struct RecognitionState {
    ComPtr<ISpRecognizer> recognizer;
    ComPtr<ISpRecoContext> context;
    ComPtr<ISpRecoGrammar> grammar;
    // An abort paused the context; the next start resumes it, or nothing would be heard again.
    bool paused = false;
    // The tab whose session is open. Held weakly: a closed tab only ends the session.
    std::weak_ptr<Tab> listener;
    // The recognizer's own profile while a session has the page's language in its place: the
    // shared recognizer's profile is a setting of the whole system, so it goes back as soon as
    // the session no longer listens.
    ComPtr<ISpObjectToken> ownProfile;
};
RecognitionState Reco;

std::shared_ptr<Tab> Listener() {
    auto tab = Reco.listener.lock();
    return tab && tab->alive ? tab : nullptr;
}

void SetDictation(SPRULESTATE state) {
    if (Reco.grammar)
        Reco.grammar->SetDictationState(state);
}

void RestoreOwnProfile() {
    if (Reco.ownProfile && Reco.recognizer)
        Reco.recognizer->SetRecoProfile(Reco.ownProfile.Get());
    Reco.ownProfile.Reset();
}

// Closes the microphone and forgets the session; the page is told nothing here.
void CloseSession() {
    SetDictation(SPRS_INACTIVE);
    RestoreOwnProfile();
    Reco.listener.reset();
}

bool Initialise() {
    Reco.grammar.Reset();
    Reco.context.Reset();
    Reco.recognizer.Reset();
    Reco.paused = false;
    const bool ready =
        SUCCEEDED(CreateSpeechObjectAs(CLSID_QbSpSharedRecognizer, Reco.recognizer)) &&
        Reco.recognizer && SUCCEEDED(Reco.recognizer->CreateRecoContext(&Reco.context)) &&
        Reco.context &&
        SUCCEEDED(
            Reco.context->SetNotifyWindowMessage(Main.window, WM_QB_RECOGNITION_EVENTS, 0, 0)) &&
        SUCCEEDED(Reco.context->SetAudioOptions(SPAO_RETAIN_AUDIO, nullptr, nullptr)) &&
        SUCCEEDED(Reco.context->CreateGrammar(0, &Reco.grammar)) && Reco.grammar &&
        SUCCEEDED(Reco.grammar->LoadDictation(nullptr, SPLO_STATIC));
    if (!ready) {
        Reco.grammar.Reset();
        Reco.context.Reset();
        Reco.recognizer.Reset();
    }
    return ready;
}

// A profile trained for the language, when the user has one; otherwise the current profile.
// The current one is kept to be put back; when it cannot be read, it stays as it is rather than
// be changed for good.
void ChooseProfile(const std::wstring& lang) {
    const auto profile = FirstSpeechToken(kRecoProfilesCategory, LanguageAttribute(lang));
    if (!profile)
        return;
    ComPtr<ISpObjectToken> own;
    if (FAILED(Reco.recognizer->GetRecoProfile(&own)) || !own)
        return;
    if (SUCCEEDED(Reco.recognizer->SetRecoProfile(profile.Get())))
        Reco.ownProfile = std::move(own);
}

// The phrase's text with display replacements; false when the event carries none.
bool PhraseText(const SPEVENT& event, std::wstring& text) {
    if (event.elParamType != SPET_LPARAM_IS_OBJECT || !event.lParam)
        return false;
    ComPtr<ISpPhrase> phrase;
    if (FAILED(reinterpret_cast<IUnknown*>(event.lParam)->QueryInterface(IID_PPV_ARGS(&phrase))))
        return false;
    LPWSTR words = nullptr;
    if (FAILED(phrase->GetText(kWholePhrase, kWholePhrase, TRUE, &words, nullptr)) || !words)
        return false;
    text = words;
    CoTaskMemFree(words);
    return true;
}

// Gives back what an event's parameter holds, as its type says.
void ClearEvent(SPEVENT& event) {
    switch (event.elParamType) {
    case SPET_LPARAM_IS_OBJECT:
    case SPET_LPARAM_IS_TOKEN:
        if (event.lParam)
            reinterpret_cast<IUnknown*>(event.lParam)->Release();
        break;
    case SPET_LPARAM_IS_POINTER:
    case SPET_LPARAM_IS_STRING:
        CoTaskMemFree(reinterpret_cast<void*>(event.lParam));
        break;
    default:
        break;
    }
    event = SPEVENT{};
}

void HandleEvent(const SPEVENT& event) {
    const auto tab = Listener();
    if (!tab) {
        // Nobody listens (never started, or the tab closed): the microphone need not stay open.
        CloseSession();
        return;
    }
    std::wstring text;
    switch (static_cast<int>(event.eEventId)) {
    case SPEI_RECOGNITION:
        if (PhraseText(event, text)) {
            CloseSession();
            RunScriptInTab(tab, SpeechResultCall(text, true));
        }
        break;
    case SPEI_HYPOTHESIS:
        if (PhraseText(event, text))
            RunScriptInTab(tab, SpeechResultCall(text, false));
        break;
    case SPEI_FALSE_RECOGNITION:
        CloseSession();
        RunScriptInTab(tab, SpeechErrorCall(L"no-speech"));
        break;
    default:
        break;
    }
}

} // namespace

void StartRecognition(const std::shared_ptr<Tab>& tab, const std::wstring& lang,
                      const std::wstring& pageUrl) {
    if (!tab || !tab->alive)
        return;
    // The user may be asked first; the tab is looked at again once they have answered.
    if (tab != GetActiveTab() || !MayDictate(tab, pageUrl) || !tab->alive ||
        tab != GetActiveTab()) {
        RunScriptInTab(tab, SpeechErrorCall(L"not-allowed"));
        return;
    }
    // The page's newest recognition replaces its own earlier one without an end; another
    // tab's session ends and that tab hears so.
    const auto previous = Listener();
    if (previous)
        CloseSession();
    if (previous && previous != tab)
        RunScriptInTab(previous, SpeechEndCall());

    RestoreOwnProfile(); // left by a session whose tab went without ending it
    if (!(Reco.recognizer && Reco.context && Reco.grammar) && !Initialise()) {
        RunScriptInTab(tab, SpeechErrorCall(L"service-not-allowed"));
        return;
    }
    ChooseProfile(lang.empty() ? kDefaultTag : lang);
    if (Reco.paused && SUCCEEDED(Reco.context->Resume(0)))
        Reco.paused = false;
    if (FAILED(Reco.grammar->SetDictationState(SPRS_ACTIVE))) {
        RestoreOwnProfile();
        RunScriptInTab(tab, SpeechErrorCall(L"service-not-allowed"));
        return;
    }
    Reco.listener = tab;
    RunScriptInTab(tab, SpeechStartCall());
}

void StopRecognition(const std::shared_ptr<Tab>& tab) {
    if (tab && Reco.listener.lock() == tab) {
        SetDictation(SPRS_INACTIVE);
        // No more speech is heard for the page, and no later event need come to end it.
        RestoreOwnProfile();
    }
}

void AbortRecognition(const std::shared_ptr<Tab>& tab) {
    if (!tab)
        return;
    if (tab && Reco.listener.lock() == tab) {
        if (Reco.context && SUCCEEDED(Reco.context->Pause(0)))
            Reco.paused = true;
        CloseSession();
    }
    RunScriptInTab(tab, SpeechEndCall());
}

void OnRecognitionEvents() {
    if (!Reco.context)
        return;
    SPEVENT event{};
    ULONG fetched = 0;
    while (Reco.context && Reco.context->GetEvents(1, &event, &fetched) == S_OK && fetched == 1) {
        HandleEvent(event);
        ClearEvent(event);
        fetched = 0;
    }
}

void ReleaseRecognition() {
    CloseSession();
    Reco = RecognitionState{};
}

bool IsListening(const std::shared_ptr<Tab>& tab) {
    return tab && Listener() == tab;
}
