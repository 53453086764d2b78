// The baseline: a Chromium of its own, driven over the same DevTools protocol and the same pipe
// transport with nothing in between: no COM objects, no GUI-thread hop, no window.
// A frame counts as painted once it has been decoded.
#include "bench_common.h"

#include "browser/launcher.h"
#include "pipe/message_pipe.h"
#include "view/view_window.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace bench {
namespace {

using nlohmann::json;

struct Frame {
    double arrivedMs = 0;
    std::shared_ptr<const rt::DecodedFrame> pixels;
};

COLORREF CentreOf(const rt::DecodedFrame& frame) {
    size_t at = (static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4;
    return RGB(frame.bgra[at + 2], frame.bgra[at + 1], frame.bgra[at]);
}

class DirectClient {
public:
    rt::pipe::MessagePipe& Pipe() { return pipe_; }
    void StartReading() {
        reader_ = std::thread([this] { Read(); });
    }

    // Sends a command and waits for its reply; nullopt on failure or after timeoutMs.
    std::optional<json> Call(const std::string& method, json params,
                             const std::string& session = {}, int timeoutMs = 15000) {
        int id = nextId_++;
        json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty())
            message["sessionId"] = session;
        if (!pipe_.Send(message.dump()))
            return std::nullopt;
        std::unique_lock<std::mutex> hold(lock_);
        if (!changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                               [&] { return replies_.count(id) > 0 || closed_; }))
            return std::nullopt;
        auto reply = replies_.find(id);
        if (reply == replies_.end())
            return std::nullopt;
        json result = std::move(reply->second);
        replies_.erase(reply);
        if (result.contains("error"))
            return std::nullopt;
        return result.value("result", json::object());
    }

    // Sends a command without waiting.
    void Post(const std::string& method, json params, const std::string& session) {
        json message = {{"id", nextId_++}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty())
            message["sessionId"] = session;
        pipe_.Send(message.dump());
    }

    void DropFrames() {
        std::lock_guard<std::mutex> hold(lock_);
        frames_.clear();
    }

    // The first frame after the ones dropped whose centre has the colour.
    std::optional<Frame> WaitForColour(COLORREF colour, int timeoutMs) {
        double deadline = NowMs() + timeoutMs;
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            while (!frames_.empty()) {
                Frame frame = std::move(frames_.front());
                frames_.pop_front();
                if (ColourMatches(CentreOf(*frame.pixels), colour))
                    return frame;
            }
            double left = deadline - NowMs();
            if (left <= 0 || closed_)
                return std::nullopt;
            changed_.wait_for(hold, std::chrono::milliseconds(static_cast<int>(left) + 1));
        }
    }

    int FramesSinceDrop() {
        std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(frames_.size());
    }

private:
    void Read() {
        std::string text;
        while (pipe_.Receive(text)) {
            try {
                Handle(text);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "reader: %s on %.300s\n", e.what(), text.c_str());
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        changed_.notify_all();
    }

    void Handle(const std::string& text) {
        json message = json::parse(text, nullptr, false);
        if (message.is_discarded() || !message.is_object())
            return;
        auto id = message.find("id");
        if (id != message.end()) {
            if (!id->is_number_integer())
                return;
            int key = id->get<int>();
            std::lock_guard<std::mutex> hold(lock_);
            replies_[key] = std::move(message);
            changed_.notify_all();
            return;
        }
        auto method = message.find("method");
        auto params = message.find("params");
        if (method == message.end() || *method != "Page.screencastFrame" ||
            params == message.end() || !params->is_object())
            return;
        auto frameSession = params->find("sessionId");
        auto data = params->find("data");
        if (frameSession == params->end() || data == params->end() || !data->is_string())
            return;
        auto session = message.find("sessionId");
        // Acknowledge at once, as the runtime does, or Chromium stops after a few frames.
        Post("Page.screencastFrameAck", {{"sessionId", *frameSession}},
             session != message.end() && session->is_string() ? session->get<std::string>()
                                                              : std::string());
        auto pixels = rt::DecodeScreencastFrame(data->get<std::string>());
        if (!pixels)
            return;
        std::lock_guard<std::mutex> hold(lock_);
        frames_.push_back({NowMs(), std::move(pixels)});
        changed_.notify_all();
    }

    rt::pipe::MessagePipe pipe_;
    std::thread reader_;
    std::atomic<int> nextId_{1};
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, json> replies_;
    std::deque<Frame> frames_;
    bool closed_ = false;
};

// Opens a page in its own window, sized like the runtime's view, with the screencast running.
std::optional<std::string> OpenPage(DirectClient& client) {
    auto created =
        client.Call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}});
    if (!created)
        return std::nullopt;
    std::string targetId = (*created).value("targetId", "");
    auto attached =
        client.Call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    if (!attached)
        return std::nullopt;
    std::string session = (*attached).value("sessionId", "");
    client.Call("Page.enable", json::object(), session);
    if (auto window = client.Call("Browser.getWindowForTarget", {{"targetId", targetId}})) {
        client.Call("Browser.setContentsSize", {{"windowId", (*window).value("windowId", 0)},
                                                {"width", kViewWidth},
                                                {"height", kViewHeight}});
    }
    client.Call("Page.startScreencast", {{"format", "jpeg"}, {"quality", 80}, {"everyNthFrame", 1}},
                session);
    return session;
}

void Stage(const char* name) {
    std::printf("  direct: %s\n", name);
    std::fflush(stdout);
}

} // namespace

Figures RunDirect(const PageServer& server) {
    Figures figures;
    rt::BrowserRequest request = rt::ReadBrowserRequest(L"");
    std::wstring executable = rt::FindBrowserExecutable(request.executableFolder);
    if (executable.empty()) {
        figures.note = "no Chromium found";
        return figures;
    }
    std::wstring profile = ProfileFolder(L"qb-bench-direct");
    std::wstring log = profile + L".log";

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
    client.StartReading();
    if (!client.Call("Target.setDiscoverTargets", {{"discover", true}}, {}, 30000)) {
        figures.note = "no DevTools answer";
        rt::CloseLifeline(launched);
        return figures;
    }
    figures.startMs = NowMs() - start;
    Stage("connected");

    std::optional<std::string> session = OpenPage(client);
    Stage("page open");
    if (!session) {
        figures.note = "could not open a page";
    } else {
        client.DropFrames();
        double navigate = NowMs();
        client.Post("Page.navigate", {{"url", server.Url("/first.html")}}, *session);
        if (auto frame = client.WaitForColour(kFirstPageColour, 15000))
            figures.firstFrameMs = frame->arrivedMs - navigate;

        Stage("first frame done");
        client.Post("Page.navigate", {{"url", server.Url("/animation.html")}}, *session);
        Sleep(1000); // let the load settle before counting
        client.DropFrames();
        double counting = NowMs();
        Sleep(kAnimationSeconds * 1000);
        figures.fps = client.FramesSinceDrop() * 1000.0 / (NowMs() - counting);

        Stage("animation done");
        client.Post("Page.navigate", {{"url", server.Url("/input.html")}}, *session);
        if (client.WaitForColour(kInputColourA, 15000)) {
            for (int round = 0; round < kInputRounds; ++round) {
                COLORREF expected = round % 2 == 0 ? kInputColourB : kInputColourA;
                client.DropFrames();
                double pressed = NowMs();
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
    client.Call("Browser.close", json::object(), {}, 5000);
    rt::CloseLifeline(launched);
    Sleep(500); // let this Chromium end before the runtime starts its own
    Stage("closed");
    return figures;
}

} // namespace bench
