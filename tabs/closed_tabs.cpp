/*
 * Keeps a bounded stack of addresses, pushed and popped at the back and trimmed at the front.
 */
#include "tabs/closed_tabs.h"

ClosedTabList ClosedTabs;

void ClosedTabList::Remember(const std::wstring& url, bool incognito) {
    if (incognito || url.empty())
        return;
    urls_.push_back(url);
    while (urls_.size() > kLimit)
        urls_.pop_front();
}

std::optional<std::wstring> ClosedTabList::TakeNewest() {
    if (urls_.empty())
        return std::nullopt;
    // Moved out first, because pop_back returns nothing and destroys the element.
    std::wstring newest = std::move(urls_.back());
    urls_.pop_back();
    return newest;
}
