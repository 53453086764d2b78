#include "core/dispatcher.h"

namespace rt {

namespace {

constexpr UINT kDrainMessage = WM_APP + 0x51;
constexpr wchar_t kWindowClass[] = L"QBEngineDispatch";

thread_local std::weak_ptr<Dispatcher> currentDispatcher;

} // namespace

HINSTANCE RuntimeModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RuntimeModule), &module);
    return module;
}

void TaskQueue::Post(Task task) {
    HWND wake = nullptr;
    {
        std::lock_guard lock(lock_);
        if (!window_) {
            return; // the GUI side is gone
        }
        tasks_.push_back(std::move(task));
        if (!wakePending_) {
            wakePending_ = true;
            wake = window_;
        }
    }
    // Posted outside the lock: the GUI thread wakes at once and goes for the queue, and finding
    // it still held (posting is a round trip to the Wine server) would put it to sleep again.
    if (wake && !PostMessageW(wake, kDrainMessage, 0, 0)) {
        std::lock_guard lock(lock_);
        wakePending_ = false; // the next task tries again
    }
}

void TaskQueue::Drain() {
    {
        std::lock_guard lock(lock_);
        wakePending_ = false;
    }
    // One task at a time: a task that pumps messages (a message box) drains the rest in order.
    for (;;) {
        Task task;
        {
            std::lock_guard lock(lock_);
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void TaskQueue::Detach() {
    std::lock_guard lock(lock_);
    window_ = nullptr;
    tasks_.clear();
}

std::shared_ptr<Dispatcher> Dispatcher::ForCurrentThread() {
    if (auto existing = currentDispatcher.lock()) {
        return existing;
    }
    static const ATOM registered = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = &Dispatcher::WindowProc;
        wc.hInstance = RuntimeModule();
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc);
    }();
    (void)registered;
    HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  RuntimeModule(), nullptr);
    if (!window) {
        return nullptr;
    }
    auto dispatcher = std::make_shared<Dispatcher>(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dispatcher->queue_.get()));
    currentDispatcher = dispatcher;
    return dispatcher;
}

Dispatcher::Dispatcher(HWND window)
    : window_(window), threadId_(GetCurrentThreadId()),
      queue_(std::make_shared<TaskQueue>(window)) {}

Dispatcher::~Dispatcher() {
    queue_->Detach();
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

LRESULT CALLBACK Dispatcher::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDrainMessage) {
        if (auto* queue = reinterpret_cast<TaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            // A task may destroy the dispatcher; the queue stays alive until the drain ends.
            auto keep = queue->shared_from_this();
            keep->Drain();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace rt
