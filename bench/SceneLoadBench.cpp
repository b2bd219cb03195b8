// Reading scene data: the engine's parse of one array of N objects (its key check and position
// tracking included), in turns with its floor, the JSON library's own parse of the same text with
// nothing tracked, the least the work needs; the whole load of such a scene file into a fresh engine, its first
// frame and its unload. And a document nested a million objects deep, which is refused: the peak
// memory of a child process doing it, above one that does nothing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/resources/SceneBuilder.h"
#include "engine/ui/BuiltinTypes.h"

namespace {

std::string ArrayOfObjects(long count) {
    std::string text = "{\"objects\": [";
    for (long i = 0; i < count; ++i) {
        if (i) text += ',';
        text += "{\"name\": \"o" + std::to_string(i) + "\", \"rect\": {\"pos\": [1, 2]}}";
    }
    return text + "]}";
}

// The engine's parse and the floor's in turns, so that both see the machine at the same moment.
void BM_SceneParse(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const long count = state.range(0);
    const std::string text = ArrayOfObjects(count);
    Clock::duration ours{}, floor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            nlohmann::json document;
            std::string error;
            if (!engine::ParseJsonText(text, document, error)) state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(document);
        }
        const auto t1 = Clock::now();
        {
            nlohmann::json document = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(document);
        }
        floor += Clock::now() - t1;
        ours += t1 - t0;
    }
    const double objects = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = std::chrono::duration<double, std::nano>(ours).count() / objects;
    state.counters["floor_ns_per_object"] = std::chrono::duration<double, std::nano>(floor).count() / objects;
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SceneParse)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A new engine each time, so that nothing of the file is kept from the last round.
void BM_SceneLoad(benchmark::State& state) {
    const long count = state.range(0);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("karvo-bench-scene-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << ArrayOfObjects(count);
    engine::TypeRegistry registry;
    engine::RegisterBuiltinTypes(registry);
    engine::MemoryPreferenceStore prefs;
    engine::HeadlessBackend backend;
    engine::Log log;
    log.echoToStderr = false;
    engine::EngineConfig config;
    config.canvas = {1080, 1920};
    for (auto _ : state) {
        engine::Engine running(backend, prefs, registry, config, log);
        if (!running.LoadSceneNow(file.string())) state.SkipWithError("the scene did not load");
        running.RunFrame();
    }
    std::filesystem::remove(file);
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(count) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
