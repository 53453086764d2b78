// Content protection on every web view: the request filter, the page scripts, and the policies
// for new windows, permissions and certificate errors. Each handler is called by the engine host
// for a tab that exists and is alive.
#pragma once

#include <memory>

#include "webview_api.h"

struct Tab;

// Plugs the scripts and handlers below into the engine host's hooks. Called once at start.
void InstallContentProtection();

// Answers a request for a listed host with an empty "200 OK" from the tab's own environment.
void OnWebResourceRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                            ICoreWebView2WebResourceRequestedEventArgs* args);

// Opens a page's new window as a new active tab of the same kind (incognito stays incognito);
// the tab is handed to the page as its window once its web view exists.
void OnNewWindowRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                          ICoreWebView2NewWindowRequestedEventArgs* args);

// A pop-up's first page replaces the blank document its window began with, and the page scripts
// that style a document do not run again there: the tab's pages are styled as they complete.
void OnNewWindowShown(const std::shared_ptr<Tab>& tab);

// The microphone is left to the engine's own prompt; everything else is refused at once.
COREWEBVIEW2_PERMISSION_STATE PermissionDecision(COREWEBVIEW2_PERMISSION_KIND kind);
void OnPermissionRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                           ICoreWebView2PermissionRequestedEventArgs* args);

// Leaves a certificate error to the engine's standard handling (its error page).
void OnServerCertificateError(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                              ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);
