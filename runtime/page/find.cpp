// Find in page: the find script runs in the runtime's isolated world of the main frame, which
// reaches the frames of the same origin; its answer comes back bounded and raises the result.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "page/page_scripts.h"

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

const char* StepName(FindStep step) {
    switch (step) {
    case FindStep::Start:
        return "start";
    case FindStep::Next:
        return "next";
    case FindStep::Previous:
        return "previous";
    case FindStep::Stop:
        break;
    }
    return "stop";
}

} // namespace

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
    for (const auto& [id, context] : contexts_) {
        if (context.frameId == targetId_ && context.world == kEngineWorld) {
            return id;
        }
    }
    return 0;
}

HRESULT Page::Find(FindStep step, const std::wstring& text) {
    if (closed_) {
        return kClosed;
    }
    std::string expression = std::string(kFindScript) + "(" +
                             nlohmann::json(StepName(step)).dump() + "," +
                             nlohmann::json(Narrow(text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             "," + std::to_string(COREWEBVIEW2_MAX_FIND_MATCHES) + ")";
    // Answers of a call overtaken by a later one are dropped: the bar shows the last call's.
    int call = ++findCalls_;
    std::weak_ptr<Page> self = weak_from_this();
    auto answer = [self, call, step](const cdp::Reply& reply) {
        auto page = self.lock();
        if (!page || page->closed_ || step == FindStep::Stop || call < page->findAnswered_) {
            return;
        }
        page->findAnswered_ = call;
        FindResult result = reply.ok ? FindResultOf(reply.result) : FindResult{};
        auto args = MakeCom<FindResultArgs>(result.count, result.index);
        page->findResultChanged.Invoke(page->Sender().Get(), args.Get());
    };
    if (int context = EngineWorldOfMainFrame()) {
        cdp::RuntimeEvaluateIn(*session_, context, expression, std::move(answer));
        return S_OK;
    }
    // The document has not made its engine world yet (or its context event is still on its way):
    // asked for by name, the world is the one the document's own scripts run in.
    cdp::PageCreateIsolatedWorld(
        *session_, targetId_, kEngineWorld,
        [self, expression, answer](const cdp::Reply& reply) mutable {
            auto page = self.lock();
            int context = reply.ok ? reply.result.value("executionContextId", 0) : 0;
            if (!page || page->closed_ || context == 0) {
                answer(cdp::Reply{});
                return;
            }
            cdp::RuntimeEvaluateIn(*page->session_, context, expression, std::move(answer));
        });
    return S_OK;
}

} // namespace rt
