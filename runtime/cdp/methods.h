// Typed wrappers for the DevTools methods the runtime uses; call sites never assemble JSON.
#pragma once

#include "cdp/session.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt::cdp {

// Browser level (the browser session).
void TargetSetDiscoverTargets(Session& browser, ReplyCallback done = {});
// Browser or page level: new targets arrive paused and attached to flat sessions.
void TargetSetAutoAttach(Session& session, bool pagesOnly, ReplyCallback done = {});
// A browser context of its own: what its pages store (cookies, storage, cache) stays in memory.
// The reply names it ("browserContextId").
void TargetCreateBrowserContext(Session& browser, ReplyCallback done);
// browserContextId, here and below: "" for the default context, the profile on disk.
void TargetCreateTarget(Session& browser, const std::string& url,
                        const std::string& browserContextId, ReplyCallback done);
void TargetCloseTarget(Session& browser, const std::string& targetId, ReplyCallback done = {});
void TargetDetachFromTarget(Session& browser, const std::string& sessionId,
                            ReplyCallback done = {});
void BrowserGetVersion(Session& browser, ReplyCallback done);
void BrowserClose(Session& browser, ReplyCallback done = {});
void BrowserGetWindowForTarget(Session& browser, const std::string& targetId, ReplyCallback done);
void BrowserSetContentsSize(Session& browser, int windowId, int width, int height,
                            ReplyCallback done = {});
void BrowserSetDownloadBehavior(Session& browser, const std::string& behavior,
                                const std::string& downloadPath,
                                const std::string& browserContextId, ReplyCallback done = {});
// Stops the download of guid in the browser context it runs in.
void BrowserCancelDownload(Session& browser, const std::string& guid,
                           const std::string& browserContextId, ReplyCallback done = {});
void StorageClearCookies(Session& browser, const std::string& browserContextId,
                         ReplyCallback done = {});
// setting: "granted", "denied" or "prompt"; for origin.
void BrowserSetPermission(Session& browser, const std::string& name, const std::string& setting,
                          const std::string& origin, const std::string& browserContextId,
                          ReplyCallback done = {});

// Page level.
void PageEnable(Session& page, ReplyCallback done = {});
void RuntimeEnable(Session& page, ReplyCallback done = {});
void RuntimeRunIfWaitingForDebugger(Session& page, ReplyCallback done = {});
void PageNavigate(Session& page, const std::string& url, ReplyCallback done = {});
void PageReload(Session& page, bool ignoreCache = false, ReplyCallback done = {});
void PageStopLoading(Session& page, ReplyCallback done = {});
void PageGetNavigationHistory(Session& page, ReplyCallback done);
void PageNavigateToHistoryEntry(Session& page, int entryId, ReplyCallback done = {});
void PageResetNavigationHistory(Session& page, ReplyCallback done = {});
// worldName empty: the page's own world.
void PageAddScriptToEvaluateOnNewDocument(Session& page, const std::string& source,
                                          const std::string& worldName, ReplyCallback done);
void PageRemoveScriptToEvaluateOnNewDocument(Session& page, const std::string& identifier,
                                             ReplyCallback done = {});
void PageHandleJavaScriptDialog(Session& page, bool accept, const std::string& promptText,
                                ReplyCallback done = {});
void PageStartScreencast(Session& page, ReplyCallback done = {});
// A JPEG of the page as it is laid out now, at the quality of the screencast's frames.
void PageCaptureScreenshot(Session& page, ReplyCallback done);
void PageStopScreencast(Session& page, ReplyCallback done = {});
void PageBringToFront(Session& page, ReplyCallback done = {});
void RuntimeEvaluate(Session& page, const std::string& expression, ReplyCallback done);
// In one execution context (a world of one frame), without a user gesture: the runtime's own
// work, not the host's.
void RuntimeEvaluateIn(Session& page, int contextId, const std::string& expression,
                       ReplyCallback done);
// The reply names the world's execution context in frameId ("executionContextId"); a world of
// that name already there is the one answered.
void PageCreateIsolatedWorld(Session& page, const std::string& frameId,
                             const std::string& worldName, ReplyCallback done);
// contextName empty: every world of the page's own.
void RuntimeAddBinding(Session& page, const std::string& name, const std::string& contextName,
                       ReplyCallback done = {});
void EmulationSetScriptExecutionDisabled(Session& page, bool disabled, ReplyCallback done = {});
// The client hints pages read beside the user agent (navigator.userAgentData, Sec-CH-UA): the
// engine's own brand and version (from engineUserAgent, "…Chrome/<version>…") on the platform
// userAgent names. Without them Chromium would announce itself as headless there.
nlohmann::json UserAgentMetadata(const std::string& userAgent, const std::string& engineUserAgent);
void EmulationSetUserAgentOverride(Session& page, const std::string& userAgent,
                                   const nlohmann::json& metadata, ReplyCallback done = {});
void EmulationSetDeviceMetricsOverride(Session& page, int width, int height, double scale,
                                       ReplyCallback done = {});
void EmulationClearDeviceMetricsOverride(Session& page, ReplyCallback done = {});
void EmulationSetPreferredColorScheme(Session& page, const std::string& value,
                                      ReplyCallback done = {});
void NetworkClearBrowserCache(Session& page, ReplyCallback done = {});
// Pauses the requests (and, with a requestStage of "Response", the responses) that patterns
// match; an empty list pauses nothing.
void FetchEnable(Connection& connection, const std::string& sessionId,
                 const nlohmann::json& patterns, ReplyCallback done = {});
// Answers to a paused request go by session id: the session may be gone by then, the request
// still waits.
void FetchContinueRequest(Connection& connection, const std::string& sessionId,
                          const std::string& requestId, ReplyCallback done = {});
// headers: name and value pairs; an empty body is sent as none.
void FetchFulfillRequest(Connection& connection, const std::string& sessionId,
                         const std::string& requestId, int status, const std::string& phrase,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body, ReplyCallback done = {});
// The whole body of a request paused at the response stage: "body", "base64Encoded".
void FetchGetResponseBody(Connection& connection, const std::string& sessionId,
                          const std::string& requestId, ReplyCallback done);
void FetchFailRequest(Connection& connection, const std::string& sessionId,
                      const std::string& requestId, const std::string& reason,
                      ReplyCallback done = {});
// Certificate errors are reported (Security.certificateError) and keep Chromium's handling.
void SecurityEnable(Session& page, ReplyCallback done = {});
void StorageClearDataForOrigin(Session& page, const std::string& storageTypes,
                               ReplyCallback done = {});

// The page written to files. printToPDF's parameters as the protocol names them; the document
// comes back as a stream (its handle in the reply's "stream"), read in pieces with IORead.
void PagePrintToPdf(Session& page, nlohmann::json params, ReplyCallback done);
// The reply's "data": the page as a single-file MIME HTML archive.
void PageCaptureSnapshot(Session& page, ReplyCallback done);
// At most size bytes of the stream: "data" (base64 when "base64Encoded"), "eof" at its end.
void IORead(Session& page, const std::string& handle, int size, ReplyCallback done);
void IOClose(Session& page, const std::string& handle, ReplyCallback done = {});
// Fetches url for frameId as the frame would; the reply's "resource" has "success",
// "httpStatusCode" and the body's "stream".
void NetworkLoadNetworkResource(Session& page, const std::string& frameId, const std::string& url,
                                ReplyCallback done);

// Where a frame sits: the element that holds frameId in the session's documents (the reply's
// "backendNodeId"), and that element's boxes ("model": "content" is a quad of x, y pairs in the
// pixels of the session's top frame).
void DOMGetFrameOwner(Session& page, const std::string& frameId, ReplyCallback done);
void DOMGetBoxModel(Session& page, int backendNodeId, ReplyCallback done);

// The session's local frames: "frameTree" {frame: {id, parentId}, childFrames: [...]}; the top
// frame of a frame's own session names its parent (in another session) too.
void PageGetFrameTree(Session& page, ReplyCallback done);
// Scrolls the element into view when it is not, as far as its document can.
void DOMScrollIntoViewIfNeeded(Session& page, int backendNodeId, ReplyCallback done = {});

} // namespace rt::cdp
