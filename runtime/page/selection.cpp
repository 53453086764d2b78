// Copy and cut from the keyboard: the selection of the document that holds the keyboard, in the
// main frame or in any frame, of the page's process or of its own.
#include "page/page_private.h"

#include "cdp/methods.h"
#include "page/page_scripts.h"
#include "view/text_input.h"

namespace rt {

namespace {

// The text a script's reply returned; nothing for null, a failure or anything but text.
bool ReplyText(const cdp::Reply& reply, std::string* text) {
    if (!reply.ok) {
        return false;
    }
    auto result = reply.result.find("result");
    if (result == reply.result.end() || !result->is_object()) {
        return false;
    }
    auto value = result->find("value");
    if (value == result->end() || !value->is_string()) {
        return false;
    }
    *text = value->get<std::string>();
    return true;
}

} // namespace

void Page::ReadFocusedSelection(bool cut, std::function<void(const std::string& text)> done) {
    if (closed_ || !done) {
        return;
    }
    // Every document is asked in the runtime's world, which sees the document's focus and
    // selection and none of the page's own changes to them. Only the one holding the keyboard
    // itself answers with text (and cuts); the others answer null.
    std::vector<std::pair<cdp::Session*, int>> documents;
    for (const auto& [id, context] : contexts_) {
        if (context.world == kEngineWorld) {
            documents.emplace_back(session_.get(), id);
        }
    }
    for (const auto& [sessionId, frame] : frames_) {
        for (const auto& [id, frameId] : frame.engineWorlds) {
            documents.emplace_back(frame.session.get(), id);
        }
    }
    struct Asking {
        size_t waiting = 0;
        bool answered = false;
        bool cut = false;
        std::function<void(const std::string&)> done;
    };
    auto asking = std::make_shared<Asking>();
    asking->waiting = documents.size();
    asking->cut = cut;
    asking->done = std::move(done);
    std::weak_ptr<Page> self = weak_from_this();
    // No document said it holds the keyboard (its world not there yet, or focus not known):
    // the main frame's document, walking into frames of its own origin, as a last resort.
    auto lastResort = [self, asking] {
        auto page = self.lock();
        if (!page || page->closed_) {
            return;
        }
        cdp::RuntimeEvaluate(*page->session_, SelectionScript(asking->cut),
                             [asking](const cdp::Reply& reply) {
                                 std::string text;
                                 if (ReplyText(reply, &text)) {
                                     asking->done(text);
                                 }
                             });
    };
    if (documents.empty()) {
        lastResort();
        return;
    }
    const std::string script = FocusedDocumentSelectionScript(cut);
    for (const auto& [session, contextId] : documents) {
        cdp::RuntimeEvaluateIn(*session, contextId, script,
                               [asking, lastResort](const cdp::Reply& reply) {
                                   std::string text;
                                   if (!asking->answered && ReplyText(reply, &text)) {
                                       asking->answered = true;
                                       asking->done(text);
                                   }
                                   if (--asking->waiting == 0 && !asking->answered) {
                                       lastResort();
                                   }
                               });
    }
}

} // namespace rt
