// Size, zoom and pixels: the page's side of its view.
#include "page/page_private.h"

#include <algorithm>
#include <cmath>

namespace rt {

void Page::FetchWindow() {
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::BrowserGetWindowForTarget(browser_->Root(), targetId_,
                                   [self, generation](const cdp::Reply& reply) {
                                       auto page = self.lock();
                                       if (!page || !reply.ok || page->generation_ != generation) {
                                           return;
                                       }
                                       page->windowId_ = reply.result.value("windowId", 0);
                                       page->ApplyViewport();
                                   });
}

void Page::SetViewport(int width, int height, double zoom) {
    if (width == width_ && height == height_ && zoom == zoom_) {
        return;
    }
    width_ = width;
    height_ = height;
    zoom_ = zoom > 0 ? zoom : 1.0;
    ApplyViewport();
}

void Page::ApplyViewport() {
    if (closed_ || width_ <= 0 || height_ <= 0) {
        return;
    }
    if (windowId_) {
        cdp::BrowserSetContentsSize(browser_->Root(), windowId_, width_, height_);
    }
    if (std::abs(zoom_ - 1.0) < 1e-6) {
        cdp::EmulationClearDeviceMetricsOverride(*session_);
    } else {
        // Lays the page out as browser zoom would; frames come at the smaller size.
        cdp::EmulationSetDeviceMetricsOverride(
            *session_, std::max(1, static_cast<int>(std::lround(width_ / zoom_))),
            std::max(1, static_cast<int>(std::lround(height_ / zoom_))), 1.0);
    }
}

void Page::SetScreencast(bool on) {
    if (closed_ || on == screencast_) {
        return;
    }
    screencast_ = on;
    if (on) {
        // A window opened with an opener is a tab in its opener's Chromium window, in front of
        // it: the opener's page turns hidden and draws nothing until its tab is in front again.
        cdp::PageBringToFront(*session_);
        cdp::PageStartScreencast(*session_);
    } else {
        cdp::PageStopScreencast(*session_);
    }
}

void Page::OnScreencastFrame(const nlohmann::json& /*params*/, const cdp::Attachment& frame) {
    // The reader thread has acknowledged the frame as it arrived.
    if (frame && onFrame) {
        onFrame(frame);
    }
}

} // namespace rt
