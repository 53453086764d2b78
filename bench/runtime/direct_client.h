#pragma once
// Chromium driven directly over its DevTools pipe, with nothing of the runtime in between but
// its launcher and its frame decoder: the baseline the runtime and the browser are compared
// with. Replies are waited for on the calling thread; a reader thread of its own acknowledges
// and decodes screencast frames as they arrive.

#include "browser/launcher.h"
#include "pipe/message_pipe.h"
#include "view/view_window.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct Frame {
    double arrivedMs = 0; // decoded
    double receivedMs = 0;
    std::shared_ptr<const rt::DecodedFrame> pixels;
};

COLORREF CentreOf(const rt::DecodedFrame& frame);

class DirectClient {
public:
    rt::pipe::MessagePipe& Pipe() { return pipe_; }
    void StartReading();

    // Sends a command and waits for its reply; nullopt on failure or after timeoutMs.
    std::optional<nlohmann::json> Call(const std::string& method, nlohmann::json params,
                                       const std::string& session = {}, int timeoutMs = 15000);
    // Sends a command without waiting; returns its id.
    int Post(const std::string& method, nlohmann::json params, const std::string& session);
    // Waits for the reply to a posted command.
    std::optional<nlohmann::json> Reply(int id, int timeoutMs = 15000);
    // Waits for an event; its params.
    std::optional<nlohmann::json> WaitForEvent(const std::string& method, int timeoutMs = 15000);

    void DropFrames();
    // The first frame after the ones dropped that passes the test.
    std::optional<Frame> WaitForFrame(const std::function<bool(const rt::DecodedFrame&)>& wanted,
                                      int timeoutMs);
    std::optional<Frame> WaitForColour(COLORREF colour, int timeoutMs);
    int FramesSinceDrop();
    // When each frame since the drop that changed something was decoded (kept while counting
    // only).
    std::vector<double> FrameTimesSinceDrop();
    // While on, frames are counted and only the newest is kept, as a view keeps the frame it
    // shows: an animation's hundreds of frames are not piled up (nor their memory).
    // With distinct, each frame is compared with the one before and only those that change
    // something have their times kept.
    void CountFramesOnly(bool on, bool distinct = false);

private:
    void Read();
    void Handle(const std::string& text);

    rt::pipe::MessagePipe pipe_;
    std::thread reader_;
    std::atomic<int> nextId_{1};
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<int, nlohmann::json> replies_;
    std::deque<std::pair<std::string, nlohmann::json>> events_;
    std::deque<Frame> frames_;
    int framesSinceDrop_ = 0;
    std::vector<double> frameTimes_;
    bool countOnly_ = false;
    bool distinctOnly_ = false;
    std::shared_ptr<const rt::DecodedFrame> newest_;
    bool closed_ = false;
};

} // namespace bench
