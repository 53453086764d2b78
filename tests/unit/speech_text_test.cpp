// What the speech services are asked for (languages, markup) and what pages are told back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "speech/speech_text.h"

namespace {

// Only the part before the hyphen counts, in either case, so fr-CA gives the same attribute as fr.
// An unknown or empty primary part, as in "-fr", falls back to 409.
TEST(SpeechText, LanguageTagsBecomePrimaryLanguageAttributes) {
    const struct {
        const wchar_t* tag;
        const wchar_t* attribute;
    } cases[] = {
        {L"", L"Language=409"},      {L"bn-BD", L"Language=445"}, {L"BN-in", L"Language=445"},
        {L"fr-CA", L"Language=40c"}, {L"fr", L"Language=40c"},    {L"gu-IN", L"Language=447"},
        {L"xx-YY", L"Language=409"}, {L"-fr", L"Language=409"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageAttribute(c.tag), c.attribute) << c.tag;
}

// Both levels are (value - 1) * 10, held within -10 to 10 and truncated toward zero: 1.95 gives
// 9.5 and so 9. NaN becomes 0. Converting a double that does not fit into an int is undefined in
// C++, so NaN, infinities and huge values must be dealt with before the cast.
TEST(SpeechText, RateAndPitchBecomeLevelsWithoutUndefinedConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double rate, pitch;
        const wchar_t* markup;
    } cases[] = {
        {1.0, 1.0, L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">x</pitch></rate>"},
        // (0.8 - 1) * 10 is just above -2 in double precision and truncates toward zero.
        {1.5, 0.8, L"<rate absspeed=\"5\"><pitch absmiddle=\"-1\">x</pitch></rate>"},
        {0.0, 2.0, L"<rate absspeed=\"-10\"><pitch absmiddle=\"10\">x</pitch></rate>"},
        {nan, nan, L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">x</pitch></rate>"},
        {1e308, -1e308, L"<rate absspeed=\"10\"><pitch absmiddle=\"-10\">x</pitch></rate>"},
        {infinity, -infinity, L"<rate absspeed=\"10\"><pitch absmiddle=\"-10\">x</pitch></rate>"},
        {0.5, 1.95, L"<rate absspeed=\"-5\"><pitch absmiddle=\"9\">x</pitch></rate>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeechMarkup(L"x", c.rate, c.pitch), c.markup) << c.rate << " " << c.pitch;
}

TEST(SpeechText, TextIsSpokenLiterallyEscapedOnce) {
    EXPECT_EQ(EscapeSpeechText(L"<b>&\"x\""), L"&lt;b&gt;&amp;&quot;x&quot;");
    // An entity the page wrote is text: its "&" is escaped, and only once.
    EXPECT_EQ(EscapeSpeechText(L"&quot;it's&amp;"), L"&amp;quot;it's&amp;amp;");
    // A NUL would end the markup the voice gets before its closing elements.
    EXPECT_EQ(SpeechMarkup(std::wstring(L"a\0b", 3), 1, 1),
              L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">a\uFFFDb</pitch></rate>");
    // Tags in the page's text must not close or override the outer rate element, so they come out
    // as escaped text inside it.
    EXPECT_EQ(SpeechMarkup(L"a<rate absspeed=\"10\">b", 1, 1),
              L"<rate absspeed=\"0\"><pitch absmiddle=\"0\">a&lt;rate absspeed=&quot;10&quot;&gt;"
              L"b</pitch></rate>");
}

TEST(SpeechText, RecognisedTextReachesThePageIntact) {
    // The text lands inside a single-quoted script string: the quote and the backslash each gain a
    // backslash, and CR LF becomes one \n escape. With false no end call follows, as more results
    // may come.
    EXPECT_EQ(SpeechResultCall(L"it's C:\\x\r\nnext", false),
              L"if(window.__qbSpeechResult)__qbSpeechResult('it\\'s C:\\\\x\\nnext',false);");
    EXPECT_EQ(SpeechResultCall(L"done", true),
              L"if(window.__qbSpeechResult)__qbSpeechResult('done',true);"
              L"if(window.__qbSpeechEnd)__qbSpeechEnd();");
    // An error also ends the session for the page, so the end call follows it. Each call first
    // tests that its handler exists, so a page without one does not throw.
    EXPECT_EQ(SpeechErrorCall(L"no-speech"),
              L"if(window.__qbSpeechError)__qbSpeechError('no-speech');"
              L"if(window.__qbSpeechEnd)__qbSpeechEnd();");
}

} // namespace
