// The game screen's share of a finished game, its music switch and its language chooser, on the
// shipped game scene.
#include <fstream>

#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "game/board/GameManager.h"
#include "game/social/SocialShare.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
// Ends at the parent of the settings rows; the tests append a row such as "/MusicRow/MusicToggle"
// and use the result both with FindPath and in driver commands.
const char* Rows = "SettingsPanel/Card/Rows";
// Every tile differs from its neighbours; the move right fills the last cell and ends the game.
const char* LastMove = "setboard 8 16 8 16 0 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64 32 64";

class GameScreenFixture : public SocialFixture {
protected:
    engine::Toggle* ToggleAt(const std::string& path) { return engine->FindPath(path)->GetComponent<engine::Toggle>(); }
    // Moving right turns the top row 8 16 8 16 0 into 0 8 16 8 16. The one free cell is then the
    // left corner, between 8 on its right and 32 below, so a new 2 or 4 there finds no partner and
    // no move is left. ASSERT_TRUE needs a function that returns void, hence no result here.
    void EndTheGame() {
        ASSERT_TRUE(Drive(LastMove)["ok"]);
        Drive("key right");
        Frames(60);
        ASSERT_TRUE(game::GameManager::Instance->isGameOver);
    }
};
}  // namespace

TEST_F(GameScreenFixture, TheEndPanelsShareButtonSharesAPictureWithTheOverlays) {
    StartWithServices("MainScene");
    EndTheGame();
    // The overlays are on as soon as the click returns, and one frame later the picture is taken
    // and they are off again, so both states are checked around a single Frames(1).
    ASSERT_TRUE(Drive("click GameOverPanel/Card/ShareHighScoreButton")["ok"]);
    EXPECT_TRUE(Active("ScreenShotBrand"));
    EXPECT_TRUE(Active("ScreenShotBadge"));
    Frames(1);
    EXPECT_FALSE(Active("ScreenShotBrand"));
    EXPECT_FALSE(Active("ScreenShotBadge"));
    ASSERT_EQ(social.shareSheet.requests.size(), 1u);
    const auto& picture = social.shareSheet.requests[0].file;
    EXPECT_EQ(picture.filename(), "highscore_shared_img.png");
    // file_size throws when the file doesn't exist, so this line also fails for a picture that was
    // never written.
    EXPECT_TRUE(std::filesystem::file_size(picture) > 0);
    EXPECT_EQ(Errors(), "");
}

// The picture shows the score and the best score: neither overlay covers their boxes.
TEST_F(GameScreenFixture, TheOverlaysLeaveTheScoreAndTheBestScoreInThePicture) {
    StartWithServices("MainScene");
    EndTheGame();
    // No frame runs after this call, so the rectangles below are measured while the overlays are
    // still switched on.
    game::SocialShare::Instance->TakeScreenShotAndShare();
    for (const char* overlay : {"ScreenShotBrand", "ScreenShotBadge"})
        for (const char* box : {"Canvas/TopBar/ScoreBox", "Canvas/TopBar/BestBox"}) {
            const engine::Rect a = engine->WorldRect(*engine->FindPath(overlay));
            const engine::Rect b = engine->WorldRect(*engine->FindPath(box));
            // Strict comparisons let boxes touch: with a from 0 to 10 and b starting at 10, 10 <
            // 10 is false and nothing overlaps.
            const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
            EXPECT_FALSE(overlap) << overlay << " covers " << box;
        }
}

TEST_F(GameScreenFixture, TheOverlaysStartHiddenAndCarryTranslatedTexts) {
    // Stored before the start, because the scene takes its language while it loads.
    prefs.SetString("_language", "fr");
    StartWithServices("MainScene");
    EXPECT_FALSE(Active("ScreenShotBrand"));
    game::SocialShare::Instance->TakeScreenShotAndShare();
    Frames(1);
    EXPECT_EQ(Text("ScreenShotBadge/Text"), "Disponible sur Google Play");
    ASSERT_EQ(social.shareSheet.requests.size(), 1u);
    EXPECT_EQ(social.shareSheet.requests[0].subject, "Mon score sur Karvo 2048");
}

TEST_F(GameScreenFixture, TheGameScreensSoundTogglesShowTheStoreAndMusicSwitchesTheTheme) {
    // The two settings get opposite values, so a toggle bound to the wrong key would show up.
    prefs.SetInt("CanPlayMusic", 1);
    prefs.SetInt("CanPlaySoundEffects", 0);
    StartWithServices("MainScene");
    ASSERT_TRUE(Drive("click Canvas/ButtonRow/SettingsButton")["ok"]);
    EXPECT_TRUE(ToggleAt(std::string(Rows) + "/MusicRow/MusicToggle")->IsOn());
    EXPECT_FALSE(ToggleAt(std::string(Rows) + "/EffectsRow/EffectsToggle")->IsOn());
    // Takes out what has sounded since the start, so that the loop below judges only the events of
    // the click.
    engine->TakeSoundEvents();
    ASSERT_TRUE(Drive(std::string("click ") + Rows + "/MusicRow/MusicToggle")["ok"]);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(prefs.GetInt("CanPlayMusic", -1), 0);
    bool stoppedTheme = false;
    for (auto& e : engine->TakeSoundEvents()) stoppedTheme |= !e.play && e.clip == "theme";
    EXPECT_TRUE(stoppedTheme);
    ASSERT_TRUE(Drive(std::string("click ") + Rows + "/MusicRow/MusicToggle")["ok"]);
    EXPECT_EQ(SoundsPlayed(), std::vector<std::string>{"theme"});
}

TEST_F(GameScreenFixture, TheGameScreensChooserResumesAndReloadsTheGameInTheNewLanguage) {
    StartWithServices("MainScene");
    ASSERT_TRUE(Drive("click Canvas/ButtonRow/SettingsButton")["ok"]);
    ASSERT_EQ(game::GameManager::Instance->State, game::GameState::Paused);
    ASSERT_TRUE(Drive(std::string("select ") + Rows + "/LanguageRow/Dropdown 1")["ok"]);
    // The game leaves its pause within the select command itself; the new texts need the frames
    // that follow.
    EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Playing);
    EXPECT_TRUE(Logged("language changed to Español"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainScene");
    EXPECT_EQ(Text("Canvas/TopBar/ScoreBox/Caption"), "PUNTOS");
    // The reload brought a fresh settings panel, so it is opened again to see that its chooser
    // starts on the stored language, option 1, and not on the first one.
    ASSERT_TRUE(Drive("click Canvas/ButtonRow/SettingsButton")["ok"]);
    Frames(1);
    EXPECT_EQ(engine->FindPath(std::string(Rows) + "/LanguageRow/Dropdown")->GetComponent<engine::Dropdown>()->Value(), 1);
    EXPECT_EQ(Text(std::string(Rows) + "/MusicRow/Caption"), "Música");
}

}  // namespace gametest
