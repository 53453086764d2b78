// The host's scripts: ExecuteScript, and the scripts that run in every new document of the page
// and of its out-of-process frames.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "objects/script_result.h"

#include <algorithm>

namespace rt {

std::string EvaluationResultJson(const nlohmann::json& result) {
    if (result.contains("exceptionDetails")) {
        return "null";
    }
    const auto& remote = result.contains("result") ? result["result"] : nlohmann::json();
    if (!remote.is_object()) {
        return "null";
    }
    if (remote.contains("value")) {
        return remote["value"].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // NaN, Infinity and the like have no JSON form; -0 is written as 0, as JSON.stringify does.
    if (remote.value("unserializableValue", std::string()) == "-0") {
        return "0";
    }
    return "null";
}

HRESULT Page::EvaluateForHost(const std::wstring& script,
                              std::function<void(const cdp::Reply&)> done) {
    if (closed_) {
        return kClosed;
    }
    cdp::RuntimeEvaluate(*session_, Narrow(script), std::move(done));
    return S_OK;
}

HRESULT Page::ExecuteScript(const std::wstring& script,
                            ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler) {
    return EvaluateForHost(script, [handler](const cdp::Reply& reply) {
        if (!handler) {
            return;
        }
        if (!reply.ok) {
            handler->Invoke(E_FAIL, L"null");
            return;
        }
        std::wstring json = Widen(EvaluationResultJson(reply.result));
        handler->Invoke(S_OK, json.c_str());
    });
}

// The exception of an evaluation that threw (or did not parse), its texts bounded: a page can
// throw a message of any size.
ComPtr<ICoreWebView2ScriptException> EvaluationException(const nlohmann::json& details) {
    constexpr size_t kMaxText = 2000;
    auto bounded = [](std::string text) {
        return Widen(text.size() > kMaxText ? text.substr(0, kMaxText) : text);
    };
    const auto number = [&](const char* key) {
        const auto& value = details.contains(key) ? details[key] : nlohmann::json();
        return value.is_number_unsigned() ? static_cast<UINT32>(value.get<uint64_t>()) : 0u;
    };
    const auto& thrown = details.contains("exception") && details["exception"].is_object()
                             ? details["exception"]
                             : nlohmann::json::object();
    std::string name = thrown.value("className", std::string());
    // An error's description is "Name: message" and then its stack; a thrown value of no class
    // is described as it is.
    std::string message = thrown.value("description", std::string());
    message = message.substr(0, message.find('\n'));
    if (!name.empty() && message.rfind(name + ": ", 0) == 0) {
        message = message.substr(name.size() + 2);
    }
    if (message.empty()) {
        message = details.value("text", std::string());
    }
    return MakeCom<ScriptException>(number("lineNumber"), number("columnNumber"), bounded(name),
                                    bounded(message));
}

HRESULT Page::ExecuteScriptWithResult(
    const std::wstring& script,
    ComPtr<ICoreWebView2ExecuteScriptWithResultCompletedHandler> handler) {
    return EvaluateForHost(script, [handler](const cdp::Reply& reply) {
        if (!handler) {
            return;
        }
        if (!reply.ok) {
            handler->Invoke(E_FAIL, nullptr);
            return;
        }
        ComPtr<ICoreWebView2ScriptException> exception;
        if (reply.result.contains("exceptionDetails") &&
            reply.result["exceptionDetails"].is_object()) {
            exception = EvaluationException(reply.result["exceptionDetails"]);
        }
        auto result = MakeCom<ExecuteScriptResult>(Widen(EvaluationResultJson(reply.result)),
                                                   exception);
        handler->Invoke(S_OK, result.Get());
    });
}

HRESULT
Page::AddScript(const std::wstring& script,
                ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler) {
    if (closed_) {
        return kClosed;
    }
    // The host's id is ours, not Chromium's: the script outlives the sessions it is registered
    // in (out-of-process frames come and go, a new window's target replaces the page's own).
    static int lastScriptId = 0; // GUI thread only
    std::string id = "script-" + std::to_string(++lastScriptId);
    scripts_.push_back(UserScript{id, Narrow(script), {}, std::move(handler)});
    RegisterUserScript(*session_, scripts_.back());
    for (auto& [sessionId, frame] : frames_) {
        RegisterUserScript(*frame.session, scripts_.back());
    }
    return S_OK;
}

void Page::AddUserScripts(cdp::Session& session) {
    for (const auto& script : scripts_) {
        RegisterUserScript(session, script);
    }
}

void Page::RegisterUserScript(cdp::Session& session, const UserScript& script) {
    std::weak_ptr<Page> self = weak_from_this();
    std::string sessionId = session.Id();
    std::string id = script.id;
    cdp::PageAddScriptToEvaluateOnNewDocument(
        session, script.source, "", [self, sessionId, id](const cdp::Reply& reply) {
            auto page = self.lock();
            if (!page) {
                return;
            }
            auto script = std::find_if(page->scripts_.begin(), page->scripts_.end(),
                                       [&](const UserScript& s) { return s.id == id; });
            std::string identifier =
                reply.ok ? reply.result.value("identifier", std::string()) : std::string();
            if (script == page->scripts_.end()) {
                if (reply.ok && !page->closed_) {
                    // Removed before Chromium had it: take it out there too.
                    page->browser_->Conn()->Send(sessionId,
                                                 "Page.removeScriptToEvaluateOnNewDocument",
                                                 {{"identifier", identifier}});
                }
                return;
            }
            if (reply.ok) {
                script->sessionIds[sessionId] = identifier;
            }
            // The host hears once, from the page's own session: a session replaced meanwhile
            // says nothing, its successor has the script.
            bool current = sessionId == page->session_->Id();
            if (script->done && (reply.ok || current)) {
                auto done = std::move(script->done);
                if (!reply.ok) {
                    page->scripts_.erase(script);
                }
                std::wstring wideId = Widen(id);
                done->Invoke(reply.ok ? S_OK : E_FAIL, reply.ok ? wideId.c_str() : nullptr);
            }
        });
}

HRESULT Page::RemoveScript(const std::wstring& id) {
    if (closed_) {
        return kClosed;
    }
    std::string key = Narrow(id);
    auto script = std::find_if(scripts_.begin(), scripts_.end(),
                               [&](const UserScript& s) { return s.id == key; });
    if (script == scripts_.end()) {
        return S_OK;
    }
    for (auto& [sessionId, identifier] : script->sessionIds) {
        if (sessionId == session_->Id()) {
            cdp::PageRemoveScriptToEvaluateOnNewDocument(*session_, identifier);
        } else if (auto frame = frames_.find(sessionId); frame != frames_.end()) {
            cdp::PageRemoveScriptToEvaluateOnNewDocument(*frame->second.session, identifier);
        }
    }
    scripts_.erase(script);
    return S_OK;
}

} // namespace rt
