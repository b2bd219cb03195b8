#pragma once
// The engine's log: information and error lines, written to stderr and kept for whoever
// captures them (tests, the automation driver). One Log belongs to the Engine; parts of the
// engine that run without one (the preference store) take a Log& or nothing.
// Only the most recent lines are kept (MaxKeptLines, MaxKeptBytes): a session that logs every
// move stays within a fixed memory, and a reader asking late gets the newest lines.
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static constexpr size_t MaxKeptLines = 1024;
    static constexpr size_t MaxKeptBytes = 64 << 10;

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    // One line of two parts, joined without a string of their own: lines written at every move.
    void Info(std::string_view text, std::string_view more) { Write(LogLevel::Info, text, more); }
    // Safe from any thread: the store's background writer reports through it.
    void Write(LogLevel level, std::string_view text, std::string_view more = {});

    // Lines written since the last call and still kept, oldest first.
    std::vector<LogLine> TakeLines();
    // Every line still kept, whether taken or not.
    std::vector<LogLine> AllLines() const;
    bool Contains(std::string_view text) const;

    bool echoToStderr = true;
    // Information lines echoed too. The page echoes only errors: its console keeps every line,
    // and writing one there costs more than the move that logged it.
    bool echoInfo = true;

private:
    // Lines come from the game's thread at every move and almost never from another: a lock whose
    // release is a plain store costs a move less than a mutex, whose release is a full barrier.
    class Lock {
    public:
        void lock() {
            while (held.exchange(true, std::memory_order_acquire))
                while (held.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
        void unlock() { held.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> held{false};
    };
    mutable Lock guard;
    std::deque<LogLine> kept;
    size_t keptBytes = 0;
    size_t taken = 0;  // how many of `kept`, from the front, were taken
};

}  // namespace engine
