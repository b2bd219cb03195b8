// The game's own work without a window, on the shipped game scene over the real file system: one
// immediate move with merges (its score, coins and saves included), random games played to the
// end, the switch from the menu to the game, and how far the disk may lag behind a save (what a
// power cut can take back).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/floor/FloorMove.h"
#include "engine/backends/headless/HeadlessBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Log.h"
#include "engine/driver/Driver.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "game/GameHost.h"
#include "game/GameTypes.h"
#include "game/board/GameManager.h"

namespace {

using Clock = std::chrono::steady_clock;

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "karvo-play-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path path;
};

struct Game {
    explicit Game(const std::filesystem::path& folder, engine::FileSystem* fs = nullptr)
        : store(folder, &log, fs) {
        // As the game's main() sets it: large buffers go back to the system when freed.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        log.echoToStderr = false;
        running = &host.Start(backend, store, log, game::GameConfig(KARVO_ASSETS_DIR, 1));
        driver = host.driver.get();
    }
    ~Game() {
        host.Stop();
        store.Flush();
    }
    // The game scene with moves applied at once, as when the scene's step delay is 0.
    game::GameManager* StartImmediate() {
        if (!running->LoadSceneNow("MainScene")) return nullptr;
        running->RunFrame();
        if (game::GameManager::Instance) game::GameManager::Instance->delay = 0;
        return game::GameManager::Instance;
    }
    // Log lines and sound events pile up otherwise.
    void Drain() {
        log.TakeLines();
        running->TakeSoundEvents();
    }

    engine::Log log;
    engine::FilePreferenceStore store;
    engine::HeadlessBackend backend;
    game::GameHost host;
    engine::Engine* running = nullptr;
    engine::Driver* driver = nullptr;
};

void Quantiles(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros.empty() ? 0.0 : micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
}

// Records when each write reached the kernel and when a sync made it durable, and counts the
// writes the game's own thread makes.
class TimedFileSystem final : public engine::FileSystem {
public:
    struct File final : engine::WritableFile {
        File(TimedFileSystem& owner, std::unique_ptr<engine::WritableFile> f) : fs(owner), inner(std::move(f)) {}
        engine::IoResult Append(std::string_view data) override {
            auto result = inner->Append(data);
            if (std::this_thread::get_id() == fs.mainThread) ++fs.mainThreadAppends;
            if (!fs.timesWrites) return result;
            std::lock_guard lock(fs.mutex);
            fs.pending.push_back(Clock::now());
            return result;
        }
        engine::IoResult Truncate(std::uint64_t size) override { return inner->Truncate(size); }
        engine::IoResult Sync() override {
            std::vector<Clock::time_point> covered;
            {
                std::lock_guard lock(fs.mutex);
                covered.swap(fs.pending);
            }
            auto result = inner->Sync();
            const auto now = Clock::now();
            std::lock_guard lock(fs.mutex);
            for (auto t : covered) fs.lagMs.push_back(std::chrono::duration<double, std::milli>(now - t).count());
            return result;
        }
        TimedFileSystem& fs;
        std::unique_ptr<engine::WritableFile> inner;
    };

    engine::IoResult OpenAppend(const std::filesystem::path& p, std::unique_ptr<engine::WritableFile>& f) override {
        return Wrap(real.OpenAppend(p, f), f);
    }
    engine::IoResult CreateTruncated(const std::filesystem::path& p, std::unique_ptr<engine::WritableFile>& f) override {
        return Wrap(real.CreateTruncated(p, f), f);
    }
    engine::IoResult ReadAll(const std::filesystem::path& p, std::string& c, std::uint64_t m) override {
        return real.ReadAll(p, c, m);
    }
    engine::IoResult Rename(const std::filesystem::path& a, const std::filesystem::path& b) override {
        return real.Rename(a, b);
    }
    engine::IoResult Remove(const std::filesystem::path& p) override { return real.Remove(p); }
    engine::IoResult CreateDirectories(const std::filesystem::path& p) override { return real.CreateDirectories(p); }
    engine::IoResult SyncDirectory(const std::filesystem::path& p) override { return real.SyncDirectory(p); }
    bool Exists(const std::filesystem::path& p) override { return real.Exists(p); }
    engine::IoResult List(const std::filesystem::path& p, std::vector<std::string>& n) override { return real.List(p, n); }

    // Off, only the appends are counted: the bookkeeping of the lag would be charged to a timed move.
    bool timesWrites = true;
    std::mutex mutex;
    // Appends made by the thread that created it (the game's): each is one write(2) of a save.
    std::atomic<long> mainThreadAppends{0};
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Clock::time_point> pending;
    std::vector<double> lagMs;

private:
    engine::IoResult Wrap(engine::IoResult result, std::unique_ptr<engine::WritableFile>& f) {
        if (result.Ok()) f = std::make_unique<File>(*this, std::move(f));
        return result;
    }
    engine::FileSystem& real = engine::PosixFileSystem();
};

// One move left on a board where it merges two pairs (a usual move) or ten (the most a move can):
// each merge updates the score and the coins, and saves twice.
void BM_ImmediateMoveWithMerges(benchmark::State& state) {
    Scratch scratch;
    TimedFileSystem disk;
    disk.timesWrites = false;
    Game g(scratch.path, &disk);
    game::GameManager* manager = g.StartImmediate();
    if (!manager) return state.SkipWithError("the game scene did not load");
    const char* board = state.range(0) == 2 ? "setboard 2 2 0 8 0 4 4 0 0 0 0 16 0 0 2 0 0 8 0 0 32 0 4 0 0"
                                            : "setboard 2 2 4 4 0 8 8 2 2 0 4 4 16 16 0 2 2 8 8 0 32 32 4 4 0";
    // The floor's move runs on the same board, interleaved with the game's, into a file of the
    // same folder: both see the same machine at the same moment.
    floor_bench::Game start;
    {
        std::istringstream numbers(board + std::string_view("setboard").size());
        for (auto& row : start.cells)
            for (int& v : row) numbers >> v;
    }
    const int fd = ::open((scratch.path / "floor").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return state.SkipWithError("the floor's file can't be opened");
    std::vector<double> micros, floorMicros;
    long writes = 0;
    for (auto _ : state) {
        g.driver->Execute(board);
        const long appendsBefore = disk.mainThreadAppends;
        const auto begin = Clock::now();
        manager->Move(game::MoveDirection::Left);
        const auto end = Clock::now();
        writes += disk.mainThreadAppends - appendsBefore;
        const double us = std::chrono::duration<double, std::micro>(end - begin).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
        g.Drain();
        floor_bench::Game plain = start;
        const auto floorBegin = Clock::now();
        benchmark::DoNotOptimize(floor_bench::Move(plain, floor_bench::Direction::Left, fd));
        floorMicros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - floorBegin).count());
    }
    ::close(fd);
    Quantiles(state, micros);
    std::sort(floorMicros.begin(), floorMicros.end());
    const double floorMedian = floorMicros[floorMicros.size() / 2];
    state.counters["floor_p50_us"] = floorMedian;
    state.counters["ratio"] = state.counters["p50_us"] / floorMedian;
    // The game kept for a restart rides in the move's one write.
    state.counters["writes_per_move"] = static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImmediateMoveWithMerges)->Arg(2)->Arg(10)->UseManualTime()->Iterations(5000);

// Random moves of real games, a new game when one ends, against the floor playing its own games
// the same way into a file of the same folder. Runs of up to 100 moves of each are taken in turns
// and timed apart from the new games. The figures: the mean time of a move over the whole count,
// and the median of the runs' means, which a loaded machine's preemptions move far less.
void BM_RealGameMoves(benchmark::State& state) {
    Scratch scratch;
    Game g(scratch.path);
    if (!g.StartImmediate()) return state.SkipWithError("the game scene did not load");
    const int fd = ::open((scratch.path / "floor").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return state.SkipWithError("the floor's file can't be opened");
    const std::int64_t count = state.range(0);
    std::mt19937 random(11);
    const game::MoveDirection directions[] = {game::MoveDirection::Left, game::MoveDirection::Right,
                                              game::MoveDirection::Up, game::MoveDirection::Down};
    const floor_bench::Direction floorDirections[] = {floor_bench::Direction::Left, floor_bench::Direction::Right,
                                                      floor_bench::Direction::Up, floor_bench::Direction::Down};
    floor_bench::Game plain;
    std::uint32_t floorSeed = 1;
    floor_bench::NewGame(plain, floorSeed);
    double gameSeconds = 0, floorSeconds = 0;
    std::vector<double> gameRuns, floorRuns;  // microseconds a move, one entry a run
    for (auto _ : state) {
        for (std::int64_t done = 0; done < count;) {
            game::GameManager* manager = game::GameManager::Instance;
            if (manager->isGameOver && !(manager = g.StartImmediate()))
                return state.SkipWithError("the game scene did not load again");
            std::int64_t run = 0;
            auto begin = Clock::now();
            for (; run < 100 && done + run < count && !manager->isGameOver; ++run) manager->Move(directions[random() % 4]);
            const double gameRun = std::chrono::duration<double>(Clock::now() - begin).count();
            g.Drain();
            double floorRun = 0;
            for (std::int64_t k = 0; k < run;) {
                if (plain.over) floor_bench::NewGame(plain, ++floorSeed);
                begin = Clock::now();
                for (; k < run && !plain.over; ++k)
                    benchmark::DoNotOptimize(floor_bench::Move(plain, floorDirections[random() % 4], fd));
                floorRun += std::chrono::duration<double>(Clock::now() - begin).count();
            }
            gameSeconds += gameRun;
            floorSeconds += floorRun;
            if (run > 0) {
                gameRuns.push_back(gameRun * 1e6 / static_cast<double>(run));
                floorRuns.push_back(floorRun * 1e6 / static_cast<double>(run));
            }
            done += run;
        }
    }
    ::close(fd);
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double moves = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["us_per_move"] = gameSeconds * 1e6 / moves;
    state.counters["floor_us_per_move"] = floorSeconds * 1e6 / moves;
    state.counters["run_p50_us"] = median(gameRuns);
    state.counters["floor_run_p50_us"] = median(floorRuns);
    state.counters["ratio"] = state.counters["run_p50_us"] / state.counters["floor_run_p50_us"];
}
BENCHMARK(BM_RealGameMoves)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

// Random moves until no move is left, then a new game as the player's button makes one.
void BM_RandomGamesToTheEnd(benchmark::State& state) {
    Scratch scratch;
    Game g(scratch.path);
    if (!g.StartImmediate()) return state.SkipWithError("the game scene did not load");
    std::mt19937 random(3);
    const game::MoveDirection directions[] = {game::MoveDirection::Left, game::MoveDirection::Right,
                                              game::MoveDirection::Up, game::MoveDirection::Down};
    std::int64_t moves = 0;
    for (auto _ : state) {
        game::GameManager* manager = game::GameManager::Instance;
        while (!manager->isGameOver) {
            manager->Move(directions[random() % 4]);
            ++moves;
            if (moves % 64 == 0) g.Drain();
        }
        manager = g.StartImmediate();
        if (!manager) return state.SkipWithError("the game scene did not load again");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["moves_per_game"] = static_cast<double>(moves) / static_cast<double>(state.iterations());
    state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomGamesToTheEnd)->Unit(benchmark::kMillisecond)->MinTime(3);

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A long session nobody reads: random moves (a new game when one ends) with nothing taking the log
// or the sound events. Resident memory and the mean time of a move at 1k, 10k, 100k and 1M moves.
void BM_LongSession(benchmark::State& state) {
    Scratch scratch;
    Game g(scratch.path);
    if (!g.StartImmediate()) return state.SkipWithError("the game scene did not load");
    std::mt19937 random(7);
    const game::MoveDirection directions[] = {game::MoveDirection::Left, game::MoveDirection::Right,
                                              game::MoveDirection::Up, game::MoveDirection::Down};
    for (auto _ : state) {
        std::int64_t moves = 0;
        auto segment = Clock::now();
        for (std::int64_t mark : {1000, 10000, 100000, 1000000}) {
            const std::int64_t from = moves;
            for (; moves < mark; ++moves) {
                game::GameManager* manager = game::GameManager::Instance;
                if (manager->isGameOver) {
                    manager = g.StartImmediate();
                    if (!manager) return state.SkipWithError("the game scene did not load again");
                }
                manager->Move(directions[random() % 4]);
            }
            const auto now = Clock::now();
            const std::string k = std::to_string(mark / 1000) + "k";
            state.counters["rss_mib_" + k] = ResidentMiB();
            state.counters["us_per_move_" + k] =
                std::chrono::duration<double, std::micro>(now - segment).count() / static_cast<double>(moves - from);
            segment = now;
        }
    }
}
BENCHMARK(BM_LongSession)->Unit(benchmark::kSecond)->Iterations(1);

// The menu's play button: the game scene loaded and its first frame run.
void BM_MenuToGameScene(benchmark::State& state) {
    Scratch scratch;
    Game g(scratch.path);
    for (auto _ : state) {
        state.PauseTiming();
        if (!g.running->LoadSceneNow("MainMenu")) return state.SkipWithError("the menu did not load");
        g.running->RunFrame();
        g.Drain();
        state.ResumeTiming();
        g.running->LoadScene("MainScene");
        g.running->RunFrame();
    }
}
BENCHMARK(BM_MenuToGameScene)->Unit(benchmark::kMillisecond);

// A player's pace on the real store settings: a merge every 20 to 400 ms for a few seconds. The
// figure is how long a returned save waited for its sync: the most a power cut can take back.
void BM_SaveToDurableLag(benchmark::State& state) {
    for (auto _ : state) {
        Scratch scratch;
        TimedFileSystem disk;
        {
            Game g(scratch.path, &disk);
            game::GameManager* manager = g.StartImmediate();
            if (!manager) return state.SkipWithError("the game scene did not load");
            std::mt19937 random(5);
            const auto until = Clock::now() + std::chrono::seconds(4);
            while (Clock::now() < until) {
                g.driver->Execute("setboard 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
                manager->Move(game::MoveDirection::Left);
                g.Drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 380));
            }
        }
        std::lock_guard lock(disk.mutex);
        std::vector<double> lag = disk.lagMs;
        std::sort(lag.begin(), lag.end());
        if (lag.empty()) return state.SkipWithError("nothing was synced");
        state.counters["writes"] = static_cast<double>(lag.size());
        state.counters["p50_ms"] = lag[lag.size() / 2];
        state.counters["max_ms"] = lag.back();
    }
}
BENCHMARK(BM_SaveToDurableLag)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
