// Chromium makes no request that no page asked for. Its background services (network time,
// component and safe-browsing updates, account lookups, field trials, metrics, suggestions,
// captive-portal probes) are turned off: most by command-line arguments, the rest only by
// preferences of the profile, which are written before Chromium starts.
#pragma once

#include <string>
#include <vector>

namespace rt {

// The arguments that keep Chromium's own services quiet.
std::vector<std::wstring> QuietBrowserArguments();

// Sets the preferences that keep the profile of userDataFolder quiet, keeping every other
// preference it has. Chromium must not be running on the folder. False when the file could not
// be written.
bool QuietProfilePreferences(const std::wstring& userDataFolder);

// The preferences file's text with the quiet preferences set (a damaged or empty text gives a
// file of those alone).
std::string QuietPreferencesText(const std::string& current);

} // namespace rt
