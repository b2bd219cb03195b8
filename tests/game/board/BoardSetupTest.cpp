/*
 * Checks what the game scene has set up once it is started, and how a tile's look follows its
 * number. Settings such as the level are put into prefs first and the scene is then started again.
 * After such a start gm has to be fetched anew, because the pointer from SetUp belongs to the
 * earlier run. The style lookup is also tested alone, without a scene.
 */
#include "tests/game/board/BoardTestSupport.h"

#include <limits>

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "game/board/TileStyleHolder.h"

namespace gametest {

TEST_F(BoardFixture, SceneStartsWithTwoSmallTilesAndTwentyThreeEmpty) {
    // Rebuilt fresh here because SetUp already took the start-up state.
    StartScene("MainScene", 99);
    gm = game::GameManager::Instance;
    int numbered = 0;
    for (auto& row : gm->AllTiles)
        for (game::Tile* t : row) {
            ASSERT_NE(t, nullptr);
            if (t->Number() != 0) {
                ++numbered;
                EXPECT_TRUE(t->Number() == 2 || t->Number() == 4);
                EXPECT_TRUE(t->TileImage->IsEnabled());
            } else {
                // An empty tile stays in the grid as an object; just its image and text are
                // switched off.
                EXPECT_FALSE(t->TileImage->IsEnabled());
                EXPECT_FALSE(t->TileText->IsEnabled());
            }
        }
    EXPECT_EQ(numbered, 2);
    EXPECT_EQ(gm->EmptyTiles.size(), 23u);
    EXPECT_EQ(gm->State, game::GameState::Playing);
}

// The three views hold the same pointers, so a number set through one is seen through the others:
// AllTiles[1][3] is rows[1][3] and columns[3][1].
TEST_F(BoardFixture, RowsAndColumnsShareTheTilesLaidOutTopLeftFirst) {
    for (size_t r = 0; r < 5; ++r)
        for (size_t c = 0; c < 5; ++c) {
            game::Tile* t = gm->AllTiles[r][c];
            EXPECT_EQ(gm->rows[r][c], t);
            EXPECT_EQ(gm->columns[c][r], t);
            EXPECT_EQ(t->indRow, static_cast<int>(r));
            EXPECT_EQ(t->indCol, static_cast<int>(c));
        }
    // Row 0 is at the top and column 0 at the left of the screen (reference units, y up).
    auto rect = [&](size_t r, size_t c) { return engine->WorldRect(gm->AllTiles[r][c]->gameObject()); };
    EXPECT_GT(rect(0, 0).y, rect(1, 0).y);
    EXPECT_LT(rect(0, 0).x, rect(0, 1).x);
}

TEST_F(BoardFixture, SavedHighScoreIsReadOnceAtStart) {
    prefs.SetInt("HighScore", 500);
    StartScene("MainScene");
    gm = game::GameManager::Instance;
    EXPECT_EQ(gm->savedHighScore, 500);
    // A change in the store during the game must not reach the value the manager took at its
    // start.
    prefs.SetInt("HighScore", 900);
    EXPECT_EQ(gm->savedHighScore, 500);
}

TEST_F(BoardFixture, UnknownDifficultyStillStartsWithTwoTiles) {
    // 512 is none of the levels 1024, 2048 and 4096.
    prefs.SetInt("DifficultLevel", 512);
    StartScene("MainScene");
    gm = game::GameManager::Instance;
    EXPECT_EQ(gm->EmptyTiles.size(), 23u);
}

TEST_F(BoardFixture, TileStylesFollowTheNumber) {
    game::Tile* t = gm->AllTiles[2][2];
    auto& styles = game::TileStyleHolder::Instance->TileStyles;
    ASSERT_EQ(styles.size(), 12u);
    // Number with an argument sets, without one it reads. The style index is the power of two less
    // one: 2 takes styles[0], and 4096, the twelfth power, takes styles[11].
    t->Number(2);
    EXPECT_EQ(t->TileText->text, "2");
    EXPECT_EQ(t->TileImage->color, styles[0].TileColor);
    EXPECT_EQ(t->TileText->color, styles[0].TextColor);
    t->Number(4096);
    EXPECT_EQ(t->TileText->text, "4096");
    EXPECT_EQ(t->TileImage->color, styles[11].TileColor);
    // Zero hides the tile but leaves its text and colours in place, which is why "4096" shows up
    // again below.
    t->Number(0);
    EXPECT_FALSE(t->TileImage->IsEnabled());
    EXPECT_FALSE(t->TileText->IsEnabled());
    // A number without style logs, then shows the tile with what it had before.
    t->Number(8192);
    EXPECT_TRUE(log.Contains("Check the numbers that you pass to ApplyStyle!"));
    EXPECT_TRUE(t->TileImage->IsEnabled());
    EXPECT_EQ(t->TileText->text, "4096");
    EXPECT_EQ(t->Number(), 8192);
}

TEST(TileStyleIndex, EachPowerOfTwoFromTwoTo4096HasItsStyleAndNoOtherNumberHasOne) {
    for (int power = 1; power <= 12; ++power) EXPECT_EQ(game::StyleIndex(1 << power), power - 1) << (1 << power);
    // The list has near misses such as 4095 and 4097, the first power past the styles, and the
    // smallest int, whose single set bit would pass a bit test that ignored the sign.
    for (int n : {0, 1, 3, 6, 12, 4095, 4097, 8192, 1 << 30, -2, -4096, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(game::StyleIndex(n), -1) << n;
}

// The numbers run from 2 up to the level divided by 64: 1024 ends at 16, 2048 at 32 and 4096 at
// 64.
TEST_F(BoardFixture, TilesTakeTheSmallNumbersOfTheLevel) {
    for (auto [level, expected] : std::vector<std::pair<int, std::vector<int>>>{
             {1024, {2, 4, 8, 16}}, {2048, {2, 4, 8, 16, 32}}, {4096, {2, 4, 8, 16, 32, 64}}}) {
        prefs.SetInt("DifficultLevel", level);
        StartScene("MainScene");
        EXPECT_EQ(game::Tile::Instance->tileNumbers, expected) << level;
        EXPECT_EQ(game::GameManager::Instance->AllTiles[0][0]->tileNumbers, expected) << level;
    }
}

}  // namespace gametest
