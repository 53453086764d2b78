// Request interception of one page (WebResourceRequested). Chromium pauses the requests the
// host's filters match, in the page and in its out-of-process frames (dedicated workers' requests
// come through their page); the host's handlers see each one, and each is answered with the
// response they put or let through untouched, whatever the handlers do. Document responses can
// be paused as well, to read their headers (a download reports its Content-Disposition) and to
// hand the host the documents of the types it shows in its own way. GUI thread only.
#pragma once

#include "cdp/session.h"
#include "objects/com_object.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// The Fetch request patterns of one filter: uri is a wildcard pattern ('*' any run of
// characters, '?' one character); null for a context the contract does not know.
nlohmann::json FetchPatternsFor(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

// A Content-Type header's MIME type: lower case, without parameters or spaces.
std::string MimeTypeOf(const std::string& contentType);
// Whether a Content-Disposition header makes the response a download.
bool IsAttachment(const std::string& contentDisposition);
// Whether a paused document response (Fetch.requestPaused at the response stage) goes to the
// host as a document of one of types: a 2xx response of such a type to a request for a page to
// show (not a download: no attachment, not a link's download attribute). Sets mimeType to the
// response's type when it does.
bool OffersDocument(const nlohmann::json& params, const std::vector<std::string>& types,
                    std::string* mimeType);

class Interception : public std::enable_shared_from_this<Interception> {
public:
    // Calls the host's handlers with the arguments of one paused request.
    using Raise = std::function<void(ICoreWebView2WebResourceRequestedEventArgs*)>;
    // Calls the host's handlers with a document response of a type it takes over.
    using RaiseDocument = std::function<void(ICoreWebView2DocumentResponseReceivedEventArgs*)>;
    Interception(Raise raise, RaiseDocument raiseDocument)
        : raise_(std::move(raise)), raiseDocument_(std::move(raiseDocument)) {}

    HRESULT AddFilter(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    // From now on document responses are paused for their headers.
    void WatchDocumentResponses();
    // Document responses of this MIME type go to the host (see OffersDocument).
    HRESULT AddDocumentType(const std::wstring& mimeType);
    // Before the session runs: follows its paused requests and enables the patterns so far.
    void Attach(cdp::Session& session);
    void Detach(const std::string& sessionId);
    // The frame whose document is the view's own (a page target's id names its main frame).
    void SetMainFrameId(std::string id) { mainFrameId_ = std::move(id); }

    // The Content-Disposition header of the latest document response for url, in frameId when
    // it was seen there ("" when none was seen).
    std::string ContentDisposition(const std::string& frameId, const std::string& url) const;

private:
    struct DocumentResponse {
        std::string frameId;
        std::string url;
        std::string contentDisposition;
    };

    nlohmann::json Patterns() const;
    void EnableEverywhere();
    void OnPaused(cdp::Connection& connection, const std::string& sessionId,
                  const nlohmann::json& params);
    void RememberDocument(const nlohmann::json& params);
    // Reads the paused response's body and hands it to the host, then answers the request.
    void OfferDocument(cdp::Connection& connection, const std::string& sessionId,
                       const std::string& requestId, const nlohmann::json& params,
                       const std::string& mimeType);

    Raise raise_;
    std::string mainFrameId_;
    RaiseDocument raiseDocument_;
    std::vector<std::string> documentTypes_;
    std::weak_ptr<cdp::Connection> connection_;
    std::vector<std::string> sessions_;
    nlohmann::json filterPatterns_ = nlohmann::json::array();
    bool documentResponses_ = false;
    std::deque<DocumentResponse> documents_; // newest first, a few only
};

} // namespace rt
