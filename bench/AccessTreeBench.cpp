// What the screen reader's tree costs on the game screen, headless: building it (made only when a
// frame draws a new picture, for a backend with a reader) beside the picture every such frame
// lays out and builds anyway.
#include <benchmark/benchmark.h>

#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "engine/ui/BuiltinTypes.h"
#include "game/GameTypes.h"

namespace {

struct GameScreen {
    engine::TypeRegistry registry;
    engine::MemoryPreferenceStore prefs;
    engine::Log log;
    engine::HeadlessBackend backend;
    std::unique_ptr<engine::Engine> running;

    GameScreen() {
        log.echoToStderr = false;
        engine::RegisterBuiltinTypes(registry);
        game::RegisterGameTypes(registry);
        engine::EngineConfig config;
        config.buildList = game::SceneList();
        config.assetsDir = KARVO_ASSETS_DIR;
        running = std::make_unique<engine::Engine>(backend, prefs, registry, config, log);
        running->LoadSceneNow("MainScene");
        running->RunFrame();
        engine::Driver driver(*running);
        game::AddGameDriverCommands(driver);
        driver.Execute("setboard 2 4 8 16 32 64 128 256 512 1024 2 4 8 16 32 64 128 256 512 0 0 0 0 0 0");
        running->RunFrame();
    }
};

void BM_AccessTreeOfTheGameScreen(benchmark::State& state) {
    GameScreen g;
    size_t nodes = 0;
    for (auto _ : state) {
        auto tree = g.running->AccessibilitySnapshot();
        nodes = tree.nodes.size();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_AccessTreeOfTheGameScreen)->Unit(benchmark::kMicrosecond);

void BM_PictureOfTheGameScreen(benchmark::State& state) {
    GameScreen g;
    for (auto _ : state) benchmark::DoNotOptimize(g.running->PictureNow());
}
BENCHMARK(BM_PictureOfTheGameScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
