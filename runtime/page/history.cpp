// The back and forward list: read from Chromium after every commit, with the runtime's own entries
// before the view's first page left out, so that the history flags and HistoryChanged tell the
// host what it can go back and forward to.
#include "page/page_private.h"

#include "browser/launcher.h"

#include <utility>

namespace rt {

HRESULT Page::GoBack() {
    if (closed_) {
        return kClosed;
    }
    StepHistory(-1);
    return S_OK;
}

HRESULT Page::GoForward() {
    if (closed_) {
        return kClosed;
    }
    StepHistory(+1);
    return S_OK;
}

void Page::StepHistory(int step) {
    // A page can show its new document before the browser process has added its history entry,
    // and a step taken from that older history goes one entry too far. Until a read shows the
    // committed page (or its loading has finished), the step waits.
    bool historyBehind = navigating_ && committed_ && entryUrl_ != Narrow(source_);
    if (historyRefreshes_ > 0 || historyBehind) {
        stepWaiting_ = step;
        return;
    }
    int count = static_cast<int>(historyIds_.size());
    if (historyIndex_ < 0 || historyIndex_ >= count) {
        return;
    }
    if (step > 0) {
        if (historyIndex_ + 1 < count) {
            cdp::PageNavigateToHistoryEntry(*session_, historyIds_[historyIndex_ + 1]);
        }
        return;
    }
    for (int index = historyIndex_ - 1; index >= 0; --index) {
        if (!hiddenEntries_.count(historyIds_[index])) {
            cdp::PageNavigateToHistoryEntry(*session_, historyIds_[index]);
            return;
        }
    }
}

void Page::ResetHistory(cdp::ReplyCallback done) {
    if (closed_) {
        if (done) {
            browser_->Gui()->Post([done] {
                done(cdp::Reply{true, nlohmann::json::object(), {}, {}});
            });
        }
        return;
    }
    std::weak_ptr<Page> self = weak_from_this();
    cdp::PageResetNavigationHistory(*session_, [self, done](const cdp::Reply& reply) {
        if (auto page = self.lock()) {
            page->RefreshHistory([self](HistoryRead) {
                if (auto strong = self.lock()) {
                    strong->historyChanged.Invoke(strong->Sender().Get(), nullptr);
                }
            });
        }
        if (done) {
            done(reply);
        }
    });
}

void Page::RefreshHistory(std::function<void(HistoryRead)> then, std::string committedUrl,
                          int retries) {
    ++historyRefreshes_;
    std::weak_ptr<Page> self = weak_from_this();
    int generation = generation_;
    cdp::PageGetNavigationHistory(
        *session_, [self, then, committedUrl, retries, generation](const cdp::Reply& reply) {
            auto page = self.lock();
            if (!page || page->generation_ != generation) {
                return; // a target the page no longer shows
            }
            --page->historyRefreshes_;
            HistoryRead read = HistoryRead::Failed;
            if (reply.ok) {
                const auto entries = reply.result.value("entries", nlohmann::json::array());
                int index = reply.result.value("currentIndex", -1);
                // The commit is reported by the renderer and can overtake the browser process's
                // own bookkeeping: a history whose current entry is not the committed page yet is
                // asked for again.
                if (!committedUrl.empty() && retries > 0 && !page->closed_ &&
                    (index < 0 || index >= static_cast<int>(entries.size()) ||
                     entries[index].value("url", std::string()) != committedUrl)) {
                    page->RefreshHistory(then, committedUrl, retries - 1);
                    return;
                }
                std::vector<int> ids;
                std::vector<std::pair<std::string, std::string>> shown;
                for (const auto& entry : entries) {
                    ids.push_back(entry.value("id", 0));
                    shown.emplace_back(entry.value("url", std::string()),
                                       entry.value("title", std::string()));
                }
                page->historyEntries_ = std::move(shown);
                // Entries the runtime hides (and may drop at any moment) are no change.
                bool changed = page->VisibleHistory(ids, index) !=
                               page->VisibleHistory(page->historyIds_, page->historyIndex_);
                read = changed ? HistoryRead::Changed : HistoryRead::Unchanged;
                page->historyIds_ = std::move(ids);
                page->historyIndex_ = index;
                if (index >= 0 && index < static_cast<int>(entries.size())) {
                    page->entryUrl_ = entries[index].value("url", std::string());
                    page->entryTitle_ = Widen(entries[index].value("title", std::string()));
                }
                if (!page->firstPageUrl_.empty() && index >= 0 &&
                    index < static_cast<int>(entries.size()) &&
                    entries[index].value("url", std::string()) == page->firstPageUrl_) {
                    page->ForgetEntriesBeforeFirstPage();
                }
                page->UpdateHistoryFlags();
            }
            if (!page->closed_ && then) {
                then(read);
            }
            if (page->historyRefreshes_ == 0 && page->completionWaiting_) {
                page->CompleteNavigation();
            }
            page->TakeWaitingStep();
        });
}

void Page::TakeWaitingStep() {
    if (stepWaiting_ != 0 && !closed_) {
        StepHistory(std::exchange(stepWaiting_, 0));
    }
}

std::pair<std::vector<int>, int> Page::VisibleHistory(const std::vector<int>& ids,
                                                      int index) const {
    std::pair<std::vector<int>, int> visible{{}, 0};
    for (size_t i = 0; i < ids.size(); ++i) {
        if (hiddenEntries_.count(ids[i])) {
            continue;
        }
        if (static_cast<int>(i) < index) {
            ++visible.second;
        }
        visible.first.push_back(ids[i]);
    }
    if (index < 0) {
        visible.second = -1;
    }
    return visible;
}

void Page::ForgetEntriesBeforeFirstPage() {
    firstPageUrl_.clear();
    hiddenEntries_.insert(historyIds_.begin(), historyIds_.begin() + historyIndex_);
    if (hiddenEntries_.empty() || historyIndex_ + 1 != static_cast<int>(historyIds_.size())) {
        return;
    }
    // Chromium keeps only the current entry: the page's own history.length and history.back()
    // then agree with the view.
    std::weak_ptr<Page> self = weak_from_this();
    cdp::PageResetNavigationHistory(*session_, [self](const cdp::Reply&) {
        if (auto page = self.lock(); page && !page->closed_) {
            page->RefreshHistory({});
        }
    });
}

std::wstring Page::NavigationEntriesJson() const {
    nlohmann::json list = nlohmann::json::array();
    int index = -1;
    if (!closed_ && historyEntries_.size() == historyIds_.size()) {
        for (size_t i = 0; i < historyIds_.size(); ++i) {
            if (hiddenEntries_.count(historyIds_[i])) {
                continue;
            }
            if (static_cast<int>(i) == historyIndex_) {
                index = static_cast<int>(list.size());
            }
            list.push_back(
                {{"url", historyEntries_[i].first}, {"title", historyEntries_[i].second}});
        }
    }
    const nlohmann::json answer = {{"index", index}, {"entries", std::move(list)}};
    return Widen(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Page::UpdateHistoryFlags() {
    int count = static_cast<int>(historyIds_.size());
    canGoBack_ = false;
    for (int index = historyIndex_ - 1; index >= 0 && index < count; --index) {
        canGoBack_ = canGoBack_ || !hiddenEntries_.count(historyIds_[index]);
    }
    canGoForward_ = historyIndex_ >= 0 && historyIndex_ + 1 < count;
}

} // namespace rt
