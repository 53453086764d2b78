// Clearing what the engine's profiles keep: the normal one, and the incognito one while
// incognito tabs are open.
#pragma once

#include "webview_api.h"

// Browsing-data kinds the clearing commands ask for.
constexpr auto kClearCacheKinds = static_cast<COREWEBVIEW2_BROWSING_DATA_KINDS>(0x130);
constexpr auto kClearHistoryKinds = static_cast<COREWEBVIEW2_BROWSING_DATA_KINDS>(0x1200);

// Asks every live engine profile (the normal one, and the incognito one while incognito tabs
// are open) to clear the given kinds, through any tab of it; silent when unavailable.
void ClearProfileData(COREWEBVIEW2_BROWSING_DATA_KINDS kinds);

// Deletes every cookie of every live engine profile, the same way.
void ClearProfileCookies();
