// The baseline: a Chromium of its own, driven over the same DevTools protocol and the same pipe
// transport with nothing in between: no COM objects, no GUI-thread hop, no window.
// A frame counts as painted once it has been decoded.
#include "bench_common.h"
#include "direct_client.h"

#include <cstdio>

namespace bench {
namespace {

using nlohmann::json;

// Opens a page in its own window, sized like the runtime's view, with the screencast running.
std::optional<std::string> OpenPage(DirectClient& client) {
    // The first commands go to the browser itself and so carry no session. Attaching yields the
    // session id that every later page command needs. Without an answer to either step there is no
    // page to measure and the caller gets nothing.
    auto created =
        client.Call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}});
    if (!created)
        return std::nullopt;
    std::string targetId = (*created).value("targetId", "");
    // With flatten set, messages for the page travel over the same pipe, tagged with the session
    // id, so one client serves both browser and page.
    auto attached =
        client.Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    if (!attached)
        return std::nullopt;
    std::string session = (*attached).value("sessionId", "");
    client.Call("Page.enable", json::object(), session);
    // Sizing is best effort: when the window cannot be looked up, the page keeps its default size
    // and the screencast starts all the same.
    if (auto window = client.Call("Browser.getWindowForTarget", {{"targetId", targetId}})) {
        client.Call("Browser.setContentsSize", {{"windowId", (*window).value("windowId", 0)},
                                                {"width", kViewWidth},
                                                {"height", kViewHeight}});
    }
    client.Call("Page.startScreencast", {{"format", "jpeg"}, {"quality", 80}, {"everyNthFrame", 1}},
                session);
    return session;
}

// Flushed at once because redirected output is buffered; if a later step hangs, the last stage
// printed still tells where.
void Stage(const char* name) {
    std::printf("  direct: %s\n", name);
    std::fflush(stdout);
}

} // namespace

// Runs launch, navigation, animation and input in that order against one browser. A failure is
// told in the note, and figures gathered before it are kept.
Figures RunDirect(const PageServer& server, int round) {
    Figures figures;
    rt::BrowserRequest request = rt::ReadBrowserRequest(L"");
    std::wstring executable = rt::FindBrowserExecutable(request.executableFolder);
    if (executable.empty()) {
        figures.note = "no Chromium found";
        return figures;
    }
    // The round number gives every round a profile path of its own, so round 2 uses
    // qb-bench-direct-2 and logs to that path with .log appended.
    std::wstring profile = ProfileFolder((L"qb-bench-direct-" + std::to_wstring(round)).c_str());
    std::wstring log = profile + L".log";

    // The clock starts after the executable has been found, so startMs covers the launch and the
    // first protocol answer, but not opening a page.
    double start = NowMs();
    rt::LaunchedBrowser launched;
    std::string error;
    // Never destroyed: the reader may still be blocked in the pipe when this half ends, and the
    // process exit ends it.
    DirectClient& client = *new DirectClient;
    if (!rt::LaunchBrowser(executable, request.additionalArguments, profile, log, &launched,
                           &client.Pipe(), &error)) {
        figures.note = "launch failed: " + error;
        return figures;
    }
    // Reading starts only after the launch succeeded, since the launch is what was given the
    // client's pipe.
    client.StartReading();
    // Serves as the readiness test: a command that gets its answer proves the browser is up and
    // listening.
    if (!client.Call("Target.setDiscoverTargets", {{"discover", true}}, {}, 30000)) {
        figures.note = "no DevTools answer";
        rt::CloseLifeline(launched);
        return figures;
    }
    figures.startMs = NowMs() - start;
    Stage("connected");

    std::optional<std::string> session = OpenPage(client);
    Stage("page open");
    // A failure here does not return early, so the browser is still shut down below.
    if (!session) {
        figures.note = "could not open a page";
    } else {
        // The pages alternate, so the awaited colour always differs from the one before: round 0
        // waits for the first page, round 1 for the second, round 2 for the first again.
        for (int round = 0; round < kNavigateRounds; ++round) {
            const bool first = round % 2 == 0;
            // Round 2 waits for the same colour as round 0, so older frames must go before the
            // clock starts or one of them could end the wait early.
            client.DropFrames();
            double navigate = NowMs();
            // Posted rather than called, so the time does not depend on when the command's own
            // answer comes back.
            client.Post("Page.navigate",
                        {{"url", server.Url(first ? "/first.html" : "/second.html")}}, *session);
            auto frame = client.WaitForColour(first ? kFirstPageColour : kSecondPageColour, 15000);
            if (!frame)
                break;
            // Uses the arrival time stored with the frame, which leaves out any delay in waking
            // this thread.
            figures.navigateMs.push_back(frame->arrivedMs - navigate);
            Sleep(200);
        }

        Stage("first frame done");
        client.Post("Page.navigate", {{"url", server.Url("/animation.html")}}, *session);
        Sleep(1000); // let the load settle before counting
        // The mode is switched before the frames are dropped, so the count read below starts from
        // zero in the new mode.
        client.CountFramesOnly(true);
        client.DropFrames();
        const double counting = NowMs(), cpu = ProcessCpuMs();
        // This thread may simply sleep, since the client's reader takes in the frames meanwhile.
        Sleep(kAnimationSeconds * 1000);
        CountFrames(figures, client.FramesSinceDrop(), counting, cpu);
        // The input part waits for colours again, so counting alone has to end first.
        client.CountFramesOnly(false);

        Stage("animation done");
        client.Post("Page.navigate", {{"url", server.Url("/input.html")}}, *session);
        // Waiting for the starting colour makes sure the first click meets a loaded page.
        if (client.WaitForColour(kInputColourA, 15000)) {
            for (int round = 0; round < kInputRounds; ++round) {
                // Each click flips the page's colour: click 1 must show B, click 2 A, click 3 B. A
                // click without its frame ends the loop, as later expectations could be out of
                // step.
                COLORREF expected = round % 2 == 0 ? kInputColourB : kInputColourA;
                client.DropFrames();
                double pressed = NowMs();
                // A click takes both halves. The buttons field is the mask of buttons held, so it
                // is 1 for the press and 0 once released.
                for (const char* type : {"mousePressed", "mouseReleased"}) {
                    client.Post("Input.dispatchMouseEvent",
                                {{"type", type},
                                 {"x", kViewWidth / 2},
                                 {"y", kViewHeight / 2},
                                 {"button", "left"},
                                 {"buttons", std::string(type) == "mousePressed" ? 1 : 0},
                                 {"clickCount", 1}},
                                *session);
                }
                auto frame = client.WaitForColour(expected, 5000);
                if (!frame) {
                    figures.note = "no frame showed click " + std::to_string(round + 1);
                    break;
                }
                figures.inputMs.push_back(frame->arrivedMs - pressed);
                Sleep(100);
            }
        }
    }
    Stage("closing");
    // The browser is asked to quit over the protocol first, while the pipe still serves; the
    // lifeline is closed after that.
    client.Call("Browser.close", json::object(), {}, 5000);
    rt::CloseLifeline(launched);
    Sleep(500); // let this Chromium end before the runtime starts its own
    Stage("closed");
    return figures;
}

// The wheel over the long page, one notch every 1/60 s, each sent without waiting for the one
// before, as a client that keeps up with a turning wheel must.
ScrollFigures RunScrollDirect(const PageServer& server, int round) {
    ScrollFigures figures;
    rt::BrowserRequest request = rt::ReadBrowserRequest(L"");
    std::wstring executable = rt::FindBrowserExecutable(request.executableFolder);
    if (executable.empty()) {
        figures.note = "no Chromium found";
        return figures;
    }
    std::wstring profile =
        ProfileFolder((L"qb-bench-scroll-direct-" + std::to_wstring(round)).c_str());
    rt::LaunchedBrowser launched;
    std::string error;
    DirectClient& client = *new DirectClient; // never destroyed, as in RunDirect
    if (!rt::LaunchBrowser(executable, request.additionalArguments, profile, profile + L".log",
                           &launched, &client.Pipe(), &error)) {
        figures.note = "launch failed: " + error;
        return figures;
    }
    client.StartReading();
    std::optional<std::string> session;
    // The session stays empty both when the first command gets no answer and when the page cannot
    // be opened, so one check covers both.
    if (client.Call("Target.setDiscoverTargets", {{"discover", true}}, {}, 30000))
        session = OpenPage(client);
    if (!session) {
        figures.note = "could not open a page";
    } else {
        client.Call("Page.navigate", {{"url", server.Url("/long.html")}}, *session);
        Sleep(1500); // the load and its first frames settle
        client.CountFramesOnly(true, true);
        client.DropFrames();
        // At 60 notches a second the interval is about 16.67 ms, so notch 3 is due 50 ms after the
        // start.
        const double interval = 1000.0 / kWheelNotchesPerSecond;
        const int notches = kWheelNotchesPerSecond * kScrollSeconds;
        const double from = NowMs();
        for (int notch = 0; notch < notches; ++notch) {
            // Due times count from the fixed start, not from the previous notch, so a Sleep that
            // overruns delays one notch without shifting the rest. A notch already late is sent at
            // once.
            const double due = from + notch * interval;
            while (NowMs() < due)
                Sleep(1);
            client.Post("Input.dispatchMouseEvent",
                        {{"type", "mouseWheel"},
                         {"x", kViewWidth / 2},
                         {"y", kViewHeight / 2},
                         {"button", "none"},
                         {"buttons", 0},
                         {"clickCount", 0},
                         {"modifiers", 0},
                         {"deltaX", 0},
                         {"deltaY", 100}},
                        *session);
        }
        // The end is computed rather than read from the clock, so the measured span is exactly
        // kScrollSeconds long and includes one interval after the last notch.
        const double to = from + notches * interval;
        while (NowMs() < to)
            Sleep(1);
        CountScrollFrames(figures, client.FrameTimesSinceDrop(), from, to);
        client.CountFramesOnly(false);
    }
    client.Call("Browser.close", json::object(), {}, 5000);
    rt::CloseLifeline(launched);
    Sleep(500);
    return figures;
}

} // namespace bench
