#pragma once
// The engine's log: information and error lines, written to stderr and kept for whoever
// captures them (tests, the automation driver). One Log belongs to the Engine; parts of the
// engine that run without one (the preference store) take a Log& or nothing.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    // Safe from any thread: the store's background writer reports through it.
    void Write(LogLevel level, std::string_view text);

    // Lines written since the last call, oldest first.
    std::vector<LogLine> TakeLines();
    // Everything written so far, whether taken or not.
    std::vector<LogLine> AllLines() const;
    bool Contains(std::string_view text) const;

    bool echoToStderr = true;

private:
    mutable std::mutex mutex;
    std::vector<LogLine> all;
    size_t taken = 0;
};

}  // namespace engine
