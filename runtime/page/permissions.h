// Permission requests. Chromium reports none over DevTools, so a script in the page's own world
// stands in front of every call that needs a permission (camera, microphone, location,
// notifications, reading the clipboard, motion sensors) and asks the runtime first. The web
// view raises PermissionRequested for each capability; one the host leaves at its default is put
// to the user in the view's own dialog. The answer becomes Chromium's own permission for
// the asking origin before the page's call goes on, so that call succeeds or fails as Chromium
// itself decides: a page that slips past the script meets Chromium's headless refusal instead.
#pragma once

namespace rt {

// Binding (page world) the script asks through; it removes it from the page's reach first. The
// page hears the decision through __qbEnginePermissionDecided, run in the asking document.
inline constexpr char kPermissionBinding[] = "__qbEnginePermission";
extern const char* const kPermissionShimScript;

} // namespace rt
