#pragma once
// Stepped routines as C++20 coroutines. A component method returning Routine may
//   co_await WaitForSeconds{s};   resume on the first frame at least s seconds of game clock later
//   co_await WaitForNextFrame{};  resume in the next frame, after the per-frame calls
//   co_await WaitForEndOfFrame{}; resume in this frame once drawing is done, before presenting
// and is started with Component::StartCoroutine, which runs its first step at once.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace engine {

class Component;
class RoutineScheduler;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame };

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;
        std::uint64_t frameStamp = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        auto h = handle;
        handle = {};
        return h;
    }

private:
    Handle handle;
};

struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Owns every routine of the running game. Resumes them in the order they were started.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    void Start(Component& owner, Routine routine);
    void StopAll(const Component& owner);
    // Stops every routine at once (outside a frame, when none is running).
    void StopEverything();
    // Resumes routines waiting for seconds or a frame whose time has come.
    void ResumeTimed();
    void ResumeEndOfFrame();
    size_t Count(const Component* owner = nullptr) const;
    // Game-clock seconds until a routine must run: 0 when one waits for a frame, infinity when
    // none waits.
    double NextDueIn() const;

    double Now() const { return now; }
    std::uint64_t Frame() const { return frame; }
    void SetClock(double time, std::uint64_t frameNumber) {
        now = time;
        frame = frameNumber;
    }
    bool InEndOfFramePhase() const { return inEndOfFrame; }

    // Reports a routine that threw; set by the engine to its log.
    void (*onError)(void* context, const Component& owner, const char* what) = nullptr;
    void* onErrorContext = nullptr;

private:
    struct Entry {
        Component* owner;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    void Step(const std::shared_ptr<Entry>& entry);
    void Sweep();

    std::vector<std::shared_ptr<Entry>> entries;
    double now = 0;
    std::uint64_t frame = 0;
    bool inEndOfFrame = false;
};

}  // namespace engine
