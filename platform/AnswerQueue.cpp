#include "platform/AnswerQueue.h"

namespace platform {

void AnswerQueue::Post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (closed) return;
    tasks.push_back(std::move(task));
    // Woken under the lock: Close can't take the window away in between.
    if (wake) wake();
}

size_t AnswerQueue::RunPending() {
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(mutex);
        now.swap(tasks);
    }
    // Outside the lock: a task may post again.
    for (auto& task : now) task();
    return now.size();
}

void AnswerQueue::Close() {
    std::lock_guard lock(mutex);
    closed = true;
    wake = {};
    tasks.clear();
}

size_t AnswerQueue::Pending() const {
    std::lock_guard lock(mutex);
    return tasks.size();
}

}  // namespace platform
