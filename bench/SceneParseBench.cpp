// Reading scene data: the engine's parse of one array of N objects (its key check and position
// tracking included), beside the JSON library's own parse of the same text with nothing tracked,
// the least the work needs. And a document nested a million objects deep, which is refused: the
// peak memory of a child process doing it, above one that does nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/SceneBuilder.h"

namespace {

std::string ArrayOfObjects(long count) {
    std::string text = "{\"objects\": [";
    for (long i = 0; i < count; ++i) {
        if (i) text += ',';
        text += "{\"name\": \"o" + std::to_string(i) + "\", \"rect\": {\"pos\": [1, 2]}}";
    }
    return text + "]}";
}

void BM_SceneParse(benchmark::State& state) {
    const long count = state.range(0);
    const std::string text = ArrayOfObjects(count);
    for (auto _ : state) {
        nlohmann::json document;
        std::string error;
        if (!engine::ParseJsonText(text, document, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(count) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SceneParse)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SceneParseFloor(benchmark::State& state) {
    const long count = state.range(0);
    const std::string text = ArrayOfObjects(count);
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(count) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneParseFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Peak resident memory of a child that runs `work`, in KiB.
long ChildPeakKib(bool parse, const std::string& text) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (parse) {
            nlohmann::json document;
            std::string error;
            const bool refused = !engine::ParseJsonText(text, document, error);
            ::_exit(refused ? 0 : 1);
        }
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_SceneParseNestedMillion(benchmark::State& state) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < 1000000; ++i) text += "{\"a\":";
    text += "1" + std::string(1000000, '}') + "]}";
    long above = 0;
    for (auto _ : state) {
        const long idle = ChildPeakKib(false, text), parsing = ChildPeakKib(true, text);
        if (idle < 0 || parsing < 0) state.SkipWithError("the nested document was not refused");
        above = parsing - idle;
    }
    state.counters["peak_mib_above_idle"] = static_cast<double>(above) / 1024.0;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SceneParseNestedMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
