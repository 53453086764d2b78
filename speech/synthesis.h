// Speech synthesis for pages: utterances queued on the GUI thread and spoken one after another
// by a worker thread that owns the voice. Each utterance answers the tab that spoke it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

struct Tab;

// At most this many utterances wait or speak at once; a page asking for more gets "error".
inline constexpr size_t kMaxPendingUtterances = 100;

// Queues an utterance of tab: "start" at once, then "end" when it was spoken, or "error" when
// the voice is missing or failed to say it; each utterance has its own outcome. A text of only
// white space ends at once without "start".
void Speak(const std::shared_ptr<Tab>& tab, const std::wstring& text, const std::wstring& lang,
           double rate, double pitch, int id);

// Discards the tab's waiting utterances and silences the voice when it speaks one of them;
// other tabs' speech goes on. The discarded utterances get no event.
void CancelSpeech(const std::shared_ptr<Tab>& tab);

// Whether the tab has an utterance queued or being spoken.
bool HasPendingSpeech(const std::shared_ptr<Tab>& tab);

// The worker's report of one utterance (the main window's speech message).
void OnTtsMessage(WPARAM utterance, LPARAM spoken);

// Ends the worker promptly, even in the middle of an utterance (waits at most two seconds),
// and forgets every utterance; a later Speak starts a new worker.
void StopSpeechWorker();
