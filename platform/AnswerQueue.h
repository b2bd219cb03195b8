#pragma once
// Answers that come on another thread (a program that ended, Android's callbacks), handed
// to the game's main thread: Post queues them from any thread and wakes a game loop that waits for
// input; RunPending, called on the game's thread once per frame, runs each exactly once. After
// Close nothing more is queued or woken, so a late answer meets no engine or window that is gone.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class AnswerQueue {
public:
    explicit AnswerQueue(std::function<void()> wake = {}) : wake(std::move(wake)) {}
    void SetWake(std::function<void()> w) {
        std::lock_guard lock(mutex);
        if (!closed) wake = std::move(w);
    }

    void Post(std::function<void()> task);  // any thread
    size_t RunPending();                    // game's thread; how many ran
    void Close();                           // game's thread, before the window goes
    size_t Pending() const;

private:
    mutable std::mutex mutex;
    std::function<void()> wake;
    std::vector<std::function<void()>> tasks;
    bool closed = false;
};

}  // namespace platform
