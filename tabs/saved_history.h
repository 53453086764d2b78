// A tab's back and forward list across the loss of its web view (a restart, a rest): the engine
// lets the browser read a view's list but not write one, so the browser keeps the entries the
// view cannot have below and above the view's own. Back at the view's first entry (Forward at
// its last) replaces the current entry with the saved one, so the view's list stays a single
// step there and the next Back takes the next saved entry.
#pragma once

#include <memory>
#include <vector>

#include "store/session.h"

struct Tab;

// The view's list as the engine reports it: addresses and titles, oldest first, and the current
// index; none when the engine offers no list.
struct ViewHistory {
    std::vector<SessionEntry> entries;
    int index = -1;
};
bool ReadViewHistory(const Tab& tab, ViewHistory* history);

// Everything the tab can go back and forward to: the saved entries around the view's own.
// Internal pages (the home page) are left out: their address is their document.
void TabHistory(const Tab& tab, std::vector<SessionEntry>* back,
                std::vector<SessionEntry>* forward);

bool CanGoBackInTab(const Tab& tab);
bool CanGoForwardInTab(const Tab& tab);
void GoBackInTab(const std::shared_ptr<Tab>& tab);
void GoForwardInTab(const std::shared_ptr<Tab>& tab);

// The view's list changed: a new page where forward entries were (the list grew, or the entry
// now current is another page than stood there) makes the saved forward entries unreachable.
void NoteViewHistoryChanged(Tab& tab);
