// The filter lists and the per-site switch at work on a tab: the request decision beside the
// built-in domain list, the count of what was blocked on the page, and the document-start
// script (element hiding, fingerprint noise) of each page a tab opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

// The registrable domain of a page's host (lower-case), empty for pages without one (the home
// page, pages loaded from a string).
std::string SiteOfUrl(const std::wstring& url);

// Whether a page gets protection: any page of a site the user did not switch off.
bool ProtectionOnFor(const std::wstring& pageUrl);

// Decides one request of the tab's page (called for every request while ad blocking is on).
// True when it is to be answered with the empty response; the tab's count then grows.
bool DecideRequest(const std::shared_ptr<Tab>& tab, const std::wstring& uri,
                   ICoreWebView2WebResourceRequestedEventArgs* args);

// Raised when the active tab's count of blocked requests changed (the toolbar's shield shows it).
extern std::function<void(const std::shared_ptr<Tab>&)> BlockedCountChanged;
