#include "speech/synthesis.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "bridge/web_bridge.h"
#include "shell/shell.h"
#include "speech/speech_objects.h"
#include "speech/speech_text.h"
#include "store/address.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kStopWaitMs = 2000;
// How often the worker looks at a voice that offers no completion event.
constexpr DWORD kPollMs = 50;

struct Utterance {
    std::uint64_t serial = 0; // the browser's own number: page ids repeat across pages
    std::wstring text;
    std::wstring lang;
    double rate = 1.0;
    double pitch = 1.0;
};

struct OwnedEvent {
    explicit OwnedEvent(bool manualReset)
        : handle(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}
    ~OwnedEvent() {
        if (handle)
            CloseHandle(handle);
    }
    OwnedEvent(const OwnedEvent&) = delete;
    OwnedEvent& operator=(const OwnedEvent&) = delete;
    HANDLE handle;
};

// What the GUI thread and the worker share. The worker holds its own reference, so a worker
// that outlives the shutdown wait still finds everything it touches.
struct SpeechChannel {
    HWND notify = nullptr;
    OwnedEvent wake{false};   // something was queued
    OwnedEvent cancel{false}; // the GUI asks to silence `cancelling`
    OwnedEvent stop{true};    // the worker is to end; stays set
    std::mutex lock;
    std::deque<Utterance> queue;  // guarded by lock
    std::uint64_t speaking = 0;   // guarded: the utterance the voice has, 0 for none
    std::uint64_t cancelling = 0; // guarded: the utterance to silence
};

// The page's side of an utterance, kept on the GUI thread only.
struct Owner {
    std::weak_ptr<Tab> tab;
    int id = 0;
};

struct SynthesisState {
    std::shared_ptr<SpeechChannel> channel;
    HANDLE worker = nullptr;
    std::map<std::uint64_t, Owner> pending; // queued or speaking, by serial
    std::uint64_t nextSerial = 1;
};
SynthesisState Tts;

// ---- the worker thread ----------------------------------------------------------------------

enum class Outcome { Spoken, Failed, Cancelled, Stopped };

std::optional<Utterance> TakeNext(SpeechChannel& channel) {
    std::lock_guard hold(channel.lock);
    channel.speaking = 0;
    if (channel.queue.empty() || WaitForSingleObject(channel.stop.handle, 0) == WAIT_OBJECT_0)
        return std::nullopt;
    Utterance next = std::move(channel.queue.front());
    channel.queue.pop_front();
    channel.speaking = next.serial;
    return next;
}

bool CancelAsked(SpeechChannel& channel, std::uint64_t serial) {
    std::lock_guard hold(channel.lock);
    return channel.cancelling == serial;
}

void Report(const SpeechChannel& channel, std::uint64_t serial, bool spoken) {
    PostMessageW(channel.notify, WM_QB_SPEECH_RESULT, static_cast<WPARAM>(serial), spoken ? 1 : 0);
}

void Purge(ISpVoice& voice) {
    voice.Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
}

// Speaks without blocking the voice's thread, so a cancel or the shutdown is heard at once.
Outcome SpeakOne(ISpVoice& voice, SpeechChannel& channel, const Utterance& utterance) {
    // Without a voice for the language the current one speaks.
    if (auto token = FirstSpeechToken(kVoicesCategory, LanguageAttribute(utterance.lang)))
        voice.SetVoice(token.Get());
    const std::wstring markup = SpeechMarkup(utterance.text, utterance.rate, utterance.pitch);
    if (FAILED(voice.Speak(markup.c_str(), SPF_ASYNC | SPF_IS_XML, nullptr)))
        return Outcome::Failed;
    const HANDLE done = voice.SpeakCompleteEvent();
    for (;;) {
        const HANDLE waits[] = {channel.stop.handle, channel.cancel.handle, done};
        const DWORD woken =
            WaitForMultipleObjects(done ? 3 : 2, waits, FALSE, done ? INFINITE : kPollMs);
        if (woken == WAIT_OBJECT_0) {
            Purge(voice);
            return Outcome::Stopped;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            if (!CancelAsked(channel, utterance.serial))
                continue; // meant for an utterance that has ended since
            Purge(voice);
            return Outcome::Cancelled;
        }
        if (woken == WAIT_OBJECT_0 + 2 || (woken == WAIT_TIMEOUT && voice.WaitUntilDone(0) == S_OK))
            break;
        if (woken != WAIT_TIMEOUT) {
            Purge(voice);
            return Outcome::Failed;
        }
    }
    SPVOICESTATUS status{};
    if (SUCCEEDED(voice.GetStatus(&status, nullptr)) && FAILED(status.hrLastResult))
        return Outcome::Failed;
    return Outcome::Spoken;
}

// Speaks whatever is queued until the stop event; false once stopping.
bool SpeakQueue(ISpVoice* voice, SpeechChannel& channel) {
    while (auto utterance = TakeNext(channel)) {
        // Without a voice nothing can be said: every utterance is answered with its error.
        const Outcome outcome = voice ? SpeakOne(*voice, channel, *utterance) : Outcome::Failed;
        if (outcome == Outcome::Stopped)
            return false;
        // A failure is the utterance's own (its text, its voice): the next one, maybe another
        // tab's, is still tried.
        if (outcome != Outcome::Cancelled)
            Report(channel, utterance->serial, outcome == Outcome::Spoken);
    }
    return WaitForSingleObject(channel.stop.handle, 0) != WAIT_OBJECT_0;
}

DWORD WINAPI SpeechWorker(void* parameter) {
    const std::shared_ptr<SpeechChannel> channel = [parameter] {
        std::unique_ptr<std::shared_ptr<SpeechChannel>> handed(
            static_cast<std::shared_ptr<SpeechChannel>*>(parameter));
        return *handed;
    }();
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
        // The voice belongs to this thread alone.
        ComPtr<ISpVoice> voice;
        if (FAILED(CreateSpeechObjectAs(CLSID_QbSpVoice, voice)))
            voice.Reset();
        const HANDLE waits[] = {channel->stop.handle, channel->wake.handle};
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 &&
               SpeakQueue(voice.Get(), *channel)) {
        }
    }
    if (com)
        CoUninitialize();
    return 0;
}

// ---- the GUI thread -------------------------------------------------------------------------

bool EnsureWorker() {
    if (Tts.worker)
        return true;
    auto channel = std::make_shared<SpeechChannel>();
    if (!channel->wake.handle || !channel->cancel.handle || !channel->stop.handle)
        return false;
    channel->notify = Main.window;
    auto* handed = new std::shared_ptr<SpeechChannel>(channel);
    const HANDLE worker = CreateThread(nullptr, 0, SpeechWorker, handed, 0, nullptr);
    if (!worker) {
        delete handed;
        return false;
    }
    Tts.channel = std::move(channel);
    Tts.worker = worker;
    return true;
}

bool Closed(const Owner& owner) {
    const auto tab = owner.tab.lock();
    return !tab || !tab->alive;
}

// Forgets the chosen utterances: out of the queue, and silenced when one is being spoken.
template <class Which> void Discard(Which which) {
    std::set<std::uint64_t> gone;
    for (auto it = Tts.pending.begin(); it != Tts.pending.end();) {
        if (which(it->second)) {
            gone.insert(it->first);
            it = Tts.pending.erase(it);
        } else {
            ++it;
        }
    }
    if (gone.empty() || !Tts.channel)
        return;
    SpeechChannel& channel = *Tts.channel;
    bool silence = false;
    {
        std::lock_guard hold(channel.lock);
        std::erase_if(channel.queue, [&](const Utterance& u) { return gone.count(u.serial) > 0; });
        if (channel.speaking && gone.count(channel.speaking)) {
            channel.cancelling = channel.speaking;
            silence = true;
        }
    }
    if (silence)
        SetEvent(channel.cancel.handle);
}

// A closed tab's utterances are not spoken on to nobody.
void DiscardClosedTabs() {
    Discard(Closed);
}

} // namespace

void Speak(const std::shared_ptr<Tab>& tab, const std::wstring& text, const std::wstring& lang,
           double rate, double pitch, int id) {
    if (!tab || !tab->alive)
        return;
    if (Trim(text).empty()) {
        RunScriptInTab(tab, TtsEventScript(id, L"end"));
        return;
    }
    DiscardClosedTabs();
    if (Tts.pending.size() >= kMaxPendingUtterances || !EnsureWorker()) {
        RunScriptInTab(tab, TtsEventScript(id, L"error"));
        return;
    }
    const std::uint64_t serial = Tts.nextSerial++;
    Tts.pending[serial] = Owner{tab, id};
    RunScriptInTab(tab, TtsEventScript(id, L"start"));
    {
        std::lock_guard hold(Tts.channel->lock);
        Tts.channel->queue.push_back(Utterance{serial, text, lang, rate, pitch});
    }
    SetEvent(Tts.channel->wake.handle);
}

void CancelSpeech(const std::shared_ptr<Tab>& tab) {
    if (!tab || !Tts.worker)
        return;
    Discard([&](const Owner& owner) { return owner.tab.lock() == tab || Closed(owner); });
}

bool HasPendingSpeech(const std::shared_ptr<Tab>& tab) {
    for (const auto& [serial, owner] : Tts.pending) {
        if (owner.tab.lock() == tab)
            return true;
    }
    return false;
}

void OnTtsMessage(WPARAM utterance, LPARAM spoken) {
    const auto found = Tts.pending.find(static_cast<std::uint64_t>(utterance));
    if (found == Tts.pending.end())
        return; // cancelled, or from before a restart
    const Owner owner = found->second;
    Tts.pending.erase(found);
    RunScriptInTab(owner.tab.lock(), TtsEventScript(owner.id, spoken ? L"end" : L"error"));
    DiscardClosedTabs();
}

void StopSpeechWorker() {
    if (!Tts.worker)
        return;
    SetEvent(Tts.channel->stop.handle);
    WaitForSingleObject(Tts.worker, kStopWaitMs);
    CloseHandle(Tts.worker);
    Tts.worker = nullptr;
    Tts.channel.reset();
    Tts.pending.clear();
}
