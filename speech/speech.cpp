/*
 * Connects the pages' speech calls and the main window's speech messages to the synthesis and
 * recognition functions.
 */
#include "speech/speech.h"

#include "bridge/web_bridge.h"
#include "shell/shell.h"
#include "speech/recognition.h"
#include "speech/synthesis.h"

void InstallSpeech() {
    Speech.speak = Speak;
    Speech.cancelSpeech = CancelSpeech;
    Speech.startRecognition = StartRecognition;
    Speech.stopRecognition = StopRecognition;
    Speech.abortRecognition = AbortRecognition;
    Speech.busy = [](const std::shared_ptr<Tab>& tab) {
        // Queued utterances count too, not just the one being spoken.
        return HasPendingSpeech(tab) || IsListening(tab);
    };
    MainHooks.speechResult = OnTtsMessage;
    MainHooks.recognitionEvents = OnRecognitionEvents;
    MainHooks.stopSpeechWorker = [] {
        // Waits up to two seconds for the worker thread to end.
        StopSpeechWorker();
        ReleaseRecognition();
    };
}
