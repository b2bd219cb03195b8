// What the game's own writes to storage cost on the caller's (the main) thread: a save of the
// store holding exactly the game's keys, and a whole merge's bookkeeping on the shipped game scene
// (the score setter: high score, one coin, two saves, its sound and animations), over the real
// file system.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/score/ScoreTracker.h"

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "karvo-gamestore-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

// The keys a player's store holds after a few sessions.
void FillLikeAPlayer(engine::PreferenceStore& store) {
    store.SetInt("HighScore", 23456);
    store.SetInt("Cash", 1234);
    store.SetInt("DifficultLevel", 2048);
    store.SetInt("CanPlayMusic", 1);
    store.SetInt("CanPlaySoundEffects", 1);
    store.SetString("_language", "pt");
    store.SetInt("_language_index", 5);
    store.SetInt("CanShowRateBox", 1);
    store.SetString("DateInitialized", "12/23/2024 10:41:07");
}

// One changed coin count and a Save(), as AddCash does.
void BM_GameStoreSave(benchmark::State& state) {
    ScratchFolder folder;
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeAPlayer(store);
    store.Save();
    std::int32_t cash = 0;
    for (auto _ : state) {
        store.SetInt("Cash", ++cash);
        store.Save();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameStoreSave)->Repetitions(5)->ReportAggregatesOnly(true);

// One merge's call of the score setter on the live game scene.
void BM_MergeBookkeeping(benchmark::State& state) {
    ScratchFolder folder;
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStore store(folder.path, &log);
    FillLikeAPlayer(store);
    engine::HeadlessBackend backend;
    game::GameHost host;
    engine::Engine* running = &host.Start(backend, store, log, game::GameConfig(KARVO_ASSETS_DIR));
    if (!running->LoadSceneNow("MainScene")) {
        state.SkipWithError("the game scene did not load");
        return;
    }
    running->RunFrame();
    game::ScoreTracker* tracker = game::ScoreTracker::Instance;
    if (!tracker) {
        state.SkipWithError("the game scene has no score keeper");
        return;
    }
    for (auto _ : state) {
        tracker->Score(tracker->Score() + 4);
        // The recorded sound events and log lines would otherwise grow without end.
        state.PauseTiming();
        running->TakeSoundEvents();
        log.TakeLines();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    host.Stop();
    store.Flush();
}
BENCHMARK(BM_MergeBookkeeping)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
