// The tabs as a saved session and back: what of the open tabs is written, and the restored tabs
// that wait for their first showing before they load.
#pragma once

#include <memory>

#include "store/session.h"

struct Tab;

// The normal tabs in strip order, with the active one (or the nearest normal one before it);
// incognito tabs are left out. The window part is left empty for the caller.
SessionRecord CaptureSessionTabs();

// Appends the session's tabs to the strip, none of them loaded, and shows the session's active
// one, which loads at once. Returns the index of the first new tab (the strip's size when the
// session has none).
int AddRestoredTabs(const SessionRecord& session);

// A restored tab that is shown for the first time gets its web view at its saved address.
void LoadRestoredTab(const std::shared_ptr<Tab>& tab);
