/*
 * Samples a CPU clock at frame starts, notes when the first frame was presented, and condenses
 * both into a line of JSON. BeginFrame turns two successive clock readings into one sample, and
 * the quantiles are worked out from those samples on request. Clock helpers return -1 on failure,
 * which their users treat as no reading.
 */
#include "engine/core/FrameStats.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
// Memory stays bounded on a run of days; the figures then describe its first hours.
constexpr size_t MaxSamples = size_t{1} << 21;

const auto loadedAt = std::chrono::steady_clock::now();

double ClockSeconds(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Field 22 of /proc/self/stat: the start time in clock ticks after boot.
// Read with C's stdio: the streams would bring the locale machinery into every build (the page's too).
double KernelStartSeconds() {
    std::FILE* in = std::fopen("/proc/self/stat", "r");
    if (!in) return -1;
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, in) != nullptr;
    std::fclose(in);
    if (!read) return -1;
    const std::string_view line(buffer);
    // The process name in parentheses may itself hold spaces or ')', so the search is for the last
    // one. What follows starts at field 3, hence the loop's first index.
    auto close = line.rfind(')');
    if (close == std::string_view::npos) return -1;
    std::string_view rest = line.substr(close + 1);
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        const auto start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) return -1;
        rest.remove_prefix(start);
        // find_first_of gives npos when the line ends with this field; min turns that into the
        // remaining length.
        const auto end = std::min(rest.find_first_of(" \t\n"), rest.size());
        field = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return -1;
    try {
        return std::stod(field) / static_cast<double>(ticks);
    } catch (...) {
        return -1;
    }
}
}  // namespace

double FrameStats::SecondsSinceProcessStart() {
    // Both figures count from boot, so a start of 123.45 and a now of 125.00 give 1.55 seconds.
    double start = KernelStartSeconds(), now = ClockSeconds(CLOCK_BOOTTIME);
    if (start >= 0 && now >= start) return now - start;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - loadedAt).count();
}

double FrameStats::ProcessCpuSeconds() {
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

void FrameStats::BeginFrame() {
    double cpu = cpuSeconds();
    // The first call has lastCpu at -1 and stores nothing, so a run's last frame gets no sample. A
    // failed reading also spoils the next pair.
    if (lastCpu >= 0 && cpu >= lastCpu && cpuMillis.size() < MaxSamples)
        cpuMillis.push_back(static_cast<float>((cpu - lastCpu) * 1000));
    lastCpu = cpu;
    ++framesRun;
}

void FrameStats::Presented() {
    if (presented++ == 0) firstPresent = SecondsSinceProcessStart();
}

double FrameStats::CpuMillisQuantile(double q) const {
    if (cpuMillis.empty()) return 0;
    std::vector<float> sorted = cpuMillis;
    std::sort(sorted.begin(), sorted.end());
    q = std::clamp(q, 0.0, 1.0);
    // Nearest rank, counted from 1: the median of 5 samples is ceil(2.5) = 3, so index 2. For q =
    // 0 the rank 0 is raised to 1, the smallest sample.
    auto index = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size()))) ;
    index = std::clamp<size_t>(index, 1, sorted.size()) - 1;
    return sorted[index];
}

std::string FrameStats::ToJson() const {
    auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
    nlohmann::ordered_json j;
    // Null, not 0 or -1, says that no frame was presented.
    j["firstFrameSeconds"] = firstPresent >= 0 ? nlohmann::ordered_json(round3(firstPresent)) : nlohmann::ordered_json();
    j["framesPresented"] = presented;
    j["framesRun"] = framesRun;
    j["cpuMsPerFrame"] = {{"median", round3(CpuMillisQuantile(0.5))}, {"p99", round3(CpuMillisQuantile(0.99))}};
    return j.dump();
}

}  // namespace engine
