// The built game records its replay as it is played, keeps it with the game in progress, and a game
// killed with SIGKILL, continued by the next start and played to its end gives a replay the
// server's verifier accepts with the exact score; with --scores-url the game itself sends it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/shop/PurchaseTiles.h"
#include "server/Verifier.h"
#include "tests/support/DrivenGame.h"
#include "tests/server/ServerTestSupport.h"

namespace servertest {

namespace {

using nlohmann::json;

const std::string Play = "Canvas/MenuScreenPanel/StartButtons/PlayButton";
const std::string Continue = "Canvas/MenuScreenPanel/StartButtons/ContinueButton";
const std::string ShopButton = "Canvas/ButtonRow/ShopButton";
const std::string CoinButton = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton";
constexpr std::int32_t Purse = 5000;

// Random moves as a player makes them (blocked ones included) and now and then a tile bought in
// the shop, until the game ends or `moves` are made.
void PlayRandomly(drivertest::DrivenGame& game, std::mt19937_64& choices, int moves) {
    static const char* const keys[] = {"left", "right", "up", "down"};
    for (int m = 0; m < moves; ++m) {
        if (game.Must("state")["state"] != "Playing") return;
        if (choices() % 25 == 0) {
            const auto& item = game::ShopItems[4 + choices() % 4];  // the normal level's items
            game.Must("click " + ShopButton);
            game.Must("frames 1");
            if (game.Must("state")["state"] == "Paused") {
                game.Must(std::string("click ShopCenterPanel/Card/Items/") + item.field);
                game.Must("frames 1");
                game.Must("click " + CoinButton);
                game.Must("frames 1");
                // Too few coins: the player closes the shop.
                if (game.Must("state")["state"] == "Paused") game.Must("call GameManager.HideShopCenter");
            }
            continue;
        }
        game.Must(std::string("key ") + keys[choices() % 4]);
        game.Must("frames 2");
        while (game.Must("state")["state"] == "WaitingForMoveToEnd") game.Must("frames 2");
    }
}

}  // namespace

TEST(KeptReplay, AGameKilledContinuedAndFinishedIsVerifiedWithItsExactScoreAndSentByTheGame) {
    TempDir scratch, folder;
    ServerProcess server;
    std::string why;
    ASSERT_TRUE(server.Start(DatabaseFor("sqlite", scratch.Path(), why), {}, why)) << why;
    const std::vector<std::string> flags{"--scores-url", "http://127.0.0.1:" + std::to_string(server.Port())};
    std::mt19937_64 choices(2718);

    json before;
    {
        // No --seed: the game's seed is the system's.
        drivertest::DrivenGame game(KARVO_APP_BINARY, folder.Path(), flags);
        game.Must("setpref Cash int " + std::to_string(Purse));
        game.Must("click " + Play);
        game.Must("frames 3");
        PlayRandomly(game, choices, 60);
        before = game.Must("replay")["replay"];
        ASSERT_TRUE(before.is_object());
        ASSERT_FALSE(before["purchases"].empty()) << "the game bought a tile before the kill";
        game.Kill();
    }
    drivertest::DrivenGame next(KARVO_APP_BINARY, folder.Path(), flags);
    next.Must("click " + Continue);
    next.Must("frames 3");
    ASSERT_EQ(next.Must("board")["board"], before["board"]);
    const json resumed = next.Must("replay")["replay"];
    EXPECT_EQ(resumed["seed"], before["seed"]);
    EXPECT_EQ(resumed["moves"], before["moves"]) << "the replay so far came back with the game";
    EXPECT_EQ(resumed["purchases"], before["purchases"]);
    PlayRandomly(next, choices, 20'000);
    const json state = next.Must("state");
    ASSERT_EQ(state["state"], "GameOver");
    const json finished = next.Must("replay")["replay"];
    EXPECT_EQ(finished["moves"].get<std::string>().rfind(before["moves"].get<std::string>(), 0), 0u);

    server::Replay replay;
    server::ReplayError bad;
    ASSERT_TRUE(server::ParseReplay(finished, replay, bad)) << bad.message;
    server::Verifier verifier(KARVO_ASSETS_DIR);
    const server::Verdict verdict = verifier.Verify(replay, Purse);
    EXPECT_TRUE(verdict.verified) << verdict.reason << ": " << verdict.detail;
    EXPECT_EQ(verdict.score, state["score"].get<int>());

    // The game sent it itself. Its purchases were paid from coins the server never verified (set
    // by hand), so the server stores it unranked for that reason, where the first purchase comes.
    std::string said;
    for (int tries = 0; tries < 400 && said.empty(); ++tries) {
        next.Must("frames 1");  // the answer reaches the game at a frame's start
        const json lines = next.Must("log")["lines"];
        for (const json& line : lines)
            if (line["text"].get<std::string>().find("a finished game was") != std::string::npos) said = line["text"];
        if (said.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(said.find("stored unranked (not_enough_coins"), std::string::npos) << said;
    EXPECT_EQ(next.Quit(), 0);
}

}  // namespace servertest
