// Speech synthesis on a fake voice: utterances are spoken in order on the speech worker, each
// answering the tab that spoke it; cancel and shutdown silence the voice at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "speech_fixture.h"

namespace core_test {
namespace {

using Calls = std::vector<std::wstring>;

// Both text and extra are pasted into the JSON as they stand, so text must already be JSON-escaped
// and extra must begin with its own comma, as in ,"lang":"fr-CA".
std::wstring SpeakMessage(int id, const std::wstring& text = L"hello",
                          const std::wstring& extra = L"") {
    return L"{\"type\":\"qb-speak\",\"id\":" + std::to_wstring(id) + L",\"text\":\"" + text +
           L"\"" + extra + L"}";
}
// Carries no id: a cancel applies to whatever the sending page has waiting or speaking.
constexpr wchar_t kCancel[] = LR"({"type":"qb-cancel-speech"})";

// Built with the browser's own script builder, so the tests pin down which events come, for which
// id and in what order, not the wording of the script.
std::wstring Event(int id, const wchar_t* type) {
    return TtsEventScript(id, type);
}

// The speech worker changes the fake's records while the test thread polls them, so each helper
// takes the fake's lock for one short access and gives it back before the next pump.
class Synthesis : public SpeechTest {
protected:
    // Counts utterances handed to the voice, including one whose text it refuses; it does not tell
    // whether they have ended.
    static size_t Spoken() {
        std::lock_guard hold(fake::Speech().lock);
        return fake::Speech().spoken.size();
    }
    // Returns a copy made under the lock, so a comparison can take its time while the worker goes
    // on.
    static Calls SpokenMarkup() {
        std::lock_guard hold(fake::Speech().lock);
        return fake::Speech().spoken;
    }
    static int Purges() {
        std::lock_guard hold(fake::Speech().lock);
        return fake::Speech().purges;
    }
    // While speech is held, an utterance stays in progress until FinishSpeech, which gives a test
    // time to act in the middle of one.
    static void HoldSpeech(bool hold) {
        std::lock_guard lock(fake::Speech().lock);
        fake::Speech().holdSpeech = hold;
    }
};

TEST_F(Synthesis, UtterancesAreSpokenInOrderEachWithStartAndEnd) {
    fake::Speech().tokens[L"Language=40c"] = L"French voice";
    auto tab = OpenTab(L"https://site.test/");
    Post(tab, SpeakMessage(1, L"one"));
    // Covers both escapings: the JSON \" becomes a plain quote, then markup characters become
    // entities. fr-CA finds the voice listed under 40c, rate 1.5 gives absspeed 5 and pitch 0.8
    // gives absmiddle -1.
    Post(tab, SpeakMessage(2, LR"(<b>&\"x\")", LR"(,"lang":"fr-CA","rate":1.5,"pitch":0.8)"));
    Post(tab, SpeakMessage(3, L"three"));
    // Text of white space only ends at once, without a start.
    Post(tab, SpeakMessage(4, L"  \\t "));
    // Seven events: a start and an end for each of the three spoken utterances, and the lone end
    // of the blank one.
    ASSERT_TRUE(PumpUntil([&] { return Told(tab).size() == 7; }));
    // A start is sent while the message is being handled, but the end of a spoken utterance
    // arrives through the message loop. So all three starts, and the blank text's end, come before
    // the first spoken end.
    EXPECT_EQ(Told(tab),
              (Calls{Event(1, L"start"), Event(2, L"start"), Event(3, L"start"), Event(4, L"end"),
                     Event(1, L"end"), Event(2, L"end"), Event(3, L"end")}));
    EXPECT_EQ(SpokenMarkup(),
              (Calls{L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">one</pitch></rate>",
                     L"<rate absspeed=\"5\"><pitch absmiddle=\"-1\">&lt;b&gt;&amp;&quot;x&quot;"
                     L"</pitch></rate>",
                     L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">three</pitch></rate>"}));
    // Taken only after SpokenMarkup has returned, since that helper takes the same lock itself.
    std::lock_guard hold(fake::Speech().lock);
    // Only the utterance that named a language chose a voice; the first and third add nothing
    // here.
    EXPECT_EQ(fake::Speech().voicesChosen, Calls{L"French voice"});
}

TEST_F(Synthesis, CancelSilencesOnlyTheSendersSpeech) {
    HoldSpeech(true);
    auto first = OpenTab(L"https://first.test/");
    auto second = OpenTab(L"https://second.test/");
    // Both pages number their utterances from 1.
    Post(first, SpeakMessage(1, L"first one"));
    Post(second, SpeakMessage(1, L"second one"));
    Post(first, SpeakMessage(2, L"first two"));
    // Waits until the voice has the first utterance, so that the cancel below meets one that is
    // speaking and two that wait.
    ASSERT_TRUE(PumpUntil([] { return Spoken() == 1; }));

    // The second page's cancel drops its own waiting utterance and leaves the first page's
    // utterance speaking to its end.
    Post(second, kCancel);
    fake::FinishSpeech();
    ASSERT_TRUE(PumpUntil([&] { return Told(first).size() == 3; }));
    // The second utterance to reach the voice is "first two", because "second one" was dropped
    // from between them.
    ASSERT_TRUE(PumpUntil([] { return Spoken() == 2; }));
    // The first page cancels mid-utterance: the voice stops at once.
    Post(first, kCancel);
    // Exactly one purge also shows that the second page's earlier cancel did not touch the voice.
    // Speech stays held until here, or "first two" could end by itself before the cancel reached
    // it.
    ASSERT_TRUE(PumpUntil([] { return Purges() == 1; }));
    HoldSpeech(false);
    Post(second, SpeakMessage(2, L"second two"));
    ASSERT_TRUE(PumpUntil([&] { return Told(second).size() == 3; }));
    // Handles anything still queued, so a stray event for a cancelled utterance would show up in
    // the lists below.
    Pump();
    EXPECT_EQ(SpokenMarkup(),
              (Calls{L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">first one</pitch></rate>",
                     L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">first two</pitch></rate>",
                     L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">second two</pitch></rate>"}));
    EXPECT_EQ(Told(first), (Calls{Event(1, L"start"), Event(2, L"start"), Event(1, L"end")}));
    // Cancelled utterances get neither an end nor an error: id 1 has its start only.
    EXPECT_EQ(Told(second), (Calls{Event(1, L"start"), Event(2, L"start"), Event(2, L"end")}));
}

TEST_F(Synthesis, EventsGoToTheSpeakingTabOnlyWhileItIsOpen) {
    HoldSpeech(true);
    auto speaker = OpenTab(L"https://speaker.test/");
    auto other = OpenTab(L"https://other.test/");
    auto closing = OpenTab(L"https://closing.test/");
    // A reference of the test's own, so that the scripts the page was sent can still be read after
    // its tab has closed.
    fake::ComPtr<fake::WebView> closingView = ViewOf(closing);
    Post(speaker, SpeakMessage(7, L"speaker"));
    Post(closing, SpeakMessage(8, L"closing"));
    ASSERT_TRUE(PumpUntil([] { return Spoken() == 1; }));
    // Index 2 is the closing tab, the third one opened.
    CloseTab(2);
    ASSERT_EQ(GetActiveTab(), other);
    fake::FinishSpeech();
    ASSERT_TRUE(PumpUntil([&] { return Told(speaker).size() == 2; }));
    EXPECT_EQ(Told(speaker).back(), Event(7, L"end"));
    EXPECT_TRUE(Told(other).empty());
    // The closed tab's utterance waited behind the speaker's and is dropped: the next one
    // spoken, once its end is heard, is the other tab's, and nothing was silenced.
    HoldSpeech(false);
    Post(other, SpeakMessage(9, L"other"));
    ASSERT_TRUE(PumpUntil([&] { return Told(other).size() == 2; }));
    EXPECT_EQ(Told(other).back(), Event(9, L"end"));
    EXPECT_EQ(SpokenMarkup(),
              (Calls{L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">speaker</pitch></rate>",
                     L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">other</pitch></rate>"}));
    EXPECT_EQ(Purges(), 0);
    // The closed tab's page hears nothing after its start.
    ASSERT_EQ(closingView->executed.size(), 1u);
    EXPECT_EQ(closingView->executed[0].script, Event(8, L"start"));
}

TEST_F(Synthesis, LeavingThePageSilencesItsSpeechAtOnce) {
    const struct {
        const char* what;
        std::function<void(const std::shared_ptr<Tab>&)> leave;
    } cases[] = {
        {"the tab closes",
         [](const std::shared_ptr<Tab>& tab) {
             // The index is looked up because tabs opened by earlier cases may still be in the
             // list.
             CloseTab(static_cast<int>(std::find(TabList.begin(), TabList.end(), tab) -
                                       TabList.begin()));
         }},
        {"the page navigates away",
         [](const std::shared_ptr<Tab>& tab) {
             ViewOf(tab)->FireNavigationStarting(L"https://elsewhere.test/");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The worker of the case before must be gone before the fake's state is reset beneath it.
        StopSpeechWorker();
        fake::ResetSpeech();
        HoldSpeech(true);
        auto other = OpenTab(L"https://other.test/");
        auto speaker = OpenTab(L"https://speaker.test/");
        fake::ComPtr<fake::WebView> speakerView = ViewOf(speaker);
        Post(speaker, SpeakMessage(1, L"a long story"));
        Post(speaker, SpeakMessage(2, L"never told"));
        ASSERT_TRUE(PumpUntil([] { return Spoken() == 1; }));
        c.leave(speaker);
        // No other speech message comes: the voice stops on the leaving alone.
        ASSERT_TRUE(PumpUntil([] { return Purges() == 1; }));
        HoldSpeech(false);
        Post(other, SpeakMessage(1, L"other"));
        ASSERT_TRUE(PumpUntil([&] { return Told(other).size() == 2; }));
        Pump();
        EXPECT_EQ(SpokenMarkup(),
                  (Calls{L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">a long story</pitch></rate>",
                         L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">other</pitch></rate>"}));
        // The page that was left hears nothing more of its utterances.
        ASSERT_EQ(speakerView->executed.size(), 2u);
        // Two scripts in all, the starts of ids 1 and 2, both sent before the page was left.
        EXPECT_EQ(speakerView->executed[1].script, Event(2, L"start"));
    }
}

TEST_F(Synthesis, WithoutAWorkingVoiceEveryUtteranceGetsItsError) {
    const struct {
        const char* what;
        HRESULT voice;
        HRESULT speak;
    } cases[] = {
        {"no voice object", REGDB_E_CLASSNOTREG, S_OK},
        {"a voice that cannot speak", S_OK, E_NOTIMPL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopSpeechWorker();
        fake::ResetSpeech();
        fake::Speech().voiceResult = c.voice;
        fake::Speech().speakResult = c.speak;
        auto tab = OpenTab(L"https://site.test/");
        for (int id = 1; id <= 3; ++id)
            Post(tab, SpeakMessage(id));
        // Each of the three utterances gets a start and then an error: the start is sent before
        // the worker finds that the voice does not work.
        ASSERT_TRUE(PumpUntil([&] { return Told(tab).size() == 6; }));
        EXPECT_EQ(Told(tab), (Calls{Event(1, L"start"), Event(2, L"start"), Event(3, L"start"),
                                    Event(1, L"error"), Event(2, L"error"), Event(3, L"error")}));
        // Later utterances are answered too.
        Post(tab, SpeakMessage(4));
        ASSERT_TRUE(PumpUntil([&] { return Told(tab).size() == 8; }));
        EXPECT_EQ(Told(tab).back(), Event(4, L"error"));
    }
}

TEST_F(Synthesis, AnUtteranceThatFailsGetsItsErrorAndTheNextIsStillSpoken) {
    const struct {
        const char* what;
        // False makes the speak call itself fail; true lets the voice accept the text and fail
        // later. The page must see the same events either way.
        bool whileSpeaking;
    } cases[] = {
        {"the voice refuses the text", false},
        {"the voice fails while saying it", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopSpeechWorker();
        fake::ResetSpeech();
        fake::Speech().unspeakable = L"unsayable";
        fake::Speech().failWhileSpeaking = c.whileSpeaking;
        auto tab = OpenTab(L"https://site.test/");
        auto other = OpenTab(L"https://other.test/");
        Post(tab, SpeakMessage(1, L"one"));
        Post(tab, SpeakMessage(2, L"unsayable"));
        Post(other, SpeakMessage(1, L"other"));
        Post(tab, SpeakMessage(3, L"three"));
        ASSERT_TRUE(PumpUntil([&] { return Told(tab).size() == 6 && Told(other).size() == 2; }));
        EXPECT_EQ(Told(tab), (Calls{Event(1, L"start"), Event(2, L"start"), Event(3, L"start"),
                                    Event(1, L"end"), Event(2, L"error"), Event(3, L"end")}));
        EXPECT_EQ(Told(other), (Calls{Event(1, L"start"), Event(1, L"end")}));
        // All four texts reached the voice, the unsayable one included, so the failure did not
        // stop those behind it.
        EXPECT_EQ(Spoken(), 4u);
    }
}

TEST_F(Synthesis, APageCannotQueueWithoutBound) {
    HoldSpeech(true);
    auto tab = OpenTab(L"https://site.test/");
    // The utterance being spoken must still count towards the limit: the worker may already have
    // taken the first one, yet the last post has to be refused.
    for (int id = 1; id <= static_cast<int>(kMaxPendingUtterances) + 1; ++id)
        Post(tab, SpeakMessage(id));
    // Read without pumping, since both the starts and the refusal are sent while the message is
    // handled.
    const Calls told = Told(tab);
    ASSERT_EQ(told.size(), kMaxPendingUtterances + 1);
    EXPECT_EQ(told.back(), Event(static_cast<int>(kMaxPendingUtterances) + 1, L"error"));
    // Room again once the queue is cancelled.
    Post(tab, kCancel);
    // The cancel must free the room by the time its message has been handled, as nothing is pumped
    // in between.
    Post(tab, SpeakMessage(500));
    EXPECT_EQ(Told(tab).back(), Event(500, L"start"));
}

TEST_F(Synthesis, ShutdownInTheMiddleOfAnUtteranceEndsTheWorkerAtOnce) {
    HoldSpeech(true);
    auto tab = OpenTab(L"https://site.test/");
    Post(tab, SpeakMessage(1, L"a long story"));
    Post(tab, SpeakMessage(2, L"never told"));
    ASSERT_TRUE(PumpUntil([] { return Spoken() == 1; }));
    StopSpeechWorker();
    // The worker ended and gave up its voice; it was not left behind by the wait's limit.
    {
        // The block gives the lock back before HoldSpeech below takes it again.
        std::lock_guard hold(fake::Speech().lock);
        EXPECT_FALSE(fake::Speech().voiceAlive);
        EXPECT_EQ(fake::Speech().purges, 1);
    }
    // A later utterance starts a new worker.
    HoldSpeech(false);
    Post(tab, SpeakMessage(3));
    // Four events: the starts of ids 1 and 2 from before the shutdown, then the start and end of
    // id 3. The interrupted utterances are never answered.
    ASSERT_TRUE(PumpUntil([&] { return Told(tab).size() == 4; }));
    EXPECT_EQ(Told(tab).back(), Event(3, L"end"));
}

} // namespace
} // namespace core_test
