// The language choosers: the stored choice shown at start, a choice stored and the scene loaded
// again, and the texts in the new language afterwards.
#include "engine/ui/Dropdown.h"
#include "game/board/GameManager.h"
#include "game/text/LangDropDown.h"
#include "game/text/StyledLangDropDown.h"
#include "tests/game/social/SocialFixture.h"

namespace gametest {

namespace {
const char* Standard = "Canvas/SettingsPanel/Options/LanguageRow/Dropdown";
const char* Rich = "Canvas/SettingsPanel/Options/LanguageEnglishNamesRow/Dropdown";
const std::vector<std::string> Codes{"en", "es", "fr", "de", "it", "pt", "ru", "tr"};

class ChooserFixture : public SocialFixture {
protected:
    engine::Dropdown* DropdownAt(const char* path) { return engine->FindPath(path)->GetComponent<engine::Dropdown>(); }
    // The choosers sit in the settings panel: they are made when it first shows, their labels
    // take their texts in the frame after.
    void OpenSettings() {
        ASSERT_TRUE(Drive("click Canvas/MenuScreenPanel/Actions/SettingsButton")["ok"]);
        Frames(1);
    }
    // A chooser of either kind made in code, placed in the running scene.
    template <class Chooser, class Drop>
    Chooser& AddChooser(std::vector<std::string> langs, const char* chooserType, const char* dropType) {
        engine::GameObject tree("Chooser");
        AddTo<Drop>(tree, dropType).options = {"One", "Two", "Three"};
        AddTo<Chooser>(tree, chooserType).myLangs = std::move(langs);
        return *Place(tree).GetComponent<Chooser>();
    }
};
}  // namespace

TEST_F(ChooserFixture, BothChoosersShowTheStoredChoiceWithoutChoosingIt) {
    prefs.SetInt("_language_index", 3);
    prefs.SetString("_language", "de");
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) {
        EXPECT_EQ(DropdownAt(path)->Value(), 3) << path;
        EXPECT_EQ(DropdownAt(path)->ListenerCount(), 1u) << path;
    }
    EXPECT_EQ(Text(std::string(Standard) + "/Caption"), "Deutsch");
    EXPECT_FALSE(Logged("language changed"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
}

// A stored language whose file is missing shows English, the language of the texts on screen.
TEST_F(ChooserFixture, BothChoosersShowTheLanguageInUseWhenTheStoredOneIsMissing) {
    prefs.SetInt("_language_index", 2);
    prefs.SetString("_language", "xx");
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) EXPECT_EQ(DropdownAt(path)->Value(), 0) << path;
    EXPECT_EQ(Text(std::string(Standard) + "/Caption"), "English");
}

TEST_F(ChooserFixture, NothingStoredShowsTheFirstOption) {
    StartWithServices("MainMenu");
    OpenSettings();
    EXPECT_EQ(DropdownAt(Standard)->Value(), 0);
    EXPECT_EQ(DropdownAt(Rich)->Value(), 0);
}

TEST_F(ChooserFixture, TheStandardChooserStoresTheChoiceAndReloadsTheMenuInTheNewLanguage) {
    StartWithServices("MainMenu");
    OpenSettings();
    EXPECT_EQ(Text("Canvas/SettingsPanel/Heading"), "Settings");
    ASSERT_TRUE(Drive(std::string("select ") + Standard + " 2")["ok"]);
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 2);
    EXPECT_EQ(StoredString("_language"), "fr");
    EXPECT_TRUE(Logged("language changed to Français"));
    EXPECT_TRUE(engine->SceneLoadPending());
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Text("Canvas/MenuScreenPanel/PlayButton/Text"), "Jouer");
    OpenSettings();
    EXPECT_EQ(Text("Canvas/SettingsPanel/Heading"), "Réglages");
    EXPECT_EQ(Text("Canvas/LevelSelector/LevelTitle"), "Difficulté");
    EXPECT_EQ(DropdownAt(Standard)->Value(), 2);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ChooserFixture, TheRichChooserLogsTheCodeAndLoadsTheMenu) {
    StartWithServices("MainMenu");
    OpenSettings();
    ASSERT_TRUE(Drive(std::string("select ") + Rich + " 6")["ok"]);
    EXPECT_EQ(StoredString("_language"), "ru");
    EXPECT_EQ(prefs.GetInt("_language_index", -1), 6);
    EXPECT_TRUE(Logged("language changed to ru"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Text("Canvas/MenuScreenPanel/PlayButton/Text"), "Играть");
    OpenSettings();
    EXPECT_EQ(DropdownAt(Rich)->Value(), 6);
    EXPECT_EQ(DropdownAt(Standard)->Value(), 6);
}

TEST_F(ChooserFixture, InTheGameSceneTheStandardChooserResumesAndReloadsTheGame) {
    StartWithServices("MainScene");
    auto& chooser = AddChooser<game::LangDropDown, engine::Dropdown>({"en", "es", "fr"}, "LangDropDown", "Dropdown");
    ASSERT_NE(chooser.drp, nullptr);
    ASSERT_NE(game::GameManager::Instance, nullptr);
    game::GameManager::Instance->PauseGame();
    chooser.drp->SetValue(1);
    EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Playing);
    EXPECT_EQ(StoredString("_language"), "es");
    EXPECT_TRUE(Logged("language changed to Two"));
    Frames(2);
    EXPECT_EQ(engine->ActiveSceneName(), "MainScene");
    EXPECT_EQ(Text("Canvas/TopBar/ScoreBox/Caption"), "PUNTOS");
}

TEST_F(ChooserFixture, TheRichChooserLeadsToTheMenuFromTheGameScene) {
    StartWithServices("MainScene");
    auto& chooser = AddChooser<game::StyledLangDropDown, engine::RichDropdown>({"en", "es", "it"}, "StyledLangDropDown", "RichDropdown");
    game::GameManager::Instance->PauseGame();
    chooser.drp->SetValue(2);
    // No call to the board.
    EXPECT_EQ(game::GameManager::Instance->State, game::GameState::Paused);
    Frames(1);
    EXPECT_EQ(engine->ActiveSceneName(), "MainMenu");
    EXPECT_EQ(StoredString("_language"), "it");
}

TEST_F(ChooserFixture, AnOptionWithoutACodeChangesNothing) {
    StartWithServices("MainScene");
    auto& standard = AddChooser<game::LangDropDown, engine::Dropdown>({"en"}, "LangDropDown", "Dropdown");
    standard.drp->SetValue(2);
    EXPECT_TRUE(Logged("option 2 has no language code in myLangs"));
    EXPECT_FALSE(prefs.HasKey("_language"));
    EXPECT_FALSE(engine->SceneLoadPending());
}

TEST_F(ChooserFixture, TheShippedChoosersListEveryLanguageFile) {
    StartWithServices("MainMenu");
    OpenSettings();
    for (const char* path : {Standard, Rich}) {
        auto* object = engine->FindPath(path);
        const auto& langs = object->GetComponent<game::LangDropDown>()
                                ? object->GetComponent<game::LangDropDown>()->myLangs
                                : object->GetComponent<game::StyledLangDropDown>()->myLangs;
        EXPECT_EQ(langs, Codes) << path;
        EXPECT_EQ(DropdownAt(path)->options.size(), Codes.size()) << path;
        for (auto& code : langs)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(KARVO_ASSETS_DIR) / "Resources" / "Languages" /
                                                (code + ".txt")))
                << code;
    }
    EXPECT_EQ(DropdownAt(Standard)->options,
              (std::vector<std::string>{"English", "Español", "Français", "Deutsch", "Italiano", "Português", "Русский",
                                        "Türkçe"}));
}

TEST(LanguageChooserCheck, NamesAMissingDropdownAndUnmatchedCodes) {
    std::vector<std::unique_ptr<engine::GameObject>> roots;
    roots.push_back(std::make_unique<engine::GameObject>("Lonely"));
    roots.back()->AddComponent<game::LangDropDown>();
    roots.push_back(std::make_unique<engine::GameObject>("Short"));
    roots.back()->AddComponent<engine::RichDropdown>().options = {"a", "b"};
    roots.back()->AddComponent<game::StyledLangDropDown>().myLangs = {"../en"};
    std::vector<engine::LoadError> errors;
    game::CheckLanguageChoosers(roots, errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].objectPath, "Lonely");
    EXPECT_EQ(errors[0].field, "LangDropDown");
    EXPECT_EQ(errors[1].field, "StyledLangDropDown.myLangs");
    EXPECT_NE(errors[1].message.find("1 language codes for 2 options"), std::string::npos);
    EXPECT_NE(errors[2].message.find("\"../en\""), std::string::npos);
}

}  // namespace gametest
