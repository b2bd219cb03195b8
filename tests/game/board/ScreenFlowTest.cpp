// The game screen's flow on the shipped scene, through its controls: the end panel of a won and
// of a lost game, the confirmations before leaving a game, when the shop and the inventory open,
// the settings panel, and the backdrops that keep touches off the screen under a panel.
#include <algorithm>

#include "engine/core/Input.h"
#include "game/score/ScoreTracker.h"
#include "tests/game/board/BoardTestSupport.h"

namespace gametest {

namespace {

using game::GameState;

// Object paths as FindPath, Text and Shown take them, with the end panel as the parent of the
// others. Badge also serves as the prefix of its "/Amount" label.
const std::string EndPanel = "GameOverPanel";
const std::string WonHeading = "GameOverPanel/Card/YouWonText";
const std::string LostHeading = "GameOverPanel/Card/GameOverText";
const std::string Confetti = "GameOverPanel/Confettis";
const std::string Badge = "GameOverPanel/Card/WonCashObj";
const std::string NewBest = "GameOverPanel/Card/NewHighScoreText";
const std::string FinalScore = "GameOverPanel/Card/GameOverScoreText";

// Adds to the board fixture what a screen test needs: a restart in mid-test, a real tap, and
// readers for labels, messages and the purse. Tests press controls or drive keys, then read the
// result from the scene, the game manager and the prefs.
class ScreenFlow : public BoardFixture {
protected:
    // A fresh game scene, as a new game loads it.
    void Restart() {
        // Loading the scene replaces the game manager, so gm has to be fetched again before
        // anything uses it. Delay 0 makes moves immediate, which is why the tests can look at the
        // outcome one frame after a key. Sounds and log lines left from loading are thrown away so
        // that they are not taken for the test's own.
        StartScene("MainScene");
        gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        gm->delay = 0;
        engine->TakeSoundEvents();
        log.TakeLines();
    }
    // A finger down and up on the middle of an object, as the player touches it.
    void Tap(const std::string& path) {
        Frames(1);  // lays the scene out
        // WorldRect answers in the scene's reference units while a touch is given in screen units,
        // hence the scale.
        const engine::Vec2 at = engine->WorldRect(*engine->FindPath(path)).Center() * engine->ReferenceScale();
        // Both phases use finger 0 and the same point, so the touch travels no distance and cannot
        // count as a swipe. The frame between them lets the press be handled before the release
        // arrives.
        engine->QueueTouch({0, engine::TouchPhase::Began, at});
        Frames(1);
        engine->QueueTouch({0, engine::TouchPhase::Ended, at});
        Frames(1);
    }
    std::string Text(const std::string& path) { return Drive("text " + path)["text"].get<std::string>(); }
    std::vector<std::string> Messages() { return Drive("messages")["messages"].get<std::vector<std::string>>(); }
    game::ScoreTracker& Tracker() { return *game::ScoreTracker::Instance; }
    int Coins() { return prefs.GetInt("Cash", 0); }
    // The result is signed and -1 stands for absent. When two positions are compared for order,
    // the earlier one has to be checked for presence first, since any found item lies after -1.
    static long IndexOf(const std::vector<std::string>& list, const std::string& item) {
        auto it = std::find(list.begin(), list.end(), item);
        return it == list.end() ? -1 : it - list.begin();
    }
};

// No merge anywhere, and whatever lands in the one empty cell (4, 0) merges with nothing either.
const Grid LastMoveLoses{{{2, 4, 2, 4, 2}, {4, 2, 4, 2, 4}, {2, 4, 2, 4, 2}, {128, 2, 4, 2, 4}, {8, 16, 32, 64, 0}}};

}  // namespace

// The three scores bracket the bonus rule: 3% of 3000 is 90, 3% of 2049 is 61.47 and pays 61, and
// exactly 2048 pays nothing although 3% of it would also come to 61.
TEST_F(ScreenFlow, AWinShowsTheWonPanelAndPaysThreePercentOfAScoreOver2048) {
    struct Case {
        int finalScore;
        bool badge;
        int bonus;
    };
    for (const Case c : {Case{3000, true, 90}, Case{2049, true, 61}, Case{2048, false, 0}}) {
        SCOPED_TRACE(c.finalScore);
        Restart();
        prefs.SetInt("Cash", 10);
        // The winning merge itself scores 2048, so the tracker starts that much lower: 952 + 2048
        // = 3000. The board holds a single pair, which keeps the move to one merge and one coin.
        Tracker().score = c.finalScore - 2048;
        Set({{{1024, 1024, 0, 0, 0}, {}, {}, {}, {}}});
        ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
        Frames(1);

        EXPECT_EQ(Score(), c.finalScore);
        EXPECT_EQ(gm->State, GameState::GameOver);
        EXPECT_TRUE(gm->isGameOver);
        EXPECT_TRUE(Shown(EndPanel));
        EXPECT_TRUE(Shown(WonHeading));
        EXPECT_FALSE(Shown(LostHeading));
        EXPECT_TRUE(Shown(Confetti));
        EXPECT_EQ(Text(FinalScore), std::to_string(c.finalScore));
        EXPECT_EQ(Shown(Badge), c.badge);
        if (c.badge) {
            EXPECT_EQ(Text(Badge + "/Amount"), "+" + std::to_string(c.bonus));
        }
        // For a final score of 3000 this is 10 + 1 + 90 = 101.
        EXPECT_EQ(Coins(), 10 + 1 + c.bonus) << "one coin for the merge, then the bonus";
        const auto sounds = SoundsPlayed();
        // back() on an empty list is undefined, so the test has to stop here if nothing played.
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back(), "you_won");
    }
}

// Hiding the confetti and drawing again shows which commands belong to it; the two card buttons
// must be drawn after that block, and so on top of it. The second half then runs frames until the
// engine asks for no more.
TEST_F(ScreenFlow, TheWinsConfettiFallsUnderThePanelsControlsAndComesToRest) {
    Set({{{1024, 1024, 0, 0, 0}, {}, {}, {}, {}}});
    ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
    Frames(2);
    ASSERT_TRUE(Shown(Confetti));
    const double wonAt = engine->Time();

    // The confetti is the block of commands that hiding it takes out; the card's buttons come after it.
    const engine::DrawList shown = engine->LastDrawList();
    // The confetti is off just long enough for the second picture, and no frame runs in between,
    // so the two lists should differ by the confetti alone. It goes back on because the wait below
    // needs it falling.
    engine->FindPath(Confetti)->SetActive(false);
    const engine::DrawList hidden = engine->PictureNow();
    engine->FindPath(Confetti)->SetActive(true);
    ASSERT_GT(shown.commands.size(), hidden.commands.size());
    // The lists agree up to the first confetti command, and the difference in length is the size
    // of the block. With 120 commands shown, 90 hidden and the first difference at 50, the block
    // is 50 to 79 and end is 80.
    size_t first = 0;
    while (first < hidden.commands.size() && shown.commands[first] == hidden.commands[first]) ++first;
    const size_t end = first + (shown.commands.size() - hidden.commands.size());
    for (const char* button : {"GameOverPanel/Card/NewGameButton", "GameOverPanel/Card/MenuButton"}) {
        SCOPED_TRACE(button);
        const engine::Rect at = engine->ScreenRect(*engine->FindPath(button));
        // The button is recognised by its rectangle: the first DrawRect with exactly the button's
        // screen rect is taken as its background.
        auto drawn = std::find_if(shown.commands.begin(), shown.commands.end(), [&](const engine::DrawCommand& c) {
            auto* r = std::get_if<engine::DrawRect>(&c);
            return r && r->rect == at;
        });
        ASSERT_NE(drawn, shown.commands.end());
        EXPECT_GE(static_cast<size_t>(drawn - shown.commands.begin()), end);
    }

    // Once the pieces have fallen the screen is still: no frame is asked for.
    double restedAt = -1;
    // Gives up after 600 frames, ten seconds at 60 Hz. restedAt stays at -1 if the screen did not
    // come to rest, which the assertion after the loop turns into a failure.
    for (int i = 0; i < 60 * 10 && restedAt < 0; ++i) {
        Frames(1);
        if (!engine->NeedsFrame()) restedAt = engine->Time();
    }
    ASSERT_GE(restedAt, 0) << "still animating 10 s after the win";
    EXPECT_LT(restedAt - wonAt, 6.0);
    // Coming to rest must not be the result of the confetti having been hidden.
    EXPECT_TRUE(Shown(Confetti));
}

// 500 equals the saved best and 501 is one above it, so the pair shows that a tie is not a new
// best.
TEST_F(ScreenFlow, ALostGameShowsThePanelAsSetUpAndTheNoticeOnlyAboveTheSavedBest) {
    for (const int finalScore : {500, 501}) {
        SCOPED_TRACE(finalScore);
        Restart();
        gm->savedHighScore = 500;
        Tracker().score = finalScore;
        // Only the last row can move right: {8, 16, 32, 64, 0} becomes {0, 8, 16, 32, 64}. The new
        // 2 or 4 lands in (4, 0), below 128 and beside 8, so the board is full with no merge left.
        // Nothing merged, so the score stays as set.
        Set(LastMoveLoses);
        ASSERT_TRUE(Drive("key right")["ok"].get<bool>());
        Frames(1);

        EXPECT_EQ(gm->State, GameState::GameOver);
        EXPECT_TRUE(Shown(EndPanel));
        EXPECT_TRUE(Shown(LostHeading));
        EXPECT_FALSE(Shown(WonHeading));
        EXPECT_FALSE(Shown(Confetti));
        EXPECT_FALSE(Shown(Badge));
        EXPECT_EQ(Text(FinalScore), std::to_string(finalScore));
        EXPECT_EQ(Shown(NewBest), finalScore > 500);
        EXPECT_EQ(SoundsPlayed().back(), "game_over");
    }
}

TEST_F(ScreenFlow, AWinOnTheMoveThatLeavesNoMoveKeepsTheWonHeadingsWithoutConfetti) {
    // Merging the two 1024s wins and freezes the row; the new tile fills (0, 1) and nothing merges.
    Set({{{1024, 1024, 8, 16, 32}, {64, 128, 256, 512, 8}, {8, 16, 32, 64, 128}, {128, 256, 512, 8, 16}, {16, 32, 64, 128, 256}}});
    ASSERT_TRUE(Drive("key left")["ok"].get<bool>());
    Frames(1);

    // The new tile has 2048, 8 and 128 as neighbours, so the board is also lost. Both endings
    // therefore run in one move, the win first: its heading stays, the later ending takes the
    // confetti away, and both sounds are heard in that order.
    EXPECT_FALSE(gm->CanMove());
    EXPECT_EQ(gm->State, GameState::GameOver);
    EXPECT_TRUE(Shown(EndPanel));
    EXPECT_TRUE(Shown(WonHeading));
    EXPECT_FALSE(Shown(LostHeading));
    EXPECT_FALSE(Shown(Confetti));
    const auto sounds = SoundsPlayed();
    ASSERT_GE(IndexOf(sounds, "you_won"), 0);
    EXPECT_GT(IndexOf(sounds, "game_over"), IndexOf(sounds, "you_won"));
}

// Goes through both leaving buttons twice: once cancelled, which must put the game back in play,
// and once confirmed, which must load the scene named in the case.
TEST_F(ScreenFlow, LeavingARunningGameAsksFirstAndACancelResumesIt) {
    struct Case {
        const char* button;
        const char* confirmation;
        const char* scene;
    };
    for (const Case c : {Case{"Canvas/ButtonRow/NewGameButton", "AlertRestartGamePanel", "MainScene"},
                         Case{"Canvas/ButtonRow/MenuButton", "AlertDialogPanel", "MainMenu"}}) {
        SCOPED_TRACE(c.button);
        Restart();
        Click(c.button);
        EXPECT_TRUE(Shown(c.confirmation));
        EXPECT_EQ(gm->State, GameState::Paused);
        // isGameOver is also set while a panel holds the game, so it does not by itself mean the
        // game has ended; State tells Paused from GameOver.
        EXPECT_TRUE(gm->isGameOver);
        EXPECT_FALSE(engine->SceneLoadPending());

        Click(std::string(c.confirmation) + "/Card/CancelButton");
        EXPECT_FALSE(Shown(c.confirmation));
        EXPECT_EQ(gm->State, GameState::Playing);
        EXPECT_FALSE(gm->isGameOver);

        Click(c.button);
        Click(std::string(c.confirmation) + "/Card/ConfirmButton");
        // Confirming only requests the load. The scene changes in the next frame, and from then on
        // gm is out of date until it is fetched again.
        EXPECT_TRUE(engine->SceneLoadPending());
        Frames(1);
        EXPECT_EQ(engine->ActiveSceneName(), c.scene);
    }
    // The new game is a fresh board in play.
    Restart();
    // The scene name cannot tell a reloaded MainScene from the old one, so this pass looks at the
    // new game itself: in play, the confirmation gone, and 25 - 23 = 2 tiles on the board.
    Click("Canvas/ButtonRow/NewGameButton");
    Click("AlertRestartGamePanel/Card/ConfirmButton");
    Frames(2);
    gm = game::GameManager::Instance;
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->State, GameState::Playing);
    EXPECT_FALSE(Shown("AlertRestartGamePanel"));
    EXPECT_EQ(Count(Get(), 0), 23) << "two numbered tiles";
}

TEST_F(ScreenFlow, AfterTheEndTheEndPanelsButtonsLeaveAtOnce) {
    for (const auto& [button, scene] : {std::pair{"GameOverPanel/Card/NewGameButton", "MainScene"},
                                        std::pair{"GameOverPanel/Card/MenuButton", "MainMenu"}}) {
        SCOPED_TRACE(button);
        Restart();
        // Ends the game directly, without playing a move, since only the end panel's buttons
        // matter here.
        gm->GameOver();
        Click(button);
        EXPECT_FALSE(Shown("AlertRestartGamePanel"));
        EXPECT_FALSE(Shown("AlertDialogPanel"));
        EXPECT_TRUE(engine->SceneLoadPending());
        Frames(1);
        EXPECT_EQ(engine->ActiveSceneName(), scene);
    }
}

TEST_F(ScreenFlow, ShopAndInventoryStayClosedOnAFullBoardThatCanStillMerge) {
    Set({{{2, 2, 4, 8, 16}, {4, 8, 16, 32, 64}, {8, 16, 32, 64, 128}, {16, 32, 64, 128, 256}, {32, 64, 128, 256, 512}}});
    // The pair of 2s in the first row keeps the game alive, so the refusals below come from the
    // lack of room and not from a finished game.
    ASSERT_TRUE(gm->CanMove());
    Click("Canvas/ButtonRow/ShopButton");
    EXPECT_FALSE(Shown("ShopCenterPanel"));
    EXPECT_EQ(Messages(), std::vector<std::string>{"No room on the board for a new tile"});
    Click("Canvas/ButtonRow/InventoryButton");
    EXPECT_FALSE(Shown("InventoryPanel"));
    // Reading the messages does not remove them: the shop's one is still listed, and a count of 1
    // means the inventory added none.
    EXPECT_EQ(Messages().size(), 1u) << "the inventory says nothing";
    EXPECT_EQ(gm->State, GameState::Playing);
    EXPECT_FALSE(gm->isGameOver);

    // One empty cell is enough.
    Set({{{2, 2, 4, 8, 16}, {4, 8, 16, 32, 64}, {8, 16, 32, 64, 128}, {16, 32, 64, 128, 256}, {32, 64, 128, 256, 0}}});
    prefs.SetInt("Cash", 321);
    Click("Canvas/ButtonRow/ShopButton");
    EXPECT_TRUE(Shown("ShopCenterPanel"));
    EXPECT_EQ(Text("ShopCenterPanel/Card/Purse/Value"), "321");
    EXPECT_EQ(gm->State, GameState::Paused);
    Click("ShopCenterPanel/Card/CloseButton");
    EXPECT_FALSE(Shown("ShopCenterPanel"));
    EXPECT_EQ(gm->State, GameState::Playing);
    Click("Canvas/ButtonRow/InventoryButton");
    EXPECT_TRUE(Shown("InventoryPanel"));
    EXPECT_TRUE(gm->isGameOver);
    Click("InventoryPanel/Card/CloseButton");
    EXPECT_FALSE(Shown("InventoryPanel"));
    EXPECT_FALSE(gm->isGameOver);
}

TEST_F(ScreenFlow, TheSettingsPanelPausesSwitchesEffectsAndResumes) {
    Click("Canvas/ButtonRow/SettingsButton");
    EXPECT_TRUE(Shown("SettingsPanel"));
    EXPECT_EQ(gm->State, GameState::Paused);
    ASSERT_TRUE(Drive("toggle SettingsPanel/Card/Rows/EffectsRow/EffectsToggle off")["ok"].get<bool>());
    // The fallback is 1, so reading 0 proves that the toggle stored the value.
    EXPECT_EQ(prefs.GetInt("CanPlaySoundEffects", 1), 0);
    Click("SettingsPanel/Card/CloseButton");
    EXPECT_FALSE(Shown("SettingsPanel"));
    EXPECT_EQ(gm->State, GameState::Playing);
    EXPECT_FALSE(gm->isGameOver);
}

// A touch that begins while a panel is open (on its close button) is no swipe once the panel has
// resumed play, however far it lies from the touch that opened the panel.
TEST_F(ScreenFlow, ClosingAPanelQuicklyMovesNoTile) {
    struct Case {
        const char* opener;
        const char* closer;
    };
    for (const Case c : {Case{"Canvas/ButtonRow/ShopButton", "ShopCenterPanel/Card/CloseButton"},
                         Case{"Canvas/ButtonRow/InventoryButton", "InventoryPanel/Card/CloseButton"},
                         Case{"Canvas/ButtonRow/SettingsButton", "SettingsPanel/Card/CloseButton"},
                         Case{"Canvas/ButtonRow/NewGameButton", "AlertRestartGamePanel/Card/CancelButton"}}) {
        SCOPED_TRACE(c.opener);
        Restart();
        // A lone tile in the middle can slide in all four directions, so a swipe taken by mistake
        // in any direction would change the board.
        Grid g{};
        g[2][2] = 2;
        Set(g);
        // Uses touches rather than Click because the swipe detection under test works on touch
        // input.
        Tap(c.opener);
        ASSERT_EQ(gm->State, GameState::Paused);
        Tap(c.closer);
        ASSERT_EQ(gm->State, GameState::Playing);
        EXPECT_EQ(Get(), g);
    }
}

TEST_F(ScreenFlow, AnOpenPanelKeepsTouchesOffTheScreenUnderIt) {
    // With no panel open the tap must get through. Otherwise the checks below could pass merely
    // because the tap missed the button.
    Tap("Canvas/ButtonRow/NewGameButton");
    ASSERT_TRUE(Shown("AlertRestartGamePanel")) << "a tap on the button itself reaches it";
    gm->HideAlertRestartGame();

    for (const char* opener : {"Canvas/ButtonRow/ShopButton", "Canvas/ButtonRow/InventoryButton",
                               "Canvas/ButtonRow/SettingsButton"}) {
        SCOPED_TRACE(opener);
        Click(opener);
        Tap("Canvas/ButtonRow/NewGameButton");
        EXPECT_FALSE(Shown("AlertRestartGamePanel"));
        // Closes all three whichever one was opened, so the next round starts with none in the
        // way.
        gm->HideShopCenter();
        gm->HideInventory();
        engine->FindPath("SettingsPanel")->SetActive(false);
    }
    gm->GameOver();
    Tap("Canvas/ButtonRow/MenuButton");
    EXPECT_FALSE(Shown("AlertDialogPanel"));
    EXPECT_FALSE(engine->SceneLoadPending());
}

}  // namespace gametest

namespace gametest {

// The confetti's pieces carry looping entry clips: shown, they fall by themselves.
TEST_F(BoardFixture, ConfettiFallsOnceShown) {
    ASSERT_NE(gm->Confettis, nullptr);
    engine::GameObject* piece = gm->Confettis->Child(0);
    ASSERT_NE(piece, nullptr);
    // The confetti lies inside the end panel, so the panel has to be active too before the pieces
    // can show.
    gm->GameOverPanel->SetActive(true);
    gm->Confettis->SetActive(true);
    Frames(1);
    const float first = piece->Visual.offset.y;
    Frames(20);
    // Twenty frames are a third of a second at 60 Hz. y grows upward, so falling makes the offset
    // smaller, here by more than 100 units.
    EXPECT_LT(piece->Visual.offset.y, first - 100);
    EXPECT_TRUE(engine->Busy());
}

}  // namespace gametest

namespace gametest {

// The end panel leaves no empty band where an unshown row would be (the notice of a new best, the
// coin badge): each row follows the one above it at the scene's own spacing. The buy dialog's
// title sits in the middle of its card.
TEST_F(ScreenFlow, TheEndPanelClosesUpTheRowsItDoesNotShowAndTheBuyTitleIsCentred) {
    // The cases vary which optional rows appear. A score of 100 against a best of 500 shows
    // neither, and 600 shows the notice. 1000 + 2048 = 3048 earns the badge, while 0 + 2048 = 2048
    // does not; the best of 100000 keeps the notice out of both wins.
    struct Case {
        const char* what;
        Grid board;
        const char* key;
        int score;  // before the move
        int best;
    };
    const Case cases[] = {
        {"lost", LastMoveLoses, "right", 100, 500},
        {"lost with a new best", LastMoveLoses, "right", 600, 500},
        {"won with a bonus", {{{1024, 1024, 0, 0, 0}, {}, {}, {}, {}}}, "left", 1000, 100000},
        {"won without a bonus", {{{1024, 1024, 0, 0, 0}, {}, {}, {}, {}}}, "left", 0, 100000},
    };
    // Listed from top to bottom. The loop relies on this order, as it compares a row with the last
    // shown one before it.
    const std::vector<std::string> rows{FinalScore, NewBest, Badge, "GameOverPanel/Card/NewGameButton"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        gm->savedHighScore = c.best;
        prefs.SetInt("HighScore", c.best);
        Tracker().score = c.score;
        Set(c.board);
        ASSERT_TRUE(Drive(std::string("key ") + c.key)["ok"].get<bool>());
        Frames(2);
        ASSERT_TRUE(Shown(EndPanel));
        float bottom = 0;
        bool first = true;
        for (const std::string& row : rows) {
            // A hidden row leaves bottom at the last shown row, so the next gap is measured across
            // the hidden one and would reveal space still kept for it.
            if (!Shown(row)) continue;
            const engine::Rect r = engine->WorldRect(*engine->FindPath(row));
            // World y grows upward: a row's top is y + height.
            if (!first) {
                // If the row above ends at y = 400 and this one has y = 340 and height 40, its top
                // is 380 and the gap 20, which passes. A negative gap is an overlap.
                EXPECT_GE(bottom - (r.y + r.height), 0) << row << " overlaps the row above";
                EXPECT_LE(bottom - (r.y + r.height), 48) << row << " leaves a band above it";
            }
            bottom = r.y;
            first = false;
        }
        const engine::Rect card = engine->WorldRect(*engine->FindPath("GameOverPanel/Card"));
        const engine::Rect menu = engine->WorldRect(*engine->FindPath("GameOverPanel/Card/MenuButton"));
        // Measured from the bottom edge of the card to the bottom edge of the menu button, so the
        // card itself has to shrink when rows are left out.
        EXPECT_NEAR(menu.y - card.y, 64, 2) << "the card ends under its buttons";
    }
    // The buy dialog is not opened here; its rectangles are read from the scene the last case left
    // behind.
    const engine::Rect dialog = engine->WorldRect(*engine->FindPath("ShopCenterPanel/AlertPurchaseTilesPanel/Card"));
    const engine::Rect title = engine->WorldRect(*engine->FindPath("ShopCenterPanel/AlertPurchaseTilesPanel/Card/Title"));
    EXPECT_NEAR(title.Center().x, dialog.Center().x, 1);
}

}  // namespace gametest
