// The built game, driven through its pipe on a data folder of its own, ended each way a run
// ends (a quit, a kill right after a move, a kill in the middle of a stepped move, a kill after a
// purchase); the next start's Continue must give exactly the board and score of the last move or
// purchase that completed.
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/support/DrivenGame.h"
#include "tests/reliability/ReliabilitySupport.h"

namespace reliability {
namespace {

using drivertest::DrivenGame;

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
        DrivenGame game(KARVO_APP_BINARY, folder.path, {"--seed", "5"});
        expected = GetParam().playAndEnd(game);
    }
    ASSERT_FALSE(expected.board.is_null());
    ASSERT_GT(expected.score, 0);

    DrivenGame next(KARVO_APP_BINARY, folder.path, {"--seed", "5"});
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
