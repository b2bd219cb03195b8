// The built game, driven through its pipe on a data folder of its own, ended each way a run
// ends (a quit, a kill right after a move, a kill in the middle of a stepped move, a kill after a
// purchase); the next start's Continue must give exactly the board and score of the last move or
// purchase that completed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

// `karvo2048 --drive` as a bot runs it: one command a line in, one answer a line out.
class DrivenGame {
public:
    explicit DrivenGame(const fs::path& folder) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
            const std::string dir = folder.string();
            ::setenv("HOME", dir.c_str(), 1);
            ::execl(KARVO_APP_BINARY, KARVO_APP_BINARY, "--drive", "--mute", "--seed", "5", "--prefs-dir", dir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toGame = in[1];
        fromGame = out[0];
    }
    ~DrivenGame() {
        if (pid > 0) Kill();
        if (toGame >= 0) ::close(toGame);
        if (fromGame >= 0) ::close(fromGame);
    }

    // The answer to one command; an empty object when the game gave none in time.
    nlohmann::json Ask(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(toGame, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
        std::string answer;
        for (;;) {
            const size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                answer = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return nlohmann::json::parse(answer, nullptr, false);
            }
            pollfd ready{fromGame, POLLIN, 0};
            if (::poll(&ready, 1, 60000) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fromGame, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    nlohmann::json Must(const std::string& command) {
        auto answer = Ask(command);
        EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << command << ": " << answer.dump();
        return answer;
    }
    // The exit status of a quit.
    int Quit() {
        Ask("quit");
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
    int toGame = -1, fromGame = -1;
    std::string buffer;
};

const std::string Continue = "Canvas/MenuScreenPanel/StartButtons/ContinueButton";
const std::string Play = "Canvas/MenuScreenPanel/StartButtons/PlayButton";

struct Kept {
    nlohmann::json board;
    int score = -1;
    int coins = -1;
};

Kept Now(DrivenGame& game) {
    const auto state = game.Must("state");
    return {game.Must("board")["board"], state.value("score", -1), state.value("coins", -1)};
}

// Plays a new game to a known board and one whole stepped move on it.
Kept OneMove(DrivenGame& game) {
    game.Must("click " + Play);
    game.Must("frames 3");
    game.Must("setboard 2 2 0 0 4 0 0 0 0 0 8 0 8 0 0 0 0 0 0 0 0 0 0 0 16");
    game.Must("key left");
    game.Must("frames 30");
    return Now(game);
}

struct EndCase {
    const char* name;
    // Plays, ends the run, and answers what the next start must continue.
    std::function<Kept(DrivenGame&)> playAndEnd;
};

class KeptGameRestart : public ::testing::TestWithParam<EndCase> {};

TEST_P(KeptGameRestart, ContinueGivesTheLastCompletedMoveOrPurchase) {
    ScratchFolder folder("karvo-kept-restart");
    Kept expected;
    {
        DrivenGame game(folder.path);
        expected = GetParam().playAndEnd(game);
    }
    ASSERT_FALSE(expected.board.is_null());
    ASSERT_GT(expected.score, 0);

    DrivenGame next(folder.path);
    EXPECT_EQ(next.Must("scene")["name"], "MainMenu") << "the app still starts in the menu";
    ASSERT_EQ(next.Must("active " + Continue)["active"], true);
    const int stored = next.Must("pref Cash").value("value", -1);
    const auto rect = next.Must("rect " + Continue);
    EXPECT_GT(rect.value("w", 0.0), 0);
    next.Must("click " + Continue);
    next.Must("frames 3");
    EXPECT_EQ(next.Must("scene")["name"], "MainScene");
    const Kept continued = Now(next);
    EXPECT_EQ(continued.board, expected.board);
    EXPECT_EQ(continued.score, expected.score);
    EXPECT_EQ(continued.coins, stored) << "continuing earns and costs nothing";
    // A kill in the middle of a move may keep what its merges earned; nothing else changes coins.
    if (std::string(GetParam().name) != "KilledDuringASteppedMove") {
        EXPECT_EQ(stored, expected.coins);
    }
    EXPECT_EQ(next.Must("state")["state"], "Playing");
    EXPECT_EQ(next.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, KeptGameRestart,
    ::testing::Values(
        EndCase{"Quit",
                [](DrivenGame& game) {
                    Kept kept = OneMove(game);
                    EXPECT_EQ(game.Quit(), 0);
                    return kept;
                }},
        EndCase{"KilledRightAfterAMove",
                [](DrivenGame& game) {
                    Kept kept = OneMove(game);
                    game.Kill();
                    return kept;
                }},
        EndCase{"KilledDuringASteppedMove",
                [](DrivenGame& game) {
                    Kept kept = OneMove(game);
                    // The 16 in the corner slides four cells up, a step at a time.
                    game.Must("key up");
                    game.Must("frames 2");
                    EXPECT_EQ(game.Must("state")["state"], "WaitingForMoveToEnd");
                    game.Kill();
                    return kept;
                }},
        EndCase{"KilledAfterAPurchase",
                [](DrivenGame& game) {
                    OneMove(game);
                    game.Must("setpref Cash int 5000");
                    game.Must("click Canvas/ButtonRow/ShopButton");
                    game.Must("click ShopCenterPanel/Card/Items/TileNormal512");
                    game.Must("click ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton");
                    game.Must("frames 3");
                    Kept kept = Now(game);
                    EXPECT_LT(kept.coins, 5000) << "the tile was paid for";
                    game.Kill();
                    return kept;
                }}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace reliability
