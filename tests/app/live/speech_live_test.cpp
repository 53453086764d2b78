// A page's speech objects on the real runtime and Chromium, answered by the browser through
// fake speech services: what the page's own handlers receive.
#include <gtest/gtest.h>

#include "bridge/web_bridge.h"
#include "engine/engine_host.h"
#include "fakes/fake_speech.h"
#include "live_browser.h"
#include "shell/shell.h"
#include "speech/recognition.h"
#include "speech/speech.h"
#include "speech/speech_objects.h"
#include "speech/synthesis.h"
#include "tabs/tab_views.h"
#include "tabs/user_gesture.h"

namespace live_test {
namespace {

class SpeechLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        fake::ResetSpeech();
        saved_ = CreateSpeechObject;
        CreateSpeechObject = fake::CreateSpeechObject;
        InstallWebMessageBridge();
        InstallSpeech();
        server->Add("/speech", "<title>Speech</title><script>window.heard = [];"
                               "function note(what) { heard.push(what); }</script>");
    }
    void TearDown() override {
        StopSpeechWorker();
        ReleaseRecognition();
        Speech = SpeechHandlers{};
        MainHooks = MainWindowHooks{};
        EngineHooks.webMessageReceived = nullptr;
        CreateSpeechObject = saved_;
        LiveBrowserTest::TearDown();
        fake::ResetSpeech();
    }
    // What the page noted, once it has noted `count` things.
    static std::string Heard(const std::shared_ptr<Tab>& tab, int count) {
        return WaitForValue(tab, L"heard.length >= " + std::to_wstring(count) + L" ? heard : null");
    }

private:
    std::function<HRESULT(REFCLSID, REFIID, void**)> saved_;
};

TEST_F(SpeechLive, ThePageHearsResultsAndSpeechEventsThroughItsOwnHandlers) {
    auto tab = OpenTab(Url("talk.test", "/speech"));
    Evaluate(tab, L"var r = new webkitSpeechRecognition();"
                  L"r.onstart = function () { note('start'); };"
                  L"r.onerror = function (e) { note('error ' + e.error); };"
                  L"r.onresult = function (e) { var best = e.results[e.resultIndex][0];"
                  L"  note([best.transcript, e.results[0].isFinal, best.confidence].join('|')); };"
                  L"r.onend = function () { note('end'); };"
                  L"r.start(); 1");
    // Nobody pressed in the page: it is refused without a question.
    ASSERT_EQ(Heard(tab, 2), R"(["error not-allowed","end"])");

    // After a press in the page the user is asked about the page's site, and allows it.
    std::vector<std::wstring> asked;
    const auto refusing = ShowMessageBox;
    ShowMessageBox = [&](HWND, const wchar_t* text, const wchar_t*, UINT) {
        asked.push_back(text);
        return IDYES;
    };
    NoteUserGesture(tab);
    Evaluate(tab, L"heard = []; r.start(); 1");
    ASSERT_EQ(Heard(tab, 1), R"(["start"])");
    ShowMessageBox = refusing;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].substr(0, asked[0].find(L' ')), Url("talk.test", ""));
    fake::Hear(L"it's C:\\new", false);
    fake::Hear(L"it's \"done\"\nnow", true);
    EXPECT_EQ(Heard(tab, 4),
              R"(["start","it's C:\\new|false|0.5","it's \"done\"\nnow|true|1","end"])");

    Evaluate(tab, L"heard = []; var u = new SpeechSynthesisUtterance('hello');"
                  L"u.onstart = function () { note('speak start ' + speechSynthesis.speaking); };"
                  L"u.onend = function () { note('speak end ' + speechSynthesis.speaking); };"
                  L"speechSynthesis.speak(u); 1");
    EXPECT_EQ(Heard(tab, 2), R"(["speak start true","speak end false"])");
}

} // namespace
} // namespace live_test
