// The page's context menu: built from what the engine reports under the pointer, shown as a
// popup menu of the main window, and carried out on the tab it was asked on.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/page_menu_rules.h"
#include "webview_api.h"

struct Tab;

// Shows the page menu at a screen point, owned by the main window, and returns the chosen item
// id (0 for none). Tests replace it to choose without a real menu.
extern std::function<int(HMENU menu, POINT at)> TrackPageMenu;

// Plugs OnContextMenuRequested into every web view created from now on.
void InstallPageMenu();

// The ContextMenuRequested hook: the menu for the active tab's request, then its command.
void OnContextMenuRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                            ICoreWebView2ContextMenuRequestedEventArgs* args);

// Carries out a page menu choice for target on tab (which may have closed meanwhile: then
// only the commands that need no page run).
void RunPageMenuCommand(const std::shared_ptr<Tab>& tab, const PageMenuTarget& target, int command);
