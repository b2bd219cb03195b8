// The board and its moves as a screen reader gets them: 25 cells named by number or "empty" in the
// player's language, and after each move one announcement of what it did.
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

class BoardReading : public BoardFixture {
protected:
    // The cells keep the order of the snapshot, so a test can use row * 5 + column as the index:
    // row 1, column 1 is cells[6].
    std::vector<engine::AccessNode> Cells() {
        std::vector<engine::AccessNode> out;
        for (auto& n : engine->AccessibilitySnapshot().nodes)
            if (n.role == engine::AccessRole::Cell) out.push_back(n);
        return out;
    }
    // Tests call this once before the action to throw away what was said earlier, so that the
    // count taken afterwards covers that action alone.
    std::vector<std::string> Announced() { return engine->TakeAnnouncements(); }
    // The 40 frames let a stepped move run to its end before the announcements are read. A failed
    // ASSERT here leaves this helper and not the test that called it.
    void Key(const std::string& key) {
        ASSERT_TRUE(Drive("key " + key)["ok"].get<bool>());
        Frames(40);
    }
};

}  // namespace

TEST_F(BoardReading, TheBoardIsAGridOfFiveRowsOfFiveNamedCellsOverTheTiles) {
    Set({{{2, 0, 0, 0, 0}, {0, 8, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1024}}});
    Frames(1);
    const auto nodes = engine->AccessibilitySnapshot().nodes;
    auto grid = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.role == engine::AccessRole::Grid; });
    ASSERT_NE(grid, nodes.end());
    EXPECT_EQ(grid->name, "Board");
    // A node names its parent by position in the same vector, so the rows are found by comparing
    // with the grid's own index.
    const int gridIndex = static_cast<int>(grid - nodes.begin());
    int rows = 0;
    for (auto& n : nodes) rows += n.role == engine::AccessRole::Row && n.parent == gridIndex;
    EXPECT_EQ(rows, 5);
    const auto cells = Cells();
    ASSERT_EQ(cells.size(), 25u);
    EXPECT_EQ(cells[0].name, "2");
    EXPECT_EQ(cells[1].name, "empty");
    EXPECT_EQ(cells[6].name, "8");
    EXPECT_EQ(cells[24].name, "1024");
    // Cell 7, for example, must lie exactly over AllTiles[1][2]. The cells come from a second
    // snapshot, and their parent indexes fit nodes because no frame ran between the two.
    for (int i = 0; i < 25; ++i) {
        const engine::Rect tile = engine->ScreenRect(gm->AllTiles[i / 5][i % 5]->gameObject());
        EXPECT_EQ(cells[static_cast<size_t>(i)].rect, tile) << i;
        EXPECT_EQ(nodes[static_cast<size_t>(cells[static_cast<size_t>(i)].parent)].role, engine::AccessRole::Row);
    }
    // The score and coins read as text with their captions.
    const bool scoreRead = std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return n.name.rfind("SCORE ", 0) == 0; });
    EXPECT_TRUE(scoreRead);
}

TEST_F(BoardReading, EachMoveIsAnnouncedWithItsMergesNewTileAndScore) {
    Announced();
    Set({{{8, 8, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    Key("left");
    auto said = Announced();
    ASSERT_EQ(said.size(), 1u);
    // rfind from position 0 can match just at the start, so this is a prefix test. What follows
    // "New " is left open because the new tile varies.
    EXPECT_EQ(said[0].rfind("Left. Two 8s make 16. New ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("Score 16."), std::string::npos) << said[0];

    // Five different numbers already packed to the left can neither slide nor merge, so the key is
    // accepted but nothing changes.
    Set({{{2, 4, 8, 16, 32}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    Key("left");
    EXPECT_EQ(Announced(), std::vector<std::string>{"No move."});
}

TEST_F(BoardReading, ASteppedMoveIsAnnouncedOnceAtItsEndAndAWinSaysSo) {
    // A delay above 0 spreads the move over several frames; the size check below then shows that
    // the steps aren't announced one by one.
    gm->delay = 0.02f;
    Announced();
    // 1024 + 1024 gives 2048, the level set in SetUp, so this one merge wins.
    Set({{{1024, 1024, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    Key("left");
    const auto said = Announced();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Two 1024s make 2048."), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("You won!"), std::string::npos) << said[0];
}

TEST_F(BoardReading, TheCellsAndTheMovesSpeakThePlayersLanguage) {
    // The language goes into the store before the scene starts again. The new start has its own
    // GameManager, so gm and its delay must both be set anew.
    prefs.SetString("_language", "ar");
    StartScene("MainScene");
    gm = game::GameManager::Instance;
    gm->delay = 0;
    Set({{{0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    // The 2 was placed in the second cell, which leaves the first one empty and also gives the
    // left key something to move.
    EXPECT_EQ(Cells()[0].name, "فارغة");
    EXPECT_EQ(engine->AccessibilitySnapshot().language, "ar");
    Announced();
    Key("left");
    const auto said = Announced();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("يسار.", 0), 0u) << said[0];
}

TEST_F(BoardReading, APurchaseAndTheMessagesShownAreAnnounced) {
    Set({{{2, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    Announced();
    // The three clicks are a whole purchase in order: open the shop, choose the 64 tile, pay with
    // coins.
    auto buy64 = [&] {
        for (const char* path : {"Canvas/ButtonRow/ShopButton", "ShopCenterPanel/Card/Items/TileNormal64",
                                 "ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton"}) {
            Click(path);
            Frames(2);
        }
    };
    // No coins: the refusal shown is also said.
    buy64();
    EXPECT_EQ(Announced(), std::vector<std::string>{"Not enough coins"});

    // Starting the scene again gives a game that holds the coins and a closed shop, so buy64 can
    // click its way through from the beginning.
    prefs.SetInt("Cash", 1000);
    StartScene("MainScene");
    gm = game::GameManager::Instance;
    Set({{{2, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}});
    Frames(1);
    Announced();
    buy64();
    const auto said = Announced();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Bought a 64 tile. Score ", 0), 0u) << said[0];
}

}  // namespace gametest
