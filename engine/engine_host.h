// The engine host: the loader library, the two environments and the creation of tabs' web views.
#pragma once

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

extern CreateCoreWebView2EnvironmentWithOptionsFn EnvironmentFactory;
extern Microsoft::WRL::ComPtr<ICoreWebView2Environment> NormalEnvironment;
extern Microsoft::WRL::ComPtr<ICoreWebView2Environment> IncognitoEnvironment;

extern const wchar_t* const DesktopUserAgent;
extern std::wstring DefaultUserAgent;

// Writes the loader library from the executable's resource into the data folder and loads it;
// false when it cannot be loaded or lacks the environment factory.
bool PrepareEngineLoader();

// Makes sure the environment of the requested kind exists, then runs the continuation.
void EnsureEnvironment(bool incognito, std::function<void()> continuation);

void CreateNewTab(const std::wstring& url, bool activate, bool incognito);
void CreateTabController(const std::shared_ptr<Tab>& tab, const std::wstring& url);
void SetupWebView(const std::shared_ptr<Tab>& tab);
