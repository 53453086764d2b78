// The dark theme on web pages: the profile's preferred colour scheme and the dark style script,
// registered per tab while the theme is dark.
#pragma once

#include <memory>

struct Tab;

// Makes one tab's web view follow the current theme; nothing without a web view.
void ApplyDarkModeToTab(const std::shared_ptr<Tab>& tab);

// Applies the theme to every tab with a web view and reloads each one that is not showing the
// home page (the home page is regenerated for the theme by ApplyTheme instead).
void ApplyDarkModeToAllTabs();
