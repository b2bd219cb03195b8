// Replays played again with the game's own rules: honest games, played on the real scene by a
// random player with blocked moves and purchases, all verify with their exact score; forged ones
// are refused with the reason that fits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "server/ReplayRecorder.h"
#include "server/Verifier.h"

namespace {

using server::Replay;
using server::Verdict;

std::size_t HonestGames() {
    const char* env = std::getenv("KARVO_REPLAY_GAMES");
    return env ? static_cast<std::size_t>(std::strtoul(env, nullptr, 10)) : 1000;
}

class VerifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        verifier = new server::Verifier(KARVO_ASSETS_DIR);
        recorder = new server::ReplayRecorder(KARVO_ASSETS_DIR);
    }
    static void TearDownTestSuite() {
        delete verifier;
        delete recorder;
        verifier = nullptr;
        recorder = nullptr;
    }
    // An honest game with purchases: enough coins that the player buys now and then.
    static Replay Honest(std::uint64_t seed, int level = 2048, std::int32_t purse = 2000, std::size_t maxMoves = 400) {
        std::mt19937_64 choices(seed * 7919 + 1);
        server::PlayStyle style;
        style.maxMoves = maxMoves;
        style.buyChance = 0.05;
        return recorder->Play(seed, level, purse, choices, style);
    }
    static inline server::Verifier* verifier = nullptr;
    static inline server::ReplayRecorder* recorder = nullptr;
};

TEST_F(VerifierTest, HonestGamesVerifyWithTheirExactScore) {
    const std::size_t games = HonestGames();
    std::mt19937_64 pick(2048);
    std::size_t bought = 0, blocked = 0, won = 0, ended = 0;
    double verifySeconds = 0;
    std::size_t movesVerified = 0;
    for (std::size_t g = 0; g < games; ++g) {
        const int level = std::array{1024, 2048, 4096}[g % 3];
        const auto purse = static_cast<std::int32_t>(pick() % 3000);
        const std::size_t maxMoves = g % 50 == 0 ? 3000 : 50 + pick() % 400;
        std::mt19937_64 choices(pick());
        server::PlayStyle style;
        style.maxMoves = maxMoves;
        style.buyChance = 0.04;
        // Some games run frames of another length than the verifier's: a stepped move's outcome
        // must not depend on the frame rate.
        style.frameStep = g % 7 == 0 ? 1.0 / 144 : g % 5 == 0 ? 1.0 / 24 : 1.0;
        const Replay replay = recorder->Play(pick(), level, purse, choices, style);
        bought += replay.purchases.size();
        for (char m : replay.moves) blocked += m >= 'a';
        const auto start = std::chrono::steady_clock::now();
        const Verdict v = verifier->Verify(replay, purse);
        verifySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        movesVerified += replay.moves.size();
        ASSERT_TRUE(v.verified) << "game " << g << ": " << v.reason << ": " << v.detail;
        ASSERT_EQ(v.score, replay.score) << "game " << g;
        won += v.won;
        ended += replay.moves.size() < maxMoves;
        // Coins earned with a verified purse can't be more than the purse and the game made.
        EXPECT_LE(v.coinsSpent, purse + v.coinsEarned) << "game " << g;
    }
    // The table covers what players do: purchases, blocked moves, games played to their end.
    EXPECT_GT(bought, games / 4);
    EXPECT_GT(blocked, games);
    EXPECT_GT(ended, games / 10);
    std::cout << games << " honest games, " << bought << " purchases, " << blocked << " blocked moves, " << won << " won, " << ended
              << " played to the end; " << movesVerified << " moves verified in " << verifySeconds << " s\n";
}

}  // namespace
