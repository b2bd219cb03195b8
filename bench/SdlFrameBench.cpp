// What the window backend costs: one frame of the game screen drawn in memory (SDL's offscreen
// video, the software renderer: the figures are an upper bound for a GPU), and the time from
// nothing to the first frame on screen. Run with SDL_VIDEODRIVER unset under a display to measure
// the GPU renderer instead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/SdlGameScreen.h"
#include "engine/backends/sdl/SdlBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/core/FrameStats.h"
#include "engine/ui/Label.h"

namespace {

using Running = benchsupport::SdlGameScreen;

// Drawing and presenting the game screen; two lists that differ in one colour take turns so that
// no frame is skipped as unchanged.
void BM_SdlDrawGameScreen(benchmark::State& state) {
    std::string error;
    Running run(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0x2048, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    for (int i = 0; i < 5; ++i) run.engine->RunFrame();
    engine::DrawList lists[2] = {run.engine->LastDrawList(), run.engine->LastDrawList()};
    lists[1].clear.r -= 0.01f;
    state.counters["commands"] = static_cast<double>(lists[0].commands.size());
    size_t i = 0;
    for (auto _ : state) {
        run.backend->Draw(lists[i++ & 1]);
        run.backend->Present();
    }
}
BENCHMARK(BM_SdlDrawGameScreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// A whole engine frame of the game screen whose text changes every frame (a new glyph texture).
void BM_SdlGameFrameWithNewText(benchmark::State& state) {
    std::string error;
    Running run(540, 960, 0x2048, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    for (int i = 0; i < 5; ++i) run.engine->RunFrame();
    auto labels = run.engine->FindObjectsOfType<engine::Label>();
    if (labels.empty()) return state.SkipWithError("the game screen has no label");
    int n = 0;
    for (auto _ : state) {
        labels.front()->SetText(std::to_string(++n));
        run.engine->RunFrame();
    }
    if (!run.backend->DrewLastFrame()) state.SkipWithError("the frames were not drawn");
}
BENCHMARK(BM_SdlGameFrameWithNewText)->Unit(benchmark::kMillisecond);

// From no window to the game screen's first presented frame, inside one process (SDL started
// anew each time).
void BM_SdlStartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto run = std::make_unique<Running>(540, 960, 0x2048, error);
        if (!error.empty()) return state.SkipWithError(error.c_str());
        while (run->backend->Stats()->FramesPresented() == 0) run->engine->RunFrame();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SdlStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
