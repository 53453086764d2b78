// The question tabs at rest put to a page, answered by real pages in Chromium: a page with
// nothing to lose says so, and a page playing sound, holding the user's edits or asking to be
// kept says why it must keep its page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "live_browser.h"
#include "tabs/tab_rest.h"

namespace live_test {
namespace {

// Two seconds of a quiet 440 Hz tone, 8 kHz 8-bit mono.
std::string ToneWav() {
    // One byte per sample and one channel, so this count is also the length of the data in bytes:
    // 16000.
    const unsigned rate = 8000, samples = rate * 2;
    // Writes the lowest byte first, as WAV requires. The braces build the string from a list of
    // characters, so zero bytes are kept: 16 becomes 16, 0, 0, 0.
    auto u32 = [](unsigned v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](unsigned v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    // The 36 counts the header bytes after the RIFF size field: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's own header. With 16000 samples the field holds 16036.
    std::string wav = "RIFF" + u32(36 + samples) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                      u32(rate) + u32(rate) + u16(1) + u16(8) + "data" + u32(samples);
    // Unsigned 8-bit audio is silent at 128, so the samples swing between about 108 and 148.
    for (unsigned i = 0; i < samples; ++i)
        wav += static_cast<char>(128 + 20 * std::sin(i * 2 * 3.14159265 * 440 / rate));
    return wav;
}

class TabRestLive : public LiveBrowserTest {
protected:
    // Hides the base's static function of the same name, so it must call that one itself, before
    // adding routes to the server.
    static void SetUpTestSuite() {
        LiveBrowserTest::SetUpTestSuite();
        qbtest::Route tone;
        tone.contentType = "audio/wav";
        tone.body = ToneWav();
        server->Add("/tone.wav", tone);
        // Every field here has its value from the markup, so a filled field alone must not count
        // as an edit.
        server->Add("/plain", "<title>Plain</title><p>nothing here</p>"
                              "<input value='given'><textarea>given</textarea>"
                              "<input type=checkbox checked><select><option>a<option selected>b"
                              "</select><div contenteditable>not focused</div>");
        server->Add("/form", "<title>Form</title><input id=who value='given'>"
                             "<textarea id=note></textarea><input id=box type=checkbox>"
                             "<select id=pick><option>a<option>b</select>"
                             "<div id=editor contenteditable>draft</div>");
        // The relative address keeps the frame in the page's own origin, which lets a script reach
        // into its document.
        server->Add("/outer", "<title>Outer</title><iframe src='/form'></iframe>");
        // Looping keeps the short tone from ending before the question is put. Chromium may refuse
        // audible playback without a user's gesture, hence the click handler.
        server->Add("/sound", "<title>Sound</title><audio id=a loop src='/tone.wav'></audio>"
                              "<script>document.onclick = () => a.play();</script>");
    }
};

TEST_F(TabRestLive, PagesSayWhetherTheyHaveAnythingToLose) {
    // Answers are compared as JSON text, so an empty string is written as two quote marks.
    const struct Case {
        const char* what;
        const char* path;
        const wchar_t* change; // what the user did to the page, as a script
        const char* answer;
    } cases[] = {
        {"a page with fields left as they came", "/plain", L"", "\"\""},
        {"typed into a text box", "/form", L"who.value = 'typed'", "\"typing\""},
        {"typed into a text area", "/form", L"note.value = 'typed'", "\"typing\""},
        {"a box ticked", "/form", L"box.checked = true", "\"typing\""},
        {"another choice picked", "/form", L"pick.selectedIndex = 1", "\"typing\""},
        {"an editor holding the focus", "/form", L"editor.focus()", "\"typing\""},
        {"a field typed into in a frame of the page", "/outer",
         L"frames[0].document.getElementById('note').value = 'typed'", "\"typing\""},
        {"a page that asked to be kept", "/plain", L"onbeforeunload = () => 'stay'", "\"asked\""},
        {"sound playing, muted", "/sound", L"a.muted = true; a.play()", "\"\""},
    };
    // Each case opens its own tab, so one case's edits cannot colour the next answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tab = OpenTab(Url("rest.test", c.path));
        ASSERT_TRUE(WaitShows(tab, Url("rest.test", c.path)));
        // The outer page can show before its frame has loaded; the change would then find no field
        // to fill.
        if (std::string(c.path) == "/outer") {
            ASSERT_NE(WaitForValue(tab, L"frames[0].document.getElementById('note') || null"),
                      "null");
        }
        if (*c.change)
            Evaluate(tab, c.change);
        EXPECT_EQ(Evaluate(tab, TabRestQuestion), c.answer);
    }
}

TEST_F(TabRestLive, APagePlayingSoundSaysSo) {
    auto tab = OpenTab(Url("rest.test", "/sound"));
    ASSERT_TRUE(WaitShows(tab, Url("rest.test", "/sound")));
    EXPECT_EQ(Evaluate(tab, TabRestQuestion), "\"\"") << "not playing yet";
    ClickPage(20, 20); // the user's click lets the page play
    // A media element stops being paused as soon as play() is called, so the moving clock is what
    // shows that playback has begun.
    ASSERT_NE(WaitForValue(tab, L"(!a.paused && a.currentTime > 0) || null"), "null");
    EXPECT_EQ(Evaluate(tab, TabRestQuestion), "\"audio\"");
    // The answer must follow what the page does now, not that it once played.
    Evaluate(tab, L"a.pause()");
    EXPECT_EQ(Evaluate(tab, TabRestQuestion), "\"\"");
}

} // namespace
} // namespace live_test
