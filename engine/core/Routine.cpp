/*
 * Runs coroutines in steps across frames. Start takes over a routine's handle and runs it to its
 * first wait; the await_suspend functions note in the promise what it waits for, and the two
 * resume passes compare that with the clock from SetClock. Step frees a routine that has finished,
 * thrown or been stopped while running. Stopped entries stay in the list until Sweep removes them.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <limits>

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // The old coroutine is freed before its handle is overwritten, and other is emptied so
        // that only one Routine destroys the new one.
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    p.resumeAt = (p.scheduler ? p.scheduler->Now() : 0) + seconds;
    // The stamp makes even a wait of 0 seconds last until a later frame.
    p.frameStamp = p.scheduler ? p.scheduler->Frame() : 0;
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::NextFrame;
    p.frameStamp = p.scheduler ? p.scheduler->Frame() : 0;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = WaitKind::EndOfFrame;
    p.frameStamp = p.scheduler ? p.scheduler->Frame() : 0;
    // A wait that begins inside the end-of-frame phase means the end of the next frame.
    if (p.scheduler && p.scheduler->InEndOfFramePhase()) p.frameStamp += 1;
}

RoutineScheduler::~RoutineScheduler() {
    // A coroutine may be destroyed only while suspended, so a running one is passed over.
    for (auto& e : entries)
        if (e->handle && !e->running) e->handle.destroy();
}

void RoutineScheduler::Start(Component& owner, Routine routine) {
    // Ownership passes to the entry; otherwise the destructor of routine would free the coroutine
    // too.
    auto handle = routine.Release();
    if (!handle) return;
    // Set before the first step, since the waits read the clock through it.
    handle.promise().scheduler = this;
    auto entry = std::make_shared<Entry>(Entry{&owner, handle});
    entries.push_back(entry);
    Step(entry);
}

void RoutineScheduler::Step(const std::shared_ptr<Entry>& entry) {
    entry->running = true;
    entry->handle.promise().wait = WaitKind::None;
    entry->handle.resume();
    entry->running = false;
    // The promise outlives the body because final_suspend suspends, so the error can still be read
    // here.
    auto& p = entry->handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            if (onError) onError(onErrorContext, *entry->owner, e.what());
        } catch (...) {
            if (onError) onError(onErrorContext, *entry->owner, "unknown exception");
        }
        p.error = nullptr;
        entry->stopped = true;
    }
    // This also frees a routine that StopAll marked while it was running.
    if (entry->handle.done() || entry->stopped) {
        entry->stopped = true;
        entry->handle.destroy();
        entry->handle = {};
    }
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (auto& e : entries) {
        if (e->owner != &owner || e->stopped) continue;
        e->stopped = true;
        // A routine that is running now (it called us, or started the one that did) is destroyed
        // as soon as it suspends, in Step.
        if (!e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
        }
    }
}

void RoutineScheduler::StopEverything() {
    for (auto& e : entries) {
        e->stopped = true;
        if (!e->running && e->handle) {
            e->handle.destroy();
            e->handle = {};
        }
    }
    Sweep();
}

void RoutineScheduler::ResumeTimed() {
    // A resumed routine may start others, which changes entries; the copy keeps this loop valid
    // and leaves newcomers to a later pass. One stopped earlier in the pass is caught by the check
    // below.
    auto snapshot = entries;
    for (auto& e : snapshot) {
        if (e->stopped || !e->handle || e->running) continue;
        auto& p = e->handle.promise();
        // The small tolerance forgives rounding in the clock: 0.9999999999 counts as having
        // reached 1.0.
        bool ready = (p.wait == WaitKind::NextFrame && frame > p.frameStamp) ||
                     (p.wait == WaitKind::Seconds && frame > p.frameStamp && now >= p.resumeAt - 1e-9);
        if (ready) Step(e);
    }
    Sweep();
}

void RoutineScheduler::ResumeEndOfFrame() {
    // While this is set, a new end-of-frame wait is stamped with the next frame: one begun here in
    // frame 7 gets 8, so a loop of such waits runs once a frame.
    inEndOfFrame = true;
    auto snapshot = entries;
    for (auto& e : snapshot) {
        if (e->stopped || !e->handle || e->running) continue;
        auto& p = e->handle.promise();
        if (p.wait == WaitKind::EndOfFrame && frame >= p.frameStamp) Step(e);
    }
    inEndOfFrame = false;
    Sweep();
}

void RoutineScheduler::Sweep() {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e->stopped && !e->running; }),
                  entries.end());
}

double RoutineScheduler::NextDueIn() const {
    double due = std::numeric_limits<double>::infinity();
    for (const auto& e : entries) {
        if (e->stopped || !e->handle) continue;
        const auto& p = e->handle.promise();
        // A wait until 5.0 at time 3.5 gives 1.5, and an overdue one gives 0 rather than a
        // negative time.
        due = std::min(due, p.wait == WaitKind::Seconds ? std::max(p.resumeAt - now, 0.0) : 0.0);
    }
    return due;
}

size_t RoutineScheduler::Count(const Component* owner) const {
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [owner](const auto& e) {
        return !e->stopped && (owner == nullptr || e->owner == owner);
    }));
}

}  // namespace engine
