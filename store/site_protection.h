// The sites where the user turned protection off (no blocking, no element hiding, no
// fingerprint noise): registrable domains, one a line in the data folder, kept across restarts.
#pragma once

#include <set>
#include <string>

// The file's sites: lower-cased, each a host name of letters, digits, dots and hyphens; other
// lines are dropped, and the count is capped so a hostile file costs little.
std::set<std::string> ParseUnprotectedSites(const std::string& text);
std::string FormatUnprotectedSites(const std::set<std::string>& sites);

std::wstring UnprotectedSitesPath();

// The sites as loaded at start and changed since (GUI thread).
const std::set<std::string>& UnprotectedSites();
void LoadUnprotectedSites();
bool IsProtectionOff(const std::string& site);
// Turns protection off or back on for the site and writes the file (a crash-safe replace).
// False when the site is not a host name or the file could not be written.
bool SetSiteProtection(const std::string& site, bool on);
