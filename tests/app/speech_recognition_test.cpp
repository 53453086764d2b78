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

// The user pressed in each page that starts, and allows the microphone when asked.
class Recognition : public SpeechTest {
protected:
    void SetUp() override {
        SpeechTest::SetUp();
        messageAnswer_ = IDYES;
    }
    static void Start(const std::shared_ptr<Tab>& tab, const std::wstring& json = kStart) {
        NoteUserGesture(tab);
        Post(tab, json);
    }
    // The questions the user was asked, by the site each named.
    Calls Asked() const {
        Calls sites;
        for (const auto& message : messages_) {
            EXPECT_EQ(message.title, L"Permission request");
            sites.push_back(message.text.substr(0, message.text.find(L' ')));
        }
        return sites;
    }
};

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
        Start(tab, LR"({"type":"qb-start-speech","lang":")" + std::wstring(c.lang) + L"\"}");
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
         [this](const std::shared_ptr<Tab>&) { Start(OpenTab(L"https://other.test/")); }},
        {"shutdown", [](const std::shared_ptr<Tab>&) { ReleaseRecognition(); }},
    };
    const std::wstring startFrench = LR"({"type":"qb-start-speech","lang":"fr-FR"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseRecognition();
        fake::ResetSpeech();
        fake::Speech().tokens[L"Language=40c"] = L"French profile";
        auto tab = OpenTab(L"https://site.test/");
        Start(tab, startFrench);
        ASSERT_EQ(Told(tab).back(), SpeechStartCall());
        EXPECT_EQ(fake::Speech().recoProfile, L"French profile");
        c.end(tab);
        // The recognizer is shared by every program: its own profile is back.
        EXPECT_EQ(fake::Speech().recoProfile, L"Own profile");
    }

    // A start that fails after the profile was chosen leaves nothing changed either.
    fake::Speech().dictationResult = E_FAIL;
    auto tab = OpenTab(L"https://site.test/");
    Start(tab, startFrench);
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"service-not-allowed"));
    EXPECT_EQ(fake::Speech().recoProfile, L"Own profile");
}

TEST_F(Recognition, AMissingServiceIsReportedAndTriedAgainAtTheNextStart) {
    auto tab = OpenTab(L"https://site.test/");
    fake::Speech().recognizerResult = REGDB_E_CLASSNOTREG;
    Start(tab);
    EXPECT_EQ(Told(tab), Calls{SpeechErrorCall(L"service-not-allowed")});

    fake::Speech().recognizerResult = S_OK;
    Start(tab);
    EXPECT_EQ(Told(tab).back(), SpeechStartCall());

    // Dictation that cannot be turned on is the same failure.
    fake::Speech().dictationResult = E_FAIL;
    Start(tab);
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"service-not-allowed"));
}

TEST_F(Recognition, AHypothesisThenTheFinalResultEndsListening) {
    auto tab = OpenTab(L"https://site.test/");
    Start(tab);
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
    Start(tab);
    fake::HearNothingUseful();
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"no-speech"));
    EXPECT_EQ(fake::Speech().phrasesAlive, 0);
}

TEST_F(Recognition, AfterAbortTheNextStartHearsAgain) {
    auto tab = OpenTab(L"https://site.test/");
    Start(tab);
    Post(tab, kAbort);
    EXPECT_EQ(Told(tab).back(), SpeechEndCall());
    Start(tab);
    EXPECT_FALSE(fake::Speech().paused);
    fake::Hear(L"again", true);
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechResultCall(L"again", true));

    // Stop ends listening quietly; what was already heard still arrives.
    Start(tab);
    Post(tab, kStop);
    EXPECT_EQ(fake::Speech().recognition.back(), L"dictation off");
    EXPECT_EQ(Told(tab).back(), SpeechStartCall());
    fake::Hear(L"late", true);
    Pump();
    EXPECT_EQ(Told(tab).back(), SpeechResultCall(L"late", true));
}

TEST_F(Recognition, ResultsReachTheTabThatStartedWhicheverIsActive) {
    auto starter = OpenTab(L"https://site.test/");
    Start(starter);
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
    Start(first);
    EXPECT_EQ(Told(first), Calls{SpeechErrorCall(L"not-allowed")});
    EXPECT_TRUE(fake::Speech().recognition.empty());

    Start(second);
    SwitchToTab(0);
    Start(first);
    // The earlier session ends for its page before the new one starts.
    EXPECT_EQ(Told(second), (Calls{SpeechStartCall(), SpeechEndCall()}));
    EXPECT_EQ(Told(first).back(), SpeechStartCall());
    fake::Hear(L"first", true);
    Pump();
    EXPECT_EQ(Told(first).back(), SpeechResultCall(L"first", true));
    EXPECT_EQ(Told(second).size(), 2u);
}

TEST_F(Recognition, AStartWithoutTheUsersPressInThatPageIsRefusedWithoutAsking) {
    auto other = OpenTab(L"https://other.test/");
    auto tab = OpenTab(L"https://site.test/");
    tab->url = L"https://site.test/";
    const struct {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"no press", [] {}},
        {"a press in another tab", [&] { NoteUserGesture(other); }},
        {"a press in the page the tab showed before",
         [&] {
             tab->url = L"https://site.test/before";
             NoteUserGesture(tab);
             tab->url = L"https://site.test/";
         }},
        {"a press already used by a start",
         [&] {
             NoteUserGesture(tab);
             ASSERT_TRUE(TakeUserGesture(tab));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewOf(tab)->executed.clear();
        c.before();
        Post(tab, kStart);
        EXPECT_EQ(Told(tab), Calls{SpeechErrorCall(L"not-allowed")});
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(fake::Speech().recognition.empty());
    }
}

TEST_F(Recognition, TheUserIsAskedNamingTheSiteAndARefusalHolds) {
    messageAnswer_ = IDNO;
    auto tab = OpenTab(L"https://site.test/page");
    Start(tab);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, L"https://site.test wants to use your microphone.\n\nAllow it?");
    EXPECT_EQ(Told(tab), Calls{SpeechErrorCall(L"not-allowed")});
    EXPECT_TRUE(fake::Speech().recognition.empty());

    // The answer is kept: another press does not ask again, even if the user would now allow.
    messageAnswer_ = IDYES;
    Start(tab);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"not-allowed"));
    EXPECT_TRUE(fake::Speech().recognition.empty());
}

TEST_F(Recognition, AnAllowedSiteListensWithoutBeingAskedAgainUntilTheBrowserCloses) {
    auto tab = OpenTab(L"https://site.test/");
    Start(tab);
    EXPECT_EQ(Asked(), Calls{L"https://site.test"});
    EXPECT_EQ(Told(tab), Calls{SpeechStartCall()});

    // The site's pages start again without a press and without a question.
    Post(tab, kStart);
    auto samePlace = OpenTab(L"https://site.test/elsewhere?x");
    Post(samePlace, kStart);
    EXPECT_EQ(Told(samePlace), Calls{SpeechStartCall()});
    EXPECT_EQ(Asked(), Calls{L"https://site.test"});

    // Another site, or the same site in a private tab, is asked about on its own.
    auto another = OpenTab(L"https://other.test/");
    Post(another, kStart);
    EXPECT_EQ(Told(another), Calls{SpeechErrorCall(L"not-allowed")});
    Start(another);
    auto hidden = OpenTab(L"https://site.test/", true);
    Start(hidden);
    EXPECT_EQ(Asked(), (Calls{L"https://site.test", L"https://other.test", L"https://site.test"}));
    EXPECT_EQ(Told(hidden), Calls{SpeechStartCall()});

    // A browser started anew has forgotten the answer.
    ForgetDictationConsent();
    Post(hidden, kStart);
    EXPECT_EQ(Told(hidden).back(), SpeechErrorCall(L"not-allowed"));
}

TEST_F(Recognition, WhileTheUserIsAskedThePageMayMoveOn) {
    const struct {
        const char* what;
        std::function<void(const std::shared_ptr<Tab>& tab)> meanwhile;
        bool listens; // else the asking page, if still open, is refused
    } cases[] = {
        {"another tab is made active",
         [this](const std::shared_ptr<Tab>&) { OpenTab(L"https://other.test/"); }, false},
        {"the tab closes", [](const std::shared_ptr<Tab>&) { CloseTab(ActiveIndex); }, false},
        // The second start is refused without a second question; the first goes on.
        {"the page starts once more",
         [](const std::shared_ptr<Tab>& tab) {
             Start(tab);
             EXPECT_EQ(Told(tab), Calls{SpeechErrorCall(L"not-allowed")});
         },
         true},
    };
    const auto answering = ShowMessageBox;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetDictationConsent();
        fake::Speech().recognition.clear();
        messages_.clear();
        auto tab = OpenTab(L"https://site.test/");
        ShowMessageBox = [&](HWND owner, const wchar_t* text, const wchar_t* title, UINT flags) {
            c.meanwhile(tab);
            return answering(owner, text, title, flags);
        };
        Start(tab);
        ShowMessageBox = answering;
        EXPECT_EQ(messages_.size(), 1u);
        if (c.listens) {
            EXPECT_EQ(Told(tab).back(), SpeechStartCall());
            EXPECT_EQ(fake::Speech().recognition.back(), L"dictation on");
        } else {
            EXPECT_TRUE(fake::Speech().recognition.empty());
            if (tab->alive) {
                EXPECT_EQ(Told(tab).back(), SpeechErrorCall(L"not-allowed"));
            }
        }
    }
}

} // namespace
} // namespace core_test
