// The death of an environment's engine, told to the host: when the browser's connection drops
// while the environment lives, its ProcessFailed handlers hear of it once.
#pragma once

#include "browser/browser.h"
#include "objects/com_object.h"
#include "objects/event_args.h"

#include <memory>

namespace rt {

// Owned by one environment; watches its browser from construction on. GUI thread only.
class ProcessFailedWatch {
public:
    explicit ProcessFailedWatch(const std::shared_ptr<Browser>& browser);
    ~ProcessFailedWatch();
    ProcessFailedWatch(const ProcessFailedWatch&) = delete;
    ProcessFailedWatch& operator=(const ProcessFailedWatch&) = delete;

    // sender is the environment the handlers are told about; it is not referenced here.
    void SetSender(ICoreWebView2Environment* sender);
    HRESULT Add(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace rt
