/*
 * Keeps one in-memory set of host names, mirrored in a text file with one name a line. Loading
 * replaces the set with what the file parses to; a change is written to the file first and reaches
 * the set only when that succeeds.
 */
#include "store/site_protection.h"

#include "store/data_folder.h"

namespace {

constexpr size_t kMaxSites = 10000;
constexpr size_t kMaxSiteLength = 253;

std::set<std::string>& Sites() {
    static std::set<std::string> sites;
    return sites;
}

// Accepts lower-case letters only, so callers pass the text through Lowered first.
bool IsHostName(const std::string& site) {
    if (site.empty() || site.size() > kMaxSiteLength || site.front() == '.' || site.back() == '.')
        return false;
    for (char c : site) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    }
    return true;
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

std::set<std::string> ParseUnprotectedSites(const std::string& text) {
    std::set<std::string> sites;
    size_t pos = 0;
    while (pos < text.size() && sites.size() < kMaxSites) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a newline this is one past the size, which ends the loop.
        pos = end + 1;
        // Only the end is trimmed: "Example.com \r" becomes "example.com", while a leading space
        // gets the line dropped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        line = Lowered(line);
        if (IsHostName(line))
            sites.insert(line);
    }
    return sites;
}

std::string FormatUnprotectedSites(const std::set<std::string>& sites) {
    std::string text;
    for (const std::string& site : sites)
        text += site + "\n";
    return text;
}

std::wstring UnprotectedSitesPath() {
    return DataFolder() + L"\\protection_off.txt";
}

const std::set<std::string>& UnprotectedSites() {
    return Sites();
}

void LoadUnprotectedSites() {
    std::string bytes;
    bool whole = false;
    // Two extra bytes a name leave room for "\r\n": 10000 * 255 = 2,550,000 bytes.
    ReadFileHead(UnprotectedSitesPath(), kMaxSites * (kMaxSiteLength + 2), bytes, &whole);
    Sites() = ParseUnprotectedSites(bytes);
}

bool IsProtectionOff(const std::string& site) {
    return !site.empty() && Sites().contains(Lowered(site));
}

bool SetSiteProtection(const std::string& site, bool on) {
    const std::string key = Lowered(site);
    if (!IsHostName(key))
        return false;
    // Works on a copy, so a failed write leaves the current set unchanged.
    std::set<std::string> next = Sites();
    if (on)
        next.erase(key);
    else if (next.size() < kMaxSites)
        next.insert(key);
    if (!WriteFileAtomically(UnprotectedSitesPath(), FormatUnprotectedSites(next)))
        return false;
    Sites() = std::move(next);
    return true;
}
