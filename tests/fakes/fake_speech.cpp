/*
 * Scripted COM speech objects that all read and write one shared record. CreateSpeechObject makes
 * a recognizer, voice or token category by class id; the recognizer makes contexts, contexts make
 * grammars, and a category makes an enumerator that yields a token. Hear and HearNothingUseful
 * queue events and post the window message registered through the context, after which GetEvents
 * hands them out singly. A voice publishes its completion event in the record, where FinishSpeech
 * finds it. The voice and the token lookups lock the record, while the recognition side uses it
 * without the lock.
 */
#include "fakes/fake_speech.h"

#include "fakes/speech_stubs.h"
#include "speech/speech_objects.h"

#include <string_view>

namespace fake {

namespace {

// A pointer, because ResetSpeech replaces the whole record and a struct holding a mutex cannot be
// assigned over. A reference obtained from Speech() dies with the record it names.
SpeechServices* Services = new SpeechServices;

using Lock = std::lock_guard<std::mutex>;

// A CoTaskMem copy, as the speech services hand out their strings. (Kept here so this file
// needs nothing else of the fakes: the live tests use it alone.)
LPWSTR CoTaskString(const std::wstring& text) {
    // The extra character is the terminator: "abc" takes (3 + 1) * 2 = 8 bytes with the two-byte
    // wchar_t of Windows.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy)
        memcpy(copy, text.c_str(), bytes);
    return copy;
}

// Matches one exact id and knows nothing of inheritance, so each Accepts must also name the base
// interfaces it answers for.
template <class Interface> bool Is(REFIID iid) {
    return iid == __uuidof(Interface);
}

class Token final : public TokenStub {
public:
    explicit Token(std::wstring name) : name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override {
        *id = CoTaskString(name_);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpObjectToken>(iid) || Is<ISpDataKey>(iid);
    }

private:
    std::wstring name_;
};

// Goes through the interface, so it copes with tokens of other classes. A null token or a failed
// GetId gives an empty name.
std::wstring TokenName(ISpObjectToken* token) {
    LPWSTR id = nullptr;
    std::wstring name;
    if (token && SUCCEEDED(token->GetId(&id)) && id)
        name = id;
    // CoTaskMemFree accepts null, so the failure paths need no branch of their own.
    CoTaskMemFree(id);
    return name;
}

class TokenEnum final : public TokenEnumStub {
public:
    explicit TokenEnum(std::wstring found) : found_(std::move(found)) {}
    HRESULT STDMETHODCALLTYPE Next(ULONG count, ISpObjectToken** tokens, ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        if (count < 1 || found_.empty())
            return S_FALSE;
        *tokens = new Token(found_);
        // The empty name marks the token as handed out; the following call then fetches nothing
        // and returns S_FALSE.
        found_.clear();
        if (fetched)
            *fetched = 1;
        // S_OK means the whole request was met. Asking for 5 yields one token, a fetched count of
        // 1 and S_FALSE.
        return count == 1 ? S_OK : S_FALSE;
    }

protected:
    bool Accepts(REFIID iid) const override { return Is<IEnumSpObjectTokens>(iid); }

private:
    std::wstring found_;
};

class TokenCategory final : public TokenCategoryStub {
public:
    HRESULT STDMETHODCALLTYPE SetId(LPCWSTR id, BOOL) override {
        id_ = id ? id : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumTokens(LPCWSTR required, LPCWSTR,
                                         IEnumSpObjectTokens** found) override {
        Lock hold(Services->lock);
        const std::wstring attributes = required ? required : L"";
        // The id is only logged and does not narrow the search. Null attributes leave the id
        // followed by a bare space.
        Services->tokenQueries.push_back(id_ + L" " + attributes);
        // The attribute string is compared whole, not parsed. A miss still succeeds, with an
        // enumerator that is empty from the start.
        const auto token = Services->tokens.find(attributes);
        *found = new TokenEnum(token == Services->tokens.end() ? L"" : token->second);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpObjectTokenCategory>(iid) || Is<ISpDataKey>(iid);
    }

private:
    std::wstring id_;
};

class Phrase final : public PhraseStub {
public:
    explicit Phrase(std::wstring text) : text_(std::move(text)) { ++Services->phrasesAlive; }
    ~Phrase() override { --Services->phrasesAlive; }
    HRESULT STDMETHODCALLTYPE GetText(ULONG, ULONG, BOOL, LPWSTR* text, BYTE*) override {
        *text = CoTaskString(text_);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override { return Is<ISpPhrase>(iid); }

private:
    std::wstring text_;
};

class Grammar final : public RecoGrammarStub {
public:
    HRESULT STDMETHODCALLTYPE LoadDictation(LPCWSTR, SPLOADOPTIONS) override { return S_OK; }
    // The attempt is logged before its result is chosen, so a scripted failure still shows as
    // "dictation on". Turning dictation off cannot fail.
    HRESULT STDMETHODCALLTYPE SetDictationState(SPRULESTATE state) override {
        Services->recognition.push_back(state == SPRS_ACTIVE ? L"dictation on" : L"dictation off");
        return state == SPRS_ACTIVE ? Services->dictationResult : S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpRecoGrammar>(iid) || Is<ISpGrammarBuilder>(iid);
    }
};

class Context final : public RecoContextStub {
public:
    HRESULT STDMETHODCALLTYPE SetNotifyWindowMessage(HWND window, UINT message, WPARAM,
                                                     LPARAM) override {
        Services->notifyWindow = window;
        Services->notifyMessage = message;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAudioOptions(SPAUDIOOPTIONS, const GUID*,
                                              const WAVEFORMATEX*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateGrammar(ULONGLONG, ISpRecoGrammar** grammar) override {
        *grammar = new Grammar;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEvents(ULONG count, SPEVENT* events, ULONG* fetched) override {
        *fetched = 0;
        // Events stay queued during a pause and can be fetched after Resume, which posts no
        // message of its own for them.
        if (count < 1 || Services->paused || Services->events.empty())
            return S_FALSE;
        // The queue's reference to the phrase passes to the caller with the copied event; erasing
        // the entry releases nothing.
        events[0] = Services->events.front();
        Services->events.erase(Services->events.begin());
        *fetched = 1;
        return count == 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Pause(DWORD) override {
        Services->recognition.push_back(L"pause");
        Services->paused = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Resume(DWORD) override {
        Services->recognition.push_back(L"resume");
        Services->paused = false;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpRecoContext>(iid) || Is<ISpEventSource>(iid) || Is<ISpNotifySource>(iid);
    }
};

class Recognizer final : public RecognizerStub {
public:
    HRESULT STDMETHODCALLTYPE CreateRecoContext(ISpRecoContext** context) override {
        *context = new Context;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecoProfile(ISpObjectToken** token) override {
        *token = new Token(Services->recoProfile);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRecoProfile(ISpObjectToken* token) override {
        Services->recoProfile = TokenName(token);
        Services->recognition.push_back(L"profile " + Services->recoProfile);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpRecognizer>(iid) || Is<ISpProperties>(iid);
    }
};

class Voice final : public VoiceStub {
public:
    // Manual reset and initially signalled: an idle voice counts as done, and one wait does not
    // use up the signal for the next.
    Voice() : done_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
        Lock hold(Services->lock);
        Services->voiceAlive = true;
        Services->speechDone = done_;
    }
    ~Voice() override {
        Lock hold(Services->lock);
        Services->voiceAlive = false;
        // Cleared under the lock before the handle is closed, so FinishSpeech cannot pick up a
        // handle that is already gone.
        Services->speechDone = nullptr;
        CloseHandle(done_);
    }
    HRESULT STDMETHODCALLTYPE Speak(LPCWSTR text, DWORD flags, ULONG*) override {
        Lock hold(Services->lock);
        // A purge ends a held utterance. Without text it is a pure stop: counted in purges, absent
        // from spoken and untouched by speakResult.
        if (flags & SPF_PURGEBEFORESPEAK) {
            ++Services->purges;
            SetEvent(done_);
            if (!text || !*text)
                return S_OK;
        }
        Services->spoken.push_back(text ? text : L"");
        if (FAILED(Services->speakResult))
            return Services->speakResult;
        // The emptiness test matters because searching for an empty string succeeds at position 0,
        // which would make every text unspeakable.
        const bool unspeakable =
            !Services->unspeakable.empty() && text &&
            std::wstring_view(text).find(Services->unspeakable) != std::wstring_view::npos;
        lastResult_ = unspeakable ? E_FAIL : S_OK;
        if (unspeakable && !Services->failWhileSpeaking)
            return lastResult_;
        // Otherwise the event stays as it was: already signalled, unless an earlier utterance is
        // still held.
        if (Services->holdSpeech)
            ResetEvent(done_);
        return S_OK;
    }
    HANDLE STDMETHODCALLTYPE SpeakCompleteEvent() override { return done_; }
    // Waits without the lock. FinishSpeech needs that lock to set the event, so holding it here
    // would block the very call that ends the wait.
    HRESULT STDMETHODCALLTYPE WaitUntilDone(ULONG milliseconds) override {
        return WaitForSingleObject(done_, milliseconds) == WAIT_OBJECT_0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(SPVOICESTATUS* status, LPWSTR* bookmark) override {
        *status = SPVOICESTATUS{};
        Lock hold(Services->lock);
        status->hrLastResult = lastResult_;
        if (bookmark)
            *bookmark = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVoice(ISpObjectToken* token) override {
        // Read before locking, so that no interface call is made while the lock is held.
        const std::wstring name = TokenName(token);
        Lock hold(Services->lock);
        Services->voicesChosen.push_back(name);
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return Is<ISpVoice>(iid) || Is<ISpEventSource>(iid) || Is<ISpNotifySource>(iid);
    }

private:
    HANDLE done_;
    HRESULT lastResult_ = S_OK; // of the latest markup, guarded by the services' lock
};

// Consumes the creation reference of made. After success the reference from QueryInterface keeps
// the object alive; after a refusal nothing does, so made must not be used afterwards.
template <class Made> HRESULT Hand(Made* made, REFIID iid, void** object) {
    const HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

// Takes over one reference to parameter, which the queue owns until GetEvents passes it on or
// ResetSpeech releases it.
void Queue(WORD id, IUnknown* parameter) {
    SPEVENT event{};
    event.eEventId = static_cast<decltype(event.eEventId)>(id);
    event.elParamType = static_cast<decltype(event.elParamType)>(
        parameter ? SPET_LPARAM_IS_OBJECT : SPET_LPARAM_IS_UNDEFINED);
    event.lParam = reinterpret_cast<LPARAM>(parameter);
    // Queued before posting, so a window that handles the message at once finds the event. With no
    // window registered the event simply waits.
    Services->events.push_back(event);
    if (Services->notifyWindow)
        PostMessageW(Services->notifyWindow, Services->notifyMessage, 0, 0);
}

} // namespace

SpeechServices& Speech() {
    return *Services;
}

void ResetSpeech() {
    // Unfetched events still own their phrases. Releasing them first lowers phrasesAlive before
    // the count is carried over below.
    for (auto& event : Services->events) {
        if (event.elParamType == SPET_LPARAM_IS_OBJECT && event.lParam)
            reinterpret_cast<IUnknown*>(event.lParam)->Release();
    }
    Services->events.clear();
    // A voice still alive belongs to a worker that has not ended; keep its record.
    if (Services->voiceAlive)
        return;
    // Phrases still held elsewhere will decrement the new record. With 2 outstanding, the carried
    // count ends at 0, where a fresh one would end at -2.
    const int phrases = Services->phrasesAlive;
    delete Services;
    Services = new SpeechServices;
    Services->phrasesAlive = phrases;
}

HRESULT CreateSpeechObject(REFCLSID clsid, REFIID iid, void** object) {
    *object = nullptr;
    if (clsid == CLSID_QbSpSharedRecognizer)
        return FAILED(Services->recognizerResult) ? Services->recognizerResult
                                                  : Hand(new Recognizer, iid, object);
    if (clsid == CLSID_QbSpVoice) {
        HRESULT refused;
        {
            // The result is copied out and the lock dropped before a voice is made, because the
            // constructor of Voice takes the same non-recursive mutex.
            Lock hold(Services->lock);
            refused = Services->voiceResult;
        }
        return FAILED(refused) ? refused : Hand(new Voice, iid, object);
    }
    if (clsid == CLSID_QbSpObjectTokenCategory)
        return Hand(new TokenCategory, iid, object);
    return REGDB_E_CLASSNOTREG;
}

void Hear(const std::wstring& text, bool final) {
    Queue(final ? SPEI_RECOGNITION : SPEI_HYPOTHESIS, new Phrase(text));
}

void HearNothingUseful() {
    Queue(SPEI_FALSE_RECOGNITION, nullptr);
}

// Does nothing when no voice is alive. A later Speak under holdSpeech resets the event, so each
// held utterance needs its own call.
void FinishSpeech() {
    Lock hold(Services->lock);
    if (Services->speechDone)
        SetEvent(Services->speechDone);
}

} // namespace fake
