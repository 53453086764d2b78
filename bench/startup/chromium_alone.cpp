/*
 * Starts Chromium with the document packed into a data URL, drives it over the DevTools pipe and
 * times how long the first frame with visible content takes. The run goes from launch to finding
 * or creating a page, attaching to it, starting the screencast and navigating, and then waits for
 * a decoded frame that ShowsContent accepts. One clock reading taken before the launch is the zero
 * point for the marks and for the result. Failures are reported through the note, with pageMs left
 * at -1.
 */
#include "chromium_alone.h"

#include "bench_common.h"
#include "direct_client.h"

#include "browser/launcher.h"
#include "core/base64.h"

namespace bench {

using nlohmann::json;

namespace {

constexpr int kBandTop = 13;
constexpr int kBandBottom = 413;

} // namespace

// Compares the band's pixels with its top left one. The band is cut to the frame's height, so a
// frame of 13 rows or fewer has no band and counts as blank.
bool ShowsContent(const FrameView& frame) {
    const int top = std::min(kBandTop, frame.height);
    const int bottom = std::min(kBandBottom, frame.height);
    if (bottom <= top || frame.width <= 0)
        return false;
    auto pixel = [&](int x, int y) {
        // Rows lie directly after one another, 4 bytes per pixel in the order blue, green, red,
        // alpha; the alpha byte is ignored.
        const unsigned char* p = frame.bgra + (static_cast<size_t>(y) * frame.width + x) * 4;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    };
    const int first = pixel(0, top);
    size_t differing = 0, total = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < frame.width; ++x, ++total)
            differing += pixel(x, y) != first;
    }
    // The share must be exceeded, not just reached: a band 1000 pixels wide and 400 rows high has
    // 400000 pixels, so 4001 must differ.
    return differing > total / 100;
}

AloneRun RunChromiumAlone(const std::wstring& html, int width, int height,
                          const std::wstring& profileFolder) {
    AloneRun run;
    rt::BrowserRequest request = rt::ReadBrowserRequest(L"");
    std::wstring executable = rt::FindBrowserExecutable(request.executableFolder);
    if (executable.empty()) {
        run.note = "no Chromium found";
        return run;
    }
    // Base64 keeps characters such as # and % in the document from being read as part of the URL.
    const std::string url =
        "data:text/html;charset=utf-8;base64," + rt::EncodeBase64(rt::Narrow(html));

    const double start = NowMs();
    auto mark = [&](const char* name) { run.marks.emplace_back(name, NowMs() - start); };
    rt::LaunchedBrowser launched;
    std::string error;
    // Never destroyed: its reader may still be blocked in the pipe when the run ends.
    DirectClient& client = *new DirectClient;
    if (!rt::LaunchBrowser(executable, request.additionalArguments, profileFolder,
                           profileFolder + L".log", &launched, &client.Pipe(), &error)) {
        run.note = "launch failed: " + error;
        return run;
    }
    mark("DevTools pipe connected");
    client.StartReading();
    // The page Chromium opens at launch, attached to and shown at once: no round trip that is
    // not needed.
    std::optional<json> targets = client.Call("Target.getTargets", json::object(), {}, 30000);
    std::string targetId;
    if (targets && (*targets).contains("targetInfos")) {
        for (const auto& info : (*targets)["targetInfos"]) {
            if (info.value("type", "") == "page") {
                targetId = info.value("targetId", "");
                break;
            }
        }
    }
    mark("DevTools answered");
    if (targetId.empty()) {
        // Not open yet: a page of its own then.
        if (auto created = client.Call("Target.createTarget", {{"url", "about:blank"}}))
            targetId = (*created).value("targetId", "");
    }
    std::optional<json> attached;
    if (!targetId.empty()) {
        // Posted without waiting, so the attach request goes out at once; the reply is collected
        // after it and the page is then resized. Without a reply the window keeps its size.
        const int window = client.Post("Browser.getWindowForTarget", {{"targetId", targetId}}, {});
        attached =
            client.Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
        if (auto found = client.Reply(window)) {
            client.Post(
                "Browser.setContentsSize",
                {{"windowId", (*found).value("windowId", 0)}, {"width", width}, {"height", height}},
                {});
        }
    }
    if (!attached) {
        run.note = "could not attach to the first page";
    } else {
        mark("target attached");
        const std::string session = (*attached).value("sessionId", "");
        // The screencast is requested before the navigation so that the page's first frame is not
        // missed. Blank frames sent earlier are turned down by the predicate below.
        client.Post("Page.startScreencast",
                    {{"format", "jpeg"}, {"quality", 80}, {"everyNthFrame", 1}}, session);
        client.Post("Page.navigate", {{"url", url}}, session);
        mark("first navigation sent");
        auto frame = client.WaitForFrame(
            [](const rt::DecodedFrame& f) {
                return ShowsContent({f.bgra.data(), f.width, f.height});
            },
            30000);
        if (frame) {
            // Both times are relative to the launch: with start at 1000, a frame received at 1450
            // and decoded by 1462 gives marks of 450 and 462, and pageMs is 462.
            run.marks.emplace_back("page frame received", frame->receivedMs - start);
            run.pageMs = frame->arrivedMs - start;
            run.marks.emplace_back("page frame decoded", run.pageMs);
        } else {
            run.note = "the page never showed";
        }
    }
    // Reached after a failed attach or a missing frame too, so the browser is asked to close in
    // those cases as well; both waits are bounded.
    client.Call("Browser.close", json::object(), {}, 5000);
    rt::WaitForBrowserExit(launched, 5000);
    rt::CloseLifeline(launched);
    return run;
}

} // namespace bench
