/*
 * Sends the driver's text commands for the board and checks their JSON answers, in one test also
 * against the tiles the game manager holds. Numbers go in with setboard as 25 values, row by row,
 * and come back from board as five rows. The other tests send lines that must be refused:
 * malformed ones, board commands outside the game scene, and a setboard before the loaded scene's
 * first frame.
 */
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

TEST_F(BoardFixture, DriverReadsAndWritesTheBoardRowByRow) {
    std::string line = "setboard";
    // Every third cell is empty and the rest are powers of two: i = 1 gives 4, i = 10 gives 2048,
    // and i = 11 starts again at 2.
    for (int i = 0; i < 25; ++i) line += " " + std::to_string(i % 3 == 0 ? 0 : 2 << (i % 11));
    ASSERT_TRUE(Drive(line)["ok"].get<bool>());
    auto board = Drive("board");
    ASSERT_TRUE(board["ok"].get<bool>());
    ASSERT_EQ(board["board"].size(), 5u);
    for (int i = 0; i < 25; ++i) {
        const int expected = i % 3 == 0 ? 0 : 2 << (i % 11);
        EXPECT_EQ(board["board"][i / 5][i % 5].get<int>(), expected);
        EXPECT_EQ(gm->AllTiles[static_cast<size_t>(i / 5)][static_cast<size_t>(i % 5)]->Number(), expected);
    }
    auto state = Drive("state");
    EXPECT_EQ(state["state"], "Playing");
    EXPECT_EQ(state["isGameOver"], false);
    // The empty cells are the multiples of 3 from 0 to 24.
    EXPECT_EQ(state["emptyTiles"].get<int>(), 9);
    EXPECT_TRUE(state.contains("score"));
    EXPECT_TRUE(state.contains("coins"));
}

TEST_F(BoardFixture, DriverRefusesBadBoardsAndAnswersErrorsOutsideTheGame) {
    for (const char* bad : {"setboard 1 2 3", "setboard x 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                            "setboard -2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "board extra"}) {
        auto answer = Drive(bad);
        EXPECT_FALSE(answer["ok"].get<bool>()) << bad;
        EXPECT_FALSE(answer["error"].get<std::string>().empty()) << bad;
    }
    ASSERT_TRUE(Drive("load MainMenu")["ok"].get<bool>());
    // This setboard line is well formed, so only the scene can be the reason to refuse it.
    for (const char* outside : {"board", "state", "setboard 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"})
        EXPECT_FALSE(Drive(outside)["ok"].get<bool>()) << outside;
}

// Straight after a load the new scene hasn't started: its first frame builds the board and would
// clear numbers written before it. They are refused with the reason, never taken and lost.
TEST_F(BoardFixture, SetboardBeforeTheSceneStartsIsRefusedAndAFrameLaterKept) {
    const std::string full = "setboard 2 4 8 16 32 64 128 256 512 1024 2 4 8 16 32 64 128 256 512 1024 2 4 8 16 0";
    for (const char* from : {"MainScene", "MainMenu"}) {
        ASSERT_TRUE(Drive(std::string("load ") + from)["ok"].get<bool>());
        ASSERT_TRUE(Drive("load MainScene")["ok"].get<bool>());
        const auto refused = Drive(full);
        EXPECT_FALSE(refused["ok"].get<bool>()) << from;
        // A missing error reads as an empty string here, so the check fails instead of throwing.
        EXPECT_NE(refused.value("error", "").find("hasn't started yet"), std::string::npos) << refused;
        ASSERT_TRUE(Drive("frames 1")["ok"].get<bool>());
        ASSERT_TRUE(Drive(full)["ok"].get<bool>());
        // One more frame runs before reading, to show that the numbers outlast it.
        ASSERT_TRUE(Drive("frames 1")["ok"].get<bool>());
        const auto board = Drive("board")["board"];
        EXPECT_EQ(board[0], nlohmann::json::array({2, 4, 8, 16, 32})) << from;
        EXPECT_EQ(board[4], nlohmann::json::array({2, 4, 8, 16, 0})) << from;
    }
}

}  // namespace gametest
