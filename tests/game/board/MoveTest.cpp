#include "engine/ui/Animator.h"
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {
struct LineCase {
    std::array<int, 5> line;
    std::array<int, 5> towardZero;
    int scoreZero, stepsZero;
    std::array<int, 5> towardFour;
    int scoreFour, stepsFour;
};

const LineCase lineCases[] = {
    {{2, 2, 2, 2, 0}, {4, 4, 0, 0, 0}, 8, 4, {0, 0, 0, 4, 4}, 8, 8},
    {{2, 2, 4, 0, 0}, {4, 4, 0, 0, 0}, 4, 2, {0, 0, 0, 4, 4}, 4, 7},
    {{2, 2, 2, 0, 0}, {4, 2, 0, 0, 0}, 4, 2, {0, 0, 0, 2, 4}, 4, 8},
    {{0, 2, 2, 4, 4}, {4, 8, 0, 0, 0}, 12, 8, {0, 0, 0, 4, 8}, 12, 4},
    {{2, 2, 2, 2, 2}, {4, 4, 2, 0, 0}, 8, 6, {0, 0, 2, 4, 4}, 8, 6},
    {{2, 0, 0, 0, 2}, {4, 0, 0, 0, 0}, 4, 4, {0, 0, 0, 0, 4}, 4, 4},
    {{0, 0, 0, 0, 2}, {2, 0, 0, 0, 0}, 0, 4, {0, 0, 0, 0, 2}, 0, 0},
    {{8, 4, 2, 0, 0}, {8, 4, 2, 0, 0}, 0, 0, {0, 0, 8, 4, 2}, 0, 6},
};

// What storage holds of the purse and the best score, as of the store's last save.
struct Stored {
    std::string coins = "none", best = "none";
    bool operator==(const Stored&) const = default;
};

void PrintTo(const Stored& s, std::ostream* os) {
    *os << "coins " << s.coins << ", best " << s.best;
}

const char* CoinsValue = "Canvas/TopBar/CoinsBox/Value";
const char* BestValue = "Canvas/TopBar/BestBox/Value";
}  // namespace

// Single steps repeated until they report no change complete a line, one slide or merge per step.
TEST_F(BoardFixture, SingleStepsResolveALineAsTheRuleTableSays) {
    for (const auto& c : lineCases) {
        for (bool towardZero : {true, false}) {
            Grid g{};
            g[0] = c.line;
            Set(g);
            gm->ResetMergedFlags();
            const int before = Score();
            int steps = 0;
            while (towardZero ? gm->MakeOneMoveDownIndex(gm->rows[0]) : gm->MakeOneMoveUpIndex(gm->rows[0])) ++steps;
            const auto& expected = towardZero ? c.towardZero : c.towardFour;
            EXPECT_EQ(Get()[0], expected) << "line " << ::testing::PrintToString(c.line) << " toward " << (towardZero ? 0 : 4);
            EXPECT_EQ(steps, towardZero ? c.stepsZero : c.stepsFour) << ::testing::PrintToString(c.line);
            EXPECT_EQ(Score() - before, towardZero ? c.scoreZero : c.scoreFour) << ::testing::PrintToString(c.line);
        }
    }
}

TEST_F(BoardFixture, ColumnsMoveUpAndDownLikeRows) {
    Grid g{};
    g[0][1] = 2, g[1][1] = 2, g[4][3] = 8;
    Set(g);
    gm->Move(game::MoveDirection::Down);
    Grid after = Get();
    EXPECT_EQ(after[4][1], 4);
    EXPECT_EQ(after[4][3], 8);
    EXPECT_EQ(after[0][1], 0);
    EXPECT_EQ(Count(after, 2) + Count(after, 4), 2);  // the merged 4 and one new tile
}

// What a move did that a player or a script can see: its sounds, its log and where it left the
// board, the score, the purse and the best score.
struct MoveOutcome {
    std::vector<std::string> sounds;  // "+clip" played, "-clip" stopped, in order
    std::vector<std::string> log;
    Grid grid{};
    int score = 0, coins = 0, best = 0;
};

class MoveLikeItsSteps : public BoardFixture {
protected:
    // The board on a fresh game scene, moved by Move or by the single steps alone.
    MoveOutcome Play(const Grid& board, game::MoveDirection md, int best, bool bySteps) {
        prefs.DeleteKey("GameInProgress");
        EXPECT_TRUE(engine->LoadSceneNow("MainScene"));
        engine->RunFrame();
        gm = game::GameManager::Instance;
        gm->delay = 0;
        prefs.SetInt("HighScore", best);
        prefs.SetInt("Cash", 10);
        Set(board);
        engine->TakeSoundEvents();
        log.TakeLines();
        if (bySteps) {
            gm->ResetMergedFlags();
            gm->goalTile = 2048;
            const bool alongRows = md == game::MoveDirection::Left || md == game::MoveDirection::Right;
            const bool towardZero = md == game::MoveDirection::Left || md == game::MoveDirection::Up;
            for (const auto& line : alongRows ? gm->rows : gm->columns)
                while (towardZero ? gm->MakeOneMoveDownIndex(line) : gm->MakeOneMoveUpIndex(line)) {
                }
        } else {
            gm->Move(md);
        }
        MoveOutcome out;
        for (auto& e : engine->TakeSoundEvents()) out.sounds.push_back((e.play ? "+" : "-") + e.clip);
        for (auto& l : log.TakeLines()) out.log.push_back(l.text);
        out.grid = Get();
        out.score = Score();
        out.coins = prefs.GetInt("Cash", 0);
        out.best = prefs.GetInt("HighScore", 0);
        return out;
    }
};

// The immediate move works a line out on its numbers and restyles each tile once: what it plays,
// logs and scores is still that of its single steps, in their order, then the new tile.
TEST_F(MoveLikeItsSteps, SoundsLogAndScoreAreThoseOfTheSingleSteps) {
    const Grid boards[] = {
        {{{2, 2, 2, 2, 0}, {2, 2, 4, 0, 0}, {2, 2, 2, 0, 0}, {0, 2, 2, 4, 4}, {2, 2, 2, 2, 2}}},
        {{{2, 0, 0, 0, 2}, {0, 0, 0, 0, 2}, {8, 4, 2, 0, 0}, {1024, 1024, 0, 0, 0}, {0, 2, 0, 2, 2}}},
        {{{0, 4, 0, 4, 8}, {16, 16, 32, 32, 0}, {0, 0, 0, 0, 0}, {4, 0, 4, 0, 4}, {2, 4, 8, 16, 32}}},
        // Numbers without a style log at every restyle, step by step.
        {{{8192, 8192, 0, 2, 2}, {0, 0, 8192, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
    };
    const game::MoveDirection directions[] = {game::MoveDirection::Left, game::MoveDirection::Right,
                                              game::MoveDirection::Up, game::MoveDirection::Down};
    for (size_t b = 0; b < std::size(boards); ++b)
        for (game::MoveDirection md : directions)
            for (int best : {0, 1 << 20}) {
                SCOPED_TRACE("board " + std::to_string(b) + ", " + game::Name(md) + ", best " + std::to_string(best));
                const MoveOutcome steps = Play(boards[b], md, best, true);
                const MoveOutcome move = Play(boards[b], md, best, false);
                ASSERT_GE(move.sounds.size(), steps.sounds.size());
                EXPECT_EQ(std::vector(move.sounds.begin(), move.sounds.begin() + static_cast<std::ptrdiff_t>(steps.sounds.size())),
                          steps.sounds);
                ASSERT_GE(move.log.size(), steps.log.size() + 1);
                EXPECT_EQ(move.log[0], std::string(game::Name(md)) + " move.");
                EXPECT_EQ(std::vector(move.log.begin() + 1, move.log.begin() + 1 + static_cast<std::ptrdiff_t>(steps.log.size())),
                          steps.log);
                EXPECT_EQ(move.score, steps.score);
                EXPECT_EQ(move.coins, steps.coins);
                EXPECT_EQ(move.best, steps.best);
                // The move's board is the steps' one with the new tile in one of its empty cells.
                int newTiles = 0;
                for (size_t r = 0; r < 5; ++r)
                    for (size_t c = 0; c < 5; ++c)
                        if (move.grid[r][c] != steps.grid[r][c]) {
                            ++newTiles;
                            EXPECT_EQ(steps.grid[r][c], 0) << r << "," << c;
                            EXPECT_TRUE(move.grid[r][c] == 2 || move.grid[r][c] == 4) << r << "," << c;
                        }
                EXPECT_EQ(newTiles, steps.grid == boards[b] ? 0 : 1);
            }
}

TEST_F(BoardFixture, AMoveThatChangesNothingPlacesNoTileAndPlaysNothing) {
    const Grid full = {{{2, 4, 2, 4, 2}, {4, 2, 4, 2, 4}, {2, 4, 2, 4, 2}, {4, 2, 4, 2, 4}, {2, 4, 2, 4, 2}}};
    Set(full);
    for (auto md : {game::MoveDirection::Left, game::MoveDirection::Right, game::MoveDirection::Up, game::MoveDirection::Down}) {
        gm->Move(md);
        EXPECT_EQ(Get(), full);
        EXPECT_FALSE(gm->moveMade);
    }
    EXPECT_EQ(gm->State, game::GameState::Playing);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_TRUE(SoundsPlayed().empty());
}

TEST_F(BoardFixture, AMoveThatChangedTheBoardPlacesOneTileAndSlidesSoundSwipe) {
    Grid g{};
    g[2][4] = 2;
    Set(g);
    gm->Move(game::MoveDirection::Left);
    Grid after = Get();
    EXPECT_EQ(after[2][0], 2);
    EXPECT_EQ(Count(after, 2) + Count(after, 4), 2);
    EXPECT_EQ(gm->EmptyTiles.size(), 23u);
    auto sounds = SoundsPlayed();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "swipe"), 4);  // every slide of an immediate move
    EXPECT_TRUE(log.Contains("Left move."));
}

TEST_F(BoardFixture, AWinningMergeFreezesTheRestOfTheMove) {
    Grid g{};
    g[0] = {1024, 1024, 0, 0, 0};
    g[1] = {0, 2, 0, 0, 0};
    Set(g);
    gm->Move(game::MoveDirection::Left);
    Grid after = Get();
    EXPECT_EQ(after[0][0], 2048);
    EXPECT_EQ(after[1][1], 2);  // a later line keeps its numbers
    EXPECT_EQ(gm->State, game::GameState::GameOver);
    EXPECT_TRUE(gm->isGameOver);
    EXPECT_EQ(Count(after, 2) + Count(after, 4), 2);  // the move still placed its new tile
}

TEST_F(BoardFixture, TheLastMoveWithoutAMoveLeftEndsTheGame) {
    // After the slide the new 2 or 4 lands in the last cell, beside a 16 and above a 32.
    Set({{{0, 8, 16, 8, 16}, {32, 64, 32, 64, 32}, {64, 32, 64, 32, 64}, {32, 64, 32, 64, 32}, {64, 32, 64, 32, 64}}});
    gm->Move(game::MoveDirection::Left);
    EXPECT_EQ(Count(Get(), 0), 0);
    EXPECT_EQ(gm->State, game::GameState::GameOver);
    EXPECT_TRUE(gm->isGameOver);
    auto sounds = SoundsPlayed();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "game_over"), sounds.end());
}

TEST_F(BoardFixture, GenerateAndCanMoveTrustTheEmptyList) {
    const Grid full = {{{2, 4, 2, 4, 2}, {4, 2, 4, 2, 4}, {2, 4, 2, 4, 2}, {4, 2, 4, 2, 4}, {2, 4, 2, 4, 2}}};
    Set(full);
    gm->Generate();
    EXPECT_EQ(Get(), full);
    EXPECT_FALSE(gm->CanMove());
    gm->EmptyTiles.push_back(gm->AllTiles[0][0]);  // stale on purpose
    EXPECT_TRUE(gm->CanMove());
}

TEST_F(BoardFixture, ABoughtTileReplacesTheFirstSmallTileInRowOrder) {
    Grid g{};
    for (auto& row : g) row = {128, 256, 128, 256, 128};
    g[0][3] = 8;   // the first small tile in row order
    g[4][0] = 0;   // the only cell that was empty
    g[2][2] = 16;  // a later small tile stays
    Set(g);
    gm->GenerateBoughtTile(512);
    Grid after = Get();
    EXPECT_EQ(after[0][3], 0);
    EXPECT_EQ(after[4][0], 512);
    EXPECT_EQ(after[2][2], 16);
    ASSERT_EQ(gm->EmptyTiles.size(), 1u);
    EXPECT_EQ(gm->EmptyTiles[0], gm->AllTiles[0][3]);
}

TEST_F(BoardFixture, ABoughtTileOnTheLastCellFillsTheBoardWithoutEndingTheGame) {
    Grid g{};
    for (auto& row : g) row = {128, 256, 128, 256, 128};
    g[1][1] = 0;
    Set(g);
    gm->GenerateBoughtTile(1024);
    EXPECT_EQ(Count(Get(), 0), 0);
    EXPECT_TRUE(gm->EmptyTiles.empty());
    EXPECT_FALSE(gm->isGameOver);
    gm->Move(game::MoveDirection::Left);  // changes nothing, so tests nothing either
    EXPECT_FALSE(gm->isGameOver);
}

TEST_F(BoardFixture, NewTilesAreTwoNineTimesInTenAndFourOtherwise) {
    int fours = 0, total = 0;
    for (int i = 0; i < 400; ++i) {
        Set(Grid{});
        gm->Generate();
        Grid after = Get();
        fours += Count(after, 4);
        total += Count(after, 2) + Count(after, 4);
    }
    EXPECT_EQ(total, 400);
    EXPECT_GT(fours, 15);
    EXPECT_LT(fours, 70);
}

// Stepped moves: the shipped scene's delay makes tiles travel a cell every few frames.
class SteppedMove : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        gm->delay = 0.025f;
    }
    Stored Shown() { return {Text(CoinsValue), Text(BestValue)}; }
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
    int RunUntilPlaying() {
        int frames = 0;
        while (gm->State == game::GameState::WaitingForMoveToEnd && frames < 600) {
            engine->RunFrame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(SteppedMove, EndsWithTheSameBoardAsAnImmediateMove) {
    const Grid start = {{{2, 2, 2, 2, 0}, {0, 0, 0, 0, 2}, {2, 0, 0, 0, 2}, {8, 4, 2, 0, 0}, {0, 2, 2, 4, 4}}};
    Set(start);
    gm->Move(game::MoveDirection::Left);
    EXPECT_EQ(gm->State, game::GameState::WaitingForMoveToEnd);
    const int frames = RunUntilPlaying();
    EXPECT_EQ(gm->State, game::GameState::Playing);
    // The longest line here takes eight single steps, two frames each at 60 Hz.
    EXPECT_GT(frames, 8);
    EXPECT_LE(frames, 18);
    Grid after = Get();
    EXPECT_EQ(after[0][0], 4);
    EXPECT_EQ(after[0][1], 4);
    EXPECT_EQ(after[3], (std::array<int, 5>{8, 4, 2, 0, 0}));
    EXPECT_EQ(after[4][0], 4);
    EXPECT_EQ(after[4][1], 8);
    EXPECT_EQ(gm->EmptyTiles.size(), static_cast<size_t>(Count(after, 0)));
    EXPECT_EQ(Count(after, 0), 25 - 10);  // nine numbers after merging, and one new tile
    for (bool done : gm->lineMoveComplete) EXPECT_TRUE(done);
    EXPECT_EQ(engine->Routines().Count(gm), 0u);
}

TEST_F(BoardFixture, AnImmediateMoveIsOneSaveOfWhatItsFrameShows) {
    Grid g{};
    g[0] = {2, 2, 4, 4, 0};
    Set(g);
    Stored stored;
    prefs.onSave = [&] { stored = {std::to_string(prefs.GetInt("Cash")), std::to_string(prefs.GetInt("HighScore"))}; };
    const int saves = prefs.saves;
    engine->QueueKey(engine::Key::Left);
    Frames(1);
    EXPECT_EQ(prefs.saves, saves + 1) << "two merges, each saving its score and coin";
    const Stored shown{Drive(std::string("text ") + CoinsValue)["text"].get<std::string>(),
                       Drive(std::string("text ") + BestValue)["text"].get<std::string>()};
    EXPECT_EQ(shown, (Stored{"2", "12"}));
    EXPECT_EQ(stored, shown);
}

// A stepped move's merges fall in different frames: none of them may show before it is stored.
TEST_F(SteppedMove, EveryFrameShowsOnlyCoinsAndABestScoreAlreadyStored) {
    Grid g{};
    g[0] = {2, 2, 0, 0, 0};  // merges at the first step
    g[1] = {2, 0, 0, 0, 2};  // at the fourth
    g[2] = {0, 4, 4, 0, 0};  // at the third
    Set(g);
    Stored stored{std::to_string(prefs.GetInt("Cash")), std::to_string(prefs.GetInt("HighScore"))};
    prefs.onSave = [&] { stored = {std::to_string(prefs.GetInt("Cash")), std::to_string(prefs.GetInt("HighScore"))}; };
    const int saves = prefs.saves;
    engine->QueueKey(engine::Key::Left);
    Stored before = Shown();
    int frames = 0, framesThatChanged = 0;
    do {
        engine->RunFrame();
        ++frames;
        const Stored now = Shown();
        framesThatChanged += now != before;
        before = now;
        EXPECT_EQ(stored, now) << "frame " << frames << " of the move";
    } while (gm->State == game::GameState::WaitingForMoveToEnd && frames < 600);
    EXPECT_EQ(before, (Stored{"3", "16"}));
    EXPECT_EQ(framesThatChanged, 3);
    // The frame that ends the move also writes the game in progress.
    EXPECT_EQ(prefs.saves, saves + framesThatChanged + 1) << "one save in each frame that changed them, none in the others";
}

TEST_F(SteppedMove, WithReducedMotionThePopsAreAtRestAtOnceAndTheStepsKeepTheirTimes) {
    struct Run {
        int frames;
        Grid board;
        int score;
    };
    const Grid start = {{{2, 2, 2, 2, 0}, {0, 0, 0, 0, 2}, {2, 0, 0, 0, 2}, {8, 4, 2, 0, 0}, {0, 2, 2, 4, 4}}};
    auto play = [&](bool reduce) {
        engine->SetReducedMotion(reduce);
        engine->GetRandom().Seed(7);
        Set(start);
        const int scoreBefore = Score();
        gm->Move(game::MoveDirection::Left);
        int frames = 0;
        bool rested = true;
        while (gm->State == game::GameState::WaitingForMoveToEnd && frames < 600) {
            engine->RunFrame();
            ++frames;
            // Every merge pop, new tile and score label shows its end state on the frame after it starts.
            for (auto* animator : engine->FindObjectsOfType<engine::Animator>()) {
                if (animator->IsPlaying()) rested = false;
                const auto& v = animator->gameObject().Visual;
                if (v.scale != 1 || v.alpha != 1 || v.offset != engine::Vec2{}) rested = false;
            }
        }
        EXPECT_EQ(rested, reduce);
        return Run{frames, Get(), Score() - scoreBefore};
    };
    const Run moving = play(false);
    const Run reduced = play(true);
    EXPECT_EQ(reduced.frames, moving.frames);
    EXPECT_EQ(reduced.board, moving.board);
    EXPECT_EQ(reduced.score, moving.score);
    EXPECT_FALSE(engine->Busy()) << "nothing left animating once the move is over";
}

TEST_F(SteppedMove, OnlyTheFirstFrameOfSlidesSoundsAndInputWaits) {
    Grid g{};
    g[0][4] = 2;
    Set(g);
    gm->Move(game::MoveDirection::Left);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"swipe"});
    engine->QueueKey(engine::Key::Right);  // dropped: a stepped move is running
    RunUntilPlaying();
    EXPECT_TRUE(SoundsPlayed().empty());
    EXPECT_EQ(Get()[0][0], 2);
    EXPECT_TRUE(log.Contains("GameState:Playing"));
}

TEST_F(SteppedMove, APanelOpenedMidMoveFreezesItUntilClosed) {
    Grid g{};
    g[0][4] = 2;
    g[1][4] = 4;
    Set(g);
    gm->Move(game::MoveDirection::Left);
    gm->PauseGame();
    Frames(30);
    EXPECT_EQ(gm->State, game::GameState::Paused) << "the move ended under the open panel: still paused, not ended";
    EXPECT_FALSE(gm->GameOverPanel->ActiveSelf());
    Grid after = Get();
    EXPECT_EQ(after[0][3], 2);  // one step ran before the pause
    EXPECT_EQ(Count(after, 0), 25 - 3);  // and the move still placed its new tile
    gm->ResumeGame();
    EXPECT_EQ(gm->State, game::GameState::Playing);
}

}  // namespace gametest
