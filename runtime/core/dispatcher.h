// Runs work on the GUI thread through its message loop: a hidden message-only window per GUI
// thread drains a queue that any thread may fill. Every handler of the engine is called from
// here, never inside the call that registered it.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace rt {

using Task = std::function<void()>;

// The thread-safe half: readers hold it; it outlives the window without harm.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    explicit TaskQueue(HWND window) : window_(window) {}
    // Any thread. Tasks run in the order posted.
    void Post(Task task);
    // GUI thread: runs what is queued now.
    void Drain();
    void Detach();

private:
    std::mutex lock_;
    std::deque<Task> tasks_;
    HWND window_;
    bool wakePending_ = false;
};

class Dispatcher {
public:
    // The dispatcher of the calling thread, created on first use.
    static std::shared_ptr<Dispatcher> ForCurrentThread();
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void Post(Task task) { queue_->Post(std::move(task)); }
    const std::shared_ptr<TaskQueue>& Queue() const { return queue_; }
    DWORD ThreadId() const { return threadId_; }

    Dispatcher(HWND window);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_;
    DWORD threadId_;
    std::shared_ptr<TaskQueue> queue_;
};

// The module the runtime's code lives in (the DLL, or a test executable).
HINSTANCE RuntimeModule();

} // namespace rt
