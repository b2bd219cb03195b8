#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    if (echoToStderr) {
        std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]", static_cast<int>(text.size()),
                     text.data());
    }
    all.push_back({level, std::string(text)});
}

std::vector<LogLine> Log::TakeLines() {
    std::lock_guard lock(mutex);
    std::vector<LogLine> out(all.begin() + static_cast<std::ptrdiff_t>(taken), all.end());
    taken = all.size();
    return out;
}

std::vector<LogLine> Log::AllLines() const {
    std::lock_guard lock(mutex);
    return all;
}

bool Log::Contains(std::string_view text) const {
    std::lock_guard lock(mutex);
    for (const auto& line : all)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
