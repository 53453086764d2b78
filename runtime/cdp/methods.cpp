/*
 * Turns function calls into DevTools commands: a function fills in the parameters of one protocol
 * command and passes them on with done, which receives the reply later. Most go through a Session;
 * the Fetch commands go straight to the Connection with a session id. An optional text that is
 * empty usually leaves its field out, so that Chromium applies its own default. Several commands
 * build on the reply of another, such as a window id, a script identifier, a context id or a
 * stream handle. UserAgentMetadata sends nothing and only builds a value for
 * EmulationSetUserAgentOverride.
 */
#include "cdp/methods.h"

#include "core/base64.h"

namespace rt::cdp {

using nlohmann::json;

// The filter lets through targets of type page alone, so workers and embedded frames are not
// announced.
void TargetSetDiscoverTargets(Session& browser, ReplyCallback done) {
    browser.Send("Target.setDiscoverTargets",
                 {{"discover", true}, {"filter", json::array({{{"type", "page"}}})}},
                 std::move(done));
}

// New targets start paused and stay so until RuntimeRunIfWaitingForDebugger, which leaves time to
// set them up. Flat mode puts a sessionId on the messages of an attached target, and
// Connection::Dispatch routes by it. Without pagesOnly, Chromium's default filter applies, which
// takes in workers and frames of other processes too.
void TargetSetAutoAttach(Session& session, bool pagesOnly, ReplyCallback done) {
    json params = {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}};
    if (pagesOnly) {
        params["filter"] = json::array({{{"type", "page"}}});
    }
    session.Send("Target.setAutoAttach", std::move(params), std::move(done));
}

namespace {

// Adds the browser context to a browser-level command's parameters; none for the default one.
json InContext(json params, const std::string& browserContextId) {
    // The protocol names the default context by the absence of the field; an empty text would be
    // looked up as an id.
    if (!browserContextId.empty()) {
        params["browserContextId"] = browserContextId;
    }
    return params;
}

} // namespace

// The reply's browserContextId is what the functions with a browserContextId parameter take.
void TargetCreateBrowserContext(Session& browser, ReplyCallback done) {
    browser.Send("Target.createBrowserContext", json::object(), std::move(done));
}

void TargetCreateTarget(Session& browser, const std::string& url,
                        const std::string& browserContextId, ReplyCallback done) {
    // Its own window: a page hidden behind another in one window sends no frames.
    browser.Send("Target.createTarget",
                 InContext({{"url", url}, {"newWindow", true}}, browserContextId), std::move(done));
}

// Takes the target's id, not that of a session attached to it.
void TargetCloseTarget(Session& browser, const std::string& targetId, ReplyCallback done) {
    browser.Send("Target.closeTarget", {{"targetId", targetId}}, std::move(done));
}

// Ends the session only; the page itself stays open.
void TargetDetachFromTarget(Session& browser, const std::string& sessionId, ReplyCallback done) {
    browser.Send("Target.detachFromTarget", {{"sessionId", sessionId}}, std::move(done));
}

// The reply's userAgent has the form that UserAgentMetadata reads its version from.
void BrowserGetVersion(Session& browser, ReplyCallback done) {
    browser.Send("Browser.getVersion", json::object(), std::move(done));
}

// Ends the whole browser, with the pages of every context. The connection may close before the
// reply comes, and done then gets a failure although the command worked.
void BrowserClose(Session& browser, ReplyCallback done) {
    browser.Send("Browser.close", json::object(), std::move(done));
}

// The reply's windowId is what BrowserSetContentsSize needs.
void BrowserGetWindowForTarget(Session& browser, const std::string& targetId, ReplyCallback done) {
    browser.Send("Browser.getWindowForTarget", {{"targetId", targetId}}, std::move(done));
}

// Sizes the area of the page, without the window's frame.
void BrowserSetContentsSize(Session& browser, int windowId, int width, int height,
                            ReplyCallback done) {
    browser.Send("Browser.setContentsSize",
                 {{"windowId", windowId}, {"width", width}, {"height", height}}, std::move(done));
}

// Without eventsEnabled Chromium would not report downloads, and those events carry the guid that
// BrowserCancelDownload takes. The behaviors that allow downloads need a downloadPath; "deny" does
// without.
void BrowserSetDownloadBehavior(Session& browser, const std::string& behavior,
                                const std::string& downloadPath,
                                const std::string& browserContextId, ReplyCallback done) {
    json params = {{"behavior", behavior}, {"eventsEnabled", true}};
    if (!downloadPath.empty()) {
        params["downloadPath"] = downloadPath;
    }
    browser.Send("Browser.setDownloadBehavior", InContext(std::move(params), browserContextId),
                 std::move(done));
}

// The context has to be the one the download runs in, since the guid is looked up there.
void BrowserCancelDownload(Session& browser, const std::string& guid,
                           const std::string& browserContextId, ReplyCallback done) {
    browser.Send("Browser.cancelDownload", InContext(json{{"guid", guid}}, browserContextId),
                 std::move(done));
}

void StorageClearCookies(Session& browser, const std::string& browserContextId,
                         ReplyCallback done) {
    browser.Send("Storage.clearCookies", InContext(json::object(), browserContextId),
                 std::move(done));
}

// The name sits in a descriptor object of its own: "geolocation" with "granted" gives permission
// {"name": "geolocation"} and setting "granted". The origin is sent even when empty, unlike the
// context.
void BrowserSetPermission(Session& browser, const std::string& name, const std::string& setting,
                          const std::string& origin, const std::string& browserContextId,
                          ReplyCallback done) {
    browser.Send(
        "Browser.setPermission",
        InContext({{"permission", {{"name", name}}}, {"setting", setting}, {"origin", origin}},
                  browserContextId),
        std::move(done));
}

// Page events, such as those of loading and dialogs, arrive only after this.
void PageEnable(Session& page, ReplyCallback done) {
    page.Send("Page.enable", json::object(), std::move(done));
}

// Chromium then reports the script contexts that exist already and later ones as they appear;
// their ids are what RuntimeEvaluateIn takes.
void RuntimeEnable(Session& page, ReplyCallback done) {
    page.Send("Runtime.enable", json::object(), std::move(done));
}

// Releases a target held by TargetSetAutoAttach. Scripts and bindings meant for its first document
// have to be sent before this, or the page may run without them.
void RuntimeRunIfWaitingForDebugger(Session& page, ReplyCallback done) {
    page.Send("Runtime.runIfWaitingForDebugger", json::object(), std::move(done));
}

// A reply that is ok does not mean the page loaded: a failed address comes back as errorText
// inside the result.
void PageNavigate(Session& page, const std::string& url, ReplyCallback done) {
    page.Send("Page.navigate", {{"url", url}}, std::move(done));
}

void PageReload(Session& page, bool ignoreCache, ReplyCallback done) {
    json params = json::object();
    if (ignoreCache) {
        params["ignoreCache"] = true;
    }
    page.Send("Page.reload", std::move(params), std::move(done));
}

void PageStopLoading(Session& page, ReplyCallback done) {
    page.Send("Page.stopLoading", json::object(), std::move(done));
}

void PageGetNavigationHistory(Session& page, ReplyCallback done) {
    page.Send("Page.getNavigationHistory", json::object(), std::move(done));
}

// entryId is the id of an entry in the reply to PageGetNavigationHistory, not its position in that
// list.
void PageNavigateToHistoryEntry(Session& page, int entryId, ReplyCallback done) {
    page.Send("Page.navigateToHistoryEntry", {{"entryId", entryId}}, std::move(done));
}

void PageResetNavigationHistory(Session& page, ReplyCallback done) {
    page.Send("Page.resetNavigationHistory", json::object(), std::move(done));
}

// Works on documents created from now on, not on the present one. An empty worldName runs the
// script among the page's own; a name gives it an isolated world. The reply's identifier is needed
// to remove it again.
void PageAddScriptToEvaluateOnNewDocument(Session& page, const std::string& source,
                                          const std::string& worldName, ReplyCallback done) {
    json params = {{"source", source}};
    if (!worldName.empty()) {
        params["worldName"] = worldName;
    }
    page.Send("Page.addScriptToEvaluateOnNewDocument", std::move(params), std::move(done));
}

// Documents that already ran the script keep its effects.
void PageRemoveScriptToEvaluateOnNewDocument(Session& page, const std::string& identifier,
                                             ReplyCallback done) {
    page.Send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}},
              std::move(done));
}

// The page's scripts stand still until the dialog is answered. promptText is sent for every kind
// of dialog but matters only when a prompt is accepted.
void PageHandleJavaScriptDialog(Session& page, bool accept, const std::string& promptText,
                                ReplyCallback done) {
    page.Send("Page.handleJavaScriptDialog", {{"accept", accept}, {"promptText", promptText}},
              std::move(done));
}

// Frames arrive as events, not in the reply, which only confirms the start.
void PageStartScreencast(Session& page, ReplyCallback done) {
    page.Send("Page.startScreencast", {{"format", "jpeg"}, {"quality", 80}, {"everyNthFrame", 1}},
              std::move(done));
}

// Same format and quality as the screencast, but the one picture comes in the reply, as base64.
void PageCaptureScreenshot(Session& page, ReplyCallback done) {
    page.Send("Page.captureScreenshot", {{"format", "jpeg"}, {"quality", 80}}, std::move(done));
}

void PageStopScreencast(Session& page, ReplyCallback done) {
    page.Send("Page.stopScreencast", json::object(), std::move(done));
}

void PageBringToFront(Session& page, ReplyCallback done) {
    page.Send("Page.bringToFront", json::object(), std::move(done));
}

// Runs in the page's own world. The value comes back as JSON, not as a handle that would have to
// be released, and the script counts as started by the user, so it may do what needs a click. An
// exception in the script still gives an ok reply, with exceptionDetails in its result.
void RuntimeEvaluate(Session& page, const std::string& expression, ReplyCallback done) {
    page.Send("Runtime.evaluate",
              {{"expression", expression}, {"returnByValue", true}, {"userGesture", true}},
              std::move(done));
}

// For a chosen context, and without the user gesture of RuntimeEvaluate. A context id ends with
// its document, so one kept across a navigation makes the command fail.
void RuntimeEvaluateIn(Session& page, int contextId, const std::string& expression,
                       ReplyCallback done) {
    page.Send("Runtime.evaluate",
              {{"expression", expression}, {"contextId", contextId}, {"returnByValue", true}},
              std::move(done));
}

// The world shares the frame's DOM but not its script variables. The reply's executionContextId
// can go to RuntimeEvaluateIn.
void PageCreateIsolatedWorld(Session& page, const std::string& frameId,
                             const std::string& worldName, ReplyCallback done) {
    page.Send("Page.createIsolatedWorld", {{"frameId", frameId}, {"worldName", worldName}},
              std::move(done));
}

// With a contextName the function appears only in contexts of that name, such as an isolated world
// created with it; without one the page's own scripts can call it as well. Calls arrive as
// Runtime.bindingCalled events.
void RuntimeAddBinding(Session& page, const std::string& name, const std::string& contextName,
                       ReplyCallback done) {
    json params = {{"name", name}};
    if (!contextName.empty()) {
        params["executionContextName"] = contextName;
    }
    page.Send("Runtime.addBinding", std::move(params), std::move(done));
}

// The value states the disabling: true stops scripts, false lets them run again.
void EmulationSetScriptExecutionDisabled(Session& page, bool disabled, ReplyCallback done) {
    page.Send("Emulation.setScriptExecutionDisabled", {{"value", disabled}}, std::move(done));
}

// The version comes from the engine's own user agent and the platform from the one shown to pages,
// so a replaced user agent still goes with the real engine version. Architecture, bitness and
// mobile are fixed whatever the texts say.
json UserAgentMetadata(const std::string& userAgent, const std::string& engineUserAgent) {
    std::string version;
    const std::string marker = "Chrome/";
    size_t at = engineUserAgent.find(marker);
    if (at != std::string::npos) {
        at += marker.size();
        size_t end = engineUserAgent.find_first_not_of("0123456789.", at);
        version = engineUserAgent.substr(at, end == std::string::npos ? end : end - at);
    }
    // Reached without a marker or without digits after it; major is then "0", so the brand lists
    // never carry an empty version.
    if (version.empty()) {
        version = "0.0.0.0";
    }
    std::string major = version.substr(0, version.find('.'));
    // Linux stands for whatever names neither Windows nor Mac OS X. Only Windows gets a platform
    // version, the same one for any Windows user agent.
    std::string platform = "Linux";
    std::string platformVersion;
    if (userAgent.find("Windows") != std::string::npos) {
        platform = "Windows";
        platformVersion = "10.0.0";
    } else if (userAgent.find("Mac OS X") != std::string::npos) {
        platform = "macOS";
    }
    // The extra brand is the usual placeholder that keeps sites from matching brands exactly.
    return {{"brands", json::array({{{"brand", "Chromium"}, {"version", major}},
                                    {{"brand", "Not_A Brand"}, {"version", "24"}}})},
            {"fullVersionList", json::array({{{"brand", "Chromium"}, {"version", version}},
                                             {{"brand", "Not_A Brand"}, {"version", "24.0.0.0"}}})},
            {"fullVersion", version},
            {"platform", platform},
            {"platformVersion", platformVersion},
            {"architecture", "x86"},
            {"bitness", "64"},
            {"model", ""},
            {"mobile", false}};
}

// The metadata feeds the client hints (the Sec-CH-UA headers and navigator.userAgentData), which
// the text alone does not set. Build it from the same userAgent, or a page sees two different
// platforms.
void EmulationSetUserAgentOverride(Session& page, const std::string& userAgent,
                                   const json& metadata, ReplyCallback done) {
    page.Send("Emulation.setUserAgentOverride",
              {{"userAgent", userAgent}, {"userAgentMetadata", metadata}}, std::move(done));
}

// Width and height are in CSS pixels: 800 by 600 at scale 1.5 is drawn with 1200 by 900 device
// pixels. The override holds until EmulationClearDeviceMetricsOverride.
void EmulationSetDeviceMetricsOverride(Session& page, int width, int height, double scale,
                                       ReplyCallback done) {
    page.Send(
        "Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", scale}, {"mobile", false}},
        std::move(done));
}

void EmulationClearDeviceMetricsOverride(Session& page, ReplyCallback done) {
    page.Send("Emulation.clearDeviceMetricsOverride", json::object(), std::move(done));
}

// The value is what the CSS media query compares with, "dark" or "light".
void EmulationSetPreferredColorScheme(Session& page, const std::string& value, ReplyCallback done) {
    page.Send("Emulation.setEmulatedMedia",
              {{"features", json::array({{{"name", "prefers-color-scheme"}, {"value", value}}})}},
              std::move(done));
}

void NetworkClearBrowserCache(Session& page, ReplyCallback done) {
    page.Send("Network.clearBrowserCache", json::object(), std::move(done));
}

// The origin is fixed to "*", so a caller chooses only the kinds of data, as a comma-separated
// list such as "cookies,local_storage".
void StorageClearDataForOrigin(Session& page, const std::string& storageTypes, ReplyCallback done) {
    page.Send("Storage.clearDataForOrigin", {{"origin", "*"}, {"storageTypes", storageTypes}},
              std::move(done));
}

// From here on a request that matches a pattern is paused and hangs until it is continued,
// fulfilled or failed. The requestId of the functions below comes from the Fetch.requestPaused
// event and belongs to the session that reported it.
void FetchEnable(Connection& connection, const std::string& sessionId, const json& patterns,
                 ReplyCallback done) {
    connection.Send(sessionId, "Fetch.enable", {{"patterns", patterns}}, std::move(done));
}

// Sends no changes, so the request goes on as the page made it.
void FetchContinueRequest(Connection& connection, const std::string& sessionId,
                          const std::string& requestId, ReplyCallback done) {
    connection.Send(sessionId, "Fetch.continueRequest", {{"requestId", requestId}},
                    std::move(done));
}

void FetchFulfillRequest(Connection& connection, const std::string& sessionId,
                         const std::string& requestId, int status, const std::string& phrase,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body, ReplyCallback done) {
    // A list of pairs and not an object keyed by name, so repeated headers such as two Set-Cookie
    // lines both survive, in their order.
    json list = json::array();
    for (const auto& [name, value] : headers) {
        list.push_back({{"name", name}, {"value", value}});
    }
    json params = {{"requestId", requestId}, {"responseCode", status}, {"responseHeaders", list}};
    // Without a phrase Chromium uses the standard one for the status.
    if (!phrase.empty()) {
        params["responsePhrase"] = phrase;
    }
    if (!body.empty()) {
        // The protocol wants base64 here, since JSON text cannot carry arbitrary bytes.
        params["body"] = EncodeBase64(body);
    }
    connection.Send(sessionId, "Fetch.fulfillRequest", std::move(params), std::move(done));
}

// Works only while the request is paused at its response. Reading does not release it: one of the
// answers is still due. The result's base64Encoded tells whether the body has to be decoded.
void FetchGetResponseBody(Connection& connection, const std::string& sessionId,
                          const std::string& requestId, ReplyCallback done) {
    connection.Send(sessionId, "Fetch.getResponseBody", {{"requestId", requestId}},
                    std::move(done));
}

// The reason is one of the protocol's error names, such as "Failed" or "Aborted"; free text is
// refused.
void FetchFailRequest(Connection& connection, const std::string& sessionId,
                      const std::string& requestId, const std::string& reason, ReplyCallback done) {
    connection.Send(sessionId, "Fetch.failRequest",
                    {{"requestId", requestId}, {"errorReason", reason}}, std::move(done));
}

void SecurityEnable(Session& page, ReplyCallback done) {
    page.Send("Security.enable", json::object(), std::move(done));
}

// The caller's parameters go out unchanged. With transferMode "ReturnAsStream" the reply holds a
// stream handle for IORead and IOClose instead of the whole document.
void PagePrintToPdf(Session& page, json params, ReplyCallback done) {
    page.Send("Page.printToPDF", std::move(params), std::move(done));
}

void PageCaptureSnapshot(Session& page, ReplyCallback done) {
    page.Send("Page.captureSnapshot", {{"format", "mhtml"}}, std::move(done));
}

// Goes on where the last read of the handle ended. size is an upper limit, so a reader repeats
// until the reply says eof, and decodes the data when base64Encoded is set.
void IORead(Session& page, const std::string& handle, int size, ReplyCallback done) {
    page.Send("IO.read", {{"handle", handle}, {"size", size}}, std::move(done));
}

// Loads on behalf of the frame, with its cookies, and may answer from the cache. The content comes
// as a stream handle for IORead; a failed load is told by success inside an ok reply.
void NetworkLoadNetworkResource(Session& page, const std::string& frameId, const std::string& url,
                                ReplyCallback done) {
    page.Send("Network.loadNetworkResource",
              {{"frameId", frameId},
               {"url", url},
               {"options", {{"disableCache", false}, {"includeCredentials", true}}}},
              std::move(done));
}

// Chromium keeps the stream's data until this is sent, so it is due after a reading broken off
// halfway too.
void IOClose(Session& page, const std::string& handle, ReplyCallback done) {
    page.Send("IO.close", {{"handle", handle}}, std::move(done));
}

// The reply's backendNodeId is the element in the parent document that holds the frame, ready for
// DOMGetBoxModel.
void DOMGetFrameOwner(Session& page, const std::string& frameId, ReplyCallback done) {
    page.Send("DOM.getFrameOwner", {{"frameId", frameId}}, std::move(done));
}

// The corners are relative to the viewport, so they go stale when the page scrolls. An element
// without a box, such as a hidden one, gives an error reply.
void DOMGetBoxModel(Session& page, int backendNodeId, ReplyCallback done) {
    page.Send("DOM.getBoxModel", {{"backendNodeId", backendNodeId}}, std::move(done));
}

void PageGetFrameTree(Session& page, ReplyCallback done) {
    page.Send("Page.getFrameTree", json::object(), std::move(done));
}

// Send it before DOMGetBoxModel when both are needed, as scrolling moves the box.
void DOMScrollIntoViewIfNeeded(Session& page, int backendNodeId, ReplyCallback done) {
    page.Send("DOM.scrollIntoViewIfNeeded", {{"backendNodeId", backendNodeId}}, std::move(done));
}

} // namespace rt::cdp
