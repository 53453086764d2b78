/*
 * Exposes the factory under an unmangled C name and forwards to rt::CreateEnvironment, leaving out
 * the options argument, which the contract reserves and callers pass as null.
 */
#include "com/environment.h"

// The library's one export: the engine's environment factory.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* /*environmentOptions*/,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
    return rt::CreateEnvironment(browserExecutableFolder, userDataFolder,
                                 environmentCreatedHandler);
}
