// The addresses of the tabs closed most recently, so a closed tab can be brought back. Only
// addresses are kept, for this run only; incognito tabs leave no trace here.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

class ClosedTabList {
public:
    static constexpr size_t kLimit = 10;

    // Remembers a closed tab's last address; the oldest is forgotten beyond the limit. An
    // incognito tab, or one that never had an address, is not remembered.
    void Remember(const std::wstring& url, bool incognito);
    // The most recently closed tab's address, forgotten as it is handed out.
    std::optional<std::wstring> TakeNewest();
    size_t Count() const { return urls_.size(); }
    void Clear() { urls_.clear(); }

private:
    std::deque<std::wstring> urls_; // oldest first
};

// The browser's one list, filled by CloseTab and CloseAllTabs.
extern ClosedTabList ClosedTabs;
