// Verifying replays on one core: games as random players make them (a few hundred moves, some
// purchases), and the longest replay the server takes (its whole length played).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "server/ReplayRecorder.h"
#include "server/Verifier.h"

namespace {

server::Verifier& TheVerifier() {
    static server::Verifier v(KARVO_ASSETS_DIR);
    return v;
}

std::vector<server::Replay>& Games() {
    static std::vector<server::Replay> games = [] {
        server::ReplayRecorder recorder(KARVO_ASSETS_DIR);
        std::vector<server::Replay> out;
        std::mt19937_64 pick(7);
        for (int g = 0; g < 200; ++g) {
            std::mt19937_64 choices(pick());
            server::PlayStyle style;
            style.maxMoves = 2000;
            style.buyChance = 0.02;
            style.frameStep = 1.0;
            out.push_back(recorder.Play(pick(), std::array{1024, 2048, 4096}[g % 3], 1000, choices, style));
        }
        return out;
    }();
    return games;
}

void BM_VerifyRandomGame(benchmark::State& state) {
    auto& games = Games();
    size_t i = 0, moves = 0;
    for (auto _ : state) {
        const server::Replay& r = games[i++ % games.size()];
        const server::Verdict v = TheVerifier().Verify(r, 1000);
        if (!v.verified) state.SkipWithError(v.detail.c_str());
        moves += r.moves.size();
    }
    state.counters["replays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["moves/replay"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VerifyRandomGame)->Unit(benchmark::kMillisecond)->MinTime(3);

// An honest start, then one key held: every further press is a legal blocked move, so the
// whole replay is played.
server::Replay Longest() {
    server::Replay r = Games().front();
    r.moves.resize(60);
    r.purchases.erase(std::remove_if(r.purchases.begin(), r.purchases.end(), [](const server::Purchase& p) { return p.before > 60; }), r.purchases.end());
    r.moves.resize(server::MaxMoves, 'l');
    for (int fixes = 0; fixes < 500; ++fixes) {
        const server::Verdict v = TheVerifier().Verify(r, 1000);
        if (v.reason == "move_blocked" || v.reason == "move_not_blocked") {
            r.moves[v.movesPlayed - 1] ^= 0x20;
            continue;
        }
        r.score = v.score;
        r.board = v.board;
        break;
    }
    return r;
}

// The longest replay taken, every move of it played. Blocked moves cost less than moves that
// change the board; BM_VerifyRandomGame's moves/s bounds what changing moves cost.
void BM_VerifyLongestReplay(benchmark::State& state) {
    static const server::Replay r = Longest();
    for (auto _ : state) {
        const server::Verdict v = TheVerifier().Verify(r, 1000);
        if (!v.verified) state.SkipWithError(v.detail.c_str());
    }
    state.counters["moves"] = static_cast<double>(r.moves.size());
}
BENCHMARK(BM_VerifyLongestReplay)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
