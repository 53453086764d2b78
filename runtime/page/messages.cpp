// What the documents tell the runtime through its bindings (web messages, permission requests,
// the title, cursor and context menu requests the engine helper reports), and the certificate
// errors they raise.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "core/json_bounds.h"
#include "objects/event_args.h"
#include "page/page_scripts.h"
#include "page/permissions.h"

namespace rt {

namespace {

// The largest web message a page may post; no real one comes near it.
constexpr size_t kMostWebMessageBytes = 32u << 20;
// The largest report of the engine helper: a context menu's selection of up to a million
// characters, each escaped at worst, and its addresses.
constexpr size_t kMostEngineReportBytes = 16u << 20;

} // namespace

void Page::OnBindingCalled(const nlohmann::json& params) {
    std::string name = params.value("name", std::string());
    std::string payload = params.value("payload", std::string());
    int contextId = params.value("executionContextId", 0);
    auto context = contexts_.find(contextId);
    bool mainFrame = context != contexts_.end() && context->second.frameId == targetId_;
    if (name == kPermissionBinding) {
        if (context != contexts_.end() && context->second.world.empty()) {
            OnPermissionAsked(session_->Id(), contextId, context->second.origin, payload);
        }
        return;
    }
    if (name == kEngineBinding) {
        if (context == contexts_.end() || context->second.world != kEngineWorld) {
            return;
        }
        if (mainFrame) {
            OnEngineReport(payload, contextId);
        } else {
            // A frame's menu requests and cursor shapes count wherever it comes from; where its
            // links go only for a frame of the page's own origin.
            const bool linksCount =
                !context->second.origin.empty() && context->second.origin == MainFrameOrigin();
            OnFrameEngineReport({{}, context->second.frameId, contextId}, payload, linksCount);
        }
        return;
    }
    if (name != kMessageBinding || !mainFrame || !context->second.world.empty() ||
        !settings_.webMessageEnabled) {
        return;
    }
    // A message past the bounds is dropped whole: writing it out would recurse past the stack.
    if (payload.size() > kMostWebMessageBytes || !JsonDepthWithin(payload)) {
        return;
    }
    // The binding is reachable by the page itself: anything that is not JSON arrives as a
    // JSON string holding the text.
    auto parsed = nlohmann::json::parse(payload, nullptr, false);
    std::string json =
        parsed.is_discarded()
            ? nlohmann::json(payload).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
            : parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Only the main frame's current document can post (its context is dropped when it goes),
    // so the page's address is the sender's.
    auto args = MakeCom<WebMessageArgs>(Widen(json), source_);
    webMessageReceived.Invoke(Sender().Get(), args.Get());
}

namespace {

// The helper's report { kind, value }, or null when it is past the bounds or no report.
nlohmann::json ReadEngineReport(const std::string& payload) {
    if (payload.size() > kMostEngineReportBytes || !JsonDepthWithin(payload)) {
        return nullptr;
    }
    auto report = nlohmann::json::parse(payload, nullptr, false);
    if (!report.is_object() || !report.contains("value")) {
        return nullptr;
    }
    return report;
}

} // namespace

void Page::OnFrameEngineReport(const MenuSource& source, const std::string& payload,
                               bool linksCount) {
    auto report = ReadEngineReport(payload);
    if (!report.is_object()) {
        return;
    }
    std::string kind = report.value("kind", std::string());
    if (kind == "link") {
        if (linksCount) {
            OnLinkReport(report["value"]);
        }
        return;
    }
    if (kind == "contextmenu") {
        OnContextMenuReport(report["value"], source);
    } else if (kind == "cursor" && report["value"].is_string() && onCursor) {
        // The pointer over a frame moves over the frame's document alone, which says its shape.
        onCursor(report["value"].get_ref<const std::string&>());
    }
}

void Page::OnEngineReport(const std::string& payload, int contextId) {
    auto report = ReadEngineReport(payload);
    if (!report.is_object()) {
        return;
    }
    std::string kind = report.value("kind", std::string());
    if (kind == "link") {
        OnLinkReport(report["value"]);
        return;
    }
    if (kind == "contextmenu") {
        OnContextMenuReport(report["value"], {{}, targetId_, contextId});
        return;
    }
    if (!report["value"].is_string()) {
        return;
    }
    const std::string& value = report["value"].get_ref<const std::string&>();
    if (kind == "fullscreen") {
        SetFullScreen(!value.empty());
    } else if (kind == "title") {
        titleReported_ = true;
        SetTitle(Widen(value));
    } else if (kind == "cursor" && onCursor) {
        onCursor(value);
    }
}

void Page::SetTitle(const std::wstring& title) {
    if (title == title_) {
        return;
    }
    title_ = title;
    documentTitleChanged.Invoke(Sender().Get(), nullptr);
}

void Page::OnCertificateError(const nlohmann::json& /*params*/) {
    auto args = MakeCom<ServerCertificateErrorArgs>();
    certificateErrorDetected.Invoke(Sender().Get(), args.Get());
}

} // namespace rt
