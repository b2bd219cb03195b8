// Replays played again with the game's own rules: honest games, played on the real scene by a
// random player with blocked moves and purchases, all verify with their exact score; forged ones
// are refused with the reason that fits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include "server/ReplayRecorder.h"
#include "server/Verifier.h"

namespace {

using server::Replay;
using server::Verdict;

server::PlayStyle Style(std::size_t maxMoves, double buyChance, double frameStep = 1.0) {
    server::PlayStyle style;
    style.maxMoves = maxMoves;
    style.buyChance = buyChance;
    style.frameStep = frameStep;
    return style;
}

// A game of the random player whose choices follow from its seed.
Replay Record(server::ReplayRecorder& recorder, std::uint64_t seed, int level, std::int32_t purse, const server::PlayStyle& style) {
    std::mt19937_64 choices(seed * 7919 + 1);
    return recorder.Play(seed, level, purse, choices, style);
}

std::size_t HonestGames() {
    const char* env = std::getenv("KARVO_REPLAY_GAMES");
    return env ? static_cast<std::size_t>(std::strtoul(env, nullptr, 10)) : 120;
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
        return Record(*recorder, seed, level, purse, Style(maxMoves, 0.05, 1.0 / 60));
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
        const std::size_t maxMoves = g % 40 == 0 ? 3000 : 50 + pick() % 300;
        std::mt19937_64 choices(pick());
        server::PlayStyle style;
        style.maxMoves = maxMoves;
        style.buyChance = 0.04;
        // Some games run frames of another length than the verifier's: a stepped move's outcome
        // must not depend on the frame rate.
        style.frameStep = g % 29 == 0 ? 1.0 / 144 : g % 13 == 0 ? 1.0 / 60 : g % 7 == 0 ? 1.0 / 24 : 1.0;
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

namespace {

// The first index of a move letter in the given set, or npos.
std::size_t FirstOf(const Replay& r, const char* letters, std::size_t from = 0) {
    return r.moves.find_first_of(letters, from);
}

// An honest game with at least one purchase and a blocked move before its end.
Replay GameWithPurchase(server::ReplayRecorder& recorder) {
    for (std::uint64_t seed = 1;; ++seed) {
        const server::PlayStyle style = Style(150, 0.08);
        Replay r = Record(recorder, seed, 2048, 5000, style);
        if (!r.purchases.empty() && r.purchases.front().before > 0 && r.moves.size() == style.maxMoves && FirstOf(r, "lrud") != std::string::npos)
            return r;
    }
}

}  // namespace

TEST_F(VerifierTest, ForgedReplaysAreRefusedWithTheirReason) {
    const Replay honest = GameWithPurchase(*recorder);
    ASSERT_TRUE(verifier->Verify(honest, 5000).verified);
    const server::Purchase& bought = honest.purchases.front();
    // Records the first purchase in a cell the board held just before it that `fits` (its number,
    // whether the rules drew that cell), found by replaying up to it.
    auto MoveFirstPurchase = [&](Replay& r, bool (*fits)(int number, bool drawn)) {
        Replay upTo = r;
        upTo.moves.resize(bought.before);
        upTo.purchases.clear();
        const Verdict there = verifier->Verify(upTo, 5000);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col)
                if (fits(there.board[static_cast<size_t>(row)][static_cast<size_t>(col)], row == bought.row && col == bought.col))
                    r.purchases.front().row = row, r.purchases.front().col = col;
    };

    struct Case {
        const char* name;
        std::function<void(Replay&)> forge;
        std::int64_t purse;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"a score changed", [](Replay& r) { r.score += 4; }, 5000, "score_mismatch"},
        {"the score of 2^31-1", [](Replay& r) { r.score = INT32_MAX; }, 5000, "score_mismatch"},
        {"a blocked move recorded as changing the board",
         [](Replay& r) {
             const auto i = FirstOf(r, "lrud");
             r.moves[i] = static_cast<char>(r.moves[i] - 'a' + 'A');
         },
         5000, "move_blocked"},
        {"a changing move recorded as blocked",
         [](Replay& r) {
             const auto i = FirstOf(r, "LRUD", 3);
             r.moves[i] = static_cast<char>(r.moves[i] - 'A' + 'a');
         },
         5000, "move_not_blocked"},
        {"a purchase the purse can't pay", [](Replay&) {}, 0, "not_enough_coins"},
        {"a tile the level doesn't sell", [](Replay& r) { r.purchases.front().item = (r.purchases.front().item + 4) % 12; }, 5000, "item_not_sold"},
        {"a cell that isn't empty",
         [&](Replay& r) { MoveFirstPurchase(r, [](int number, bool) { return number != 0; }); },
         5000, "cell_not_empty"},
        {"a bought tile in another empty cell than the rules draw",
         [&](Replay& r) { MoveFirstPurchase(r, [](int number, bool drawn) { return number == 0 && !drawn; }); },
         5000, "cell_mismatch"},
        {"a truncated replay", [](Replay& r) { r.moves.resize(r.moves.size() - 20); }, 5000, nullptr},
        {"another seed", [](Replay& r) { r.seed ^= 1; }, 5000, nullptr},
        {"another level", [](Replay& r) { r.level = 4096; }, 5000, nullptr},
        {"a changed final board", [](Replay& r) { r.board[2][2] = r.board[2][2] ? 0 : 2; }, 5000, "board_mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay forged = honest;
        c.forge(forged);
        const Verdict v = verifier->Verify(forged, c.purse);
        EXPECT_FALSE(v.verified);
        EXPECT_FALSE(v.detail.empty());
        if (c.reason) EXPECT_EQ(v.reason, c.reason) << v.detail;
        else EXPECT_TRUE(v.reason == "score_mismatch" || v.reason == "board_mismatch" || v.reason.starts_with("move_") || v.reason.starts_with("cell_") ||
                         v.reason == "item_not_sold")
                 << v.reason;
    }
}

TEST_F(VerifierTest, AClientThatSeedsAnewMidGameIsRefused) {
    for (std::uint64_t seed = 10; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        server::PlayStyle style = Style(200, 0);
        style.reseedAfter = 40;
        style.reseedWith = seed * 1000003;
        const Replay forged = Record(*recorder, seed, 1024, 0, style);
        if (forged.moves.size() <= style.reseedAfter) continue;
        const Verdict v = verifier->Verify(forged, 0);
        EXPECT_FALSE(v.verified);
        // The new tiles differ from the move after the new seed on: the replay parts there.
        EXPECT_TRUE(v.reason.starts_with("move_") || v.reason == "score_mismatch" || v.reason == "board_mismatch") << v.reason;
    }
}

TEST_F(VerifierTest, MovesAfterTheGameEndedAreRefused) {
    for (std::uint64_t seed = 1;; ++seed) {
        const server::PlayStyle style = Style(5000, 0);
        Replay r = Record(*recorder, seed, 2048, 0, style);
        if (r.moves.size() == style.maxMoves) continue;
        ASSERT_TRUE(verifier->Verify(r, 0).verified);
        r.moves += "l";
        const Verdict v = verifier->Verify(r, 0);
        EXPECT_EQ(v.reason, "move_after_end");
        break;
    }
}

TEST_F(VerifierTest, PurchasesArePaidFromThePurseAndTheCoinsTheGameEarns) {
    const Replay honest = GameWithPurchase(*recorder);
    const Verdict rich = verifier->Verify(honest, 5000);
    ASSERT_TRUE(rich.verified);
    ASSERT_GT(rich.coinsSpent, 0);
    // Exactly enough for every purchase at its time passes; one coin less does not.
    std::int64_t low = 0, need = 5000;
    while (low < need) {
        const std::int64_t mid = (low + need) / 2;
        if (verifier->Verify(honest, mid).verified) need = mid;
        else low = mid + 1;
    }
    ASSERT_GT(need, 0);
    EXPECT_EQ(verifier->Verify(honest, need - 1).reason, "not_enough_coins");
    // The coins a game earns don't depend on the purse it started with.
    EXPECT_EQ(verifier->Verify(honest, need).coinsEarned, rich.coinsEarned);
}

TEST_F(VerifierTest, TheLongestReplayAllowedIsPlayedToItsEnd) {
    // An honest start, then a player pressing one key on: a few moves still change the board,
    // then every press is blocked and the game never ends. Each letter the rules disagree with is
    // put right until the whole replay verifies.
    Replay r = Honest(99, 4096, 0, 100);
    r.moves.resize(60);
    r.moves.resize(server::MaxMoves, 'l');
    for (int fixes = 0; fixes < 200; ++fixes) {
        const Verdict v = verifier->Verify(r, 0);
        if (v.reason == "move_blocked" || v.reason == "move_not_blocked") {
            char& m = r.moves[v.movesPlayed - 1];
            m = static_cast<char>(m ^ 0x20);
            continue;
        }
        if (v.reason == "move_after_end") GTEST_SKIP() << "this start ends while the key is held";
        ASSERT_TRUE(v.reason == "score_mismatch" || v.reason == "board_mismatch" || v.verified) << v.reason << ": " << v.detail;
        r.score = v.score;
        r.board = v.board;
        break;
    }
    const Verdict v = verifier->Verify(r, 0);
    EXPECT_TRUE(v.verified) << v.reason << ": " << v.detail;
    EXPECT_EQ(v.movesPlayed, server::MaxMoves);
}
