// Find in page: the find script runs in the runtime's isolated world of every frame's document,
// out-of-process frames' included; their answers come back bounded and are joined in frame
// order into one count, with one current match that steps from frame to frame.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "page/page_scripts.h"

#include <algorithm>
#include <set>

namespace rt {

namespace {

class FindResultArgs : public ComObject<ICoreWebView2FindResultChangedEventArgs> {
public:
    FindResultArgs(UINT32 count, INT32 index) : count_(count), index_(index) {}
    HRESULT STDMETHODCALLTYPE get_MatchCount(UINT32* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = count_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ActiveMatchIndex(INT32* index) override {
        if (!index) {
            return E_POINTER;
        }
        *index = index_;
        return S_OK;
    }

private:
    UINT32 count_;
    INT32 index_;
};

// Documents beyond these are nothing a page shows; a page of more frames is searched in part.
constexpr size_t kMostDocuments = 256;
constexpr int kMostFrameDepth = 32;

std::string FindExpression(const std::string& step, const std::string& text, int index) {
    return std::string(kFindScript) + "(" + nlohmann::json(step).dump() + "," +
           nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "," + std::to_string(COREWEBVIEW2_MAX_FIND_MATCHES) + "," + std::to_string(index) + ")";
}

// The frame's place among its parent's frames in a search's answer; -1 when it has none.
int PlaceOf(const cdp::Reply& reply) {
    if (!reply.ok || !reply.result.contains("result") || !reply.result["result"].is_object()) {
        return -1;
    }
    const auto& remote = reply.result["result"];
    if (!remote.contains("value") || !remote["value"].is_object()) {
        return -1;
    }
    const auto& value = remote["value"];
    if (!value.contains("place") || !value["place"].is_number_integer()) {
        return -1;
    }
    long long place = value["place"].get<long long>();
    return place >= 0 && place < 1024 ? static_cast<int>(place) : -1;
}

} // namespace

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

FindResult FindResultOf(const nlohmann::json& reply) {
    FindResult none;
    if (!reply.is_object() || reply.contains("exceptionDetails") || !reply.contains("result")) {
        return none;
    }
    const auto& remote = reply["result"];
    if (!remote.is_object() || !remote.contains("value") || !remote["value"].is_object()) {
        return none;
    }
    const auto& value = remote["value"];
    auto count = value.contains("count") && value["count"].is_number_integer()
                     ? value["count"].get<long long>()
                     : 0LL;
    auto index = value.contains("index") && value["index"].is_number_integer()
                     ? value["index"].get<long long>()
                     : -1LL;
    if (count <= 0) {
        return none;
    }
    FindResult result;
    result.count = static_cast<UINT32>(std::min<long long>(count, COREWEBVIEW2_MAX_FIND_MATCHES));
    result.index =
        index >= 0 && index < static_cast<long long>(result.count) ? static_cast<INT32>(index) : -1;
    return result;
}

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

void Page::DropFromFind(const std::string& sessionId) {
    if (auto join = findJoin_) {
        join->DropSession(sessionId);
    }
}

HRESULT Page::Find(FindStep step, const std::wstring& text) {
    if (closed_) {
        return kClosed;
    }
    // A new search or the end of one makes the steps still waiting pointless.
    if (step == FindStep::Start || step == FindStep::Stop) {
        findQueue_.clear();
    }
    FindCall call;
    call.step = step;
    if (step == FindStep::Start) {
        call.text = Narrow(text);
    }
    findQueue_.push_back(std::move(call));
    // A call of a target the page has since left waits for answers that will not come.
    if (!findRunning_ || findGeneration_ != generation_) {
        RunNextFind();
    }
    return S_OK;
}

void Page::RunNextFind() {
    findRunning_ = false;
    findJoin_.reset();
    if (closed_ || findQueue_.empty()) {
        return;
    }
    FindCall call = std::move(findQueue_.front());
    findQueue_.pop_front();
    findRunning_ = true;
    findGeneration_ = generation_;
    if (call.step == FindStep::Start) {
        findText_ = call.text;
    } else if (call.step == FindStep::Stop) {
        findText_.clear();
        findIndex_ = -1;
        findFrame_.clear();
        findLocal_ = -1;
        findFramesBefore_.clear();
    }
    // The documents of every session's frames, as the sessions know them now.
    std::vector<std::string> sessions{std::string()};
    for (const auto& [sessionId, frame] : frames_) {
        sessions.push_back(sessionId);
    }
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    auto join = std::make_shared<FindJoin>(
        [self, call, sessions, generation](const std::vector<cdp::Reply>& trees) {
            auto page = self.lock();
            if (!page || page->closed_ || page->generation_ != generation) {
                return;
            }
            auto docs = std::make_shared<std::vector<FindDocument>>();
            for (size_t i = 0; i < trees.size() && i < sessions.size(); ++i) {
                if (!trees[i].ok || !trees[i].result.contains("frameTree")) {
                    continue;
                }
                // Depth first, a frame before its frames, up to the bounds.
                std::vector<std::pair<const nlohmann::json*, int>> stack{
                    {&trees[i].result["frameTree"], 0}};
                while (!stack.empty() && docs->size() < kMostDocuments) {
                    auto [tree, depth] = stack.back();
                    stack.pop_back();
                    if (!tree->is_object() || !tree->contains("frame") ||
                        !(*tree)["frame"].is_object()) {
                        continue;
                    }
                    const auto& frame = (*tree)["frame"];
                    FindDocument doc;
                    doc.sessionId = sessions[i];
                    doc.frameId = frame.value("id", std::string());
                    doc.parentId = frame.value("parentId", std::string());
                    if (doc.frameId.empty()) {
                        continue;
                    }
                    docs->push_back(std::move(doc));
                    if (depth < kMostFrameDepth && tree->contains("childFrames") &&
                        (*tree)["childFrames"].is_array()) {
                        const auto& children = (*tree)["childFrames"];
                        for (auto child = children.rbegin(); child != children.rend(); ++child) {
                            stack.push_back({&*child, depth + 1});
                        }
                    }
                }
            }
            page->FindInDocuments(call, std::move(docs));
        });
    findJoin_ = join;
    for (const auto& sessionId : sessions) {
        size_t slot = join->Add(sessionId);
        if (cdp::Session* session = SessionOf(sessionId)) {
            cdp::PageGetFrameTree(
                *session, [join, slot](const cdp::Reply& reply) { join->Fill(slot, reply); });
        } else {
            join->Fill(slot, cdp::Reply{});
        }
    }
    join->Seal();
}

namespace {

// The documents in frame order: a frame's own document, then its frames' by their places (those
// without a place after them); documents whose parent is unknown come last.
std::vector<size_t> FrameOrder(const std::vector<FindDocument>& docs, const std::string& top);

} // namespace

void Page::FindInDocuments(const FindCall& call, std::shared_ptr<std::vector<FindDocument>> docs) {
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    const bool stop = call.step == FindStep::Stop;
    const FindStep step = call.step;
    auto join = std::make_shared<FindJoin>(
        [self, docs, stop, step, generation](const std::vector<cdp::Reply>& replies) {
            auto page = self.lock();
            if (!page || page->closed_ || page->generation_ != generation) {
                return;
            }
            if (stop) {
                page->RunNextFind();
                return;
            }
            for (size_t i = 0; i < replies.size() && i < docs->size(); ++i) {
                auto& doc = (*docs)[i];
                doc.searched = replies[i].ok && !replies[i].result.contains("exceptionDetails");
                doc.count = doc.searched ? FindResultOf(replies[i].result).count : 0;
                doc.place = PlaceOf(replies[i]);
            }
            std::vector<size_t> order = FrameOrder(*docs, page->targetId_);
            UINT32 total = 0;
            for (size_t i : order) {
                auto& doc = (*docs)[i];
                doc.first = total;
                doc.count = std::min<UINT32>(doc.count, COREWEBVIEW2_MAX_FIND_MATCHES - total);
                total += doc.count;
            }
            page->findIndex_ = page->StepFindIndex(*docs, order, step, total);
            page->ShowFindResult(docs, order);
        });
    findJoin_ = join;
    const std::string expression =
        stop ? FindExpression("stop", {}, -1)
             : FindExpression("search", findText_, call.step == FindStep::Start ? 1 : 0);
    for (size_t i = 0; i < docs->size(); ++i) {
        auto& doc = (*docs)[i];
        size_t slot = join->Add(doc.sessionId);
        cdp::Session* session = SessionOf(doc.sessionId);
        if (!session) {
            join->Fill(slot, cdp::Reply{});
            continue;
        }
        auto answer = [join, slot](const cdp::Reply& reply) { join->Fill(slot, reply); };
        doc.context = EngineWorldOf(doc.sessionId, doc.frameId);
        if (doc.context) {
            cdp::RuntimeEvaluateIn(*session, doc.context, expression, std::move(answer));
            continue;
        }
        // The document has not made its engine world yet (or its context event is still on its
        // way): asked for by name, the world is the one the document's own scripts run in.
        cdp::PageCreateIsolatedWorld(
            *session, doc.frameId, kEngineWorld,
            [self, docs, i, expression, answer](const cdp::Reply& reply) {
                auto page = self.lock();
                int context = reply.ok ? reply.result.value("executionContextId", 0) : 0;
                cdp::Session* session =
                    page && !page->closed_ ? page->SessionOf((*docs)[i].sessionId) : nullptr;
                if (!session || context == 0) {
                    answer(cdp::Reply{});
                    return;
                }
                (*docs)[i].context = context;
                cdp::RuntimeEvaluateIn(*session, context, expression, answer);
            });
    }
    join->Seal();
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

void Page::ShowFindResult(std::shared_ptr<std::vector<FindDocument>> docs,
                          const std::vector<size_t>& order) {
    UINT32 total = 0;
    size_t active = docs->size();
    for (size_t i : order) {
        const auto& doc = (*docs)[i];
        total += doc.count;
        if (findIndex_ >= 0 && static_cast<UINT32>(findIndex_) >= doc.first &&
            static_cast<UINT32>(findIndex_) < doc.first + doc.count) {
            active = i;
        }
    }
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    const INT32 index = findIndex_;
    auto join = std::make_shared<FindJoin>(
        [self, docs, active, total, index, generation](const std::vector<cdp::Reply>&) {
            auto page = self.lock();
            if (!page || page->closed_ || page->generation_ != generation) {
                return;
            }
            // The result is raised once the match is in view, frames and all.
            auto raise = [self, total, index, generation] {
                auto page = self.lock();
                if (!page || page->closed_ || page->generation_ != generation) {
                    return;
                }
                auto args = MakeCom<FindResultArgs>(total, index);
                page->findResultChanged.Invoke(page->Sender().Get(), args.Get());
                if (!page->closed_ && page->generation_ == generation) {
                    page->RunNextFind();
                }
            };
            if (active < docs->size()) {
                page->ScrollFrameIntoView(docs, active, 0, raise);
            } else {
                raise();
            }
        });
    findJoin_ = join;
    // Every document with matches shows its current one, or none when the current is elsewhere.
    for (size_t i : order) {
        const auto& doc = (*docs)[i];
        cdp::Session* session = SessionOf(doc.sessionId);
        if (doc.count == 0 || doc.context == 0 || !session) {
            continue;
        }
        int local = i == active ? index - static_cast<int>(doc.first) : -1;
        size_t slot = join->Add(doc.sessionId);
        cdp::RuntimeEvaluateIn(*session, doc.context, FindExpression("show", {}, local),
                               [join, slot](const cdp::Reply& reply) { join->Fill(slot, reply); });
    }
    join->Seal();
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
    const int generation = generation_;
    auto next = [self, docs, parent, depth, generation, done](const std::vector<cdp::Reply>&) {
        auto page = self.lock();
        if (!page || page->closed_ || page->generation_ != generation) {
            return;
        }
        if (parent < docs->size()) {
            page->ScrollFrameIntoView(docs, parent, depth + 1, done);
        } else {
            done();
        }
    };
    auto owned = std::make_shared<FindJoin>([self, ownerSession, generation, next,
                                             done](const std::vector<cdp::Reply>& owner) {
        auto page = self.lock();
        if (!page || page->closed_ || page->generation_ != generation) {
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

namespace {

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

} // namespace

} // namespace rt
