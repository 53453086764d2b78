#include "browser/quiet_profile.h"

#include <nlohmann/json.hpp>
#include <windows.h>

namespace rt {

std::vector<std::wstring> QuietBrowserArguments() {
    return {
        L"--disable-background-networking",
        L"--disable-component-update",
        L"--disable-sync",
        L"--disable-breakpad",
        L"--disable-client-side-phishing-detection",
        L"--disable-domain-reliability",
        L"--disable-field-trial-config",
        L"--metrics-recording-only",
        // Time queries, the translation and media-router services, page hints, form-type
        // lookups.
        L"--disable-features=Translate,MediaRouter,OptimizationHints,NetworkTimeServiceQuerying,"
        L"AutofillServerCommunication",
        // No switch turns these off: components installed on demand (the on-device model
        // manifest asks for one at every start), the signed-in account lookup each profile makes
        // when its network comes up, and field-trial seeds. Their servers are given an address
        // that can never be reached (port 0 is refused before any lookup), so nothing leaves.
        L"--component-updater=url-source=https://updates.invalid:0/",
        L"--gaia-url=https://accounts.invalid:0/",
        L"--variations-server-url=https://variations.invalid:0/",
    };
}

std::string QuietPreferencesText(const std::string& current) {
    auto preferences = nlohmann::json::parse(current, nullptr, false);
    if (!preferences.is_object()) {
        preferences = nlohmann::json::object();
    }
    auto set = [&](const char* group, const char* name, bool value) {
        auto& section = preferences[group];
        if (!section.is_object()) {
            section = nlohmann::json::object();
        }
        section[name] = value;
    };
    // Probes for captive portals and suggestions for failed addresses.
    set("alternate_error_pages", "enabled", false);
    set("safebrowsing", "enabled", false);
    set("search", "suggest_enabled", false);
    return preferences.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

bool ReadFileText(const std::wstring& path, std::string* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        text->append(buffer, read);
    }
    CloseHandle(file);
    return true;
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

} // namespace

bool QuietProfilePreferences(const std::wstring& userDataFolder) {
    std::wstring profile = userDataFolder + L"\\Default";
    CreateDirectoryW(profile.c_str(), nullptr);
    std::wstring path = profile + L"\\Preferences";
    std::string current;
    ReadFileText(path, &current);
    std::string quiet = QuietPreferencesText(current);
    if (quiet == current) {
        return true;
    }
    // Written beside and moved over, so that a failure never leaves half a file.
    std::wstring fresh = path + L".quiet";
    return WriteFileText(fresh, quiet) &&
           MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace rt
