// Out-of-process frames and workers: each frame of another site has a session of its own, set up
// as the page's is; workers are only let run.
#include "page/page_private.h"

#include "page/page_scripts.h"
#include "page/permissions.h"

namespace rt {

// The page's own session is the parent here, written as an empty id, which SessionOf resolves to
// session_.
void Page::OnChildAttached(const nlohmann::json& params) {
    AttachChild(params, {});
}

// Records the frame under its session id, hooks its events, then sets the session up. The handlers
// keep only a weak page and the id, and look the frame up again on each event, because
// OnChildDetached may have erased it meanwhile.
void Page::AttachChild(const nlohmann::json& params, const std::string& parentSessionId) {
    std::string sessionId = params.value("sessionId", std::string());
    if (sessionId.empty()) {
        return;
    }
    // A missing targetInfo gives an empty type and so takes the branch below; past that branch
    // targetInfo is known to exist and can be indexed.
    std::string type = params.contains("targetInfo")
                           ? params["targetInfo"].value("type", std::string())
                           : std::string();
    if (type != "iframe") {
        // Workers and the like: nothing to set up, but they wait until told to run.
        browser_->Conn()->Send(sessionId, "Runtime.runIfWaitingForDebugger",
                               nlohmann::json::object());
        return;
    }
    auto& frame = frames_[sessionId];
    frame.targetId = params["targetInfo"].value("targetId", std::string());
    // ScrollFrameIntoView asks this session for the element that holds the frame, as that element
    // is in the parent's document.
    frame.parentSessionId = parentSessionId;
    frame.session = std::make_unique<cdp::Session>(browser_->Conn(), sessionId);
    // A frame of another site asks for permissions and opens windows on its own session.
    std::weak_ptr<Page> self = weak_from_this();
    frame.session->On("Runtime.executionContextCreated", [self,
                                                          sessionId](const nlohmann::json& event) {
        auto page = self.lock();
        if (!page || !event.contains("context")) {
            return;
        }
        auto frame = page->frames_.find(sessionId);
        if (frame != page->frames_.end()) {
            const auto& context = event["context"];
            // A context without auxData is taken for a default one and goes into origins. One with
            // isDefault false, frameId "F" and the name kEngineWorld is kept as engineWorlds[id] =
            // "F", which EngineWorldOf searches by frame to get the id back.
            const auto& aux = context.contains("auxData") ? context["auxData"] : nlohmann::json();
            int id = context.value("id", 0);
            if (aux.is_object() && !aux.value("isDefault", false)) {
                if (context.value("name", std::string()) == kEngineWorld) {
                    frame->second.engineWorlds[id] = aux.value("frameId", std::string());
                }
                // Other isolated worlds are recorded nowhere, so binding calls from them are
                // ignored below.
                return;
            }
            frame->second.origins[id] = context.value("origin", "");
        }
    });
    frame.session->On("Runtime.executionContextDestroyed",
                      [self, sessionId](const nlohmann::json& event) {
                          auto page = self.lock();
                          if (!page) {
                              return;
                          }
                          auto frame = page->frames_.find(sessionId);
                          if (frame != page->frames_.end()) {
                              // The id may be in either map, and erasing an absent key does
                              // nothing. An entry left behind would let EngineWorldOf return a
                              // context that is gone.
                              int id = event.value("executionContextId", 0);
                              frame->second.origins.erase(id);
                              frame->second.engineWorlds.erase(id);
                          }
                      });
    frame.session->On("Runtime.bindingCalled", [self, sessionId](const nlohmann::json& event) {
        auto page = self.lock();
        if (!page || page->closed_) {
            return;
        }
        auto frame = page->frames_.find(sessionId);
        int contextId = event.value("executionContextId", 0);
        std::string name = event.value("name", std::string());
        // A report counts only from a context recorded as an engine world; the same name called
        // from elsewhere is dropped.
        if (name == kEngineBinding && frame != page->frames_.end()) {
            auto world = frame->second.engineWorlds.find(contextId);
            if (world != frame->second.engineWorlds.end()) {
                page->OnFrameEngineReport({sessionId, world->second, contextId},
                                          event.value("payload", std::string()));
            }
            return;
        }
        if (name != kPermissionBinding) {
            return;
        }
        // Only default contexts may ask. The origin is the one recorded at the context's creation,
        // not one read from the payload, and the count check keeps the lookup from inserting an
        // empty origin.
        if (frame != page->frames_.end() && frame->second.origins.count(contextId)) {
            page->OnPermissionAsked(sessionId, contextId, frame->second.origins[contextId],
                                    event.value("payload", std::string()));
        }
    });
    // A frame of a third site inside this one attaches under this frame's session, paused.
    frame.session->On("Target.attachedToTarget", [self, sessionId](const nlohmann::json& event) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->AttachChild(event, sessionId);
        }
    });
    frame.session->On("Target.detachedFromTarget", [self](const nlohmann::json& event) {
        if (auto page = self.lock()) {
            page->OnChildDetached(event);
        }
    });
    frame.session->On("Page.windowOpen", [self](const nlohmann::json& event) {
        if (auto page = self.lock()) {
            // One slot serves the whole page, so a later open from another frame replaces the
            // earlier address.
            page->windowOpenUrl_ = event.value("url", std::string());
        }
    });
    frame.session->On("Page.frameRequestedNavigation", [self](const nlohmann::json& event) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->OnFrameRequestedNavigation(event);
        }
    });
    // Comes after the handlers, so that events the setup sets off find them in place.
    SetUpSession(*frame.session);
}

void Page::OnChildDetached(const nlohmann::json& params) {
    std::string sessionId = params.value("sessionId", std::string());
    DropFromFind(sessionId);
    interception_->Detach(sessionId);
    // Destroys the frame's session too; events still naming this id then find no entry and do
    // nothing.
    frames_.erase(sessionId);
    for (auto& script : scripts_) {
        script.sessionIds.erase(sessionId);
    }
}

} // namespace rt
