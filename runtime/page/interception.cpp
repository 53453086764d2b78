#include "page/interception.h"

#include "browser/launcher.h"
#include "cdp/methods.h"
#include "objects/web_resource.h"

#include <algorithm>
#include <cctype>

namespace rt {

namespace {

constexpr size_t kDocumentsKept = 16;

// Chromium's resource types by the host's resource context.
std::vector<const char*> ResourceTypesOf(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    switch (context) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT:
        return {"Document"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET:
        return {"Stylesheet"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE:
        return {"Image"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA:
        return {"Media"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT:
        return {"Font"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT:
        return {"Script"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST:
        return {"XHR"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH:
        return {"Fetch"};
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER:
        return {"TextTrack", "EventSource",        "WebSocket", "Manifest", "SignedExchange",
                "Ping",      "CSPViolationReport", "Preflight", "Prefetch", "FedCM",
                "Other"};
    default:
        return {};
    }
}

// Chromium's resource type of a paused request as the host's kinds.
COREWEBVIEW2_WEB_RESOURCE_KIND KindOf(const std::string& type, bool mainFrame) {
    if (type == "Document")
        return mainFrame ? COREWEBVIEW2_WEB_RESOURCE_KIND_MAIN_DOCUMENT
                         : COREWEBVIEW2_WEB_RESOURCE_KIND_FRAME_DOCUMENT;
    static const std::pair<const char*, COREWEBVIEW2_WEB_RESOURCE_KIND> kinds[] = {
        {"Stylesheet", COREWEBVIEW2_WEB_RESOURCE_KIND_STYLESHEET},
        {"Image", COREWEBVIEW2_WEB_RESOURCE_KIND_IMAGE},
        {"Media", COREWEBVIEW2_WEB_RESOURCE_KIND_MEDIA},
        {"Font", COREWEBVIEW2_WEB_RESOURCE_KIND_FONT},
        {"Script", COREWEBVIEW2_WEB_RESOURCE_KIND_SCRIPT},
        {"XHR", COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST},
        {"Fetch", COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST},
        {"EventSource", COREWEBVIEW2_WEB_RESOURCE_KIND_XML_HTTP_REQUEST},
        {"WebSocket", COREWEBVIEW2_WEB_RESOURCE_KIND_WEBSOCKET},
        {"Ping", COREWEBVIEW2_WEB_RESOURCE_KIND_PING},
    };
    for (const auto& [name, kind] : kinds) {
        if (type == name)
            return kind;
    }
    return COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER;
}

bool IsResponseStage(const nlohmann::json& params) {
    return params.contains("responseStatusCode") || params.contains("responseErrorReason");
}

std::string WithoutFragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

bool SameHeaderName(const std::string& a, const char* b) {
    size_t length = std::char_traits<char>::length(b);
    return a.size() == length && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

nlohmann::json FetchPatternsFor(const std::wstring& uri,
                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    // Chromium's patterns know '*' and '?' as the host's do; a backslash escapes there.
    std::string pattern;
    for (char c : Narrow(uri)) {
        if (c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    if (context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL) {
        return nlohmann::json::array({{{"urlPattern", pattern}}});
    }
    auto types = ResourceTypesOf(context);
    if (types.empty()) {
        return nullptr;
    }
    nlohmann::json patterns = nlohmann::json::array();
    for (const char* type : types) {
        patterns.push_back({{"urlPattern", pattern}, {"resourceType", type}});
    }
    return patterns;
}

HRESULT Interception::AddFilter(const std::wstring& uri,
                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    if (uri.empty()) {
        return E_INVALIDARG;
    }
    auto patterns = FetchPatternsFor(uri, context);
    if (!patterns.is_array()) {
        return E_INVALIDARG;
    }
    for (auto& pattern : patterns) {
        if (std::find(filterPatterns_.begin(), filterPatterns_.end(), pattern) ==
            filterPatterns_.end()) {
            filterPatterns_.push_back(std::move(pattern));
        }
    }
    EnableEverywhere();
    return S_OK;
}

void Interception::WatchDocumentResponses() {
    if (documentResponses_) {
        return;
    }
    documentResponses_ = true;
    EnableEverywhere();
}

nlohmann::json Interception::Patterns() const {
    nlohmann::json patterns = filterPatterns_;
    if (documentResponses_) {
        patterns.push_back(
            {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}});
    }
    return patterns;
}

void Interception::EnableEverywhere() {
    auto connection = connection_.lock();
    if (!connection) {
        return;
    }
    auto patterns = Patterns();
    for (const auto& sessionId : sessions_) {
        cdp::FetchEnable(*connection, sessionId, patterns);
    }
}

void Interception::Attach(cdp::Session& session) {
    connection_ = session.SharedConnection();
    std::string sessionId = session.Id();
    if (std::find(sessions_.begin(), sessions_.end(), sessionId) == sessions_.end()) {
        sessions_.push_back(sessionId);
    }
    std::weak_ptr<Interception> self = weak_from_this();
    std::weak_ptr<cdp::Connection> weakConnection = session.SharedConnection();
    session.On("Fetch.requestPaused",
               [self, weakConnection, sessionId](const nlohmann::json& params) {
                   auto connection = weakConnection.lock();
                   if (!connection) {
                       return;
                   }
                   if (auto interception = self.lock()) {
                       interception->OnPaused(*connection, sessionId, params);
                   } else {
                       // The page is gone, its requests still wait.
                       cdp::FetchContinueRequest(*connection, sessionId,
                                                 params.value("requestId", std::string()));
                   }
               });
    if (!filterPatterns_.empty() || documentResponses_) {
        cdp::FetchEnable(session.Conn(), sessionId, Patterns());
    }
}

void Interception::Detach(const std::string& sessionId) {
    std::erase(sessions_, sessionId);
}

void Interception::OnPaused(cdp::Connection& connection, const std::string& sessionId,
                            const nlohmann::json& params) {
    std::string requestId = params.value("requestId", std::string());
    if (requestId.empty()) {
        return;
    }
    if (IsResponseStage(params)) {
        // Only document responses pause there, for their headers.
        RememberDocument(params);
        cdp::FetchContinueRequest(connection, sessionId, requestId);
        return;
    }
    const auto request = params.value("request", nlohmann::json::object());
    std::string url = request.is_object() ? request.value("url", std::string()) +
                                                request.value("urlFragment", std::string())
                                          : std::string();
    const bool mainFrame =
        !mainFrameId_.empty() && params.value("frameId", std::string()) == mainFrameId_;
    auto args = MakeCom<WebResourceRequestedArgs>(
        Widen(url), KindOf(params.value("resourceType", std::string()), mainFrame));
    // Whatever the handlers do, the request is answered below.
    try {
        raise_(args.Get());
    } catch (...) {
    }
    const auto& response = args->Response();
    if (!response) {
        cdp::FetchContinueRequest(connection, sessionId, requestId);
        return;
    }
    std::weak_ptr<cdp::Connection> weakConnection = connection_;
    cdp::FetchFulfillRequest(
        connection, sessionId, requestId, response->statusCode, response->reasonPhrase,
        response->headers, response->body,
        [weakConnection, sessionId, requestId](const cdp::Reply& reply) {
            // A response Chromium refuses (a malformed header, an impossible status) fails the
            // request: letting it through would reach the server the host meant to keep away.
            if (auto connection = weakConnection.lock(); connection && !reply.ok) {
                cdp::FetchFailRequest(*connection, sessionId, requestId, "Failed");
            }
        });
}

void Interception::RememberDocument(const nlohmann::json& params) {
    if (!documentResponses_) {
        return;
    }
    DocumentResponse document;
    document.frameId = params.value("frameId", std::string());
    const auto request = params.value("request", nlohmann::json::object());
    document.url = WithoutFragment(request.is_object() ? request.value("url", std::string()) : "");
    const auto headers = params.value("responseHeaders", nlohmann::json::array());
    for (const auto& header : headers) {
        if (header.is_object() &&
            SameHeaderName(header.value("name", std::string()), "content-disposition")) {
            document.contentDisposition = header.value("value", std::string());
            break;
        }
    }
    documents_.push_front(std::move(document));
    if (documents_.size() > kDocumentsKept) {
        documents_.pop_back();
    }
}

std::string Interception::ContentDisposition(const std::string& frameId,
                                             const std::string& url) const {
    std::string wanted = WithoutFragment(url);
    const DocumentResponse* anyFrame = nullptr;
    for (const auto& document : documents_) {
        if (document.url != wanted) {
            continue;
        }
        if (document.frameId == frameId) {
            return document.contentDisposition;
        }
        if (!anyFrame) {
            anyFrame = &document;
        }
    }
    return anyFrame ? anyFrame->contentDisposition : std::string();
}

} // namespace rt
