// A child process plays the real game (or saves the store directly) in a loop; the parent kills
// it with SIGKILL at a random moment, restarts it on the same folder, and again. The moment is
// set by events, not the clock: the child stops saving after a random number of saves (its store
// still syncing and compacting in the background) and the parent kills it a random moment after
// a random one of those saves, while it still saves or once it has stopped; so how much a round
// saves doesn't depend on the machine's speed or load. Each completed
// Save() is reported through a pipe, so the parent knows what storage held before the kill: the
// store must always load clean, never be empty once something was saved, and never hold less
// than the last reported value. The values only rise, so the check runs across all rounds.
//
// CI runs 60 rounds of the game and 300 of the store; KARVO_KILL_ROUNDS=10000 runs the long version.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

#include "engine/prefs/FilePreferenceStore.h"
#include "engine/prefs/MemoryPreferenceStore.h"
#include "game/board/GameManager.h"
#include "game/score/ScoreTracker.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;

struct Saved {
    std::int32_t highScore = 0;
    std::int32_t cash = 0;
};

// Written once the child has loaded the store and its scene.
constexpr Saved Ready{-1, -1};

void ReportReady(int fd) {
    if (::write(fd, &Ready, sizeof Ready) != sizeof Ready) ::_exit(3);
}

// Forwards to the file store and reports, after each save it made returned, what it saved; after
// `stopAfter` saves the calling thread waits for the kill. Saves a batch holds back are made as
// one at its end, as the game's store makes them. With no pipe yet (`out` < 0) it reports nothing
// and counts nothing.
class ReportingStore final : public engine::PreferenceStore {
public:
    ReportingStore(engine::FilePreferenceStore& to, int fd, long stopAfter) : out(fd), inner(to), stopAfter(stopAfter) {}

    bool HasKey(std::string_view key) const override { return inner.HasKey(key); }
    std::optional<engine::PrefValue> Get(std::string_view key) const override { return inner.Get(key); }
    const engine::PrefValue* Find(std::string_view key) const override { return inner.Find(key); }
    void Set(std::string_view key, engine::PrefValue value) override { inner.Set(key, std::move(value)); }
    void DeleteKey(std::string_view key) override { inner.DeleteKey(key); }
    void DeleteAll() override { inner.DeleteAll(); }
    void Save() override {
        if (DeferredToBatch()) return;
        inner.Save();
        if (out < 0) return;
        Saved now{inner.GetInt("HighScore"), inner.GetInt("Cash")};
        if (::write(out, &now, sizeof now) != sizeof now) ::_exit(3);
        if (++saves == stopAfter)
            for (;;) ::pause();
    }

    int out;

private:
    engine::FilePreferenceStore& inner;
    long stopAfter;
    long saves = 0;
};

constexpr std::uint64_t GameCompactBytes = 2048;

// The game as a player runs it: random moves on the game scene, a new game when one ends.
[[noreturn]] void PlayForever(const fs::path& folder, int fd, std::uint64_t seed, long stopAfter) {
    engine::Log storeLog;
    storeLog.echoToStderr = false;
    // The game's sync delay, with a journal limit low enough for the few saves of a round to cross
    // it: compactions are due all the time while the kills come sooner than the delay.
    engine::FilePreferenceStoreOptions options;
    options.compactBytes = GameCompactBytes;
    options.compactFactor = 0;
    auto* file = new engine::FilePreferenceStore(folder, &storeLog, nullptr, options);  // never destroyed: killed
    auto* store = new ReportingStore(*file, fd, stopAfter);
    auto* game = new HeadlessGame(*store, seed);
    if (!game->Start("MainScene")) ::_exit(5);
    ReportReady(fd);
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    const engine::Key keys[] = {engine::Key::Left, engine::Key::Right, engine::Key::Up, engine::Key::Down};
    for (;;) {
        game->engine->QueueKey(keys[random() % 4]);
        game->engine->RunFrame();
        game->Settle();
        auto* manager = game::GameManager::Instance;
        if (!manager) ::_exit(6);
        if (manager->isGameOver) {
            manager->NewGameButtonHandler();
            game->engine->RunFrame();
            game->Settle();
        }
    }
}

// The store alone, saving as fast as it can with syncs and compactions running all the time.
[[noreturn]] void SaveForever(const fs::path& folder, int fd, long stopAfter) {
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStoreOptions options;
    options.syncDelay = 1ms;
    options.compactBytes = 1024;
    options.compactFactor = 0;
    auto* file = new engine::FilePreferenceStore(folder, &log, nullptr, options);
    ReportingStore store(*file, fd, stopAfter);
    ReportReady(fd);
    std::int32_t cash = store.GetInt("Cash");
    for (;;) {
        ++cash;
        store.SetInt("Cash", cash);
        store.SetInt("HighScore", cash * 2);
        store.SetString("Mirror", std::to_string(cash));
        store.Save();
    }
}

struct RoundResult {
    Saved last;  // the last save reported before the child died
    bool any = false;
    bool ready = false;
    std::chrono::microseconds startup{0};
};

// Starts `child` and kills it `after` its `killAt`-th save report, or `after` its start when
// `duringStartup`; collects everything it reported. A child that never gets that far is killed
// at a bound no loaded machine reaches.
template <class Child>
RoundResult RunAndKill(Child child, std::chrono::microseconds after, bool duringStartup, long killAt) {
    RoundResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        child(fds[1]);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto deadline = started + (duringStartup ? after : std::chrono::microseconds(120s));
    long reported = 0;
    auto take = [&] {
        Saved buffer[256];
        for (;;) {
            ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) return n == 0;
            // Reports are 8 bytes and a pipe keeps writes of up to PIPE_BUF whole.
            for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(Saved); ++i) {
                if (buffer[i].cash == Ready.cash && buffer[i].highScore == Ready.highScore) {
                    result.ready = true;
                    result.startup = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started);
                } else {
                    result.last = buffer[i];
                    result.any = true;
                    if (++reported == killAt && !duringStartup) deadline = std::chrono::steady_clock::now() + after;
                }
            }
        }
    };
    bool eof = false;
    while (!eof) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0us) break;
        pollfd p{fds[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count() / 1000)));
        eof = take();
    }
    // The child may have died on its own; killing a zombie is harmless and the status tells.
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::fcntl(fds[0], F_SETFL, 0);
    take();
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself with status " << status;
    return result;
}

// Opens what the child left exactly as the game would at its next start.
void CheckStorage(const fs::path& folder, const Saved& floor, bool anySaved, long round, bool mirror) {
    engine::Log log;
    log.echoToStderr = false;
    engine::FilePreferenceStore store(folder, &log);
    ASSERT_EQ(ErrorCount(log), 0u) << "round " << round << ": " << ErrorLines(log);
    if (anySaved) {
        ASSERT_TRUE(store.HasKey("HighScore") && store.HasKey("Cash")) << "round " << round << ": the store is empty";
        ASSERT_GE(store.GetInt("HighScore"), floor.highScore) << "round " << round;
        ASSERT_GE(store.GetInt("Cash"), floor.cash) << "round " << round;
    }
    if (mirror && store.HasKey("Cash")) {
        ASSERT_EQ(store.GetString("Mirror"), std::to_string(store.GetInt("Cash"))) << "round " << round;
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        ASSERT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos)
            << "round " << round << ": " << entry.path();
    }
}

// One round in eight kills the child while it loads the store and its scene, the others at a
// random moment up to `longest` after a random one of its saves; a round saves 1 to `mostSaves` times.
template <class Child>
void KillRounds(long rounds, std::chrono::microseconds longest, long mostSaves, Child child, bool mirror,
                std::uintmax_t journalCap) {
    ScratchFolder scratch("karvo-kill");
    ASSERT_FALSE(scratch.path.empty());
    const fs::path folder = scratch.path / "store";
    std::mt19937 random(20261223);
    Saved floor;
    bool anySaved = false;
    long withSaves = 0, inStartup = 0, savingRounds = 0, savingRoundsSaved = 0;
    std::chrono::microseconds startup(1000);
    for (long round = 0; round < rounds; ++round) {
        const bool duringStartup = random() % 8 == 0;
        const auto range = duringStartup ? startup : longest;
        std::chrono::microseconds after(random() % static_cast<std::uint32_t>(range.count()));
        const long saves = 1 + static_cast<long>(random() % static_cast<std::uint32_t>(mostSaves));
        const long killAt = 1 + static_cast<long>(random() % static_cast<std::uint32_t>(saves));
        RoundResult r = RunAndKill([&](int fd) { child(folder, fd, static_cast<std::uint64_t>(round), saves); }, after,
                                   duringStartup, killAt);
        if (r.ready) startup = std::max(startup, r.startup);
        if (!duringStartup) {
            ++savingRounds;
            savingRoundsSaved += r.any;
        }
        if (!r.ready) ++inStartup;
        if (r.any) {
            ++withSaves;
            anySaved = true;
            floor.highScore = std::max(floor.highScore, r.last.highScore);
            floor.cash = std::max(floor.cash, r.last.cash);
        }
        CheckStorage(folder, floor, anySaved, round, mirror);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Runs that end before the worker gets to compact must not leave an ever longer journal behind:
    // every start reads all of it, and past the size a start reads the state would be set aside.
    std::error_code ignored;
    const auto journal = fs::file_size(folder / std::string(engine::FilePreferenceStore::JournalName), ignored);
    EXPECT_LE(journal, journalCap);
    // Every round that got past its start saved: none may have died on its own first.
    EXPECT_EQ(savingRoundsSaved, savingRounds) << "rounds meant to save that didn't";
    EXPECT_GT(floor.cash, 0);
    std::cout << "[ killed    ] " << rounds << " times, " << inStartup << " while starting, " << withSaves
              << " after saving; last reported coins " << floor.cash << ", high score " << floor.highScore
              << "; journal " << journal << " bytes\n";
}

const char* CoinsLabel = "Canvas/TopBar/CoinsBox/Value";
const char* BestLabel = "Canvas/TopBar/BestBox/Value";
const char* BuyButton = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton";
const char* BoughtItem = "ShopCenterPanel/Card/Items/TileNormal256";
constexpr int BoughtNumber = 256;
constexpr int PurseBeforeBuying = 5000;

// What a label of the running game shows, as the driver reads it.
int Showing(HeadlessGame& game, const char* path) {
    const engine::Answer answer = game.driver->Execute(std::string("text ") + path);
    if (!answer.ok) ::_exit(7);
    return std::stoi(answer.data["text"].get<std::string>());
}

void Drive(HeadlessGame& game, const std::string& line) {
    if (!game.driver->Execute(line).ok) ::_exit(8);
}

// The shipped game scene with its stepped moves, a move left over a board whose merges fall in its
// first, third and fourth steps; after each frame the coins and best score its labels showed are
// reported, and after `frames` frames the child waits for the kill.
[[noreturn]] void MoveAndReportWhatIsShown(const fs::path& folder, int fd, std::uint64_t seed, long frames) {
    engine::Log storeLog;
    storeLog.echoToStderr = false;
    auto* file = new engine::FilePreferenceStore(folder, &storeLog);  // never destroyed: killed
    auto* game = new HeadlessGame(*file, seed);
    if (!game->Start("MainScene")) ::_exit(5);
    Drive(*game, "setboard 2 2 0 0 0  2 0 0 0 2  0 4 4 0 0  0 0 0 0 0  0 0 0 0 0");
    ReportReady(fd);
    game->engine->QueueKey(engine::Key::Left);
    for (long i = 0; i < frames; ++i) {
        game->engine->RunFrame();
        const Saved shown{Showing(*game, BestLabel), Showing(*game, CoinsLabel)};
        if (::write(fd, &shown, sizeof shown) != sizeof shown) ::_exit(3);
    }
    for (;;) ::pause();
}

// Opens the shop's dialog for a tile and buys it, by a tap in a frame or the driver's click between
// frames; waits for the kill inside the first save the purchase makes, once it was reported.
[[noreturn]] void BuyAndStopAtTheFirstSave(const fs::path& folder, int fd, std::uint64_t seed, bool tap) {
    engine::Log storeLog;
    storeLog.echoToStderr = false;
    auto* file = new engine::FilePreferenceStore(folder, &storeLog);  // never destroyed: killed
    file->SetInt("DifficultLevel", 2048);
    file->SetInt("Cash", PurseBeforeBuying);
    file->Save();
    auto* store = new ReportingStore(*file, -1, 1);
    auto* game = new HeadlessGame(*store, seed);
    if (!game->Start("MainScene")) ::_exit(5);
    Drive(*game, "click Canvas/ButtonRow/ShopButton");
    Drive(*game, std::string("click ") + BoughtItem);
    game->engine->RunFrame();  // lays the dialog out
    store->out = fd;
    ReportReady(fd);
    if (tap) {
        engine::Engine& e = *game->engine;
        const engine::Vec2 at = e.WorldRect(*e.FindPath(BuyButton)).Center() * e.ReferenceScale();
        e.QueueTouch({0, engine::TouchPhase::Began, at});
        e.RunFrame();
        e.QueueTouch({0, engine::TouchPhase::Ended, at});
        e.RunFrame();
    } else {
        Drive(*game, std::string("click ") + BuyButton);
    }
    ::_exit(9);  // the purchase saved nothing
}

// The price the shop shows for the tile bought above.
int PriceInTheShop() {
    engine::MemoryPreferenceStore store;
    store.SetInt("DifficultLevel", 2048);
    HeadlessGame game(store, 1);
    if (!game.Start("MainScene")) return -1;
    const engine::Answer answer = game.driver->Execute(std::string("text ") + BoughtItem + "/Cell/Price/Value");
    return answer.ok ? std::stoi(answer.data["text"].get<std::string>()) : -1;
}

TEST(ProcessKill, TheGameKilledWhilePlayingKeepsEveryReportedScoreAndCoin) {
    const long rounds = EnvCount("KARVO_KILL_ROUNDS", 60);
    // The last run adds at most its 40 saves on top of the limit before it is killed, the same on
    // any machine; runs piling theirs up would grow it every round.
    KillRounds(rounds, 150ms, 40,
               [](const fs::path& folder, int fd, std::uint64_t seed, long saves) { PlayForever(folder, fd, seed, saves); },
               false, 16 * GameCompactBytes);
}

TEST(ProcessKill, TheStoreKilledWhileSavingAndCompactingKeepsEveryReportedSave) {
    const long rounds = EnvCount("KARVO_KILL_ROUNDS", 300);
    KillRounds(rounds, 30ms, 400,
               [](const fs::path& folder, int fd, std::uint64_t, long saves) { SaveForever(folder, fd, saves); }, true,
               64 * 1024);
}

// What the player saw is stored before the frame showed it: a kill 1 to 8 frames into a stepped
// move with merges finds the coins and best score of the last frame presented, each round on a
// fresh folder so that every round's merges raise the best score.
TEST(ProcessKill, ASteppedMoveKilledMidwayKeepsTheCoinsAndBestScoreItShowed) {
    const long rounds = EnvCount("KARVO_KILL_ROUNDS", 30);
    ScratchFolder scratch("karvo-kill-move");
    ASSERT_FALSE(scratch.path.empty());
    std::mt19937 random(20261225);
    long shownCoins = 0;
    for (long round = 0; round < rounds; ++round) {
        const fs::path folder = scratch.path / ("round-" + std::to_string(round));
        const long frames = 1 + static_cast<long>(random() % 8);
        const long killAt = 1 + static_cast<long>(random() % static_cast<std::uint32_t>(frames));
        const std::chrono::microseconds after(random() % 3000);
        RoundResult r = RunAndKill(
            [&](int fd) { MoveAndReportWhatIsShown(folder, fd, static_cast<std::uint64_t>(round), frames); }, after,
            false, killAt);
        ASSERT_TRUE(r.any) << "round " << round << ": no frame was reported";
        ASSERT_GT(r.last.cash, 0) << "round " << round << ": the first frame already shows a merge's coin";
        shownCoins += r.last.cash;
        CheckStorage(folder, r.last, true, round, false);
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::cout << "[ killed    ] " << rounds << " moves 1 to 8 frames in; " << shownCoins << " coins shown, all stored\n";
}

// A purchase pays and delivers in one save: stopped and killed inside its first save, what storage
// holds is the whole purchase, the price paid and the tile's score with its coin.
TEST(ProcessKill, APurchaseKilledAtItsFirstSaveKeepsThePaymentWithWhatItBought) {
    const long rounds = EnvCount("KARVO_KILL_ROUNDS", 20);
    const int price = PriceInTheShop();
    ASSERT_GT(price, 0);
    ASSERT_LT(price, PurseBeforeBuying);
    ScratchFolder scratch("karvo-kill-buy");
    ASSERT_FALSE(scratch.path.empty());
    std::mt19937 random(20261226);
    for (long round = 0; round < rounds; ++round) {
        const bool tap = round % 2 == 1;
        SCOPED_TRACE(tap ? "tapped in a frame" : "clicked by the driver between frames");
        const fs::path folder = scratch.path / ("round-" + std::to_string(round));
        const std::chrono::microseconds after(random() % 2000);
        RoundResult r = RunAndKill(
            [&](int fd) { BuyAndStopAtTheFirstSave(folder, fd, static_cast<std::uint64_t>(round), tap); }, after,
            false, 1);
        ASSERT_TRUE(r.any) << "round " << round << ": the purchase reported no save";
        EXPECT_EQ(r.last.cash, PurseBeforeBuying - price + 1) << "round " << round << ": the coins of the first save";
        EXPECT_EQ(r.last.highScore, BoughtNumber) << "round " << round << ": the best score of the first save";
        CheckStorage(folder, r.last, true, round, false);
        if (::testing::Test::HasFatalFailure()) return;
        engine::Log log;
        log.echoToStderr = false;
        engine::FilePreferenceStore stored(folder, &log);
        EXPECT_EQ(stored.GetInt("Cash"), PurseBeforeBuying - price + 1) << "round " << round;
        EXPECT_EQ(stored.GetInt("HighScore"), BoughtNumber) << "round " << round;
    }
}

}  // namespace
}  // namespace reliability
