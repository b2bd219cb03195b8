// The game services' side of the game: set-up once for the run, sign-in, and the calls that need a
// signed-in player.
#include <cctype>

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
    platform::FakeGameServices& Service() { return social.gameServices; }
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
        for (char c : id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    }
    EXPECT_NE(std::string(game::GameServiceIds::leaderboard_high_score_leaderboard),
              game::GameServiceIds::achievement_high_score_achievement);
}

TEST_F(PlayFixture, TheFirstOneSetsTheServiceUpOnceAndLivesOnAcrossLoads) {
    StartWithServices("MainMenu");
    auto* first = PlayServices::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(engine->IsPersistent(first->gameObject()));
    EXPECT_EQ(Service().initializations, 1);
    EXPECT_EQ(Service().activations, 1);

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
    for (int score : {2048, 0, -7, 2147483647}) PlayServices::Instance->AddHighScoreToLeaderboard(score);
    ASSERT_EQ(Service().scores.size(), 4u);
    EXPECT_EQ(Service().scores[2].value, -7);
    EXPECT_EQ(Service().scores[3].value, 2147483647LL);
    for (auto& s : Service().scores) EXPECT_EQ(s.id, game::GameServiceIds::leaderboard_high_score_leaderboard);
    PlayServices::Instance->UnlockAchievement();
    PlayServices::Instance->UnlockAchievement();
    ASSERT_EQ(Service().progress.size(), 2u);
    for (auto& p : Service().progress) {
        EXPECT_EQ(p.id, game::GameServiceIds::achievement_high_score_achievement);
        EXPECT_DOUBLE_EQ(p.percent, 100.0);
    }
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/LeaderboardButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/Options/ServicesRow/AchievementsButton")["ok"]);
    EXPECT_EQ(Service().leaderboardScreens, 1);
    EXPECT_EQ(Service().achievementScreens, 1);
}

TEST_F(PlayFixture, AnAnswerAfterTheComponentIsGoneIsIgnored) {
    StartWithServices("MainMenu");
    PlayServices::Instance->InicializePlayGames();
    engine.reset();
    Service().AnswerSignIn(false);
    EXPECT_EQ(Service().initializations, 1) << "a failed sign-in answered to nobody sets nothing up again";
}

// A game's end reaches the services while signed in: the final score for a loss, the score and the
// achievement for a win (once, even when the winning move also leaves no move); signed out, nothing.
TEST_F(PlayFixture, AGamesEndReportsTheFinalScoreAndAWinUnlocksTheAchievement) {
    struct Case {
        bool signedIn;
        const char* board;
        const char* key;
        std::vector<std::int64_t> scores;
        size_t unlocks;
    };
    const Case cases[] = {
        {true, "2 4 2 4 2 4 2 4 2 4 2 4 2 4 2 128 2 4 2 4 8 16 32 64 0", "right", {100}, 0},
        {true, "1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "left", {2148}, 1},
        {true, "1024 1024 8 16 32 64 128 256 512 8 8 16 32 64 128 128 256 512 8 16 16 32 64 128 256", "left", {2148}, 1},
        {false, "1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "left", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        prefs.DeleteAll();
        prefs.SetInt("DifficultLevel", 2048);
        Service() = {};
        StartWithServices("MainMenu");
        if (c.signedIn) SignIn();
        ASSERT_TRUE(Drive("load MainScene")["ok"]);
        Frames(1);
        auto* gm = game::GameManager::Instance;
        ASSERT_NE(gm, nullptr);
        gm->delay = 0;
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
