#include "page/browsing_data.h"

#include "page/page.h"

namespace rt {

namespace {

// What the storage kinds are called by Chromium's storage clearing.
constexpr char kCacheStorage[] = "cache_storage";
constexpr char kDomStorage[] = "local_storage,indexeddb,websql,service_workers,file_systems";

// Counts the commands sent; done runs once the last reply is in.
struct Progress {
    int waiting = 1; // the sending itself, ended by a posted task
    bool ok = true;
    std::function<void(bool)> done;
    void Finish(bool succeeded) {
        ok = ok && succeeded;
        if (--waiting == 0 && done) {
            done(ok);
        }
    }
};

} // namespace

void ClearBrowsingData(const std::shared_ptr<Browser>& browser, const std::string& context,
                       int kinds, std::function<void(bool ok)> done) {
    auto progress = std::make_shared<Progress>();
    progress->done = std::move(done);
    auto track = [progress]() {
        ++progress->waiting;
        return [progress](const cdp::Reply& reply) { progress->Finish(reply.ok); };
    };
    auto pages = PagesOf(*browser);
    std::erase_if(pages, [&](const auto& page) { return page->BrowserContext() != context; });
    // Cache and storage are cleared through a page of the profile: Chromium clears them for
    // every origin of its storage, not only the page's own.
    std::shared_ptr<Page> any = pages.empty() ? nullptr : pages.front();
    std::string storage;
    if (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_CACHE_STORAGE) {
        storage = kCacheStorage;
    }
    if (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_ALL_DOM_STORAGE) {
        storage += std::string(storage.empty() ? "" : ",") + kDomStorage;
    }
    bool needsPage = !storage.empty() || (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE);
    if (needsPage && !any) {
        progress->ok = false;
    }
    if (any && (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_DISK_CACHE)) {
        any->SendToPage("Network.clearBrowserCache", nlohmann::json::object(), track());
    }
    if (any && !storage.empty()) {
        any->SendToPage("Storage.clearDataForOrigin", {{"origin", "*"}, {"storageTypes", storage}},
                        track());
    }
    if (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_COOKIES) {
        if (browser->IsAlive()) {
            cdp::StorageClearCookies(browser->Root(), context, track());
        } else {
            progress->ok = false;
        }
    }
    if (kinds & COREWEBVIEW2_BROWSING_DATA_KINDS_BROWSING_HISTORY) {
        // Chromium's own history file cannot be reached while it runs; what pages remember is
        // their back and forward list.
        for (auto& page : pages) {
            page->ResetHistory(track());
        }
    }
    // Download history: the runtime keeps none beyond the downloads in progress.
    browser->Gui()->Post([progress] { progress->Finish(true); });
}

} // namespace rt
