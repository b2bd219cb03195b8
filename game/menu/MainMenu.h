#pragma once
// The main menu's controller (scene 0). Before its first frame it keeps the screen awake, makes
// sure the sound switches ("CanPlayMusic", "CanPlaySoundEffects") and "HighScore" are stored, sets
// the toggles from the switches without running their handlers, shows the high score once there is
// one, shows Continue while a game is kept, and writes the title and version line. Where the app can't end itself (a web page) the Quit
// button is hidden and the row of actions above it moves down into its place. It carries the handlers of the menu's controls, and
// writes the store to disk when its scene goes.
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

namespace game {

class MainMenu : public engine::Component {
public:
    engine::GameObject* MenuScreenPanel = nullptr;
    engine::GameObject* GameSettingsPanel = nullptr;
    engine::GameObject* GameHighScoreHUD = nullptr;
    engine::Toggle* checkBoxMusic = nullptr;
    engine::Toggle* checkBoxSoundEffects = nullptr;
    engine::Label* HighScoreText = nullptr;
    engine::Label* GameVersionText = nullptr;
    engine::GameObject* QuitButton = nullptr;
    engine::GameObject* ActionsRow = nullptr;
    engine::GameObject* ContinueButton = nullptr;  // shown while a kept game can be continued
    int HighScoreInt = 0;
    static inline MainMenu* Instance = nullptr;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Play: a new game at the chosen level; the kept game, if any, is dropped.
    void StartGame();
    // Continue: the game scene continues the kept game.
    void ContinueGame();
    void ShowSettings();
    void HideSettings();
    void ExitGame();
    void CanMusic(bool newValue);
    void CanSoundEffects(bool newValue);
    void ShareApp();
    void RateApp();

    static void Describe(engine::TypeBuilder<MainMenu>& t) {
        t.Field("MenuScreenPanel", &MainMenu::MenuScreenPanel)
            .Field("GameSettingsPanel", &MainMenu::GameSettingsPanel)
            .Field("GameHighScoreHUD", &MainMenu::GameHighScoreHUD)
            .Field("checkBoxMusic", &MainMenu::checkBoxMusic)
            .Field("checkBoxSoundEffects", &MainMenu::checkBoxSoundEffects)
            .Field("HighScoreText", &MainMenu::HighScoreText)
            .Field("GameVersionText", &MainMenu::GameVersionText)
            .Field("QuitButton", &MainMenu::QuitButton)
            .Field("ActionsRow", &MainMenu::ActionsRow)
            .Field("ContinueButton", &MainMenu::ContinueButton)
            .Handler("StartGame", &MainMenu::StartGame)
            .Handler("ContinueGame", &MainMenu::ContinueGame)
            .Handler("ShowSettings", &MainMenu::ShowSettings)
            .Handler("HideSettings", &MainMenu::HideSettings)
            .Handler("ExitGame", &MainMenu::ExitGame)
            .Handler("CanMusic", &MainMenu::CanMusic)
            .Handler("CanSoundEffects", &MainMenu::CanSoundEffects)
            .Handler("ShareApp", &MainMenu::ShareApp)
            .Handler("RateApp", &MainMenu::RateApp);
    }
};

// The title and version line: the game's name in bold, then the translated word for "version"
// and the version text in italics on a line of its own.
std::string MainMenuTitle(const std::string& versionWord, const std::string& version);

}  // namespace game
