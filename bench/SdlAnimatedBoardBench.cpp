// The game screen while its tiles slide, merge and appear, drawn by SDL's software renderer in
// memory at the phone sizes the game targets: the CPU time of each whole engine frame (input,
// moves, animations, layout, drawing, presenting), and the frame intervals of a scripted run of
// a thousand moves as the player's keys would make them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/SdlGameScreen.h"
#include "engine/runtime/Engine.h"
#include "game/board/GameManager.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The game screen with a player who keeps the board moving.
struct Board : benchsupport::SdlGameScreen {
    Board(int width, int height, std::string& error) : SdlGameScreen(width, height, 11, error) {
        if (error.empty())
            for (int i = 0; i < 5; ++i) engine->RunFrame();
    }
    // The next key of a player who keeps the board moving; a new game when it is over.
    void NextMove() {
        game::GameManager* manager = game::GameManager::Instance;
        if (manager && manager->isGameOver) {
            engine->LoadScene("MainScene");
            return;
        }
        engine->QueueKey(keys[random() % 4]);
        log.TakeLines();
        engine->TakeSoundEvents();
    }

    std::mt19937 random{7};
    const engine::Key keys[4] = {engine::Key::Left, engine::Key::Up, engine::Key::Right, engine::Key::Down};
};

void Quantiles(benchmark::State& state, std::vector<double>& ms, const char* prefix) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))]; };
    state.counters[std::string(prefix) + "p50_ms"] = at(0.5);
    state.counters[std::string(prefix) + "p99_ms"] = at(0.99);
    state.counters[std::string(prefix) + "max_ms"] = at(1.0);
}

// A new key as soon as the last move's steps and animations are over: every frame moves something.
void BM_AnimatedBoardFrameCpu(benchmark::State& state) {
    std::string error;
    Board board(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    std::vector<double> cpu;
    std::int64_t drawn = 0;
    for (auto _ : state) {
        if (!board.engine->Busy()) board.NextMove();
        const double before = ThreadCpuMs();
        board.engine->RunFrame();
        cpu.push_back(ThreadCpuMs() - before);
        drawn += board.backend->DrewLastFrame();
    }
    Quantiles(state, cpu, "cpu_");
    state.counters["drawn_share"] = static_cast<double>(drawn) / static_cast<double>(std::max<size_t>(1, cpu.size()));
}
BENCHMARK(BM_AnimatedBoardFrameCpu)->Args({540, 960})->Args({1080, 1920})->Iterations(3000)->Unit(benchmark::kMillisecond);

// A thousand moves, each played out to its last animation frame: the longest frame interval.
void BM_ThousandMovesFrameIntervals(benchmark::State& state) {
    std::string error;
    Board board(540, 960, error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        std::vector<double> intervals;
        auto last = std::chrono::steady_clock::now();
        for (int move = 0; move < 1000; ++move) {
            board.NextMove();
            do {
                board.engine->RunFrame();
                const auto now = std::chrono::steady_clock::now();
                intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
            } while (board.engine->Busy());
        }
        state.counters["frames"] = static_cast<double>(intervals.size());
        state.counters["over_16.7ms"] =
            static_cast<double>(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 16.7; }));
        Quantiles(state, intervals, "interval_");
    }
}
BENCHMARK(BM_ThousandMovesFrameIntervals)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
