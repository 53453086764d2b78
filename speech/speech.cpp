/*
 * Connects page requests and main window messages to synthesis and recognition by filling their
 * hooks.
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
    MainHooks.speechResult = OnTtsMessage;
    MainHooks.recognitionEvents = OnRecognitionEvents;
    // One shutdown hook serves both: the worker is stopped first, then the recognizer released.
    MainHooks.stopSpeechWorker = [] {
        StopSpeechWorker();
        ReleaseRecognition();
    };
}
