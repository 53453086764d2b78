// The five page events that keep a tab's address, title and loading state, the chrome and the
// history in step with its page. Each holds its tab weakly and ignores a tab that is gone or
// no longer alive.
#pragma once

#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

HRESULT OnNavigationStarting(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                             ICoreWebView2NavigationStartingEventArgs* args);
HRESULT OnNavigationCompleted(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                              ICoreWebView2NavigationCompletedEventArgs* args);
HRESULT OnSourceChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                        ICoreWebView2SourceChangedEventArgs* args);
HRESULT OnHistoryChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender, IUnknown* args);
HRESULT OnDocumentTitleChanged(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                               IUnknown* args);

// "Quellis Browser", or "Quellis Browser - <title>" when the title is not empty.
std::wstring MainWindowCaption(const std::wstring& title);
