// Tabs at rest: a background tab left untouched for the rest interval gives its page up (its
// web view closes, and with it the page's renderer) and loads it again at its address when it
// is next shown, as a restored tab does. Its title, its place in the strip and its back and
// forward entries (as saved entries around its page, saved_history.h) stay.
#pragma once

#include <memory>
#include <string>

struct Tab;

// What the page says when asked whether it may rest: "audio" (a media element plays sound),
// "asked" (the page set a beforeunload handler), "typing" (a field holds edits or an editor has
// the focus), or "" (nothing to lose). Runs in the page's own world, its same-origin frames
// included.
extern const wchar_t TabRestQuestion[];

// Whether the tab may be asked at all: a background normal tab with a web view whose page did
// not fail, untouched for restSeconds (0: never) by nowMs, and not speaking or listening.
bool TabMayRest(const Tab& tab, bool active, int restSeconds, unsigned long long nowMs);

// Asks every tab that may rest whether its page has anything to lose, and puts those with
// nothing to lose to rest when they answer. A background tab the sweep sees for the first time
// starts its untouched time at nowMs.
void RestIdleTabs(int restSeconds, unsigned long long nowMs);

// Closes the tab's web view, keeping its address, title and place; it loads again when shown.
void PutTabToRest(const std::shared_ptr<Tab>& tab);

// How often the sweep should look for tabs to rest under an interval (milliseconds).
unsigned RestSweepPeriodMs(int restSeconds);
