// Speech recognition on fake speech services: the page that started hears the outcome, and
// only the active tab may open the microphone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "speech/speech_text.h"
#include "speech_fixture.h"

namespace core_test {
namespace {

constexpr wchar_t kStart[] = LR"({"type":"qb-start-speech","lang":"en-US"})";
constexpr wchar_t kAbort[] = LR"({"type":"qb-abort-speech"})";
constexpr wchar_t kStop[] = LR"({"type":"qb-stop-speech"})";

using Calls = std::vector<std::wstring>;

class Recognition : public SpeechTest {};

TEST_F(Recognition, LooksForAProfileOfThePagesLanguage) {
    fake::Speech().tokens[L"Language=40c"] = L"French profile";
    const struct {
        const wchar_t* lang;
        const wchar_t* attribute;
        const wchar_t* profile; // the profile made current, if any
        bool ownBack;           // the earlier session's change is undone first
    } cases[] = {
        {L"", L"Language=445", nullptr, false},
        {L"bn-BD", L"Language=445", nullptr, false},
        {L"fr-CA", L"Language=40c", L"profile French profile", false},
        {L"xx-YY", L"Language=409", nullptr, true},
    };
    auto tab = OpenTab(L"https://site.test/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        fake::Speech().tokenQueries.clear();
        fake::Speech().recognition.clear();
        Post(tab, LR"({"type":"qb-start-speech","lang":")" + std::wstring(c.lang) + L"\"}");
        EXPECT_EQ(
            fake::Speech().tokenQueries,
            Calls{std::wstring(L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Speech\\RecoProfiles ") +
                  c.attribute});
        Calls expected;
        if (c.ownBack)
            expected.push_back(L"profile Own profile");
        if (c.profile)
            expected.push_back(c.profile);
        expected.push_back(L"dictation on");
        std::erase(fake::Speech().recognition, L"dictation off");
        EXPECT_EQ(fake::Speech().recognition, expected);
        EXPECT_EQ(Told(tab).back(), SpeechStartCall());
    }
}

TEST_F(Recognition, ThePagesLanguageLastsOnlyAsLongAsItsSession) {
    const struct {
        const char* what;
        std::function<void(const std::shared_ptr<Tab>&)> end;
    } cases[] = {
        {"the final result",
         [](const std::shared_ptr<Tab>&) {
             fake::Hear(L"done", true);
             Pump();
         }},
        {"speech it could not recognise",
         [](const std::shared_ptr<Tab>&) {
             fake::HearNothingUseful();
             Pump();
         }},
        {"the page stops", [](const std::shared_ptr<Tab>& tab) { Post(tab, kStop); }},
        {"the page aborts", [](const std::shared_ptr<Tab>& tab) { Post(tab, kAbort); }},
        {"the tab closes",
         [](const std::shared_ptr<Tab>& tab) {
             CloseTab(static_cast<int>(std::find(TabList.begin(), TabList.end(), tab) -
                                       TabList.begin()));
         }},
        {"another tab starts",
         [this](const std::shared_ptr<Tab>&) { Post(OpenTab(L"https://other.test/"), kStart); }},
        {"shutdown", [](const std::shared_ptr<Tab>&) { ReleaseRecognition(); }},
    };
    const std::wstring startFrench = LR"({"type":"qb-start-speech","lang":"fr-FR"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseRecognition();
        fake::ResetSpeech();
        fake::Speech().tokens[L"Language=40c"] = L"French profile";
        auto tab = OpenTab(L"https://site.test/");
        Post(tab, startFrench);
        ASSERT_EQ(Told(tab).back(), SpeechStartCall());
        EXPECT_EQ(fake::Speech().recoProfile, L"French profile");
        c.end(tab);
        // The recognizer is shared by every program: its own profile is back.
        EXPECT_EQ(fake::Speech().recoProfile, L"Own profile");
    }

    // A start that fails after the profile was chosen leaves nothing changed either.
    fake::Speech().dictationResult = E_FAIL;
    auto tab = OpenTab(L"https://site.test/");
    Post(tab, startFrench);
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"service-not-allowed"));
    EXPECT_EQ(fake::Speech().recoProfile, L"Own profile");
}

TEST_F(Recognition, AMissingServiceIsReportedAndTriedAgainAtTheNextStart) {
    auto tab = OpenTab(L"https://site.test/");
    fake::Speech().recognizerResult = REGDB_E_CLASSNOTREG;
    Post(tab, kStart);
    EXPECT_EQ(Told(tab), Calls{SpeechErrorCall(L"service-not-allowed")});

    fake::Speech().recognizerResult = S_OK;
    Post(tab, kStart);
    EXPECT_EQ(Told(tab).back(), SpeechStartCall());

    // Dictation that cannot be turned on is the same failure.
    fake::Speech().dictationResult = E_FAIL;
    Post(tab, kStart);
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"service-not-allowed"));
}

TEST_F(Recognition, AHypothesisThenTheFinalResultEndsListening) {
    auto tab = OpenTab(L"https://site.test/");
    Post(tab, kStart);
    fake::Hear(L"it's", false);
    fake::Hear(L"it's done", true);
    Pump();
    EXPECT_EQ(Told(tab), (Calls{SpeechStartCall(), SpeechResultCall(L"it's", false),
                                SpeechResultCall(L"it's done", true)}));
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation off");

    // Later speech belongs to nobody until the page starts again; rejected speech ends a
    // session with "no-speech".
    fake::Hear(L"stray", true);
    Pump();
    EXPECT_EQ(Told(tab).size(), 3u);
    Post(tab, kStart);
    fake::HearNothingUseful();
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"no-speech"));
    EXPECT_EQ(fake::Speech().phrasesAlive, 0);
}

TEST_F(Recognition, AfterAbortTheNextStartHearsAgain) {
    auto tab = OpenTab(L"https://site.test/");
    Post(tab, kStart);
    Post(tab, kAbort);
    EXPECT_EQ(Told(tab).back(), SpeechEndCall());
    Post(tab, kStart);
    EXPECT_FALSE(fake::Speech().paused);
    fake::Hear(L"again", true);
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechResultCall(L"again", true));

    // Stop ends listening quietly; what was already heard still arrives.
    Post(tab, kStart);
    Post(tab, kStop);
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation off");
    EXPECT_EQ(Told(tab).back(), SpeechStartCall());
    fake::Hear(L"late", true);
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechResultCall(L"late", true));
}

TEST_F(Recognition, ResultsReachTheTabThatStartedWhicheverIsActive) {
    auto starter = OpenTab(L"https://site.test/");
    Post(starter, kStart);
    auto other = OpenTab(L"https://other.test/");
    ASSERT_EQ(GetActiveTab(), other);
    fake::Hear(L"mine", false);
    Pump();
    EXPECT_EQ(Told(starter).back(), SpeechResultCall(L"mine", false));
    EXPECT_TRUE(Told(other).empty());
    // Another tab's stop or abort leaves the session alone.
    Post(other, kStop);
    Post(other, kAbort);
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation on");

    // Once the starter is gone the microphone closes at once, and its results go nowhere.
    CloseTab(0);
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation off");
    fake::Hear(L"gone", true);
    Pump();
    EXPECT_EQ(Told(other), Calls{SpeechEndCall()});
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation off");
}

TEST_F(Recognition, OnlyTheActiveTabMayListen) {
    auto first = OpenTab(L"https://first.test/");
    auto second = OpenTab(L"https://second.test/");
    Post(first, kStart);
    EXPECT_EQ(Told(first), Calls{SpeechErrorCall(L"not-allowed")});
    EXPECT_TRUE(fake::Speech().recognition.empty());

    Post(second, kStart);
    SwitchToTab(0);
    Post(first, kStart);
    // The earlier session ends for its page before the new one starts.
    EXPECT_EQ(Told(second), (Calls{SpeechStartCall(), SpeechEndCall()}));
    EXPECT_EQ(Told(first).back(), SpeechStartCall());
    fake::Hear(L"first", true);
    Pump();
    EXPECT_EQ(Told(first).back(), SpeechResultCall(L"first", true));
    EXPECT_EQ(Told(second).size(), 2u);
}

} // namespace
} // namespace core_test
