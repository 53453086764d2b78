// Scripts the runtime itself puts into every document of a page.
#pragma once

namespace rt {

// Binding (page world) behind window.chrome.webview.postMessage.
inline constexpr char kMessageBinding[] = "__qbEngineWebMessage";
// Binding of the isolated "engine" world, through which the helpers below report.
inline constexpr char kEngineBinding[] = "__qbEngineReport";
inline constexpr char kEngineWorld[] = "engine";

// Page world: window.chrome.webview.postMessage(o) sends JSON.stringify(o).
extern const char* const kWebViewShimScript;
// Engine world: reports the document title as it changes, the cursor the page shows under the
// mouse, the link under it and the context menu's target. Invisible to pages.
extern const char* const kEngineHelperScript;

// Engine world of the main frame: the find operation (find_script.cpp).
extern const char* const kFindScript;

} // namespace rt
