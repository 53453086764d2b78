// Find in page across frames: which document of which session the find runs in, the order their
// matches count in, where the current match goes on a step, and the frames that scroll to it.
#include "page/find_rounds.h"

#include "page/page_scripts.h"

#include <algorithm>
#include <map>

namespace rt {

int Page::EngineWorldOfMainFrame() const {
    return EngineWorldOf({}, targetId_);
}

int Page::EngineWorldOf(const std::string& sessionId, const std::string& frameId) const {
    if (sessionId.empty()) {
        for (const auto& [id, context] : contexts_) {
            if (context.frameId == frameId && context.world == kEngineWorld) {
                return id;
            }
        }
        return 0;
    }
    auto frame = frames_.find(sessionId);
    if (frame == frames_.end()) {
        return 0;
    }
    for (const auto& [id, world] : frame->second.engineWorlds) {
        if (world == frameId) {
            return id;
        }
    }
    return 0;
}

cdp::Session* Page::SessionOf(const std::string& sessionId) const {
    if (sessionId.empty()) {
        return session_.get();
    }
    auto frame = frames_.find(sessionId);
    return frame != frames_.end() ? frame->second.session.get() : nullptr;
}

int Page::StepFindIndex(std::vector<FindDocument>& docs, const std::vector<size_t>& order,
                        FindStep step, UINT32 total) {
    const int count = static_cast<int>(total);
    const int ahead = step == FindStep::Previous ? -1 : 1;
    int index = -1;
    if (count > 0 && step == FindStep::Start) {
        index = 0;
    } else if (count > 0 && findFrame_.empty()) {
        index = ahead > 0 ? 0 : count - 1;
    } else if (count > 0) {
        // The current match is held by its frame, whose matches may have changed meanwhile, and
        // others' with them; a step from a frame that went or lost its matches starts where the
        // frame was.
        const FindDocument* current = nullptr;
        int before = 0;
        for (size_t i : order) {
            if (docs[i].frameId == findFrame_) {
                current = &docs[i];
            } else if (findFramesBefore_.count(docs[i].frameId)) {
                before += static_cast<int>(docs[i].count);
            }
        }
        if (current && current->count > 0) {
            int from = static_cast<int>(current->first) +
                       std::min(findLocal_, static_cast<int>(current->count) - 1);
            index = (from + ahead + count) % count;
        } else {
            index = ahead > 0 ? before % count : (before - 1 + count) % count;
        }
    }
    findFrame_.clear();
    findLocal_ = -1;
    findFramesBefore_.clear();
    for (size_t i : order) {
        const auto& doc = docs[i];
        if (index >= static_cast<int>(doc.first) &&
            index < static_cast<int>(doc.first + doc.count)) {
            findFrame_ = doc.frameId;
            findLocal_ = index - static_cast<int>(doc.first);
            break;
        }
        findFramesBefore_.insert(doc.frameId);
    }
    if (findFrame_.empty()) {
        findFramesBefore_.clear();
    }
    return index;
}

void Page::ScrollFrameIntoView(std::shared_ptr<std::vector<FindDocument>> docs, size_t doc,
                               int depth, std::function<void()> done) {
    // The document scrolled its match into its own view; the elements holding its frame and
    // their frames', outward to the main frame, follow it before the next call moves elsewhere.
    const auto& frame = (*docs)[doc];
    if (frame.parentId.empty() || frame.frameId == targetId_ || depth > kMostFrameDepth) {
        done();
        return;
    }
    // The element that holds a frame of another site is in the session that frame attached under.
    std::string ownerSession = frame.sessionId;
    if (auto own = frames_.find(frame.sessionId);
        own != frames_.end() && own->second.targetId == frame.frameId) {
        ownerSession = own->second.parentSessionId;
    }
    cdp::Session* session = SessionOf(ownerSession);
    if (!session) {
        done();
        return;
    }
    size_t parent = docs->size();
    for (size_t i = 0; i < docs->size(); ++i) {
        if ((*docs)[i].frameId == frame.parentId) {
            parent = i;
            break;
        }
    }
    // Each answer is waited for as a round of its own, so that a session that goes meanwhile
    // ends the waiting.
    std::weak_ptr<Page> self = weak_from_this();
    const FindTurn turn{findEpoch_, generation_};
    auto next = [self, docs, parent, depth, turn, done](const std::vector<cdp::Reply>&) {
        auto page = self.lock();
        if (!page || page->closed_ || !page->IsFindTurn(turn)) {
            return;
        }
        if (parent < docs->size()) {
            page->ScrollFrameIntoView(docs, parent, depth + 1, done);
        } else {
            done();
        }
    };
    auto owned = std::make_shared<FindJoin>([self, ownerSession, turn, next,
                                             done](const std::vector<cdp::Reply>& owner) {
        auto page = self.lock();
        if (!page || page->closed_ || !page->IsFindTurn(turn)) {
            return;
        }
        int node = owner[0].ok ? owner[0].result.value("backendNodeId", 0) : 0;
        cdp::Session* session = page->SessionOf(ownerSession);
        if (!session || node == 0) {
            done();
            return;
        }
        auto scrolled = std::make_shared<FindJoin>(next);
        page->findJoin_ = scrolled;
        size_t slot = scrolled->Add(ownerSession);
        cdp::DOMScrollIntoViewIfNeeded(*session, node, [scrolled, slot](const cdp::Reply& reply) {
            scrolled->Fill(slot, reply);
        });
        scrolled->Seal();
    });
    findJoin_ = owned;
    size_t slot = owned->Add(ownerSession);
    cdp::DOMGetFrameOwner(*session, frame.frameId,
                          [owned, slot](const cdp::Reply& reply) { owned->Fill(slot, reply); });
    owned->Seal();
}

std::vector<size_t> FrameOrder(const std::vector<FindDocument>& docs, const std::string& top) {
    std::map<std::string, size_t> byFrame;
    for (size_t i = 0; i < docs.size(); ++i) {
        byFrame.emplace(docs[i].frameId, i);
    }
    std::map<size_t, std::vector<size_t>> children;
    for (size_t i = 0; i < docs.size(); ++i) {
        auto parent = byFrame.find(docs[i].parentId);
        if (parent != byFrame.end() && parent->second != i && byFrame[docs[i].frameId] == i) {
            children[parent->second].push_back(i);
        }
    }
    for (auto& [parent, list] : children) {
        std::stable_sort(list.begin(), list.end(), [&docs](size_t a, size_t b) {
            unsigned pa = static_cast<unsigned>(docs[a].place);
            unsigned pb = static_cast<unsigned>(docs[b].place);
            return pa < pb; // no place (-1) is the largest
        });
    }
    std::vector<size_t> order;
    std::vector<bool> seen(docs.size(), false);
    auto visit = [&](size_t root) {
        std::vector<size_t> stack{root};
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            if (seen[i]) {
                continue;
            }
            seen[i] = true;
            order.push_back(i);
            auto list = children.find(i);
            if (list != children.end()) {
                stack.insert(stack.end(), list->second.rbegin(), list->second.rend());
            }
        }
    };
    if (auto root = byFrame.find(top); root != byFrame.end()) {
        visit(root->second);
    }
    for (size_t i = 0; i < docs.size(); ++i) {
        if (!seen[i] && byFrame[docs[i].frameId] == i) {
            visit(i);
        }
    }
    return order;
}

} // namespace rt
