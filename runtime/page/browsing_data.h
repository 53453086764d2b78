// Clearing one profile's browsing data. One Chromium serves one profile, so whatever is cleared
// here is this profile's and no other's. GUI thread only.
#pragma once

#include "browser/browser.h"

#include <functional>

namespace rt {

// Clears each kind named in kinds (COREWEBVIEW2_BROWSING_DATA_KINDS bits) from one browser
// context of the browser ("" for the default one); done runs later, on this thread, once
// everything asked for has answered, with false when something could not be cleared.
void ClearBrowsingData(const std::shared_ptr<Browser>& browser, const std::string& context,
                       int kinds, std::function<void(bool ok)> done);

} // namespace rt
