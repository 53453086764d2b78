// Find in page: the find script runs in the runtime's isolated world of every frame's document,
// out-of-process frames' included; their answers come back bounded and are joined in frame
// order into one count, with one current match that steps from frame to frame.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "page/find_rounds.h"
#include "page/page_scripts.h"

#include <algorithm>

namespace rt {

namespace {

// Carries the outcome of one finished find call to the host. Both numbers are set at construction
// and not changed afterwards, so args the host keeps still read the same after a later search.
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
    // Counted from 0 across the joined matches of all the documents in frame order, not within one
    // document; -1 when no match is current.
    INT32 index_;
};

// Builds a call of the find script by appending an argument list to it, so kFindScript has to be
// an expression that can be called. Dumping step and text as JSON quotes and escapes them, so a
// quote or backslash the user searches for stays inside its string literal. The replace handler
// matters for text that is not valid UTF-8: by default dump would throw on it.
std::string FindExpression(const std::string& step, const std::string& text, int index) {
    return std::string(kFindScript) + "(" + nlohmann::json(step).dump() + "," +
           nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "," + std::to_string(COREWEBVIEW2_MAX_FIND_MATCHES) + "," + std::to_string(index) + ")";
}

// The frame's place among its parent's frames in a search's answer; -1 when it has none.
int PlaceOf(const cdp::Reply& reply) {
    // The reply is checked level by level before it is read, because indexing a const JSON object
    // by a key it lacks is undefined in this library.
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
    // 0 to 1023 are kept; 1024 or a negative number gives -1, the same as a reply without a place.
    return place >= 0 && place < 1024 ? static_cast<int>(place) : -1;
}

} // namespace

// Reads one document's answer to the search script. A script that threw, a missing value or a
// count of zero or less gives the default result, so one bad frame adds no matches and does not
// stop the others from being joined.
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
    // Checked against the capped count, not the reported one: with a report of 5 matches, index 4
    // is kept and index 5 becomes -1, and an index beyond the cap is dropped too.
    result.index =
        index >= 0 && index < static_cast<long long>(result.count) ? static_cast<INT32>(index) : -1;
    return result;
}

// Tells the running round that a session's answers are not to be waited for. The local copy keeps
// the join alive during the call, since a round that ends here may reach RunNextFind, which resets
// findJoin_.
void Page::DropFromFind(const std::string& sessionId) {
    if (auto join = findJoin_) {
        join->DropSession(sessionId);
    }
}

// Queues the call and returns at once; S_OK means accepted, not found. The result comes later
// through findResultChanged. One call runs at a time, and the others wait in findQueue_.
HRESULT Page::Find(FindStep step, const std::wstring& text) {
    if (closed_) {
        return kClosed;
    }
    // A new search or the end of one makes the steps still waiting pointless.
    if (step == FindStep::Start || step == FindStep::Stop) {
        // Drops waiting calls only. One already running goes on and finds out in ShowFindResult
        // that it has been overtaken.
        findQueue_.clear();
    }
    FindCall call;
    call.step = step;
    if (step == FindStep::Start) {
        call.text = Narrow(text);
    }
    findQueue_.push_back(std::move(call));
    // A call of a target the page has since left waits for answers that will not come, and so
    // may one of a renderer that hung or went: a later call does not wait for it for ever.
    if (!findRunning_ || findGeneration_ != generation_ ||
        GetTickCount64() - findStartedAt_ > kMostFindWaitMs) {
        RunNextFind();
    }
    return S_OK;
}

// Ends the current call, if any, and starts the next one. A call goes through three rounds, each
// with its own FindJoin: frame trees here, the search in FindInDocuments, the highlighting in
// ShowFindResult. Each way a call can end while it still has its turn must come back here, or
// findRunning_ stays set and the queue stands still until Find's time limit passes.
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
    findStartedAt_ = GetTickCount64();
    // Callbacks carry the epoch they were started under, so late answers to an abandoned call are
    // turned away by IsFindTurn instead of mixing with this one's.
    ++findEpoch_;
    if (call.step == FindStep::Start) {
        // Kept after the call ends, because Next and Previous bring no text of their own and
        // search for this one again.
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
        // The position in this list is also the slot in the join, which is how trees[i] is matched
        // to sessions[i] later. The callback holds a copy, so frames coming or going meanwhile do
        // not shift the pairing.
        sessions.push_back(sessionId);
    }
    std::weak_ptr<Page> self = weak_from_this();
    const FindTurn turn{findEpoch_, generation_};
    auto join = std::make_shared<FindJoin>(
        [self, call, sessions, turn](const std::vector<cdp::Reply>& trees) {
            auto page = self.lock();
            if (!page || page->closed_ || !page->IsFindTurn(turn)) {
                return;
            }
            auto docs = std::make_shared<std::vector<FindDocument>>();
            for (size_t i = 0; i < trees.size() && i < sessions.size(); ++i) {
                if (!trees[i].ok || !trees[i].result.contains("frameTree")) {
                    // A session that gave no tree only loses its own frames; the search goes on
                    // with the rest.
                    continue;
                }
                // Depth first, a frame before its frames, up to the bounds.
                std::vector<std::pair<const nlohmann::json*, int>> stack{
                    {&trees[i].result["frameTree"], 0}};
                // The limit counts documents over all sessions together, as docs is shared by the
                // outer loop.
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
                        // Pushed last to first, because the stack hands back the latest: for
                        // children A, B, C, A comes off first and its whole subtree is listed
                        // before B.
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
            // A session that is gone still has its slot filled, with a failed reply, so that the
            // round does not wait for it.
            join->Fill(slot, cdp::Reply{});
        }
    }
    join->Seal();
}

// The second round: runs the script in each listed document, then joins the counts. Next and
// Previous search afresh too, so the totals follow a page that changed since the last step. Stop
// asks the documents to clean up and raises no result.
void Page::FindInDocuments(const FindCall& call, std::shared_ptr<std::vector<FindDocument>> docs) {
    std::weak_ptr<Page> self = weak_from_this();
    const FindTurn turn{findEpoch_, generation_};
    const bool stop = call.step == FindStep::Stop;
    const FindStep step = call.step;
    auto join = std::make_shared<FindJoin>(
        [self, docs, stop, step, turn](const std::vector<cdp::Reply>& replies) {
            auto page = self.lock();
            if (!page || page->closed_ || !page->IsFindTurn(turn)) {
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
                // Counts of 3, 0 and 2 give first values of 0, 3 and 3 and a total of 5. The cap
                // is spent in frame order: with room for 10 more, a document reporting 25 keeps 10
                // and later ones get 0. As total cannot pass the cap, the unsigned subtraction
                // does not wrap.
                doc.first = total;
                doc.count = std::min<UINT32>(doc.count, COREWEBVIEW2_MAX_FIND_MATCHES - total);
                total += doc.count;
            }
            // Must be set before ShowFindResult, which works out the current document from it.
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
                // The page may have closed or the frame's session gone while the world was being
                // made, so both are looked up again here rather than captured. Failure still
                // answers, to fill the slot.
                auto page = self.lock();
                int context = reply.ok ? reply.result.value("executionContextId", 0) : 0;
                cdp::Session* session =
                    page && !page->closed_ ? page->SessionOf((*docs)[i].sessionId) : nullptr;
                if (!session || context == 0) {
                    answer(cdp::Reply{});
                    return;
                }
                (*docs)[i].context = context;
                // The context was stored in the shared list first because ShowFindResult runs its
                // script in the same world and skips documents whose context is 0.
                cdp::RuntimeEvaluateIn(*session, context, expression, answer);
            });
    }
    join->Seal();
}

void Page::ShowFindResult(std::shared_ptr<std::vector<FindDocument>> docs,
                          const std::vector<size_t>& order) {
    UINT32 total = 0;
    // One past the last document stands for no current match.
    size_t active = docs->size();
    for (size_t i : order) {
        const auto& doc = (*docs)[i];
        total += doc.count;
        // The sign is tested before the cast, as -1 would turn into a huge unsigned number.
        if (findIndex_ >= 0 && static_cast<UINT32>(findIndex_) >= doc.first &&
            static_cast<UINT32>(findIndex_) < doc.first + doc.count) {
            active = i;
        }
    }
    std::weak_ptr<Page> self = weak_from_this();
    const FindTurn turn{findEpoch_, generation_};
    const INT32 index = findIndex_;
    auto join = std::make_shared<FindJoin>(
        [self, docs, active, total, index, turn](const std::vector<cdp::Reply>&) {
            auto page = self.lock();
            if (!page || page->closed_ || !page->IsFindTurn(turn)) {
                return;
            }
            // A new search or Stop waiting behind this call makes its result stale: the bar shows
            // the later call's, and the view is not scrolled to a match on its way out.
            if (!page->findQueue_.empty() && page->findQueue_.front().step != FindStep::Next &&
                page->findQueue_.front().step != FindStep::Previous) {
                // Looking at the front of the queue is enough: Find empties it before adding a
                // Start or Stop, so such a call has nothing ahead of it.
                page->RunNextFind();
                return;
            }
            // The result is raised once the match is in view, frames and all.
            auto raise = [self, total, index, turn] {
                auto page = self.lock();
                if (!page || page->closed_ || !page->IsFindTurn(turn)) {
                    return;
                }
                auto args = MakeCom<FindResultArgs>(total, index);
                page->findResultChanged.Invoke(page->Sender().Get(), args.Get());
                // The handler is host code and may close the page or call Find. Such a Find
                // normally just queues, as findRunning_ is still set; if it did start a new call,
                // the turn has changed and starting another here would cut that one off.
                if (!page->closed_ && page->IsFindTurn(turn)) {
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
        // Turns the page-wide index into the document's own: index 4 in a document whose first is
        // 3 is its match 1.
        int local = i == active ? index - static_cast<int>(doc.first) : -1;
        size_t slot = join->Add(doc.sessionId);
        cdp::RuntimeEvaluateIn(*session, doc.context, FindExpression("show", {}, local),
                               [join, slot](const cdp::Reply& reply) { join->Fill(slot, reply); });
    }
    // With no matches the loop adds no slot, and this call alone is left to bring on the callback
    // that reports a count of 0.
    join->Seal();
}

} // namespace rt
