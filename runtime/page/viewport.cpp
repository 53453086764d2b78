// Size, zoom and pixels: the page's side of its view.
#include "page/page_private.h"

#include "view/view_window.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// A screencast frame of another size than the view's asks for a picture at most this often, and
// this many times for one size.
constexpr DWORD kLateFrameAskMs = 250;
constexpr int kMostLateFrameAsks = 8;

} // namespace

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

std::pair<int, int> Page::FrameSize() const {
    if (std::abs(zoom_ - 1.0) < 1e-6) {
        return {width_, height_};
    }
    return {std::max(1, static_cast<int>(std::lround(width_ / zoom_))),
            std::max(1, static_cast<int>(std::lround(height_ / zoom_)))};
}

void Page::ApplyViewport() {
    if (closed_ || width_ <= 0 || height_ <= 0) {
        return;
    }
    if (windowId_) {
        cdp::BrowserSetContentsSize(browser_->Root(), windowId_, width_, height_);
    }
    if (std::abs(zoom_ - 1.0) < 1e-6 && !fullScreen_) {
        cdp::EmulationClearDeviceMetricsOverride(*session_);
    } else {
        // Lays the page out as browser zoom would; frames come at the smaller size. A page with
        // a full-screen element has Chromium's window at the size of its own small screen,
        // whatever its contents size: its layout is the view's all the same.
        auto [width, height] = FrameSize();
        cdp::EmulationSetDeviceMetricsOverride(*session_, width, height, 1.0);
    }
    lateFrameAsks_ = 0;
    if (screencast_) {
        AskForFrameAtSize();
    } else {
        resizedWhileHidden_ = true;
    }
}

// A page at rest sends no frame after a resize until something on it changes, which may be
// never: the view would go on showing its old frame. A picture taken on purpose stands in until
// the screencast's own frame at the new size comes; one picture is on its way at a time, and a
// size that changed meanwhile asks again once it is in.
void Page::AskForFrameAtSize() {
    // A picture asked for long ago is taken as lost (Chromium answers none for a page that has
    // not drawn yet): a new size asks anew.
    constexpr DWORD kLostAfterMs = 500;
    sizedFrameCame_ = false;
    if (!framed_) {
        return; // the screencast's first frame is still to come; one of another size asks
    }
    askedFor_ = FrameSize();
    if (frameAsked_ && GetTickCount() - frameAskedAt_ < kLostAfterMs) {
        frameAskedAgain_ = true;
        return;
    }
    frameAsked_ = true;
    frameAskedAgain_ = false;
    frameAskedAt_ = GetTickCount();
    frameAskTries_ = 0;
    TakeFrameAtSize(++frameAsks_);
}

void Page::TakeFrameAtSize(int ask) {
    // A picture that comes back at the old size (the window's resize had not reached the page
    // yet) is taken again, a few times.
    constexpr int kMostTries = 6;
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::PageCaptureScreenshot(*session_, [self, generation, ask](const cdp::Reply& reply) {
        auto page = self.lock();
        if (!page || ask != page->frameAsks_) {
            return; // a later ask took over
        }
        page->frameAsked_ = false;
        if (page->closed_ || !page->screencast_ || page->generation_ != generation) {
            return;
        }
        if (page->frameAskedAgain_) {
            page->AskForFrameAtSize(); // this picture is of an older size
            return;
        }
        if (!reply.ok || page->sizedFrameCame_) {
            return;
        }
        auto frame = DecodeScreencastFrame(reply.result.value("data", std::string()));
        if (!frame) {
            return;
        }
        if (std::make_pair(frame->width, frame->height) != page->FrameSize()) {
            if (++page->frameAskTries_ < kMostTries) {
                page->frameAsked_ = true;
                page->TakeFrameAtSize(ask);
            }
            return;
        }
        if (page->onFrame) {
            page->onFrame(frame);
        }
    });
}

void Page::SetScreencast(bool on) {
    if (closed_ || on == screencast_) {
        return;
    }
    screencast_ = on;
    if (on) {
        if (std::exchange(resizedWhileHidden_, false)) {
            AskForFrameAtSize();
        }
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
    if (!frame) {
        return;
    }
    const auto* decoded = static_cast<const DecodedFrame*>(frame.get());
    framed_ = true;
    if (std::make_pair(decoded->width, decoded->height) == FrameSize()) {
        sizedFrameCame_ = true;
    } else if (screencast_ && !frameAsked_ && lateFrameAsks_ < kMostLateFrameAsks &&
               (askedFor_ != FrameSize() || GetTickCount() - frameAskedAt_ >= kLateFrameAskMs)) {
        // The screencast has not caught up with the view's size (a new window's target shown
        // before its window had the view's size, a resize the page had not taken yet when the
        // pictures were taken): ask again, now and then, a few times.
        ++lateFrameAsks_;
        AskForFrameAtSize();
    }
    if (onFrame) {
        onFrame(frame);
    }
}

} // namespace rt
