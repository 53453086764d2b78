// Where a tab that a page opened goes in the strip. Pure: it reads only the tab list's openers.
#pragma once

#include <memory>
#include <vector>

#include "tabs/tabs.h"

// Whether the tab was opened by a page of ancestor's, directly or through tabs opened in turn.
inline bool OpenedFrom(const Tab& tab, const Tab* ancestor) {
    for (auto up = tab.opener.lock(); up; up = up->opener.lock()) {
        if (up.get() == ancestor)
            return true;
    }
    return false;
}

// A tab opened from a page goes right after its opener and the tabs already opened from it
// (and from those), so links opened one after another keep their order beside the page they
// came from; at the end when the opener is no longer in the list.
inline size_t IndexForOpenedTab(const std::vector<std::shared_ptr<Tab>>& tabs, const Tab* opener) {
    size_t index = 0;
    while (index < tabs.size() && tabs[index].get() != opener)
        ++index;
    if (index == tabs.size())
        return tabs.size();
    ++index;
    while (index < tabs.size() && tabs[index] && OpenedFrom(*tabs[index], opener))
        ++index;
    return index;
}
