/*
 * Runs the main menu: Start fills in missing preferences and then sets up the controls from them,
 * and the handlers write the player's choices back. Those writes go to the preference store in
 * memory, and OnDestroy saves it. Playing and continuing load the same scene; they differ in
 * whether the kept game is dropped first. Scene references are checked before use, so a scene may
 * leave controls out.
 */
#include "game/menu/MainMenu.h"

#include "engine/runtime/Engine.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "game/board/KeptGame.h"
#include "game/social/SocialShare.h"
#include "game/sound/AudioManager.h"
#include "game/text/GameMultiLang.h"
#include "platform/Services.h"

namespace game {

namespace {
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}
}  // namespace

std::string MainMenuTitle(const std::string& versionWord, const std::string& version) {
    return "<b>KARVO 2048 GAME</b>\n<i>" + versionWord + ": " + version + "</i>";
}

void MainMenu::Awake() {
    Instance = this;
}

void MainMenu::Start() {
    engine().SetScreenNeverSleeps(true);
    engine::PreferenceStore& prefs = engine().Prefs();
    // The defaults must be stored before the toggles are read: the reads below fall back to 0,
    // which would show both switches as off on a first run.
    if (!prefs.HasKey("CanPlayMusic")) prefs.SetInt("CanPlayMusic", 1);
    if (!prefs.HasKey("CanPlaySoundEffects")) prefs.SetInt("CanPlaySoundEffects", 1);
    // Showing the stored switches is no change of them: the handlers stay out of it.
    if (checkBoxMusic) checkBoxMusic->SetIsOnWithoutNotify(prefs.GetInt("CanPlayMusic", 0) != 0);
    if (checkBoxSoundEffects) checkBoxSoundEffects->SetIsOnWithoutNotify(prefs.GetInt("CanPlaySoundEffects", 0) != 0);

    if (!prefs.HasKey("HighScore")) prefs.SetInt("HighScore", 0);
    HighScoreInt = prefs.GetInt("HighScore", 0);
    // A score of 0 leaves the panel as the scene set it; nothing here hides it.
    if (HighScoreInt >= 1) {
        if (GameHighScoreHUD) GameHighScoreHUD->SetActive(true);
        if (HighScoreText) HighScoreText->SetText(std::to_string(HighScoreInt));
    }

    // A kept game that can't be read is dropped here, so Continue never leads to a new game.
    if (ContinueButton) ContinueButton->SetActive(ReadKeptGame(engine()).has_value());

    // A button that can't do anything is not shown; the row keeps the bottom margin the button had.
    if (QuitButton && !engine().CanQuit()) {
        QuitButton->SetActive(false);
        // Only y is taken over, so the row keeps its own horizontal place. The landscape layout
        // has separate rectangles and is adjusted only when both objects have one.
        if (ActionsRow) ActionsRow->Rect.anchoredPosition.y = QuitButton->Rect.anchoredPosition.y;
        if (ActionsRow && ActionsRow->LandscapeRect && QuitButton->LandscapeRect)
            ActionsRow->LandscapeRect->anchoredPosition.y = QuitButton->LandscapeRect->anchoredPosition.y;
    }

    platform::Services* services = platform::ServicesOf(engine());
    // Without the service the version is empty, and the title line ends after the colon.
    const std::string version = services && services->appInfo ? services->appInfo->VersionText() : std::string();
    if (GameVersionText) GameVersionText->SetText(MainMenuTitle(GameMultiLang::GetTraduction("VERSION"), version));
}

void MainMenu::OnDestroy() {
    // This save also carries the level chosen with the selector's arrows, which are not saved
    // there.
    engine().Prefs().Save();
    if (Instance == this) Instance = nullptr;
}

void MainMenu::StartGame() {
    // Must come before the load: the game scene continues a game that is still kept.
    DropKeptGame(engine());
    engine().LoadScene("MainScene");
}

void MainMenu::ContinueGame() {
    engine().LoadScene("MainScene");
}

void MainMenu::ShowSettings() {
    if (GameSettingsPanel) GameSettingsPanel->SetActive(true);
    if (MenuScreenPanel) MenuScreenPanel->SetActive(false);
}

void MainMenu::HideSettings() {
    if (GameSettingsPanel) GameSettingsPanel->SetActive(false);
    if (MenuScreenPanel) MenuScreenPanel->SetActive(true);
}

void MainMenu::ExitGame() {
    engine().Quit();
}

void MainMenu::CanMusic(bool newValue) {
    // Stored before the audio manager is looked for, so the choice holds even in a scene without
    // one.
    engine().Prefs().SetInt("CanPlayMusic", newValue ? 1 : 0);
    engine().GetLog().Info(std::string("can play: ") + TrueFalse(newValue));
    // The track follows the active scene, so the same handler serves a toggle outside the main
    // menu: there it starts or stops "theme".
    const std::string track =
        engine().ActiveSceneIndex() == engine().SceneIndexByName("MainMenu") ? "main_menu_theme2" : "theme";
    if (!AudioManager::Instance) return;
    if (newValue) AudioManager::Instance->PlaySound(track);
    else AudioManager::Instance->StopSound(track);
}

void MainMenu::CanSoundEffects(bool newValue) {
    // Nothing is started or stopped here; only the stored switch changes.
    engine().Prefs().SetInt("CanPlaySoundEffects", newValue ? 1 : 0);
    engine().GetLog().Info(std::string("can play effects: ") + TrueFalse(newValue));
}

void MainMenu::ShareApp() {
    if (auto* share = engine().FindObjectOfType<SocialShare>()) share->shareApp();
}

void MainMenu::RateApp() {
    if (auto* share = engine().FindObjectOfType<SocialShare>()) share->rateApp();
}

}  // namespace game
