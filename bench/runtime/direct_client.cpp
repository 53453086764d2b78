/*
 * Sends DevTools commands down the pipe and sorts what comes back, so that a benchmark can wait
 * for exactly the reply, event or frame it needs. A detached reader thread loops in Read and hands
 * each message to Handle, which files it under lock_ as a reply, an event or a decoded frame. The
 * waiting methods run on the caller's thread, take what they want from those stores and otherwise
 * sleep on changed_. StartReading has to run first, or nothing arrives and the waits end in their
 * timeouts. When the pipe ends, closed_ wakes the waiters.
 */
#include "direct_client.h"

#include "bench_common.h"

#include <cstdio>

namespace bench {

using nlohmann::json;

COLORREF CentreOf(const rt::DecodedFrame& frame) {
    // Rows follow each other without padding, four bytes a pixel in the order blue, green, red: in
    // a 4x2 frame the centre is pixel 1 * 4 + 2 = 6, at byte 24.
    size_t at = (static_cast<size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4;
    return RGB(frame.bgra[at + 2], frame.bgra[at + 1], frame.bgra[at]);
}

void DirectClient::StartReading() {
    reader_ = std::thread([this] { Read(); });
    reader_.detach(); // the process exit ends a reader still blocked in the pipe
}

int DirectClient::Post(const std::string& method, json params, const std::string& session) {
    // Atomic, as the reader thread posts its acknowledgements through here too.
    int id = nextId_++;
    json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty())
        message["sessionId"] = session;
    pipe_.Send(message.dump());
    return id;
}

std::optional<json> DirectClient::Reply(int id, int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return replies_.count(id) > 0 || closed_; }))
        return std::nullopt;
    // Looked up again, since closed_ ends the wait as well; a reply filed before the pipe closed
    // is still handed out.
    auto reply = replies_.find(id);
    if (reply == replies_.end())
        return std::nullopt;
    // Taking the reply out means an id can be collected once; an error answer is used up as well
    // and looks the same to the caller as a timeout.
    json result = std::move(reply->second);
    replies_.erase(reply);
    if (result.contains("error"))
        return std::nullopt;
    return result.value("result", json::object());
}

std::optional<json> DirectClient::Call(const std::string& method, json params,
                                       const std::string& session, int timeoutMs) {
    return Reply(Post(method, std::move(params), session), timeoutMs);
}

std::optional<json> DirectClient::WaitForEvent(const std::string& method, int timeoutMs) {
    double deadline = NowMs() + timeoutMs;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->first == method) {
                json params = std::move(it->second);
                events_.erase(it);
                return params;
            }
        }
        double left = deadline - NowMs();
        if (left <= 0 || closed_)
            return std::nullopt;
        // The cast drops the fraction, so without the 1 a remainder of 0.4 ms would become a wait
        // of 0 and the loop would spin until the deadline.
        changed_.wait_for(hold, std::chrono::milliseconds(static_cast<int>(left) + 1));
    }
}

void DirectClient::DropFrames() {
    std::lock_guard<std::mutex> hold(lock_);
    frames_.clear();
    frameTimes_.clear();
    framesSinceDrop_ = 0;
}

void DirectClient::CountFramesOnly(bool on, bool distinct) {
    std::lock_guard<std::mutex> hold(lock_);
    countOnly_ = on;
    distinctOnly_ = on && distinct;
    newest_.reset();
}

std::optional<Frame>
DirectClient::WaitForFrame(const std::function<bool(const rt::DecodedFrame&)>& wanted,
                           int timeoutMs) {
    double deadline = NowMs() + timeoutMs;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        while (!frames_.empty()) {
            // Frames that fail the test are thrown away, later ones stay queued. wanted runs with
            // lock_ held, so it must not call back into this client.
            Frame frame = std::move(frames_.front());
            frames_.pop_front();
            if (wanted(*frame.pixels))
                return frame;
        }
        double left = deadline - NowMs();
        if (left <= 0 || closed_)
            return std::nullopt;
        changed_.wait_for(hold, std::chrono::milliseconds(static_cast<int>(left) + 1));
    }
}

std::optional<Frame> DirectClient::WaitForColour(COLORREF colour, int timeoutMs) {
    return WaitForFrame(
        [colour](const rt::DecodedFrame& frame) { return ColourMatches(CentreOf(frame), colour); },
        timeoutMs);
}

int DirectClient::FramesSinceDrop() {
    std::lock_guard<std::mutex> hold(lock_);
    return framesSinceDrop_;
}

std::vector<double> DirectClient::FrameTimesSinceDrop() {
    std::lock_guard<std::mutex> hold(lock_);
    return frameTimes_;
}

void DirectClient::Read() {
    std::string text;
    while (pipe_.Receive(text)) {
        try {
            Handle(text);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "reader: %s on %.300s\n", e.what(), text.c_str());
        }
    }
    // closed_ is set under the lock, so a waiter cannot check it and then fall asleep just after
    // the wake-up.
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
    changed_.notify_all();
}

void DirectClient::Handle(const std::string& text) {
    double received = NowMs();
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
    if (method == message.end() || !method->is_string() || params == message.end() ||
        !params->is_object())
        return;
    if (*method != "Page.screencastFrame") {
        // Only these two events are kept; WaitForEvent finds nothing for any other method.
        if (*method == "Target.attachedToTarget" || *method == "Target.targetCreated") {
            std::lock_guard<std::mutex> hold(lock_);
            events_.emplace_back(method->get<std::string>(), std::move(*params));
            changed_.notify_all();
        }
        return;
    }
    // Two different ids share a name: the one in params numbers the frame and is echoed back, the
    // one on the message names the session the acknowledgement must go to.
    auto frameSession = params->find("sessionId");
    auto data = params->find("data");
    if (frameSession == params->end() || data == params->end() || !data->is_string())
        return;
    auto session = message.find("sessionId");
    // Acknowledge at once, as the runtime does, or Chromium stops after a few frames.
    Post("Page.screencastFrameAck", {{"sessionId", *frameSession}},
         session != message.end() && session->is_string() ? session->get<std::string>()
                                                          : std::string());
    std::shared_ptr<const rt::DecodedFrame> previous;
    {
        // The copied pointer keeps the previous frame alive while decoding runs outside the lock,
        // so waiting threads are not held up.
        std::lock_guard<std::mutex> hold(lock_);
        if (distinctOnly_)
            previous = newest_;
    }
    // Compared with the frame before, as the runtime's reader does: a frame that changes nothing
    // is not painted by a view either.
    auto pixels = rt::DecodeScreencastFrame(data->get<std::string>(), previous.get());
    if (!pixels)
        return;
    std::lock_guard<std::mutex> hold(lock_);
    ++framesSinceDrop_;
    if (countOnly_) {
        // FramesSinceDrop counts an unchanged frame too, but its time is left out, so there can be
        // fewer times than frames.
        if (pixels->comparedWith == 0 || !IsRectEmpty(&pixels->changed))
            frameTimes_.push_back(NowMs());
        newest_ = std::move(pixels);
        return;
    }
    frames_.push_back({NowMs(), received, std::move(pixels)});
    changed_.notify_all();
}

} // namespace bench
