// The engines' profile folders in the data folder, and their removal.
#pragma once

#include <string>

// The user data folder of the normal ("WebView2") or incognito ("WebView2-Incognito") engine.
std::wstring UserDataFolder(bool incognito);

// Deletes a folder with everything in it, best effort. Links (the engine keeps lock and socket
// links in its profile) are removed, never followed.
void DeleteFolderTree(const std::wstring& folder);

// Deletes the incognito engine profile folder, best effort.
void DeleteIncognitoProfile();
