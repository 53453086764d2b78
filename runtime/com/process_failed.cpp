#include "com/process_failed.h"

namespace rt {

// Shared with the connection's close handler, which may outlive the environment.
struct ProcessFailedWatch::State {
    ICoreWebView2Environment* sender = nullptr;
    HandlerList<ICoreWebView2ProcessFailedEventHandler> handlers;
    bool died = false;
    bool released = false;

    // Each handler hears of the death once, also one added after it.
    void Raise() {
        if (!died || released || handlers.Empty()) {
            return;
        }
        auto args = MakeCom<ProcessFailedArgs>();
        auto now = handlers;
        handlers.Clear();
        now.Invoke(sender, args.Get());
    }
};

ProcessFailedWatch::ProcessFailedWatch(const std::shared_ptr<Browser>& browser)
    : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    std::weak_ptr<Dispatcher> gui = browser->Gui();
    // The connection closes for good only when the browser is gone or being released; while an
    // environment lives the browser does too, so a close seen here is the engine's death. The
    // handlers run from the message loop, never inside the connection's own close.
    browser->Conn()->OnClosed([weak, gui](const std::string&) {
        auto state = weak.lock();
        auto dispatcher = gui.lock();
        if (!state || !dispatcher) {
            return;
        }
        state->died = true;
        dispatcher->Post([weak] {
            if (auto live = weak.lock()) {
                live->Raise();
            }
        });
    });
}

ProcessFailedWatch::~ProcessFailedWatch() {
    state_->released = true;
}

void ProcessFailedWatch::SetSender(ICoreWebView2Environment* sender) {
    state_->sender = sender;
}

HRESULT ProcessFailedWatch::Add(ICoreWebView2ProcessFailedEventHandler* handler,
                                EventRegistrationToken* token) {
    HRESULT hr = state_->handlers.Add(handler, token);
    if (SUCCEEDED(hr) && state_->died) {
        std::weak_ptr<State> weak = state_;
        // Told later, as every handler is.
        if (auto dispatcher = Dispatcher::ForCurrentThread()) {
            dispatcher->Post([weak] {
                if (auto live = weak.lock()) {
                    live->Raise();
                }
            });
        }
    }
    return hr;
}

} // namespace rt
