/*
 * Keeps the newest log lines in a bounded queue under one lock, echoing them to stderr as they
 * come. Write adds at the back and drops from the front, while TakeLines moves a mark, so taken
 * lines stay visible to AllLines and Contains.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string_view text, std::string_view more) {
    std::lock_guard lock(guard);
    if (echoToStderr && (echoInfo || level == LogLevel::Error)) {
        std::fprintf(stderr, "%s %.*s%.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                     static_cast<int>(text.size()), text.data(), static_cast<int>(more.size()), more.data());
    }
    // Once the log is full, the line dropped lends its buffer to the new one: a session that logs
    // every move allocates nothing for it.
    std::string line;
    if (kept.size() >= MaxKeptLines) {
        line = std::move(kept.front().text);
        keptBytes -= line.size();
        kept.pop_front();
        // The mark counts from the front, so losing a front line shifts it; at 0 the lost line had
        // not been taken.
        if (taken > 0) --taken;
    }
    line.assign(text).append(more);
    keptBytes += line.size();
    kept.push_back({level, std::move(line)});
    // The newest line stays even when it alone exceeds MaxKeptBytes, hence the test for more than
    // one.
    while (kept.size() > 1 && (kept.size() > MaxKeptLines || keptBytes > MaxKeptBytes)) {
        keptBytes -= kept.front().text.size();
        kept.pop_front();
        if (taken > 0) --taken;
    }
}

std::vector<LogLine> Log::TakeLines() {
    std::lock_guard lock(guard);
    std::vector<LogLine> out(kept.begin() + static_cast<std::ptrdiff_t>(taken), kept.end());
    taken = kept.size();
    return out;
}

std::vector<LogLine> Log::AllLines() const {
    std::lock_guard lock(guard);
    return {kept.begin(), kept.end()};
}

bool Log::Contains(std::string_view text) const {
    std::lock_guard lock(guard);
    for (const auto& line : kept)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
