// The game services' side of the game: set-up once for the run, sign-in, and the calls that need a
// signed-in player.
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/ui/Image.h"

#include "game/board/GameManager.h"
#include "game/score/ScoreTracker.h"
#include "game/social/GameServiceIds.h"
#include "game/social/PlayServices.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
using game::PlayServices;

class PlayFixture : public SocialFixture {
protected:
    // A reference to the fixture's own double, so assigning to Service() resets the very object
    // the engine was given.
    platform::FakeGameServices& Service() { return social.gameServices; }
    // Signing in takes two steps: the component asks, which leaves a pending request in the
    // double, and the double then answers it. A scene must have been started first, since Instance
    // is used unchecked.
    void SignIn() {
        PlayServices::Instance->InicializePlayGames();
        Service().AnswerSignIn(true);
    }
};
}  // namespace

TEST(GameServiceIds, AreConsoleIdentifiersFromTheBuildSettings) {
    for (std::string id : {game::GameServiceIds::leaderboard_high_score_leaderboard,
                           game::GameServiceIds::achievement_high_score_achievement}) {
        EXPECT_EQ(id.size(), 18u) << id;
        // isalnum is undefined for negative values, which a plain char can hold, so the cast comes
        // first.
        for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    }
    // Wrapping one side in std::string compares the characters; two bare C strings would be
    // compared by address.
    EXPECT_NE(std::string(game::GameServiceIds::leaderboard_high_score_leaderboard),
              game::GameServiceIds::achievement_high_score_achievement);
}

TEST_F(PlayFixture, TheFirstOneSetsTheServiceUpOnceAndLivesOnAcrossLoads) {
    StartWithServices("MainMenu");
    // Kept to compare after the loads: the object is persistent, so the same pointer must still be
    // the instance when the menu comes back.
    auto* first = PlayServices::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(engine->IsPersistent(first->gameObject()));
    EXPECT_EQ(Service().initializations, 1);
    EXPECT_EQ(Service().activations, 1);

    // Returning to the menu creates the menu's own PlayServices a second time. That copy must
    // neither replace the first instance nor initialise or activate the service again, so both
    // counts stay at 1.
    Drive("load MainScene");
    Drive("load MainMenu");
    Frames(1);
    EXPECT_EQ(PlayServices::Instance, first);
    EXPECT_EQ(Service().initializations, 1);
    // The reloaded menu's controls are bound to its own copy, which still serves them.
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/SignInButton")["ok"]);
    EXPECT_EQ(Service().pendingSignIns.size(), 1u);
}

TEST_F(PlayFixture, SignedOutNothingIsSentOrShown) {
    StartWithServices("MainMenu");
    // Four calls give three messages: the score says "Not authenticated", each of the two screens
    // asks for a sign-in, and the achievement is dropped without a word.
    PlayServices::Instance->AddHighScoreToLeaderboard(512);
    PlayServices::Instance->ShowLeaderboard();
    PlayServices::Instance->ShowAchievements();
    PlayServices::Instance->UnlockAchievement();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Not authenticated", "Sign in to the game services first",
                                                 "Sign in to the game services first"}));
    EXPECT_TRUE(Service().scores.empty());
    EXPECT_TRUE(Service().progress.empty());
    EXPECT_EQ(Service().leaderboardScreens + Service().achievementScreens, 0);
}

TEST_F(PlayFixture, AFailedSignInSaysSoOnceAndSetsTheServiceUpAgain) {
    StartWithServices("MainMenu");
    ASSERT_TRUE(Drive("call PlayServices.InicializePlayGames")["ok"]);
    Service().AnswerSignIn(false);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Logged in FAILED"});
    // One set-up came from the scene's start and the second from the failed answer. The component
    // gets ready for another attempt but leaves it to the player to ask for one.
    EXPECT_EQ(Service().initializations, 2);
    EXPECT_EQ(Service().activations, 2);
    EXPECT_TRUE(Service().pendingSignIns.empty()) << "no new attempt by itself";
    PlayServices::Instance->AddHighScoreToLeaderboard(5);
    EXPECT_TRUE(Service().scores.empty());
}

TEST_F(PlayFixture, SignedInScoresGoOutWidenedAndScreensOpen) {
    StartWithServices("MainMenu");
    SignIn();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Logged in successful"});
    // Zero, a negative score and the largest 32-bit value all pass through unfiltered and in
    // order; each arrives unchanged in the wider type.
    for (int score : {2048, 0, -7, 2147483647}) PlayServices::Instance->AddHighScoreToLeaderboard(score);
    ASSERT_EQ(Service().scores.size(), 4u);
    EXPECT_EQ(Service().scores[2].value, -7);
    EXPECT_EQ(Service().scores[3].value, 2147483647LL);
    for (auto& s : Service().scores) EXPECT_EQ(s.id, game::GameServiceIds::leaderboard_high_score_leaderboard);
    // The component doesn't remember that it has unlocked the achievement: two calls send two
    // reports, each of 100 percent.
    PlayServices::Instance->UnlockAchievement();
    PlayServices::Instance->UnlockAchievement();
    ASSERT_EQ(Service().progress.size(), 2u);
    for (auto& p : Service().progress) {
        EXPECT_EQ(p.id, game::GameServiceIds::achievement_high_score_achievement);
        EXPECT_DOUBLE_EQ(p.percent, 100.0);
    }
    // The service buttons sit inside the settings panel, so that panel is opened before they are
    // clicked.
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/LeaderboardButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/AchievementsButton")["ok"]);
    EXPECT_EQ(Service().leaderboardScreens, 1);
    EXPECT_EQ(Service().achievementScreens, 1);
}

TEST_F(PlayFixture, AnAnswerAfterTheComponentIsGoneIsIgnored) {
    StartWithServices("MainMenu");
    PlayServices::Instance->InicializePlayGames();
    // Destroys the scene, and the component with it, while the sign-in is still pending. The
    // double belongs to the fixture and outlives the engine, so it can still answer.
    engine.reset();
    // The answer is a failure on purpose: with a living component it would set the service up
    // again and raise the count to 2.
    Service().AnswerSignIn(false);
    EXPECT_EQ(Service().initializations, 1) << "a failed sign-in answered to nobody sets nothing up again";
}

// A game's end reaches the services while signed in: the final score for a loss, the score and the
// achievement for a win (once, even when the winning move also leaves no move); signed out, nothing.
TEST_F(PlayFixture, AGamesEndReportsTheFinalScoreAndAWinUnlocksTheAchievement) {
    // One game's end: the board before the last move, the key that makes it, and what the service
    // must have received afterwards. An empty scores list means that nothing was sent.
    struct Case {
        bool signedIn;
        const char* board;
        const char* key;
        std::vector<std::int64_t> scores;
        size_t unlocks;
    };
    // Each game starts from 100 points. In the first, the bottom row 8 16 32 64 0 moves right
    // without a merge and the corner fills, so the game is lost at 100. In the next two, 1024 +
    // 1024 merge into 2048, the level's goal, which gives 100 + 2048 = 2148. The third board has
    // one free cell after that merge, and the new tile fills it, so the win and the full board
    // come from the same move.
    const Case cases[] = {
        {true, "2 4 2 4 2 4 2 4 2 4 2 4 2 4 2 128 2 4 2 4 8 16 32 64 0", "right", {100}, 0},
        {true, "1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "left", {2148}, 1},
        {true, "1024 1024 8 16 32 64 128 256 512 8 8 16 32 64 128 128 256 512 8 16 16 32 64 128 256", "left", {2148}, 1},
        {false, "1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "left", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // Preferences and double outlive a round, so both are reset before the scene starts. The
        // level is stored after DeleteAll, which would erase it, and the double is replaced before
        // the start so that it records this round's set-up and sign-in.
        prefs.DeleteAll();
        prefs.SetInt("DifficultLevel", 2048);
        Service() = {};
        StartWithServices("MainMenu");
        // The sign-in happens in the menu and carries over to the game scene, because the
        // PlayServices object survives the load.
        if (c.signedIn) SignIn();
        ASSERT_TRUE(Drive("load MainScene")["ok"]);
        Frames(1);
        auto* gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        // With no delay, the single frame after the key is enough for the move to finish and the
        // game to end.
        gm->delay = 0;
        // Set after the load, on the tracker of the scene in which the move is made.
        game::ScoreTracker::Instance->score = 100;
        ASSERT_TRUE(Drive(std::string("setboard ") + c.board)["ok"]);
        ASSERT_TRUE(Drive(std::string("key ") + c.key)["ok"]);
        Frames(1);
        ASSERT_EQ(gm->State, game::GameState::GameOver);
        std::vector<std::int64_t> scores;
        for (auto& s : Service().scores) {
            scores.push_back(s.value);
            EXPECT_EQ(s.id, game::GameServiceIds::leaderboard_high_score_leaderboard);
        }
        EXPECT_EQ(scores, c.scores);
        EXPECT_EQ(Service().progress.size(), c.unlocks);
    }
}

}  // namespace gametest

namespace gametest {

TEST_F(PlayFixture, AScoreServersLeaderboardShowsInTheGamesPanelWithThePlayersOwnRowMarked) {
    Service().takesReplays = true;
    StartWithServices("MainMenu");
    SignIn();
    // Changed after the sign-in: the request must carry the level stored at the moment of the
    // click.
    prefs.SetInt("DifficultLevel", 4096);
    const std::string panel = "Canvas/LeaderboardPanel";
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/LeaderboardButton")["ok"]);
    Frames(1);
    EXPECT_EQ(Service().leaderboardScreens, 0) << "no screen of the service's own";
    ASSERT_EQ(Service().leaderboardLevels, std::vector<std::int32_t>{4096}) << "the level being played";
    // The panel opens at once with a loading text and waits; rows appear only when the double
    // answers below.
    EXPECT_TRUE(Drive("active " + panel)["active"].get<bool>());
    EXPECT_EQ(Drive("text " + panel + "/Card/Status")["text"], "Loading…");

    platform::LeaderboardPage page;
    // Each entry holds rank, name, score and whether it is the player's own. The second is the
    // player's, and the two together leave Row2 without an entry, so that row must be hidden.
    page.entries = {{1, "Player 17", 5120, false}, {2, "Player 4821", 1312, true}};
    page.playerName = "Player 4821";
    page.playerRank = 2;
    page.playerBest = 1312;
    page.achievement = true;
    Service().AnswerLeaderboard(true, page);
    Frames(1);
    const std::string rows = panel + "/Card/Rows/";
    EXPECT_EQ(Drive("text " + rows + "Row0/Name")["text"], "Player 17");
    EXPECT_EQ(Drive("text " + rows + "Row0/Score")["text"], "5120");
    EXPECT_EQ(Drive("text " + rows + "Row1/Rank")["text"], "2");
    EXPECT_EQ(Drive("text " + rows + "Row1/Name")["text"], "Player 4821 (you)");
    EXPECT_FALSE(Drive("active " + rows + "Row2")["active"].get<bool>());
    // The mark is a background colour, so it is tested only as a difference between two rows,
    // leaving the shade itself free to change.
    auto color = [&](const std::string& row) {
        return engine->FindPath(rows + row)->GetComponent<engine::Image>()->color;
    };
    EXPECT_NE(color("Row1"), color("Row0")) << "the player's own row is marked";
    EXPECT_EQ(Drive("text " + panel + "/Card/Status")["text"], "");
    EXPECT_EQ(Drive("text " + panel + "/Card/Player")["text"], "Player 4821: #2 \u00b7 BEST 1312");
    EXPECT_EQ(Drive("text " + panel + "/Card/Achievement")["text"], "Achievement \"High score\": unlocked!");

    // Closed by its button; opened again by the achievements button, the server away this time.
    ASSERT_TRUE(Drive("click " + panel + "/Card/CloseButton")["ok"]);
    EXPECT_FALSE(Drive("active " + panel)["active"].get<bool>());
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/AchievementsButton")["ok"]);
    // The same panel now gets a failed answer with an empty page. Row0 was filled by the earlier
    // answer and must disappear, so that old scores don't stand beside the error text.
    Service().AnswerLeaderboard(false, {});
    Frames(1);
    EXPECT_EQ(Drive("text " + panel + "/Card/Status")["text"], "The score server can't be reached. Try again later.");
    EXPECT_FALSE(Drive("active " + rows + "Row0")["active"].get<bool>());
}

TEST_F(PlayFixture, AFinishedGameGoesToAServiceThatTakesReplaysAsItsReplayOnce) {
    // Nobody signs in during this test: the replay goes out all the same.
    Service().takesReplays = true;
    StartWithServices("MainScene");
    auto* gm = game::GameManager::Instance;
    ASSERT_NE(gm, nullptr);
    gm->delay = 0;
    static const char* const keys[] = {"key left", "key up", "key right", "key down"};
    // m % 7 % 4 runs 0 1 2 3 0 1 2, so in seven turns left, up and right are pressed twice and
    // down once. Mixing all four directions keeps the board from getting stuck where one key moves
    // nothing. The limit only stops a game that never ends, which the assertion after the loop
    // would then report.
    for (int m = 0; m < 20000 && gm->State == game::GameState::Playing; ++m) {
        Drive(keys[m % 7 % 4]);
        Frames(1);
        // Checked after every move: a replay may be there only once the game has stopped being
        // played.
        EXPECT_TRUE(Service().replays.empty() || gm->State != game::GameState::Playing);
    }
    ASSERT_EQ(gm->State, game::GameState::GameOver);
    // Extra frames after the end, in which a second sending would show.
    Frames(2);
    ASSERT_EQ(Service().replays.size(), 1u) << "sent once, when it ended";
    const auto sent = nlohmann::json::parse(Service().replays[0]);
    EXPECT_EQ(sent["score"], game::ScoreTracker::Instance->Score());
    EXPECT_EQ(sent["board"], Drive("board")["board"]);
    EXPECT_EQ(sent["level"], 2048);
    // Only the lengths are compared, so this proves that no move is missing or added, not that the
    // two texts are equal.
    EXPECT_EQ(sent["moves"].get<std::string>().size(), Drive("replay")["replay"]["moves"].get<std::string>().size());

    // A game left for a new one isn't finished: nothing goes.
    Drive("load MainScene");
    Frames(1);
    Drive("key left");
    Frames(1);
    // One move was made before the new game starts, so there was an unfinished game that could
    // have been sent; the count stays at 1.
    ASSERT_TRUE(Drive("call GameManager.NewGameButtonHandler")["ok"]);
    Frames(2);
    EXPECT_EQ(Service().replays.size(), 1u);
}

}  // namespace gametest
