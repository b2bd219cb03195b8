// The main menu on the shipped scene: its first frame, the sound switches, the panels and the
// controls that leave it.
#include "game/menu/MainMenu.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
const char* Music = "Canvas/SettingsPanel/Options/MusicToggle";
const char* Effects = "Canvas/SettingsPanel/Options/EffectsToggle";
const char* Hud = "Canvas/HighScoreHUD";
const char* HudValue = "Canvas/HighScoreHUD/Value";

class MenuFixture : public SocialFixture {
protected:
    bool IsOn(const char* path) { return engine->FindPath(path)->GetComponent<engine::Toggle>()->IsOn(); }
    // Takes the queued events, so play events among them are dropped too. Each call covers just
    // what happened since the queue was last emptied.
    std::vector<std::string> Stops() {
        std::vector<std::string> out;
        for (auto& e : engine->TakeSoundEvents())
            if (!e.play) out.push_back(e.clip);
        return out;
    }
};
}  // namespace

TEST_F(MenuFixture, AFirstStartStoresTheSwitchesAndTheHighScoreAndLeavesTheGroupAlone) {
    StartWithServices("MainMenu");
    // The fallback of -1 tells a stored value from a missing key. With a fallback of 0 the high
    // score check below would pass even if nothing had been written.
    EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), 1);
    EXPECT_EQ(prefs.GetInt("CanPlaySoundEffects", -1), 1);
    EXPECT_EQ(prefs.GetInt("HighScore", -1), 0);
    EXPECT_TRUE(IsOn(Music));
    EXPECT_TRUE(IsOn(Effects));
    EXPECT_FALSE(engine->FindPath(Hud)->ActiveSelf());
    EXPECT_EQ(Text(HudValue), "0");
    EXPECT_EQ(game::MainMenu::Instance->HighScoreInt, 0);
    EXPECT_TRUE(backend.neverSleeps);
    EXPECT_EQ(Text("Canvas/Title"), "<b>KARVO 2048 GAME</b>\n<i>Version: 9.8.7</i>");
    // Showing the stored switches ran neither handler.
    EXPECT_FALSE(Logged("can play"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(MenuFixture, TheTogglesShowTheStoredSwitches) {
    // The 7 stands for a number other than 0 and 1: it shows as on, and must still be 7 after the
    // start instead of being tidied to 1. The zeros show that the first-start default of 1 does
    // not replace a stored value.
    const std::pair<int, int> cases[] = {{0, 0}, {0, 1}, {1, 0}, {7, 1}};
    for (auto [music, effects] : cases) {
        prefs.DeleteAll();
        prefs.SetInt("CanPlayMusic", music);
        prefs.SetInt("CanPlaySoundEffects", effects);
        StartWithServices("MainMenu");
        EXPECT_EQ(IsOn(Music), music != 0) << music;
        EXPECT_EQ(IsOn(Effects), effects != 0) << effects;
        EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), music) << "a stored switch is not rewritten";
    }
}

TEST_F(MenuFixture, AStoredHighScoreOfOneOrMoreShowsTheGroup) {
    // The group appears from 1 upwards. For -3 it stays hidden and its label reads "0", yet
    // HighScoreInt keeps the -3 as stored.
    const std::pair<int, bool> cases[] = {{1, true}, {2048, true}, {0, false}, {-3, false}};
    for (auto [stored, shown] : cases) {
        prefs.DeleteAll();
        prefs.SetInt("HighScore", stored);
        StartWithServices("MainMenu");
        EXPECT_EQ(engine->FindPath(Hud)->ActiveSelf(), shown) << stored;
        EXPECT_EQ(Text(HudValue), shown ? std::to_string(stored) : "0") << stored;
        EXPECT_EQ(game::MainMenu::Instance->HighScoreInt, stored);
    }
}

TEST_F(MenuFixture, TheMusicToggleStopsAndRestartsTheMenuMusic) {
    StartWithServices("MainMenu");
    // The toggle sits in the settings panel, which is hidden at the start, and a click on a hidden
    // control is refused.
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    // Drops the music's own start event, so the checks below see only what the toggle causes.
    engine->TakeSoundEvents();

    ASSERT_TRUE(Drive(std::string("click ") + Music)["ok"]);
    EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), 0);
    EXPECT_TRUE(Logged("can play: False"));
    // This also empties the queue, so the play event checked after the second click can only be
    // the restart.
    EXPECT_EQ(Stops(), std::vector<std::string>{"main_menu_theme2"});

    ASSERT_TRUE(Drive(std::string("click ") + Music)["ok"]);
    EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), 1);
    EXPECT_TRUE(Logged("can play: True"));
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"main_menu_theme2"});
}

TEST_F(MenuFixture, TheEffectsToggleStopsNothingButTheNextEffect) {
    StartWithServices("MainMenu");
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    engine->TakeSoundEvents();
    ASSERT_TRUE(Drive(std::string("toggle ") + Effects + " off")["ok"]);
    EXPECT_EQ(prefs.GetInt("CanPlaySoundEffects", -1), 0);
    EXPECT_TRUE(Logged("can play effects: False"));
    // The music is still playing at this point, so an empty list shows that the effects switch
    // leaves it alone.
    EXPECT_TRUE(Stops().empty());
    // The difficulty arrows play "swipe" when the effects are on.
    ASSERT_TRUE(Drive("call LevelSelector.OnRightArrowClick")["ok"]);
    // The first start stored 2048, so the right arrow does change the level to 4096. The silence
    // comes from the switch and not from a press at the end of the range.
    EXPECT_TRUE(SoundsPlayed().empty());
}

TEST_F(MenuFixture, SettingsSwapThePanelsAndBackDoesNothing) {
    StartWithServices("MainMenu");
    EXPECT_TRUE(Active("Canvas/MenuScreenPanel"));
    EXPECT_FALSE(Active("Canvas/SettingsPanel"));
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    EXPECT_FALSE(Active("Canvas/MenuScreenPanel"));
    EXPECT_TRUE(Active("Canvas/SettingsPanel"));
    Drive("key escape");
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_TRUE(Active("Canvas/SettingsPanel"));
    ASSERT_TRUE(Drive("click Canvas/SettingsPanel/CloseButton")["ok"]);
    EXPECT_TRUE(Active("Canvas/MenuScreenPanel"));
    EXPECT_FALSE(Active("Canvas/SettingsPanel"));
}

TEST_F(MenuFixture, PlayLoadsTheGameSceneAndTheMenuWritesTheStoreAsItGoes) {
    StartWithServices("MainMenu");
    // Taken after the start, so saves made while the menu loads don't count. The arrows store the
    // level without saving, which makes this save on the way out the one that covers them.
    const int saves = prefs.saves;
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/StartButtons/PlayButton")["ok"]);
    // The new scene is active after the next frame, not straight after the click.
    Frames(1);
    EXPECT_EQ(engine->ActiveSceneName(), "MainScene");
    EXPECT_GT(prefs.saves, saves);
}

TEST_F(MenuFixture, QuitAsksTheEngineToStop) {
    StartWithServices("MainMenu");
    EXPECT_FALSE(engine->QuitRequested());
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/QuitButton")["ok"]);
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(MenuFixture, WhereTheAppCantQuitTheQuitButtonGoesAndTheActionsTakeItsPlace) {
    const char* quit = "Canvas/MenuScreenPanel/QuitButton";
    const char* actions = "Canvas/MenuScreenPanel/Actions";
    // This first start, with quitting allowed, records the normal layout. The rectangles are kept
    // as values because the second start loads the scene again.
    StartWithServices("MainMenu");
    ASSERT_TRUE(engine->FindPath(quit)->ActiveSelf());
    const engine::Rect quitRect = engine->ScreenRect(*engine->FindPath(quit));
    const engine::Rect actionsRect = engine->ScreenRect(*engine->FindPath(actions));
    // Screen rectangles have y growing downwards, so a smaller bottom edge means higher on the
    // screen. Without this gap the move checked below would prove nothing.
    ASSERT_LT(actionsRect.y + actionsRect.height, quitRect.y) << "the actions sit above the Quit button";

    // Set before the scene starts again, so the menu finds it while it sets itself up.
    backend.canQuit = false;
    StartWithServices("MainMenu");
    EXPECT_FALSE(engine->FindPath(quit)->ActiveInHierarchy());
    EXPECT_FALSE(Drive(std::string("click ") + quit)["ok"]);
    EXPECT_FALSE(engine->QuitRequested());
    // The row keeps the bottom margin the button had, and its buttons still work.
    const engine::Rect moved = engine->ScreenRect(*engine->FindPath(actions));
    // The bottom edges match, so the row has moved down by the distance between the two old
    // bottoms. The next check shows that it was moved and not stretched.
    EXPECT_FLOAT_EQ(moved.y + moved.height, quitRect.y + quitRect.height);
    EXPECT_FLOAT_EQ(moved.height, actionsRect.height);
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
    EXPECT_TRUE(engine->FindPath("Canvas/SettingsPanel")->ActiveInHierarchy());
    EXPECT_EQ(Errors(), "");
}

TEST_F(MenuFixture, ShareAndRateReachTheScenesSocialShare) {
    StartWithServices("MainMenu");
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/ShareButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/RateButton")["ok"]);
    Frames(1);
    // Exactly one intent also shows that the rate button did not go through the share path. The
    // assertion stops the test before the index below if nothing was sent.
    ASSERT_EQ(social.sendIntent.sent.size(), 1u);
    EXPECT_EQ(social.sendIntent.sent[0].mimeType, "text/plain");
    EXPECT_EQ(social.urlLauncher.opened, std::vector<std::string>{"market://details?id=com.example.test"});
}

TEST_F(MenuFixture, WithoutPlatformServicesTheMenuStillStarts) {
    // Started without the services, so there is no version to show and the title ends in "Version:
    // " with nothing after it.
    StartScene("MainMenu");
    EXPECT_EQ(Text("Canvas/Title"), "<b>KARVO 2048 GAME</b>\n<i>Version: </i>");
    // Both clicks still succeed with nothing behind them to share or open a link. The two frames
    // that follow let any work put off by the clicks run before the scene is checked.
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/ShareButton")["ok"]);
    ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/RateButton")["ok"]);
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
}

TEST(MainMenuTitle, PutsTheVersionInItalicsOnASecondLine) {
    // The label comes from the caller and may hold non-ASCII letters, which must come through
    // unchanged.
    EXPECT_EQ(game::MainMenuTitle("Versión", "1.2.3"), "<b>KARVO 2048 GAME</b>\n<i>Versión: 1.2.3</i>");
    // An empty label still leaves the colon and the space before the version.
    EXPECT_EQ(game::MainMenuTitle("", "1.2.3"), "<b>KARVO 2048 GAME</b>\n<i>: 1.2.3</i>");
}

}  // namespace gametest
