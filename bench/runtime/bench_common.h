#pragma once
// What both halves of the runtime benchmark share: the clock, the pages and their server,
// throwaway profile folders and the figures each half reports.

#include <windows.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace bench {

double NowMs();

// Processor time this process has used, in milliseconds.
double ProcessCpuMs();

// The colours the pages show; a frame "shows" a page when its centre has the colour.
constexpr COLORREF kFirstPageColour = RGB(0, 128, 255);
constexpr COLORREF kSecondPageColour = RGB(240, 160, 0);
constexpr COLORREF kInputColourA = RGB(255, 40, 40);
constexpr COLORREF kInputColourB = RGB(40, 200, 40);
bool ColourMatches(COLORREF actual, COLORREF expected);
// The resize page's colour says which width it was laid out for: a frame of the old size,
// stretched or not, never shows the new size's colour.
constexpr COLORREF kNarrowLayoutColour = RGB(200, 40, 160);
constexpr COLORREF kWideLayoutColour = RGB(40, 160, 200);
constexpr int kWideWidth = 1000; // the wide size of the view, against kViewWidth x kViewHeight
constexpr int kWideHeight = 700;
constexpr int kResizeRounds = 10; // alternately wide and back

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kAnimationSeconds = 3;
// Chromium paints on a 60 Hz beat, so a click waits anything up to a beat for its frame; a
// median of few clicks swung by a tenth from one round to the next.
constexpr int kInputRounds = 30;
constexpr int kNavigateRounds = 6;     // alternately to the first and the second page
constexpr int kSubresources = 200;     // of the page that measures request interception
constexpr int kInterceptionRounds = 9; // each of the three views first in a third

// Serves the benchmark's pages on 127.0.0.1 from a thread of its own.
class PageServer {
public:
    PageServer();
    ~PageServer();
    bool Ok() const { return port_ != 0; }
    std::string Url(const std::string& path) const;

private:
    void Serve();
    void Answer(uintptr_t client) const;
    uintptr_t listener_ = ~uintptr_t(0);
    int port_ = 0;
    std::map<std::string, std::string> pages_;
    std::thread thread_;
    std::vector<std::thread> answering_; // one per connection, added by the serving thread
};

// The profile folder of one half, under the temporary folder. It is kept between runs:
// Chromium leaves symbolic links to Unix sockets in it, which Wine cannot reliably delete.
std::wstring ProfileFolder(const wchar_t* name);

struct Figures {
    double startMs = -1;            // environment call (or launch) until usable
    std::vector<double> navigateMs; // Navigate until the page's colour is on a frame
    double fps = -1;                // frames during a CSS animation
    double cpuPerFrameMs = -1;      // this process's processor time per frame meanwhile
    std::vector<double> inputMs;    // mouse press until a frame shows its effect
    std::vector<double> resizeMs;   // new bounds until a frame laid out at them is painted
    std::string note;               // why something is missing
};

double Median(std::vector<double> values);

// Frames per second, and this process's processor time per frame, over a counted stretch.
void CountFrames(Figures& figures, int frames, double sinceMs, double cpuSinceMs);

// Each round has profile folders of its own: the last round's Chromium may still be exiting.
Figures RunDirect(const PageServer& server, int round);
Figures RunRuntime(const PageServer& server, int round);

// Load times of the page of many sub-resources in three views of one environment, taken in
// turns: one without filters, one with a "*" resource filter whose handler lets everything
// through, and one whose only filter names no request of the page, so that Chromium
// intercepts the page's requests without pausing any: what interception costs splits into
// Chromium's intercepting and the pauses with their answers.
struct InterceptionFigures {
    std::vector<double> plainMs;
    std::vector<double> filteredMs;
    std::vector<double> unmatchedMs;
    std::string note;
};
InterceptionFigures RunInterception(const PageServer& server);

// Scrolling a long page with the wheel turning at kWheelNotchesPerSecond: frames painted a
// second while it turns, and the longest wait between two of them.
constexpr int kScrollSections = 400; // of ~300 px each: far longer than the notches go
constexpr int kWheelNotchesPerSecond = 60;
constexpr int kScrollSeconds = 3;
constexpr int kScrollRounds = 3;
struct ScrollFigures {
    double fps = -1;
    double longestGapMs = -1;
    double medianGapMs = -1;
    std::string note;
};
// Fills fps and the gaps from the times frames were painted (or decoded) between from and to.
void CountScrollFrames(ScrollFigures& figures, std::vector<double> frameTimes, double fromMs,
                       double toMs);
ScrollFigures RunScrollDirect(const PageServer& server, int round);
ScrollFigures RunScrollRuntime(const PageServer& server, int round);

// Find in page on a page of 1 MB of text: from the call a keystroke in the find bar makes to the
// result that carries the count, per keystroke of the word typed letter by letter.
constexpr int kFindRounds = 6;
constexpr int kFindPageBytes = 1 << 20;
struct FindFigures {
    std::vector<double> firstLetterMs; // "w": thousands of matches, up to the cap
    std::vector<double> wordMs;        // the whole word: hundreds
    std::vector<double> nextMs;        // the next match
    unsigned firstLetterCount = 0, wordCount = 0;
    std::string note;
};
FindFigures RunFind(const PageServer& server);

} // namespace bench
