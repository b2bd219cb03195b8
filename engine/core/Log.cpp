#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    if (echoToStderr) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]", static_cast<int>(text.size()),
                     text.data());
    }
    kept.push_back({level, std::string(text)});
    keptBytes += text.size();
    while (kept.size() > 1 && (kept.size() > MaxKeptLines || keptBytes > MaxKeptBytes)) {
        keptBytes -= kept.front().text.size();
        kept.pop_front();
        if (taken > 0) --taken;
    }
}

std::vector<LogLine> Log::TakeLines() {
    std::lock_guard lock(mutex);
    std::vector<LogLine> out(kept.begin() + static_cast<std::ptrdiff_t>(taken), kept.end());
    taken = kept.size();
    return out;
}

std::vector<LogLine> Log::AllLines() const {
    std::lock_guard lock(mutex);
    return {kept.begin(), kept.end()};
}

bool Log::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& line : kept)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
