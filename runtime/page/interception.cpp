/*
 * Lets the host answer the page's requests in Chromium's place and take over documents of chosen
 * types. Filters and document types become Fetch patterns, which are sent to every attached
 * session whenever they change and to a new session when it attaches. Each pause then reaches
 * OnPaused, which splits on the stage: a request is shown to the host at once, while a document
 * response is remembered and, if its type was asked for, shown with its body. A paused request
 * waits in Chromium until it is continued, fulfilled or failed, so the paths end in one of these
 * while the connection lives.
 */
#include "page/interception.h"

#include "browser/launcher.h"
#include "cdp/methods.h"
#include "core/base64.h"
#include "objects/web_resource.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace rt {

namespace {

// Bounds documents_: the 17th remembered response pushes out the oldest.
constexpr size_t kDocumentsKept = 16;

// Chromium's resource types by the host's resource context.
std::vector<const char*> ResourceTypesOf(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    // An empty list means that the context has no Chromium type, and AddFilter then refuses it.
    // The context for all resources does not come here, as FetchPatternsFor handles it first.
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
        // One filter for this context becomes eleven patterns. It does not mirror KindOf: an
        // EventSource request is matched here but reported to the host as an XML HTTP request, and
        // WebSocket and Ping have kinds of their own.
        return {"TextTrack", "EventSource",        "WebSocket", "Manifest", "SignedExchange",
                "Ping",      "CSPViolationReport", "Preflight", "Prefetch", "FedCM",
                "Other"};
    default:
        return {};
    }
}

// Chromium's resource type of a paused request as the host's kinds.
COREWEBVIEW2_WEB_RESOURCE_KIND KindOf(const std::string& type, bool mainFrame) {
    // Document is the one type whose kind depends on the frame, so it is settled before the table.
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
    // Types outside the table, such as Manifest or TextTrack, and a missing type land here.
    return COREWEBVIEW2_WEB_RESOURCE_KIND_OTHER;
}

// Chromium sends the same event for both stages. A response carries a status, or an error reason
// when the load failed; a request carries neither.
bool IsResponseStage(const nlohmann::json& params) {
    return params.contains("responseStatusCode") || params.contains("responseErrorReason");
}

// With no '#', find gives npos and substr keeps the whole text: "page#top" becomes "page", and
// "page" stays as it is.
std::string WithoutFragment(const std::string& url) {
    return url.substr(0, url.find('#'));
}

// HTTP header names ignore case. The lengths are compared first so that std::equal cannot read
// past the end of b.
bool SameHeaderName(const std::string& a, const char* b) {
    size_t length = std::char_traits<char>::length(b);
    return a.size() == length && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast matters: tolower is undefined for negative values, which a plain char above 127
        // can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    // Blank text has to leave here, because substr throws when it is told to start at npos.
    if (first == std::string::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(" \t");
    // For " text/html " first is 1 and last is 9, so nine characters are kept.
    return text.substr(first, last - first + 1);
}

// The first value of a header of a paused response ("" when absent).
std::string ResponseHeader(const nlohmann::json& params, const char* name) {
    const auto headers = params.value("responseHeaders", nlohmann::json::array());
    if (!headers.is_array()) {
        return {};
    }
    // The first header of that name decides, even when its value is not a string: the answer is
    // then "" and later ones are not looked at.
    for (const auto& header : headers) {
        if (header.is_object() && SameHeaderName(header.value("name", std::string()), name)) {
            const auto& value = header["value"];
            return value.is_string() ? value.get<std::string>() : std::string();
        }
    }
    return {};
}

// A paused response's body as bytes; nullopt when Chromium's reply holds none.
std::optional<std::string> BodyOf(const nlohmann::json& result) {
    // An empty body is still a body: it comes back as an empty string, not as nullopt, and the
    // host is offered the document.
    if (!result.is_object() || !result.contains("body") || !result["body"].is_string()) {
        return std::nullopt;
    }
    const std::string& body = result["body"].get_ref<const std::string&>();
    if (!result.value("base64Encoded", false)) {
        return body;
    }
    // Text that does not decode counts as no body, so OfferDocument lets the response through
    // instead of offering damaged bytes.
    auto bytes = DecodeBase64(body);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

// Answers a paused request with the host's response.
void Fulfill(const std::weak_ptr<cdp::Connection>& weakConnection, cdp::Connection& connection,
             const std::string& sessionId, const std::string& requestId,
             const WebResourceResponse& response,
             const std::vector<std::pair<std::string, std::string>>& moreHeaders = {}) {
    // The headers are copied, so the host's response object stays as it was. The additions go at
    // the end as entries of their own, which lets several Set-Cookie headers stand side by side.
    auto headers = response.headers;
    headers.insert(headers.end(), moreHeaders.begin(), moreHeaders.end());
    cdp::FetchFulfillRequest(
        connection, sessionId, requestId, response.statusCode, response.reasonPhrase, headers,
        response.body, [weakConnection, sessionId, requestId](const cdp::Reply& reply) {
            // A response Chromium refuses (a malformed header, an impossible status) fails the
            // request: letting it through would reach the server the host meant to keep away.
            if (auto connection = weakConnection.lock(); connection && !reply.ok) {
                cdp::FetchFailRequest(*connection, sessionId, requestId, "Failed");
            }
        });
}

} // namespace

// Drops the parameters, so "Text/HTML; charset=utf-8" gives "text/html". Both the host's types and
// the server's pass through here, which is what makes them comparable.
std::string MimeTypeOf(const std::string& contentType) {
    return Lower(Trimmed(contentType.substr(0, contentType.find(';'))));
}

// "Attachment; filename=a.pdf" is one; "inline" and an absent header are not.
bool IsAttachment(const std::string& contentDisposition) {
    return Lower(Trimmed(contentDisposition.substr(0, contentDisposition.find(';')))) ==
           "attachment";
}

// Tells whether a paused response is a document that the host asked to take over. All the tests
// must pass, and mimeType is written only when the answer is true.
bool OffersDocument(const nlohmann::json& params, const std::vector<std::string>& types,
                    std::string* mimeType) {
    if (types.empty() || !params.is_object() || params.value("resourceType", "") != "Document") {
        return false;
    }
    // A failed load has an error reason and no status; the null used in its place fails the
    // integer test below.
    const auto& status =
        params.contains("responseStatusCode") ? params["responseStatusCode"] : nlohmann::json();
    // Only 2xx responses carry the document itself: a 302 or a 404 goes on to the view untouched.
    if (!status.is_number_integer() || status.get<int>() < 200 || status.get<int>() > 299) {
        return false;
    }
    if (IsAttachment(ResponseHeader(params, "content-disposition"))) {
        return false;
    }
    // A document to show is asked for as a page, with an Accept header that names HTML; a link's
    // download attribute fetches with none, and what it fetches is a download.
    const auto request = params.value("request", nlohmann::json::object());
    const auto requestHeaders =
        request.is_object() ? request.value("headers", nlohmann::json::object()) : nlohmann::json();
    bool asksForPage = false;
    if (requestHeaders.is_object()) {
        for (const auto& [name, value] : requestHeaders.items()) {
            if (SameHeaderName(name, "accept") && value.is_string() &&
                Lower(value.get<std::string>()).find("text/html") != std::string::npos) {
                asksForPage = true;
            }
        }
    }
    if (!asksForPage) {
        return false;
    }
    std::string type = MimeTypeOf(ResponseHeader(params, "content-type"));
    if (type.empty() || std::find(types.begin(), types.end(), type) == types.end()) {
        return false;
    }
    if (mimeType) {
        *mimeType = type;
    }
    return true;
}

// Gives an array of patterns, or null when the context has no resource type; the caller tells them
// apart with is_array.
nlohmann::json FetchPatternsFor(const std::wstring& uri,
                                COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    // Chromium's patterns know '*' and '?' as the host's do; a backslash escapes there.
    std::string pattern;
    for (char c : Narrow(uri)) {
        // A backslash in the host's filter is meant literally, so a\b is sent as a\\b. The
        // wildcards pass through unchanged.
        if (c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    // A pattern without a resourceType matches every type, and one without a requestStage pauses
    // before the request is sent.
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
    // Patterns are compared as whole JSON values, so adding the same filter twice leaves one copy.
    // The same address with another resource type is a different pattern.
    for (auto& pattern : patterns) {
        if (std::find(filterPatterns_.begin(), filterPatterns_.end(), pattern) ==
            filterPatterns_.end()) {
            filterPatterns_.push_back(std::move(pattern));
        }
    }
    EnableEverywhere();
    return S_OK;
}

HRESULT Interception::AddDocumentType(const std::wstring& mimeType) {
    std::string type = MimeTypeOf(Narrow(mimeType));
    if (type.empty() || type.find('/') == std::string::npos) {
        return E_INVALIDARG;
    }
    if (std::find(documentTypes_.begin(), documentTypes_.end(), type) == documentTypes_.end()) {
        documentTypes_.push_back(type);
    }
    // Only the first type has to change what Chromium pauses: the response pattern covers every
    // document, and OffersDocument compares the types on this side.
    WatchDocumentResponses();
    return S_OK;
}

void Interception::WatchDocumentResponses() {
    if (documentResponses_) {
        return;
    }
    // Set before the call below, because Patterns reads it to decide whether to add the response
    // pattern.
    documentResponses_ = true;
    EnableEverywhere();
}

nlohmann::json Interception::Patterns() const {
    // Works on a copy: the response pattern stays out of filterPatterns_, which holds the host's
    // filters alone.
    nlohmann::json patterns = filterPatterns_;
    if (documentResponses_) {
        patterns.push_back(
            {{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Response"}});
    }
    return patterns;
}

// Fetch.enable replaces the patterns a session had, so the full list is sent each time, not just
// the new part. With no live connection nothing is sent, and the patterns wait for Attach.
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
    // A session attached again keeps a single entry, so EnableEverywhere sends it the patterns
    // once.
    if (std::find(sessions_.begin(), sessions_.end(), sessionId) == sessions_.end()) {
        sessions_.push_back(sessionId);
    }
    // The handler holds weak references, so a subscribed session keeps neither this object nor the
    // connection alive.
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
    // This comes after the subscription, since a request paused with no handler would hang. With
    // nothing asked for, Fetch stays off and requests run without pausing; a later filter reaches
    // the session through sessions_.
    if (!filterPatterns_.empty() || documentResponses_) {
        cdp::FetchEnable(session.Conn(), sessionId, Patterns());
    }
}

// Only keeps later pattern changes from being sent to the session; its handler and its Fetch state
// are left as they are.
void Interception::Detach(const std::string& sessionId) {
    std::erase(sessions_, sessionId);
}

void Interception::OnPaused(cdp::Connection& connection, const std::string& sessionId,
                            const nlohmann::json& params) {
    std::string requestId = params.value("requestId", std::string());
    // Without an id there is nothing an answer could refer to.
    if (requestId.empty()) {
        return;
    }
    // The response is remembered before it is let go, so ContentDisposition can already find it
    // when Chromium goes on with the document.
    if (IsResponseStage(params)) {
        // Only document responses pause there: for their headers, and for the documents the
        // host takes over.
        RememberDocument(params);
        std::string mimeType;
        if (OffersDocument(params, documentTypes_, &mimeType)) {
            OfferDocument(connection, sessionId, requestId, params, mimeType);
            return;
        }
        cdp::FetchContinueRequest(connection, sessionId, requestId);
        return;
    }
    const auto request = params.value("request", nlohmann::json::object());
    // Chromium reports the fragment apart from the URL, with its '#', so joining the two gives the
    // full address.
    std::string url = request.is_object() ? request.value("url", std::string()) +
                                                request.value("urlFragment", std::string())
                                          : std::string();
    // Until the main frame's id is known, documents count as frame documents. The empty check also
    // keeps a request without a frameId from matching an unset id.
    const bool mainFrame =
        !mainFrameId_.empty() && params.value("frameId", std::string()) == mainFrameId_;
    auto args = MakeCom<WebResourceRequestedArgs>(
        Widen(url), KindOf(params.value("resourceType", std::string()), mainFrame));
    // Whatever the handlers do, the request is answered below.
    try {
        // The answer is read as soon as this returns, so a handler has to set its response during
        // the call. A response set before a handler throws still counts.
        raise_(args.Get());
    } catch (...) {
    }
    const auto& response = args->Response();
    if (!response) {
        cdp::FetchContinueRequest(connection, sessionId, requestId);
        return;
    }
    Fulfill(connection_, connection, sessionId, requestId, *response.Get());
}

// Fetches the body, shows the document to the host and answers with its replacement, if there is
// one. The request stays paused until the body has arrived, so the callback has to answer it on
// each path that still has a connection.
void Interception::OfferDocument(cdp::Connection& connection, const std::string& sessionId,
                                 const std::string& requestId, const nlohmann::json& params,
                                 const std::string& mimeType) {
    const auto request = params.value("request", nlohmann::json::object());
    std::string url = WithoutFragment(request.is_object() ? request.value("url", "") : "");
    std::string disposition = ResponseHeader(params, "content-disposition");
    // The cookies the server set come with whatever document shows in place of its own.
    std::vector<std::pair<std::string, std::string>> cookies;
    const auto headers = params.value("responseHeaders", nlohmann::json::array());
    for (const auto& header : headers.is_array() ? headers : nlohmann::json::array()) {
        // Each Set-Cookie header keeps its own entry, since cookies cannot be merged into one
        // comma-separated value.
        if (header.is_object() && SameHeaderName(header.value("name", ""), "set-cookie") &&
            header["value"].is_string()) {
            cookies.emplace_back("Set-Cookie", header["value"].get<std::string>());
        }
    }
    std::weak_ptr<Interception> self = weak_from_this();
    std::weak_ptr<cdp::Connection> weakConnection = connection_;
    cdp::FetchGetResponseBody(
        connection, sessionId, requestId,
        [self, weakConnection, sessionId, requestId, url, mimeType, disposition,
         cookies](const cdp::Reply& reply) {
            auto connection = weakConnection.lock();
            if (!connection) {
                return;
            }
            auto interception = self.lock();
            auto body = reply.ok ? BodyOf(reply.result) : std::nullopt;
            // Also taken when this object went away while the body was on its way.
            if (!interception || !body) {
                // The view shows what it can of the response as it came.
                cdp::FetchContinueRequest(*connection, sessionId, requestId);
                return;
            }
            auto args = MakeCom<DocumentResponseArgs>(Widen(url), Widen(mimeType),
                                                      Widen(disposition), std::move(*body));
            try {
                interception->raiseDocument_(args.Get());
            } catch (...) {
            }
            const auto& response = args->Response();
            if (!response) {
                cdp::FetchContinueRequest(*connection, sessionId, requestId);
                return;
            }
            // The cookies are added only here: a continued response still has its own headers,
            // while a fulfilled one carries just what is given.
            Fulfill(weakConnection, *connection, sessionId, requestId, *response.Get(), cookies);
        });
}

void Interception::RememberDocument(const nlohmann::json& params) {
    if (!documentResponses_) {
        return;
    }
    DocumentResponse document;
    document.frameId = params.value("frameId", std::string());
    const auto request = params.value("request", nlohmann::json::object());
    // Stored without the fragment, because ContentDisposition strips it from the URL it looks for.
    document.url = WithoutFragment(request.is_object() ? request.value("url", std::string()) : "");
    const auto headers = params.value("responseHeaders", nlohmann::json::array());
    for (const auto& header : headers) {
        if (header.is_object() &&
            SameHeaderName(header.value("name", std::string()), "content-disposition")) {
            document.contentDisposition = header.value("value", std::string());
            break;
        }
    }
    // Newest first, so that a lookup meets the latest response for an address before older ones,
    // and the one dropped from the back is the oldest.
    documents_.push_front(std::move(document));
    if (documents_.size() > kDocumentsKept) {
        documents_.pop_back();
    }
}

// Finds the Content-Disposition remembered for an address, preferring the given frame. The result
// is "" both when nothing matches and when the response had no such header.
std::string Interception::ContentDisposition(const std::string& frameId,
                                             const std::string& url) const {
    std::string wanted = WithoutFragment(url);
    const DocumentResponse* anyFrame = nullptr;
    for (const auto& document : documents_) {
        if (document.url != wanted) {
            continue;
        }
        // The frame's own response wins even when its header is empty; another frame's value is
        // not used in its place.
        if (document.frameId == frameId) {
            return document.contentDisposition;
        }
        // Only the first match from another frame is kept, which is the newest. It serves when the
        // frame asked for has no entry of its own.
        if (!anyFrame) {
            anyFrame = &document;
        }
    }
    return anyFrame ? anyFrame->contentDisposition : std::string();
}

} // namespace rt
