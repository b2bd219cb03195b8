// Cost of FilePreferenceStore::Save() on the caller's thread, with a map the size of the game's
// (~20 keys) on the real file system, while the worker syncs and compacts in the background.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"

namespace {

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "karvo-prefs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::filesystem::path path;
};

void FillLikeTheGame(engine::PreferenceStore& store) {
    for (int i = 0; i < 8; ++i) store.SetInt("stats.tiles" + std::to_string(1 << (i + 1)), i * 37);
    for (int i = 0; i < 4; ++i) store.SetFloat("audio.volume" + std::to_string(i), 0.25f * static_cast<float>(i));
    store.SetString("settings.language", "en");
    store.SetString("settings.theme", "night");
    store.SetString("board.saved", std::string(5 * 5 * 3, '0'));
    store.SetInt("score.best", 0);
    store.SetInt("score.current", 0);
    store.SetInt("coins", 0);
    store.SetInt("games.played", 0);
    store.SetInt("undo.left", 3);
}

// One changed value and a Save(), as after a merge.
void BM_SaveAfterChange(benchmark::State& state) {
    BenchFolder folder;
    engine::Log log;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeTheGame(store);
    store.Save();
    std::int32_t score = 0;
    for (auto _ : state) {
        store.SetInt("score.current", ++score);
        store.Save();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveAfterChange)->Repetitions(5)->ReportAggregatesOnly(true);

// Times each Save() on its own so the median and the tail are the ones the player meets.
void BM_SaveLatency(benchmark::State& state) {
    BenchFolder folder;
    engine::Log log;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeTheGame(store);
    store.Save();
    std::vector<double> micros;
    micros.reserve(1 << 20);
    std::int32_t score = 0;
    for (auto _ : state) {
        store.SetInt("score.current", ++score);
        store.SetInt("coins", score / 3);
        auto start = std::chrono::steady_clock::now();
        store.Save();
        auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros.empty() ? 0.0 : micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
}
BENCHMARK(BM_SaveLatency)->Iterations(20000);

void BM_SaveWithoutChange(benchmark::State& state) {
    BenchFolder folder;
    engine::Log log;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeTheGame(store);
    store.Save();
    for (auto _ : state) store.Save();
}
BENCHMARK(BM_SaveWithoutChange);

// One changed value and a Save() with a map of range(0) more keys: the cost of a save should not
// grow with the map.
void BM_SaveAfterChangeInABigMap(benchmark::State& state) {
    BenchFolder folder;
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeTheGame(store);
    for (int i = 0; i < state.range(0); ++i) store.SetString("extra." + std::to_string(i), std::string(40, 'x'));
    store.Save();
    std::int32_t score = 0;
    for (auto _ : state) {
        store.SetInt("score.current", ++score);
        store.Save();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveAfterChangeInABigMap)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace
