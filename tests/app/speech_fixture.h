// A browser with speech installed on the fake speech services: pages post their speech
// messages through the bridge, and what each tab's page was told is read back per tab.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bridge/web_bridge.h"
#include "core_fixture.h"
#include "fakes/fake_speech.h"
#include "shell/shell.h"
#include "speech/dictation_consent.h"
#include "speech/recognition.h"
#include "speech/speech.h"
#include "speech/speech_objects.h"
#include "speech/synthesis.h"
#include "tabs/user_gesture.h"

namespace core_test {

class SpeechTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        fake::ResetSpeech();
        saved_ = CreateSpeechObject;
        CreateSpeechObject = fake::CreateSpeechObject;
        InstallWebMessageBridge();
        InstallSpeech();
        ForgetDictationConsent();
        ForgetUserGesture();
    }
    void TearDown() override {
        StopSpeechWorker();
        ReleaseRecognition();
        ForgetDictationConsent();
        ForgetUserGesture();
        Speech = SpeechHandlers{};
        MainHooks = MainWindowHooks{};
        CreateSpeechObject = saved_;
        BrowserTest::TearDown();
        fake::ResetSpeech();
    }

    // A message from the page the tab was opened at.
    static void Post(const std::shared_ptr<Tab>& tab, const std::wstring& json) {
        ViewOf(tab)->FireWebMessage(json, tab->requestedUrl);
    }
    // Every script the browser ran in the tab's page, in order.
    static std::vector<std::wstring> Told(const std::shared_ptr<Tab>& tab) {
        std::vector<std::wstring> scripts;
        for (const auto& script : ViewOf(tab)->executed)
            scripts.push_back(script.script);
        return scripts;
    }
    // Runs the message loop (the speech worker's reports, the recognizer's notices) until
    // done holds; false if it never does.
    static bool PumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            if (done())
                return true;
            Sleep(5);
        }
        return false;
    }
    // Handles what is already waiting.
    static void Pump() {
        PumpUntil([] { return true; });
    }

private:
    std::function<HRESULT(REFCLSID, REFIID, void**)> saved_;
};

} // namespace core_test
