#include "page/downloads.h"

#include "browser/launcher.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

namespace rt {

namespace {

const wchar_t kPendingFolder[] = L"EngineDownloads";

// Browsers whose downloads are followed; the GUI thread alone touches it.
std::map<const Browser*, std::weak_ptr<Downloads>>& Followed() {
    static std::map<const Browser*, std::weak_ptr<Downloads>> followed;
    return followed;
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring UserDownloadsFolder() {
    PWSTR known = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known)) && known) {
        folder = known;
    }
    CoTaskMemFree(known);
    if (folder.empty()) {
        wchar_t temp[MAX_PATH];
        DWORD length = GetTempPathW(MAX_PATH, temp);
        folder.assign(temp, length > 0 && length < MAX_PATH ? length : 0);
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
            folder.pop_back();
        }
    }
    return folder;
}

// Chromium names downloads by guid, and the name becomes part of a path here.
bool IsGuid(const std::string& text) {
    return !text.empty() && text.size() <= 64 &&
           text.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool IsReservedDeviceName(const std::wstring& name) {
    // Windows takes the part before the first dot, trailing spaces dropped, as the device:
    // "con.tar.gz" and "NUL .txt" are the console and the null device, whatever follows.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') {
        base.pop_back();
    }
    for (wchar_t& c : base) {
        c = static_cast<wchar_t>(towupper(c));
    }
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                              L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : kDevices) {
        if (base == device) {
            return true;
        }
    }
    // COM1 to COM9 and LPT1 to LPT9, also with the superscript digits Windows counts as well.
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           ((base[3] >= L'1' && base[3] <= L'9') || base[3] == L'\u00b9' || base[3] == L'\u00b2' ||
            base[3] == L'\u00b3');
}

std::wstring DefaultDownloadPath(const std::wstring& suggestedName) {
    std::wstring name = suggestedName;
    for (wchar_t& c : name) {
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) {
            c = L'_';
        }
    }
    if (name.empty()) {
        name = L"download";
    }
    // A device name would be opened as the device, and "exists" under every number.
    if (IsReservedDeviceName(name)) {
        size_t firstDot = name.find(L'.');
        name.insert(firstDot == std::wstring::npos ? name.size() : firstDot, L"_");
    }
    std::wstring folder = UserDownloadsFolder();
    std::wstring candidate = folder + L"\\" + name;
    size_t dot = name.find_last_of(L'.');
    std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
    std::wstring extension = stem.size() == name.size() ? std::wstring() : name.substr(dot);
    constexpr int kMostNumbers = 9999;
    for (int n = 2; Exists(candidate) && n <= kMostNumbers; ++n) {
        candidate = folder + L"\\" + stem + L" (" + std::to_wstring(n) + L")" + extension;
    }
    if (Exists(candidate)) {
        // Every number taken: the moment makes a name no earlier download has.
        candidate = folder + L"\\" + stem + L" (" + std::to_wstring(GetTickCount64()) + L")" +
                    extension;
    }
    return candidate;
}

std::shared_ptr<Downloads> Downloads::Of(const std::shared_ptr<Browser>& browser) {
    auto& followed = Followed();
    std::erase_if(followed, [](const auto& entry) { return entry.second.expired(); });
    if (auto existing = followed[browser.get()].lock()) {
        return existing;
    }
    auto downloads = std::make_shared<Downloads>(browser);
    downloads->Subscribe();
    followed[browser.get()] = downloads;
    return downloads;
}

Downloads::Downloads(const std::shared_ptr<Browser>& browser)
    : browser_(browser), folder_(browser->UserDataFolder() + L"\\" + kPendingFolder) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    // What a previous run left half done: nothing of this run has started yet.
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                DeleteFileW((folder_ + L"\\" + entry.cFileName).c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    if (browser->IsAlive()) {
        cdp::BrowserSetDownloadBehavior(browser->Root(), "allowAndName", NativePath(folder_), {});
    }
}

void Downloads::FollowContext(const std::string& context) {
    auto browser = browser_.lock();
    if (!browser || !contexts_.insert(context).second) {
        return;
    }
    if (browser->IsAlive()) {
        cdp::BrowserSetDownloadBehavior(browser->Root(), "allowAndName", NativePath(folder_),
                                        context);
    }
}

Downloads::~Downloads() {
    // Nobody follows this profile's downloads any more: none may start unseen.
    auto browser = browser_.lock();
    if (browser && browser->IsAlive()) {
        for (const std::string& context : contexts_) {
            cdp::BrowserSetDownloadBehavior(browser->Root(), "deny", {}, context);
        }
    }
}

void Downloads::Subscribe() {
    auto browser = browser_.lock();
    if (!browser) {
        return;
    }
    std::weak_ptr<Downloads> self = weak_from_this();
    browser->Conn()->On("Browser.downloadWillBegin",
                        [self](const nlohmann::json& params, const cdp::Attachment&) {
                            if (auto downloads = self.lock()) {
                                downloads->OnWillBegin(params);
                            }
                        });
    browser->Conn()->On("Browser.downloadProgress",
                        [self](const nlohmann::json& params, const cdp::Attachment&) {
                            if (auto downloads = self.lock()) {
                                downloads->OnProgress(params);
                            }
                        });
    // Chromium sends no final report once it is gone (killed, crashed or ended).
    browser->Conn()->OnClosed([self](const std::string&) {
        if (auto downloads = self.lock()) {
            downloads->EndAll();
        }
    });
}

void Downloads::Begin(const nlohmann::json& params, const std::string& contentDisposition,
                      const Raise& raise) {
    std::string guid = params.value("guid", std::string());
    if (!IsGuid(guid)) {
        return;
    }
    Entry& entry = entries_[guid];
    if (entry.raised || entry.raising) {
        return; // another session of the page reported it as well
    }
    // Not handed out yet, even when Chromium's own report came first: made anew with the header.
    entry.operation = MakeCom<DownloadOperation>(Widen(params.value("url", std::string())),
                                                 Widen(contentDisposition));
    if (entry.resultPath.empty()) {
        entry.resultPath =
            DefaultDownloadPath(Widen(params.value("suggestedFilename", std::string())));
    }
    entry.operation->SetResultPath(entry.resultPath);
    entry.operation->Progress(entry.received, entry.total);
    std::weak_ptr<Downloads> self = weak_from_this();
    entry.operation->SetCanceller([self, guid] {
        if (auto downloads = self.lock()) {
            downloads->Cancel(guid);
        }
    });
    auto args = MakeCom<DownloadStartingArgs>(entry.operation, entry.resultPath);
    auto keep = shared_from_this();
    // A handler may run a message loop (a dialog): Chromium's final report then waits here.
    entry.raising = true;
    try {
        raise(args.Get());
    } catch (...) {
    }
    entry.raising = false;
    entry.raised = true;
    entry.resultPath = args->ResultFilePath();
    entry.operation->SetResultPath(entry.resultPath);
    if (!entry.finalState.empty()) {
        Finish(guid, entry.finalState);
    }
}

void Downloads::OnWillBegin(const nlohmann::json& params) {
    std::string guid = params.value("guid", std::string());
    if (!IsGuid(guid) || entries_.count(guid)) {
        return;
    }
    // A page reports its downloads first; one no page claims still ends somewhere sensible.
    Entry& entry = entries_[guid];
    entry.operation = MakeCom<DownloadOperation>(Widen(params.value("url", std::string())), L"");
    entry.resultPath = DefaultDownloadPath(Widen(params.value("suggestedFilename", std::string())));
}

void Downloads::OnProgress(const nlohmann::json& params) {
    std::string guid = params.value("guid", std::string());
    std::string state = params.value("state", std::string());
    if (!IsGuid(guid)) {
        return;
    }
    auto entry = entries_.find(guid);
    if (state == "inProgress" || state == "completed") {
        if (entry != entries_.end()) {
            const auto bytes = [&params](const char* name) {
                const auto value = params.find(name);
                // A count Chromium sends as a double; anything else (or absurd) is no count.
                const double count =
                    value != params.end() && value->is_number() ? value->get<double>() : 0.0;
                return count >= 0 && count < 9.0e18 ? static_cast<INT64>(count) : INT64{0};
            };
            entry->second.received = bytes("receivedBytes");
            entry->second.total = bytes("totalBytes");
            if (entry->second.operation) {
                entry->second.operation->Progress(entry->second.received, entry->second.total);
            }
        }
    }
    if (state != "completed" && state != "canceled") {
        return;
    }
    if (entry == entries_.end()) {
        RemovePending(guid); // nobody's: nothing is kept
        return;
    }
    if (entry->second.raising) {
        entry->second.finalState = state;
        return;
    }
    Finish(guid, state);
}

void Downloads::Finish(const std::string& guid, const std::string& state) {
    auto node = entries_.extract(guid);
    if (node.empty()) {
        return;
    }
    Entry entry = std::move(node.mapped());
    COREWEBVIEW2_DOWNLOAD_STATE outcome = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    if (state == "completed" && !entry.resultPath.empty()) {
        std::wstring folder = FolderOf(entry.resultPath);
        if (!folder.empty() && !Exists(folder)) {
            SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        }
        // Without MOVEFILE_REPLACE_EXISTING: a file that took the path meanwhile stays as it
        // is, and the download ends interrupted.
        if (MoveFileExW(PendingFile(guid).c_str(), entry.resultPath.c_str(),
                        MOVEFILE_COPY_ALLOWED)) {
            outcome = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
        }
    }
    RemovePending(guid);
    entry.operation->Finish(outcome);
}

void Downloads::Cancel(const std::string& guid) {
    auto browser = browser_.lock();
    if (!browser || !browser->IsAlive() || !entries_.count(guid)) {
        return;
    }
    // Chromium names no context in its reports: the download is asked off in each one
    // followed here, and only the one it runs in has it.
    for (const std::string& context : contexts_) {
        cdp::BrowserCancelDownload(browser->Root(), guid, context);
    }
}

void Downloads::EndAll() {
    std::vector<std::string> running;
    for (auto& [guid, entry] : entries_) {
        if (entry.raising) {
            entry.finalState = "canceled"; // ends once the handlers have chosen
        } else {
            running.push_back(guid);
        }
    }
    for (const std::string& guid : running) {
        Finish(guid, "canceled");
    }
}

std::wstring Downloads::PendingFile(const std::string& guid) const {
    return folder_ + L"\\" + Widen(guid);
}

void Downloads::RemovePending(const std::string& guid) const {
    // Chromium writes into "<guid>.crdownload" and renames it to "<guid>" once complete.
    DeleteFileW(PendingFile(guid).c_str());
    DeleteFileW((PendingFile(guid) + L".crdownload").c_str());
}

} // namespace rt
