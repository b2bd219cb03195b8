// Cost of FilePreferenceStore::Save() on the caller's thread, with a map the size of the game's
// (~20 keys) on the real file system, while the worker syncs and compacts in the background.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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

// Counts what reaches the files, on the real file system: the saves' own appends (made on the
// thread that created it) apart from the worker's compactions.
class CountingFileSystem final : public engine::ForwardingFileSystem {
public:
    std::uint64_t appended = 0, rewritten = 0, syncs = 0, compactions = 0;

    engine::IoResult OpenAppend(const std::filesystem::path& path, std::unique_ptr<engine::WritableFile>& file) override {
        return Wrap(ForwardingFileSystem::OpenAppend(path, file), file);
    }
    engine::IoResult CreateTruncated(const std::filesystem::path& path,
                                     std::unique_ptr<engine::WritableFile>& file) override {
        compactions += path.filename() == "prefs.snapshot.tmp";
        return Wrap(ForwardingFileSystem::CreateTruncated(path, file), file);
    }
    engine::IoResult SyncDirectory(const std::filesystem::path& path) override {
        ++syncs;
        return ForwardingFileSystem::SyncDirectory(path);
    }
    void Reset() { appended = rewritten = syncs = compactions = 0; }

private:
    class File final : public engine::WritableFile {
    public:
        File(CountingFileSystem& owner, std::unique_ptr<engine::WritableFile> file) : fs(owner), real(std::move(file)) {}
        engine::IoResult Append(std::string_view data) override {
            (std::this_thread::get_id() == fs.saver ? fs.appended : fs.rewritten) += data.size();
            return real->Append(data);
        }
        engine::IoResult Truncate(std::uint64_t size) override { return real->Truncate(size); }
        engine::IoResult Sync() override {
            ++fs.syncs;
            return real->Sync();
        }

    private:
        CountingFileSystem& fs;
        std::unique_ptr<engine::WritableFile> real;
    };
    engine::IoResult Wrap(engine::IoResult result, std::unique_ptr<engine::WritableFile>& file) {
        if (result.Ok()) file = std::make_unique<File>(*this, std::move(file));
        return result;
    }

    const std::thread::id saver = std::this_thread::get_id();
};

// Write amplification with a 240 KB state and moves that change about 55 bytes (a record with the
// coins and the best score): bytes that reach the files for each byte the moves' records hold.
// range(0) is the compaction factor (0: a fixed journal size, as the store had), range(1) the
// moves, range(2) the milliseconds between two moves (a player's pace, where the sync delay
// doesn't merge the compactions of many moves into one).
void BM_LargeStateWriteAmplification(benchmark::State& state) {
    BenchFolder folder;
    engine::Log log;
    log.echoToStderr = false;
    CountingFileSystem disk;
    engine::FilePreferenceStoreOptions options;
    options.compactFactor = static_cast<std::uint64_t>(state.range(0));
    const std::int32_t moves = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        engine::FilePreferenceStore store(folder.path, &log, &disk, options);
        for (int i = 0; i < 240; ++i) store.SetString("level." + std::to_string(i), std::string(1000, 'x'));
        store.Save();
        store.Flush();
        disk.Reset();
        for (std::int32_t move = 1; move <= moves; ++move) {
            store.SetInt("Cash", move);
            store.SetInt("HighScore", 10 * move);
            store.Save();
            if (state.range(2) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(state.range(2)));
        }
        store.Flush();
    }
    const double saved = static_cast<double>(disk.appended);
    state.counters["written_per_saved"] = saved > 0 ? static_cast<double>(disk.appended + disk.rewritten) / saved : 0;
    state.counters["saved_bytes_per_move"] = saved / moves;
    state.counters["written_mb"] = static_cast<double>(disk.appended + disk.rewritten) / 1e6;
    state.counters["compactions"] = static_cast<double>(disk.compactions);
    state.counters["syncs"] = static_cast<double>(disk.syncs);
}
BENCHMARK(BM_LargeStateWriteAmplification)
    ->Args({4, 20000, 0})
    ->Args({4, 20, 100})
    ->Args({0, 20, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
