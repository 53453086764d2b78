// What the files of find in page share: the rounds of answers a find call waits for and the
// documents it runs in.
#pragma once

#include "page/page_private.h"

#include <functional>
#include <string>
#include <vector>

namespace rt {

// Documents beyond these are nothing a page shows; a page of more frames is searched in part.
inline constexpr size_t kMostDocuments = 256;
inline constexpr int kMostFrameDepth = 32;
// A find call that has waited this long for its answers is given up for the next call.
inline constexpr ULONGLONG kMostFindWaitMs = 5000;

// Answers a round of commands waits for, one slot each; a session that goes fills its slots
// with failures. done runs once, when every slot is filled after Seal.
class FindJoin {
public:
    explicit FindJoin(std::function<void(const std::vector<cdp::Reply>&)> done)
        : done_(std::move(done)) {}
    size_t Add(const std::string& sessionId) {
        slots_.push_back({sessionId, false});
        replies_.emplace_back();
        return slots_.size() - 1;
    }
    void Fill(size_t slot, const cdp::Reply& reply) {
        if (slot >= slots_.size() || slots_[slot].filled) {
            return;
        }
        slots_[slot].filled = true;
        replies_[slot] = reply;
        ++filled_;
        Check();
    }
    void DropSession(const std::string& sessionId) {
        for (size_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot].sessionId == sessionId) {
                Fill(slot, cdp::Reply{});
            }
        }
    }
    void Seal() {
        sealed_ = true;
        Check();
    }

private:
    void Check() {
        if (sealed_ && filled_ == slots_.size() && done_) {
            auto done = std::move(done_);
            done_ = nullptr;
            done(replies_);
        }
    }
    struct Slot {
        std::string sessionId;
        bool filled;
    };
    std::vector<Slot> slots_;
    std::vector<cdp::Reply> replies_;
    size_t filled_ = 0;
    bool sealed_ = false;
    std::function<void(const std::vector<cdp::Reply>&)> done_;
};

// One document the find runs in.
struct FindDocument {
    std::string sessionId; // "" for the page's own
    std::string frameId;
    std::string parentId; // "" for the main frame
    int context = 0;      // the runtime's world there, once known
    int place = -1;       // among its parent's frames; -1 when not known
    bool searched = false;
    UINT32 count = 0;
    UINT32 first = 0; // the place of its first match among all frames'
};

// The documents in frame order: a frame's own document, then its frames' by their places (those
// without a place after them); documents whose parent is unknown come last.
std::vector<size_t> FrameOrder(const std::vector<FindDocument>& docs, const std::string& top);

} // namespace rt
