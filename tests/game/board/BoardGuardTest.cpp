// What a purchase, a pause or a running move must never leave behind: coins paid for a tile that
// isn't placed, a full board still in play, two moves at once, a wrapped score or tile.
#include <algorithm>
#include <limits>

#include "game/board/KeptGame.h"
#include "game/score/ScoreTracker.h"
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

using game::GameState;

const std::string Items = "ShopCenterPanel/Card/Items/";
const std::string BuyButton = "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton";
constexpr int Max = std::numeric_limits<std::int32_t>::max();

class BoardGuard : public BoardFixture {
protected:
    void TryToBuy(const std::string& item) {
        Click("Canvas/ButtonRow/ShopButton");
        Click(Items + item);
        Click(BuyButton);
    }
    int Coins() { return prefs.GetInt("Cash", 0); }
};

// Rows 1 to 4 merge nowhere, neither among themselves nor with small tiles above them.
Grid Checkerboard(int a, int b) {
    Grid g{};
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 5; ++c) g[r][c] = (r + c) % 2 ? b : a;
    return g;
}

}  // namespace

// The shop clicked while a stepped move runs (whose end loses the game) stays closed: nothing is
// paid, nothing placed, and the end panel is what the player sees.
TEST_F(BoardGuard, TheShopOpenedDuringAMoveThatEndsTheGameSellsNothing) {
    prefs.SetInt("Cash", 1000);
    Grid g = Checkerboard(32, 64);
    g[0] = {0, 8, 16, 8, 16};
    Set(g);
    gm->delay = 0.025f;
    ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
    Frames(1);
    ASSERT_EQ(gm->State, GameState::WaitingForMoveToEnd);
    Click("Canvas/ButtonRow/ShopButton");
    Click("Canvas/ButtonRow/InventoryButton");
    EXPECT_FALSE(Shown("InventoryPanel")) << "nor does the inventory open during the move";
    Frames(30);
    // Refused by a closed shop; a shop that had opened would sell here.
    Drive("click " + Items + "TileNormal64");
    Drive("click " + BuyButton);

    EXPECT_EQ(Coins(), 1000);
    EXPECT_EQ(Count(Get(), 64), Count(g, 64));
    EXPECT_EQ(gm->State, GameState::GameOver);
    EXPECT_TRUE(Shown("GameOverPanel"));
    EXPECT_FALSE(Shown("ShopCenterPanel"));
    Click("GameOverPanel/Card/NewGameButton");
    EXPECT_TRUE(engine->SceneLoadPending()) << "an ended game asks nothing before a new one";
}

// A buy that reaches the shop while a stepped move runs (a dialog left open, a script's call) waits
// for no cell the move may still fill: nothing is paid, nothing placed, and the move ends as it would.
TEST_F(BoardGuard, ABuyDuringASteppedMovePaysAndPlacesNothing) {
    struct Outcome {
        int coins;
        Grid board;
    };
    auto move = [&](bool buy) {
        // A new game each time, not the one the first run kept.
        prefs.DeleteKey(game::KeptGameKey);
        SetUp();
        prefs.SetInt("Cash", 1000);
        Grid g{};
        g[0] = {0, 2, 0, 2, 0};
        g[4] = {4, 0, 0, 0, 4};
        Set(g);
        gm->delay = 0.025f;
        EXPECT_TRUE(Drive("key left")["ok"].get<bool>());
        Frames(1);
        EXPECT_EQ(gm->State, GameState::WaitingForMoveToEnd);
        if (buy) {
            EXPECT_FALSE(gm->CanPlaceBoughtTile());
            EXPECT_TRUE(Drive("call PurchaseTiles.ShowAlertPurchaseTile 4")["ok"].get<bool>());  // a 64
            EXPECT_TRUE(Drive("call PurchaseTiles.CoinsPurchaseButtonClick")["ok"].get<bool>());
        }
        Frames(60);
        EXPECT_EQ(gm->State, GameState::Playing);
        return Outcome{Coins(), Get()};
    };
    const Outcome alone = move(false);
    const Outcome bought = move(true);
    EXPECT_EQ(bought.coins, alone.coins);
    EXPECT_EQ(Count(bought.board, 64), 0);
    EXPECT_EQ(bought.board[0][0], 4);
    EXPECT_EQ(bought.board[4][0], 8);
}

// A bought tile in the last empty cell, with no small tile to clear and nothing left to merge, ends
// the game as a move would; with a merge left the game goes on.
TEST_F(BoardGuard, ABoughtTileThatLeavesNoMoveEndsTheGame) {
    struct Case {
        int neighbour;  // right of the empty corner
        GameState after;
    };
    for (const Case c : {Case{256, GameState::GameOver}, Case{64, GameState::Playing}}) {
        SCOPED_TRACE(c.neighbour);
        SetUp();
        prefs.SetInt("Cash", 100000);
        Grid g = Checkerboard(128, 256);
        g[0][0] = 0;
        g[0][1] = c.neighbour;
        Set(g);
        TryToBuy("TileNormal64");
        EXPECT_EQ(gm->AllTiles[0][0]->Number(), 64);
        EXPECT_EQ(gm->State, c.after);
        EXPECT_EQ(Shown("GameOverPanel"), c.after == GameState::GameOver);
        EXPECT_EQ(Shown("GameOverPanel/Card/GameOverText"), c.after == GameState::GameOver);
    }
}

// A pause and resume during a stepped move, then another key: the second move waits for the first
// to end, and the board comes back to play.
TEST_F(BoardGuard, AKeyDuringAPausedAndResumedMoveNeverLocksTheBoard) {
    Grid g{};
    g[2][2] = 2;
    Set(g);
    gm->delay = 0.025f;
    ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
    Frames(1);
    ASSERT_TRUE(Drive("call GameManager.PauseGame")["ok"].get<bool>());
    ASSERT_TRUE(Drive("call GameManager.ResumeGame")["ok"].get<bool>());
    ASSERT_TRUE(Drive("key right")["ok"].get<bool>());
    Frames(1);
    Frames(120);
    ASSERT_EQ(gm->State, GameState::Playing);
    EXPECT_TRUE(std::all_of(gm->lineMoveComplete.begin(), gm->lineMoveComplete.end(), [](bool b) { return b; }));

    gm->delay = 0;
    Set(g);
    ASSERT_TRUE(Drive("key up")["ok"].get<bool>());
    Frames(1);
    EXPECT_EQ(gm->AllTiles[0][2]->Number(), 2) << "keys move the board again";
}

// Sums past 2^31 - 1 stop there: never a negative score or tile.
TEST_F(BoardGuard, MergesSaturateTheScoreAndTheTile) {
    struct Case {
        std::array<int, 5> row;
        int score;
        int tile;  // what (0, 0) holds after the move
    };
    const Case cases[] = {
        {{1 << 29, 1 << 29, 1 << 29, 1 << 29, 0}, 0, 1 << 30},  // two 2^30 merges: 2^31
        {{1 << 30, 1 << 30, 0, 0, 0}, 0, Max},
        {{2, 2, 0, 0, 0}, Max - 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        SetUp();
        game::ScoreTracker::Instance->score = c.score;
        Set({c.row, {}, {}, {}, {}});
        ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
        Frames(1);
        EXPECT_EQ(Score(), Max);
        EXPECT_EQ(gm->AllTiles[0][0]->Number(), c.tile);
    }
}

}  // namespace gametest
