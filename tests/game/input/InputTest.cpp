#include "tests/game/board/BoardTestSupport.h"

#include "game/input/TouchInputManager.h"

namespace gametest {

namespace {
Grid OneTileInTheMiddle() {
    Grid g{};
    g[2][2] = 2;
    return g;
}
}  // namespace

TEST_F(BoardFixture, ArrowKeysMoveOncePerFrameInPriorityOrder) {
    struct Case {
        std::vector<engine::Key> keys;
        int row, col;  // where the 2 ends up
    };
    const Case cases[] = {
        {{engine::Key::Right, engine::Key::Up}, 2, 4},
        {{engine::Key::Up, engine::Key::Down}, 0, 2},
        {{engine::Key::Down, engine::Key::Left}, 2, 0},
        {{engine::Key::Escape}, 2, 2},
    };
    for (const auto& c : cases) {
        Set(OneTileInTheMiddle());
        for (auto k : c.keys) engine->QueueKey(k);
        engine->RunFrame();
        EXPECT_EQ(gm->AllTiles[static_cast<size_t>(c.row)][static_cast<size_t>(c.col)]->Number(), 2);
    }
}

TEST_F(BoardFixture, InputIsDroppedWhileTheGameIsNotInPlay) {
    Set(OneTileInTheMiddle());
    gm->PauseGame();
    engine->QueueKey(engine::Key::Left);
    ASSERT_TRUE(Drive("swipe 270 480 470 480 0.2")["ok"].get<bool>());
    engine->RunFrame();
    gm->ResumeGame();
    engine->RunFrame();
    EXPECT_EQ(Get(), OneTileInTheMiddle());
}

TEST_F(BoardFixture, ASwipeThroughTheEngineMovesTheBoard) {
    Set(OneTileInTheMiddle());
    // Screen pixels, y up: a quick drag toward the top of the screen.
    ASSERT_TRUE(Drive("swipe 270 300 270 600 0.2")["ok"].get<bool>());
    EXPECT_EQ(gm->AllTiles[0][2]->Number(), 2);
    Set(OneTileInTheMiddle());
    ASSERT_TRUE(Drive("swipe 270 300 270 600 2")["ok"].get<bool>());  // too slow
    EXPECT_EQ(Get(), OneTileInTheMiddle());
}

// The driver's swipe lasts the seconds it is given, not the whole frames past them: just under the
// maximum time is a swipe, the maximum itself is not.
TEST_F(BoardFixture, ADrivenSwipeJustUnderTheMaximumTimeMoves) {
    const std::pair<const char*, bool> cases[] = {{"0.5", true}, {"1.49", true}, {"1.4999", true}, {"1.5", false}};
    for (auto [seconds, moves] : cases) {
        Set(OneTileInTheMiddle());
        ASSERT_TRUE(Drive(std::string("swipe 270 300 270 600 ") + seconds)["ok"].get<bool>());
        EXPECT_EQ(gm->AllTiles[0][2]->Number() == 2, moves) << seconds;
    }
}

TEST_F(BoardFixture, ACancelledTouchGivesNoMove) {
    Set(OneTileInTheMiddle());
    Drive("touch began 100 100");
    engine->RunFrame();
    Drive("touch cancelled 100 100");
    engine->RunFrame();
    Drive("touch ended 400 100");
    engine->RunFrame();
    EXPECT_EQ(Get(), OneTileInTheMiddle());
}

// A touch of exactly the maximum time is too slow wherever on the clock it starts: the rule is
// measured on whole microseconds, not on a sum of float steps.
TEST_F(BoardFixture, ATouchOfExactlyTheMaximumTimeIsNeverASwipe) {
    backend.step = 0.1;
    for (int start = 0; start < 200; ++start) {
        Set(OneTileInTheMiddle());
        engine->QueueTouch({0, engine::TouchPhase::Began, {100, 480}});
        engine->RunFrame();
        Frames(14);
        engine->QueueTouch({0, engine::TouchPhase::Ended, {400, 480}});
        engine->RunFrame();
        ASSERT_EQ(Get(), OneTileInTheMiddle()) << "a 1.5 s touch beginning at " << engine->Time() - 1.5 << " s";
    }
}

}  // namespace gametest
